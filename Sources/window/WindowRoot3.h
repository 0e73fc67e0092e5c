#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>

#include <memory>
#include <optional>

#include "desk/Desk3.h"
#include "frame/FocusRegistry3.h"
#include "stage/Studio.h"
#include "tools/StudioRouting3.h"
#include "window/StudioMenuTarget3.h"

namespace quillmar::window {

class StudioView3;

// The stage's target for the Edit menu while the performance desk shows; nothing when the stage is not
// held by a shared pointer (the target keeps it only weakly) or is gone.
class StageCommands3 : public frame::EditSource3 {
    Q_OBJECT

public:
    using frame::EditSource3::EditSource3;
    void setStudio(stage::Studio* studio);
    document::EditTarget3 editTarget() override;

private:
    QPointer<stage::Studio> studio_;
    QMetaObject::Connection watch_;
};

// The main window's root: it owns the window's desk over the autosave vault, keeps the entry the
// performance desk leaves for the studio window, saves when the window leaves the foreground, stops the
// other screen's sound when the screen changes, and offers the stage's menu target.
//
// Linux has no scene phase, so it is read per window: active while the window is the active window,
// inactive while it is visible but not active, background while it is minimised or hidden.
class WindowRoot3 : public MenuTargetSource3 {
    Q_OBJECT
    Q_PROPERTY(QObject* studio READ studioObject WRITE setStudioObject NOTIFY studioChanged)
    Q_PROPERTY(QObject* desk READ deskObject NOTIFY deskChanged)
    Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(int phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(bool producing READ producing NOTIFY producingChanged)
    Q_PROPERTY(bool hasEntry READ hasEntry NOTIFY entryChanged)
    // The performance desk's Edit-menu target: the stage's history.
    Q_PROPERTY(quillmar::frame::EditSource3* stageCommands READ stageCommands CONSTANT)

public:
    enum Phase { active = 0, inactive = 1, background = 2 };
    Q_ENUM(Phase)

    // The desk is made over the vault in the user's data folder when the stage is given.
    explicit WindowRoot3(QObject* parent = nullptr);
    // Over a desk made elsewhere (tests hand in one over a temporary vault and fake services).
    WindowRoot3(stage::Studio* studio, std::shared_ptr<desk::Desk3> desk, QObject* parent = nullptr);
    ~WindowRoot3() override;

    QObject* studioObject() const;
    void setStudioObject(QObject* studio);
    stage::Studio* studio() const { return studio_; }
    frame::EditSource3* stageCommands() { return &stageCommands_; }
    QObject* deskObject() const { return desk_.get(); }
    const std::shared_ptr<desk::Desk3>& desk() const { return desk_; }
    QQuickWindow* window() const { return window_; }
    void setWindow(QQuickWindow* window);
    int phase() const { return phase_; }
    bool producing() const;

    // The phase as the window's state gives it.
    static Phase phaseOf(bool visible, QWindow::Visibility visibility, bool activeWindow);
    void setPhase(Phase phase);

    // The entry, once: it is cleared in the same step.
    std::optional<tools::StudioEntry3> consumeEntry();
    bool hasEntry() const { return entry_.has_value(); }
    const std::optional<tools::StudioEntry3>& entry() const { return entry_; }

    // The performance desk's target, none while the stage cannot hand anything over.
    std::optional<StudioMenuTarget3> menuTarget() override;
    std::optional<StudioMenuTarget3> stageMenu() { return menuTarget(); }

    // The root came on screen: the stage gets the desk (held weakly).
    Q_INVOKABLE void appeared();
    // The root goes away: the pending save is written at once.
    Q_INVOKABLE void disappeared();
    // Gives a studio window its stage, desk and the entry hand-over.
    Q_INVOKABLE void attach(QObject* view);

signals:
    void studioChanged();
    void deskChanged();
    void windowChanged();
    void phaseChanged();
    void producingChanged();
    void entryChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makeDesk();
    void readPhase();
    void producingSwitched();
    void leaveFor(tools::StudioEntry3 entry);

    QPointer<stage::Studio> studio_;
    StageCommands3 stageCommands_;
    std::shared_ptr<desk::Desk3> desk_;
    QPointer<QQuickWindow> window_;
    QList<QMetaObject::Connection> windowWatch_;
    QMetaObject::Connection producingWatch_;
    Phase phase_ = active;
    bool producing_ = true;
    std::optional<tools::StudioEntry3> entry_;
};

}  // namespace quillmar::window
