/*
 * Ties one window to a stage and a desk, and moves control between the two screens. Window and
 * application events are reduced to a phase, and leaving the foreground or closing saves the desk.
 * A menu action stores an entry and then asks the stage to switch; the studio window collects that
 * entry through the callback given to it in attach(). The callbacks handed out hold the root
 * through a QPointer, so they do nothing once it is destroyed.
 */
#include "window/WindowRoot3.h"

#include "core/StartMarks.h"

#include <QGuiApplication>

#include "devices/AudioPort3.h"
#include "document/Vault3.h"
#include "engine/Audio.h"
#include "platform/defaults/Folders.h"
#include "stage/Studio.h"
#include "window/Routing3.h"
#include "window/StudioView3.h"

namespace quillmar::window {

using tools::StudioEntry3;
using tools::StudioRequest3;

WindowRoot3::WindowRoot3(QObject* parent) : MenuTargetSource3(parent) {}

WindowRoot3::WindowRoot3(stage::Studio* studio, std::shared_ptr<desk::Desk3> desk, QObject* parent)
    : MenuTargetSource3(parent), desk_(std::move(desk)) {
    // The desk is already in place here, so setStudioObject() does not make one over the user's
    // folder.
    setStudioObject(studio);
}

WindowRoot3::~WindowRoot3() = default;

void StageCommands3::setStudio(stage::Studio* studio) {
    if (studio == studio_) return;
    disconnect(watch_);
    studio_ = studio;
    // The edit target depends on the stage's state, so a stage change is passed on as a target
    // change.
    if (studio_) watch_ = connect(studio_, &frame::Studio::stageChanged, this, &EditSource3::editTargetChanged);
    emit editTargetChanged();
}

document::EditTarget3 StageCommands3::editTarget() {
    if (!studio_) return {};
    // Gives null when no shared pointer owns the stage, which ends in an empty target.
    const std::shared_ptr<frame::Studio> shared = studio_->weak_from_this().lock();
    return shared ? document::EditTarget3::stage(shared) : document::EditTarget3{};
}

QObject* WindowRoot3::studioObject() const { return studio_.data(); }

void WindowRoot3::setStudioObject(QObject* studio) {
    auto* stage = qobject_cast<stage::Studio*>(studio);
    if (stage == studio_) return;
    disconnect(producingWatch_);
    studio_ = stage;
    if (studio_) {
        // Taken from the new stage before connecting, so producingSwitched() compares the next
        // signal with this stage's state and not with the former one's.
        producing_ = studio_->producing();
        producingWatch_ = connect(studio_, &frame::Studio::producingChanged, this, &WindowRoot3::producingSwitched);
        // This connection is not kept in a handle; the unique flag prevents a second one when a
        // stage is set again after another.
        connect(studio_, &frame::Studio::stageChanged, this, &MenuTargetSource3::menuTargetChanged,
                Qt::UniqueConnection);
    }
    stageCommands_.setStudio(studio_);
    // Made with the first stage and kept for later ones. It exists before studioChanged() goes
    // out, so a listener can already use it.
    if (!desk_) makeDesk();
    emit studioChanged();
    emit producingChanged();
}

void WindowRoot3::makeDesk() {
    // One desk per window, over the studio's vault; the root owns both.
    auto vault = std::make_shared<document::Vault3>(platform::Folders::data(document::Vault3::studioFolderName),
                                                    document::Vault3::studioByteLimit);
    startMarks::mark("desk-model");
    desk_ = desk::Desk3::make(std::move(vault));
    startMarks::mark("desk-made");
    emit deskChanged();
}

bool WindowRoot3::producing() const { return studio_ && studio_->producing(); }

void WindowRoot3::setWindow(QQuickWindow* window) {
    if (window == window_) return;
    // The list also holds the connection to the application object, which outlives the window and
    // would otherwise pile up with each new window.
    for (const auto& c : windowWatch_) disconnect(c);
    windowWatch_.clear();
    if (window_) window_->removeEventFilter(this);
    window_ = window;
    if (window_) {
        windowWatch_ << connect(window_, &QWindow::activeChanged, this, &WindowRoot3::readPhase);
        windowWatch_ << connect(window_, &QWindow::visibilityChanged, this, &WindowRoot3::readPhase);
        window_->installEventFilter(this);
        if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            windowWatch_ << connect(app, &QGuiApplication::applicationStateChanged, this, &WindowRoot3::readPhase);
        // The window may already be shown, active or minimised, and no signal would report that
        // state.
        readPhase();
    }
    emit windowChanged();
}

WindowRoot3::Phase WindowRoot3::phaseOf(bool visible, QWindow::Visibility visibility, bool activeWindow) {
    // Checked before the active flag: a minimised window that still reports itself active gives
    // background, not active.
    if (!visible || visibility == QWindow::Hidden || visibility == QWindow::Minimized) return background;
    return activeWindow ? active : inactive;
}

void WindowRoot3::readPhase() {
    if (!window_) return;
    Phase now = phaseOf(window_->isVisible(), window_->visibility(), window_->isActive());
    // A suspended or hidden application overrides what the window says about itself.
    if (QGuiApplication::applicationState() == Qt::ApplicationSuspended ||
        QGuiApplication::applicationState() == Qt::ApplicationHidden)
        now = background;
    setPhase(now);
}

void WindowRoot3::setPhase(Phase phase) {
    if (phase == phase_) return;
    // Any change to a phase other than active saves, so going from active to inactive to
    // background asks for a save twice.
    phase_ = phase;
    // Leaving the active phase writes the project at once (nothing when it has no unsaved edit).
    if (phase != active && desk_) desk_->save(false, true, false);
    emit phaseChanged();
}

std::optional<StudioEntry3> WindowRoot3::consumeEntry() {
    std::optional<StudioEntry3> taken = std::move(entry_);
    // Moving out of an optional leaves it engaged, so without the reset hasEntry() would stay
    // true. The signal follows the reset, so listeners see the entry gone.
    entry_.reset();
    if (taken) emit entryChanged();
    return taken;
}

void WindowRoot3::producingSwitched() {
    const bool now = producing();
    // A repeated signal with the same value must not stop the sound again.
    if (now == producing_) return;
    producing_ = now;
    if (now) {
        // The stage pointer needs no check, because producing() is only true with a stage.
        studio_->stop(true, false);
    } else if (desk_) {
        desk_->stop();
        // The stage's output follows the desk's device. The callback carries its own copy of the
        // id and leaves the stream's route alone when the id is empty.
        studio_->audio().chooseOutput(desk_->device(), [id = desk_->device()](platform::OutputStream& stream) {
            if (id.empty()) return;
            devices::AudioPort3::route(stream, id);
        });
    }
    emit producingChanged();
    emit menuTargetChanged();
}

std::optional<StudioMenuTarget3> WindowRoot3::menuTarget() {
    if (!studio_ || !desk_) return std::nullopt;
    const auto policy = stageRouting(*studio_, *desk_);
    if (!policy) return std::nullopt;
    // A menu can be kept longer than the root, so its actions must not hold a plain pointer.
    QPointer<WindowRoot3> self(this);
    return StudioMenuTarget3{*policy,
                             [self] {
                                 if (self) self->leaveFor(StudioEntry3::directory());
                             },
                             [self](tools::StudioTool3 tool) {
                                 if (self) self->leaveFor(StudioEntry3::of(tool));
                             }};
}

void WindowRoot3::leaveFor(StudioEntry3 entry) {
    // A menu drawn earlier is checked again against the stage as it is now.
    if (!studio_ || !desk_) return;
    const auto policy = stageRouting(*studio_, *desk_);
    if (!policy) return;
    // An entry without a tool, such as one that only opens the directory, skips this test.
    if (entry.tool && policy->rejection(StudioRequest3::open(*entry.tool))) return;
    // Held before the switch: the studio window is made while the switch is told and takes its entry then.
    entry_ = std::move(entry);
    emit entryChanged();
    studio_->returnToStudio();
    // If the switch did not happen and nobody took the entry, it is dropped; otherwise a later
    // switch would open a tool chosen long before.
    if (!studio_->producing() && entry_) {
        entry_.reset();
        emit entryChanged();
    }
}

bool WindowRoot3::eventFilter(QObject* watched, QEvent* event) {
    // A closing window writes the project at once, as leaving the active phase does.
    if (watched == window_ && event->type() == QEvent::Close) disappeared();
    // The close event is only observed here; the base class decides whether it goes on.
    return MenuTargetSource3::eventFilter(watched, event);
}

void WindowRoot3::appeared() {
    startMarks::mark("root-made");
    if (studio_ && desk_) studio_->setDesk(desk_);
    startMarks::mark("desk-attached");
}

void WindowRoot3::disappeared() {
    if (desk_) desk_->save(false, true, false);
}

void WindowRoot3::attach(QObject* object) {
    auto* view = qobject_cast<StudioView3*>(object);
    // An object of another type is ignored, so QML may pass whatever it has loaded.
    if (!view) return;
    view->setStudioObject(studio_);
    view->setDesk(desk_);
    QPointer<WindowRoot3> self(this);
    view->setConsumeEntry([self]() -> std::optional<StudioEntry3> {
        return self ? self->consumeEntry() : std::nullopt;
    });
}

}  // namespace quillmar::window
