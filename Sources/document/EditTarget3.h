#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/Uuid.h"
#include "document/ProjectSession3.h"
#include "document/StudioAction3.h"

namespace quillmar::document {

// What the Edit menu's Undo and Redo reach: one history, as the view that owns it offers it. Several can
// be in reach at once (the project, the stage, a graph editor, drafts, settings); the menu picks one.
struct EditTarget3 {
    std::string undoTitle;
    std::string redoTitle;
    bool canUndo = false;
    bool canRedo = false;
    // One step: true redoes, false undoes.
    std::function<void(bool)> step;

    // The project desk as its target sees it. The desk implements this; it lives in a later layer, so the
    // dependency points from the desk to here.
    class Desk {
    public:
        virtual ~Desk() = default;
        // The open project's session; only the desk changes it.
        virtual const ProjectSession3& session() const = 0;
        // True while the desk shows a modal sheet.
        virtual bool modal() const = 0;
        // The desk's current error message; empty when there is none.
        virtual std::string error() const = 0;
        // "撤销"/"Undo" and "重做"/"Redo", each followed by the action's name when the history names one.
        virtual std::string undoTitle() const = 0;
        virtual std::string redoTitle() const = 0;
        // One step of the session's history (true = redo); a failure becomes the desk's error.
        virtual void history(bool forward) = 0;
    };

    // The stage model as its target sees it.
    class Stage {
    public:
        virtual ~Stage() = default;
        // True while the studio window is shown instead of the performance desk.
        virtual bool producing() const = 0;
        virtual bool stageHistoryAvailable() const = 0;
        // Renewed on every change of the stage.
        virtual Uuid stageRevision() const = 0;
        virtual std::optional<StudioAction3> stageUndoAction() const = 0;
        virtual std::optional<StudioAction3> stageRedoAction() const = 0;
        virtual std::string undoTitle() const = 0;
        virtual std::string redoTitle() const = 0;
        virtual void moveHistory(bool forward) = 0;
    };

    // The project's target, made now. Available only while `active()` holds, the desk shows no modal
    // sheet, has no error and its history has no open group. A step does nothing unless its direction was
    // offered, the target is still available and the project has not changed since (a menu built before
    // the last edit must not undo that edit); then `beforeStep` runs and the desk steps its history. The
    // desk is held weakly: once it is gone a step does nothing.
    static EditTarget3 score(const std::shared_ptr<Desk>& desk, std::function<bool()> active,
                             std::function<void()> beforeStep);

    // The stage's target, made now: nothing while the studio window is shown; a step does nothing once the
    // stage changed or became unavailable, or the stage model is gone.
    static EditTarget3 stage(const std::shared_ptr<Stage>& studio);

    // "撤销"/"Undo" (forward false) or "重做"/"Redo", followed by a blank and the action's name when there
    // is one: the titles a desk or stage model gives its history.
    static std::string title(bool forward, std::optional<StudioAction3> action, bool english);
};

}  // namespace quillmar::document
