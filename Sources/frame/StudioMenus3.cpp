/*
 * Connects the studio's menu and its settings window to state kept elsewhere. The menu side holds
 * no focus state: it looks up the window's registry at each call and only relays that registry's
 * change signal. The settings side builds four tracked settings that share one history, so their
 * edits land in a single undo order.
 */
#include "frame/StudioMenus3.h"

#include "core/Lang.h"
#include "frame/StudioSkin.h"

#include <QVariantMap>

namespace quillmar::frame {

StudioMenus3::StudioMenus3(QObject* parent) : QObject(parent), english_(Lang::english()) {}

void StudioMenus3::setWindow(QQuickWindow* window) {
    if (window == window_) return;
    // Without this the former window's registry would go on firing `focusChanged` here. On the
    // first call the connection is still empty and the disconnect does nothing.
    disconnect(watch_);
    window_ = window;
    if (FocusRegistry3* registry = FocusRegistry3::of(window)) {
        watch_ = connect(registry, &FocusRegistry3::changed, this, &StudioMenus3::focusChanged);
    }
    emit windowChanged();
    // The new window may offer another action or none, so bindings on `canReturnToArrangement`
    // must be read again even though no registry reported a change.
    emit focusChanged();
}

void StudioMenus3::setEnglish(bool english) {
    if (english == english_) return;
    english_ = english;
    emit englishChanged();
}

bool StudioMenus3::canReturnToArrangement() const {
    FocusRegistry3* registry = FocusRegistry3::of(window_);
    return registry && registry->values().returnToArrangement;
}

void StudioMenus3::returnToArrangement() {
    FocusRegistry3* registry = FocusRegistry3::of(window_);
    if (!registry) return;
    // `auto` takes a copy, so the action stays alive while it runs even if it makes the registry
    // replace or clear its own.
    if (auto action = registry->values().returnToArrangement) action();
}

StudioPreferences3::StudioPreferences3(std::shared_ptr<Studio> studio, platform::Defaults& defaults,
                                       std::function<void()> openWindow, QObject* parent)
    : QObject(parent), studio_(std::move(studio)), openWindow_(std::move(openWindow)), history_(this) {
    using Kind = TrackedSetting3::Kind;
    // The default is passed by `data()` alone, which works because raw values are whole string
    // literals and so end in a null.
    skin_ = new TrackedSetting3(defaults, QString::fromUtf8(skinKey.data(), skinKey.size()), Kind::skin,
                                QString::fromUtf8(rawValue(defaultSkin).data()), &history_, this);
    showTips_ = new TrackedSetting3(defaults, "studio.showTips", Kind::boolean, true, &history_, this);
    tightRows_ = new TrackedSetting3(defaults, "studio.layout.tightRows", Kind::boolean, false, &history_, this);
    slimMixer_ = new TrackedSetting3(defaults, "studio.layout.slimMixer", Kind::boolean, true, &history_, this);
}

QVariantList StudioPreferences3::skins(bool english) const {
    QVariantList list;
    for (StudioSkin s : allSkins) {
        const std::string_view raw = rawValue(s);
        const std::string_view name = title(s, english);
        list.push_back(QVariantMap{{"raw", QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()))},
                                   {"title", QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))}});
    }
    return list;
}

void StudioPreferences3::openWindow() {
    if (openWindow_) openWindow_();
}

}  // namespace quillmar::frame
