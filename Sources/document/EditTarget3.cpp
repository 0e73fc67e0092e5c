/*
 * Builds snapshots of the undo and redo offered by the project desk or the stage. Each factory
 * records titles, what is possible and the current revision, and packs them into a step closure
 * that checks everything again when it is called. A target is therefore good for one state of its
 * history and has to be made anew after a change.
 */
#include "document/EditTarget3.h"

#include <utility>

namespace quillmar::document {

namespace {

bool available(const EditTarget3::Desk& desk, const std::function<bool()>& active) {
    return (!active || active()) && !desk.modal() && desk.error().empty() && desk.session().commands().depth < 1;
}

bool available(const EditTarget3::Stage& studio) { return !studio.producing() && studio.stageHistoryAvailable(); }

}  // namespace

EditTarget3 EditTarget3::score(const std::shared_ptr<Desk>& desk, std::function<bool()> active,
                               std::function<void()> beforeStep) {
    EditTarget3 target;
    if (!desk) return target;
    const bool open = available(*desk, active);
    const ProjectSession3& session = desk->session();
    // The titles are filled in even when the history is unavailable; only the two flags turn off.
    target.undoTitle = desk->undoTitle();
    target.redoTitle = desk->redoTitle();
    target.canUndo = open && session.commands().undoAction().has_value();
    target.canRedo = open && session.redoAction().has_value();
    // `active` is moved into the closure, so the availability test above has to come first. The
    // weak pointer keeps a stored target from prolonging the desk's life.
    target.step = [weak = std::weak_ptr<Desk>(desk), active = std::move(active),
                   beforeStep = std::move(beforeStep), revision = session.controlRevision(),
                   canUndo = target.canUndo, canRedo = target.canRedo](bool forward) {
        const std::shared_ptr<Desk> desk = weak.lock();
        if (!desk) return;
        if (!(forward ? canRedo : canUndo)) return;
        if (!available(*desk, active)) return;
        if (desk->session().controlRevision() != revision) return;
        // Runs after all the checks, which are not repeated, so it is called only for a step that
        // goes ahead.
        if (beforeStep) beforeStep();
        desk->history(forward);
    };
    return target;
}

EditTarget3 EditTarget3::stage(const std::shared_ptr<Stage>& studio) {
    EditTarget3 target;
    if (!studio) return target;
    const bool open = available(*studio);
    target.undoTitle = studio->undoTitle();
    target.redoTitle = studio->redoTitle();
    target.canUndo = open && studio->stageUndoAction().has_value();
    target.canRedo = open && studio->stageRedoAction().has_value();
    target.step = [weak = std::weak_ptr<Stage>(studio), revision = studio->stageRevision(),
                   canUndo = target.canUndo, canRedo = target.canRedo](bool forward) {
        const std::shared_ptr<Stage> studio = weak.lock();
        if (!studio) return;
        if (!(forward ? canRedo : canUndo)) return;
        if (!available(*studio)) return;
        // A step that changes the revision also disarms this target, so a second call does
        // nothing.
        if (studio->stageRevision() != revision) return;
        studio->moveHistory(forward);
    };
    return target;
}

std::string EditTarget3::title(bool forward, std::optional<StudioAction3> action, bool english) {
    std::string text = forward ? (english ? "Redo" : "重做") : (english ? "Undo" : "撤销");
    if (action) {
        text += ' ';
        text += name(*action, english);
    }
    return text;
}

}  // namespace quillmar::document
