#pragma once

#include <optional>

#include "tools/StudioRouting3.h"

namespace quillmar::desk {
class Desk3;
}
namespace quillmar::stage {
class Studio;
}

// The routing snapshots read both the desk and the stage, so they live here above both.
namespace quillmar::window {

// The desk's snapshot for `surface`: the selected track's instrument, the track count and position, and
// whether practice may start (the stage is ready, the desk neither plays nor renders, no edit group is open).
tools::StudioRouting3 routing(const desk::Desk3& desk, tools::StudioRouting3::Surface surface, bool hasTake,
                              bool stageReady);

// The performance desk's snapshot, or none while the stage cannot hand anything over: it is in the studio,
// its history is unavailable, the microphone records, the desk is modal or shows an error.
std::optional<tools::StudioRouting3> stageRouting(const stage::Studio& studio, const desk::Desk3& desk);

}  // namespace quillmar::window
