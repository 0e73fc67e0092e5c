#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>

#include "frame/PreferenceHistory3.h"
#include "platform/defaults/Defaults.h"
#include "stage/Studio.h"

namespace quillmar::window {

// The settings form's model: its own preference history and the settings it writes through it (the
// language, the skin, tips and the two layout switches), each change one undoable step. The settings
// window and the studio window's preferences sheet each make one, so each has its own history.
class StudioPreferences3 : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* studio READ studioObject WRITE setStudioObject NOTIFY studioChanged)
    Q_PROPERTY(quillmar::frame::PreferenceHistory3* history READ history CONSTANT)
    Q_PROPERTY(quillmar::frame::TrackedSetting3* skin READ skin CONSTANT)
    Q_PROPERTY(quillmar::frame::TrackedSetting3* showTips READ showTips CONSTANT)
    Q_PROPERTY(quillmar::frame::TrackedSetting3* tightRows READ tightRows CONSTANT)
    Q_PROPERTY(quillmar::frame::TrackedSetting3* slimMixer READ slimMixer CONSTANT)
    // The stage model's language flag, written as a step of this history.
    Q_PROPERTY(bool english READ english WRITE setEnglish NOTIFY englishChanged)
    // The session section: only with a desk while the studio window is shown.
    Q_PROPERTY(bool sessionShown READ sessionShown NOTIFY sessionChanged)
    Q_PROPERTY(QObject* desk READ deskObject NOTIFY sessionChanged)

public:
    explicit StudioPreferences3(QObject* parent = nullptr);
    StudioPreferences3(stage::Studio* studio, platform::Defaults& defaults, QObject* parent = nullptr);

    QObject* studioObject() const;
    void setStudioObject(QObject* studio);
    frame::PreferenceHistory3* history() { return &history_; }
    frame::TrackedSetting3* skin() { return skin_; }
    frame::TrackedSetting3* showTips() { return showTips_; }
    frame::TrackedSetting3* tightRows() { return tightRows_; }
    frame::TrackedSetting3* slimMixer() { return slimMixer_; }
    bool english() const;
    void setEnglish(bool english);
    bool sessionShown() const;
    QObject* deskObject() const;

    // Opens a window by identifier ("settings", "studio.updates").
    Q_INVOKABLE bool openWindow(const QString& identifier);
    // The nine skins in chooser order, each {raw, title}.
    Q_INVOKABLE QVariantList skins(bool english) const;
    // Reads the session section's condition again (the stage is given its desk without a signal).
    Q_INVOKABLE void refresh() { emit sessionChanged(); }

signals:
    void studioChanged();
    void englishChanged();
    void sessionChanged();

private:
    QPointer<stage::Studio> studio_;
    QList<QMetaObject::Connection> watch_;
    frame::PreferenceHistory3 history_;
    frame::TrackedSetting3* skin_;
    frame::TrackedSetting3* showTips_;
    frame::TrackedSetting3* tightRows_;
    frame::TrackedSetting3* slimMixer_;
};

}  // namespace quillmar::window
