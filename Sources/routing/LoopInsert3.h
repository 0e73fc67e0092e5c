#pragma once

#include <vector>

#include "phrase/PhraseSelection3.h"
#include "routing/LoopTakes3.h"

namespace quillmar::desk {
class Desk3;
}

namespace quillmar::routing {

// Adds each take as a new audio track, all at the selection's start, to the desk's project in one
// undoable step, then focuses the first new track and shows the audio clip editor. Works over the desk's
// public operations, so the desk knows nothing of routing. Throws `OpusError` (the selection's, the
// room's, the project limits' or the desk's own words) or `Failure::invalid()` (no takes, an open edit
// group, a running render); the project is unchanged after a throw.
void insertRoutes(desk::Desk3& desk, const std::vector<LoopTake3>& takes, const phrase::PhraseSelection3& selection);

// The track a take becomes, soloed when the project already solos a track.
document::Part3 routeTrack(const LoopTake3& take, double start, bool soloed);

}  // namespace quillmar::routing
