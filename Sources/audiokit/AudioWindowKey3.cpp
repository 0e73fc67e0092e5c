/*
 * Passes two flags down the item tree through attached objects, each linked to the one above it.
 * Linking creates the attached object above on demand, so the first use on an item builds the
 * chain up to its root. Changes travel down as signals, and each object emits only when its own
 * result differs, so the wave ends where nothing changes.
 */
#include "audiokit/AudioWindowKey3.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace quillmar::audiokit {

namespace {

// Where a flag is inherited from: the parent item; for a popup's item the popup, and for the popup the
// item it opens on.
QObject* up(QObject* object) {
    if (auto* item = qobject_cast<QQuickItem*>(object)) {
        // A popup's item sits in the window's overlay, so parentItem would miss the item the popup
        // opens on; its QObject parent leads to the popup instead.
        if (item->inherits("QQuickPopupItem")) {
            if (QObject* popup = item->parent(); popup && popup->inherits("QQuickPopup")) return popup;
        }
        return item->parentItem();
    }
    if (object->inherits("QQuickPopup")) {
        if (auto* parent = object->property("parent").value<QQuickItem*>()) return parent;
        return object->parent();
    }
    return nullptr;
}

}  // namespace

AudioWindowAttached3::AudioWindowAttached3(QObject* owner) : QObject(owner), owner_(owner) {
    if (auto* item = qobject_cast<QQuickItem*>(owner))
        moves_ << connect(item, &QQuickItem::parentChanged, this, &AudioWindowAttached3::reattach);
    else if (owner->inherits("QQuickPopup"))
        moves_ << connect(owner, SIGNAL(parentChanged()), this, SLOT(reattach()));
    reattach();
}

void AudioWindowAttached3::reattach() {
    // Without these cuts the former ancestor would keep triggering resolve after a move.
    disconnect(aboveWindow_);
    disconnect(aboveEnabled_);
    QObject* parent = up(owner_);
    above_ = parent ? AudioWindowKey3::of(parent) : nullptr;
    if (above_) {
        aboveWindow_ = connect(above_, &AudioWindowAttached3::audioWindow3Changed, this, &AudioWindowAttached3::resolve);
        aboveEnabled_ = connect(above_, &AudioWindowAttached3::enabledChanged, this, &AudioWindowAttached3::resolve);
    }
    resolve();
}

void AudioWindowAttached3::resolve() {
    // The nearest explicit value wins for the window flag, so false under a true parent gives
    // false. The enabled flag is a conjunction: true under a disabled parent stays false.
    const bool window = ownWindow_ ? *ownWindow_ : (above_ && above_->window_);
    const bool enabled = ownEnabled_ && (!above_ || above_->enabled_);
    if (window != window_) {
        // Stored before the signal, because the objects below read window_ directly while it is
        // being emitted.
        window_ = window;
        emit audioWindow3Changed();
    }
    if (enabled != enabled_) {
        enabled_ = enabled;
        emit enabledChanged();
    }
}

void AudioWindowAttached3::setAudioWindow3(bool on) {
    ownWindow_ = on;
    resolve();
}

void AudioWindowAttached3::resetAudioWindow3() {
    ownWindow_.reset();
    resolve();
}

void AudioWindowAttached3::setEnabled(bool on) {
    ownEnabled_ = on;
    resolve();
}

void AudioWindowAttached3::resetEnabled() { setEnabled(true); }

AudioWindowAttached3* AudioWindowKey3::qmlAttachedProperties(QObject* object) {
    return new AudioWindowAttached3(object);
}

AudioWindowAttached3* AudioWindowKey3::of(QObject* object) {
    return qobject_cast<AudioWindowAttached3*>(qmlAttachedPropertiesObject<AudioWindowKey3>(object, true));
}

}  // namespace quillmar::audiokit
