/*
 * Checks each new or restored patch in full before the current patch or the undo history is
 * touched, so a refused one leaves both as they were.
 */
#include "routing/LoopEdits3.h"

#include "core/Failure.h"
#include "core/Lang.h"

namespace quillmar::routing {

void LoopEdits3::edit(const LoopPatch3& next, bool live) {
    next.validateStructure();
    next.validateMacEndpoints();
    if (next == patch) return;
    // Level changes pass while live; another topology is refused before the history records it.
    if (live && !patch.topologyMatches(next)) throw Failure::invalid();
    history.change(patch, next, label, false, [] { return label; });
    patch = next;
}

void LoopEdits3::drag(bool begin) {
    if (begin)
        history.openGroup();
    else
        history.closeGroup();
}

void LoopEdits3::step(bool forward, bool live) {
    // Peeking leaves the history where it is until the candidate has passed the checks.
    const LoopPatch3* state = history.peek(forward);
    if (!state) return;
    state->validateStructure();
    state->validateMacEndpoints();
    if (live && !patch.topologyMatches(*state))
        throw OpusError(tr2("停止后再更改接线。", "Stop before changing the wiring."));
    if (auto restored = history.step(forward, patch)) patch = std::move(*restored);
}

bool LoopEdits3::canStep(bool forward, bool live) const {
    const LoopPatch3* state = history.peek(forward);
    return state && (!live || patch.topologyMatches(*state));
}

}  // namespace quillmar::routing
