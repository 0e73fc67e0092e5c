/*
 * Backs a settings form with four tracked settings that share one history, and with a language
 * flag that is read from the stage when there is one and from the shared language object
 * otherwise. Replacing the stage moves the signal connection and announces the values derived from
 * it.
 */
#include "window/StudioPreferences3.h"

#include <QVariantMap>

#include "desk/Desk3.h"
#include "frame/StudioLanguage.h"
#include "frame/StudioSkin.h"
#include "frame/WindowShell3.h"
#include "stage/Studio.h"

namespace quillmar::window {

namespace {
QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

StudioPreferences3::StudioPreferences3(QObject* parent) : StudioPreferences3(nullptr, platform::defaults(), parent) {}

StudioPreferences3::StudioPreferences3(stage::Studio* studio, platform::Defaults& defaults, QObject* parent)
    : QObject(parent), history_(this) {
    using Kind = frame::TrackedSetting3::Kind;
    // The settings take the address of history_, which the initializer list has already
    // constructed. They are children of this object, so nothing here deletes them.
    skin_ = new frame::TrackedSetting3(defaults, q(frame::skinKey), Kind::skin, q(frame::rawValue(frame::defaultSkin)),
                                       &history_, this);
    showTips_ = new frame::TrackedSetting3(defaults, "studio.showTips", Kind::boolean, true, &history_, this);
    tightRows_ = new frame::TrackedSetting3(defaults, "studio.layout.tightRows", Kind::boolean, false, &history_, this);
    slimMixer_ = new frame::TrackedSetting3(defaults, "studio.layout.slimMixer", Kind::boolean, true, &history_, this);
    connect(&frame::StudioLanguage::shared(), &frame::StudioLanguage::englishChanged, this,
            &StudioPreferences3::englishChanged);
    setStudioObject(studio);
}

QObject* StudioPreferences3::studioObject() const { return studio_.data(); }

void StudioPreferences3::setStudioObject(QObject* studio) {
    auto* stage = qobject_cast<stage::Studio*>(studio);
    // The comparison follows the cast, so an object of another type counts as null and detaches
    // the current stage.
    if (stage == studio_) return;
    for (const auto& c : watch_) disconnect(c);
    watch_.clear();
    studio_ = stage;
    if (studio_) watch_ << connect(studio_, &frame::Studio::producingChanged, this, &StudioPreferences3::sessionChanged);
    // The session section and the language are both read through studio_, so a new stage can
    // change them without any signal of its own.
    emit studioChanged();
    emit sessionChanged();
    emit englishChanged();
}

bool StudioPreferences3::english() const {
    return studio_ ? studio_->enMode() : frame::StudioLanguage::shared().english();
}

void StudioPreferences3::setEnglish(bool english) {
    // The closures capture a guarded pointer to the present stage rather than reading studio_. A
    // step run after the stage was replaced still reaches the one it was made on, and goes to the
    // shared language if that stage is gone.
    QPointer<stage::Studio> stage = studio_;
    frame::Binding3<bool> binding{
        [stage] { return stage ? stage->enMode() : frame::StudioLanguage::shared().english(); },
        [stage](const bool& value) {
            if (stage) stage->setEnMode(value);
            else frame::StudioLanguage::shared().setEnglish(value);
        }};
    history_.track(binding).set(english);
}

bool StudioPreferences3::sessionShown() const { return studio_ && studio_->producing() && studio_->desk(); }

// sessionShown() has checked both the stage and its desk, which makes the two dereferences valid.
QObject* StudioPreferences3::deskObject() const { return sessionShown() ? studio_->desk().get() : nullptr; }

bool StudioPreferences3::openWindow(const QString& identifier) {
    return frame::WindowRegistry3::shared().open(identifier);
}

QVariantList StudioPreferences3::skins(bool english) const {
    QVariantList list;
    for (frame::StudioSkin s : frame::allSkins)
        list.push_back(QVariantMap{{"raw", q(frame::rawValue(s))}, {"title", q(frame::title(s, english))}});
    return list;
}

}  // namespace quillmar::window
