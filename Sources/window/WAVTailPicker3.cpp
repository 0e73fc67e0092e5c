/*
 * Lists the WAV tails that fit the desk's project and hands a chosen one to the desk. The picker
 * holds no tail of its own, so the list is rebuilt from the desk and the language on each read,
 * and one signal tells QML to read again. Both ways of choosing end in the static function, which
 * checks the request before it writes.
 */
#include "window/WAVTailPicker3.h"

#include <QVariantMap>

#include "frame/StudioLanguage.h"
#include "window/OptionLists3.h"

namespace quillmar::window {

WAVTailPicker3::WAVTailPicker3(QObject* parent) : QObject(parent) {
    connect(&frame::StudioLanguage::shared(), &frame::StudioLanguage::englishChanged, this, &WAVTailPicker3::changed);
}

void WAVTailPicker3::setDeskObject(QObject* desk) {
    // An object that is not a desk casts to null and so clears the picker.
    auto* d = qobject_cast<desk::Desk3*>(desk);
    if (d == desk_) return;
    // Without this a former desk would go on raising changed() here.
    disconnect(watch_);
    disconnect(sessionWatch_);
    desk_ = d;
    if (desk_) {
        watch_ = connect(desk_, &desk::Desk3::wavTailChanged, this, &WAVTailPicker3::changed);
        // The project's length decides which tails are offered.
        sessionWatch_ = connect(desk_, &desk::Desk3::sessionChanged, this, &WAVTailPicker3::changed);
    }
    emit changed();
}

void WAVTailPicker3::setPreferences(frame::PreferenceHistory3* history) {
    if (history == preferences_) return;
    preferences_ = history;
    emit changed();
}

QString WAVTailPicker3::label() const {
    return frame::StudioLanguage::shared().english() ? QStringLiteral("WAV tail") : QStringLiteral("WAV 尾音");
}

QVariantList WAVTailPicker3::choices() const {
    QVariantList out;
    if (!desk_) return out;
    const bool english = frame::StudioLanguage::shared().english();
    for (const Option3& o : wavTails3(desk_->session().current().score.duration(), english)) {
        // The request must start with a number, since std::stoi throws on other text.
        const int seconds = std::stoi(o.request);
        out << QVariantMap{{"title", QString::fromStdString(o.title)},
                           {"seconds", seconds},
                           {"enabled", o.enabled},
                           {"checked", seconds == desk_->wavTail()}};
    }
    return out;
}

void WAVTailPicker3::choose(int seconds) {
    if (desk_) choose(*desk_, seconds, preferences_);
}

bool WAVTailPicker3::choose(desk::Desk3& desk, int seconds, frame::PreferenceHistory3* history) {
    bool offered = false;
    for (const Option3& o : wavTails3(desk.session().current().score.duration(), false))
        if (o.enabled && o.request == std::to_string(seconds)) offered = true;
    if (!offered) return false;
    // The binding holds the desk weakly: an undo after the desk is gone writes nothing.
    const QPointer<desk::Desk3> weak(&desk);
    // Once the desk is gone the binding reads as 0.
    frame::Binding3<int> binding{[weak] { return weak ? weak->wavTail() : 0; },
                                 [weak](const int& value) {
                                     if (weak) weak->setWavTail(value);
                                 }};
    // Wrapping must come before set(), or the write would bypass the history.
    if (history) binding = history->track(binding);
    binding.set(seconds);
    return true;
}

}  // namespace quillmar::window
