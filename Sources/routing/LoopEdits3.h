#pragma once

#include <cstdint>
#include <string>

#include "core/CommandHistory3.h"
#include "routing/LoopPatch3.h"

namespace quillmar::routing {

// The routing patch with its undo history. Every patch it accepts passed the structural and endpoint
// checks; while routing runs (`live`) only level changes pass. A whole fader drag is one step.
struct LoopEdits3 {
    static constexpr std::int64_t limit = 40;
    static inline const std::string label = "Routing";

    LoopPatch3 patch = LoopPatch3::standard();
    CommandHistory3<LoopPatch3, std::string> history{limit,
                                                     [](const LoopPatch3& a, const LoopPatch3& b) { return a == b; }};

    // Makes `next` current as one step (or part of the drag under way). Throws the check's error, or
    // `Failure::invalid()` for a wiring change while live; nothing changes then.
    void edit(const LoopPatch3& next, bool live);
    // Begins (true) or ends (false) a drag; drags never nest.
    void drag(bool begin);
    // Undo (false) or redo (true); nothing when there is no such step. Throws when the state to restore
    // fails the checks, or rewires the patch while live; nothing changes then.
    void step(bool forward, bool live);
    // Whether `step` would restore a state: one exists and, while live, it has the current wiring.
    bool canStep(bool forward, bool live) const;
};

}  // namespace quillmar::routing
