#pragma once

#include <optional>
#include <string>
#include <variant>

#include "core/CommandHistory3.h"
#include "core/GuitarRig.h"
#include "core/Uuid.h"
#include "document/StudioAction3.h"

namespace quillmar::desk {
class Desk3;
}
namespace quillmar::stage {
class Studio;
}

namespace quillmar::rigs {

// One rig while the blueprint edits it: the rig as it was read, the working copy, an undo history of its
// own, and where the finished rig goes. Nothing reaches the project or the stage before `apply`.
// A plain value: every change reads it, changes the copy and stores it back.
struct RigSession3 {
    struct Stage {
        Uuid revision;  // the stage's revision when the session was made
        friend bool operator==(const Stage&, const Stage&) = default;
    };
    struct Score {
        Uuid project;
        Uuid track;
        Uuid revision;  // the project session's score revision when the session was made
        friend bool operator==(const Score&, const Score&) = default;
    };
    using Target = std::variant<Stage, Score>;
    using History = CommandHistory3<GuitarRig, document::StudioAction3>;

    static constexpr int limit = 40;

    Target target;
    GuitarRig original;
    GuitarRig rig;
    History history = emptyHistory();

    RigSession3(Target target, GuitarRig rig);
    // The rig of the desk's selected track (the first when the focus names none); the desk's project
    // always holds a track.
    explicit RigSession3(const desk::Desk3& desk);
    // The stage song's rig.
    explicit RigSession3(const stage::Studio& studio);

    static History emptyHistory();

    // Records one edit: an unchanged rig and a rig that is not valid are dropped.
    void edit(GuitarRig next);
    // One undo (false) or redo (true); nothing when there is no such step.
    void step(bool forward);
    // A knob or slider drag starts or ends: its changes become one step, none if it ends where it began.
    void beginAdjustment();
    void endAdjustment();

    bool changed() const { return rig != original; }

    // Writes the working rig to its target as one undoable step. Throws `OpusError` with the
    // changed-project message when the target moved on, or with the desk's refusal.
    void apply(desk::Desk3& desk) const;
    void apply(stage::Studio& studio) const;

    // In the interface language at the moment it is raised.
    static std::string changedMessage();
};

}  // namespace quillmar::rigs
