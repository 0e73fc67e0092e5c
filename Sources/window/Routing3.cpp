/*
 * Copies what tool routing needs from desk and stage into a plain value, which does not follow
 * later changes, so callers take a new one when they need current state.
 */
#include "window/Routing3.h"

#include "desk/Desk3.h"
#include "stage/Studio.h"

namespace quillmar::window {

tools::StudioRouting3 routing(const desk::Desk3& desk, tools::StudioRouting3::Surface surface, bool hasTake,
                              bool stageReady) {
    const document::Opus& project = desk.session().current().score;
    const auto& parts = *project.parts;
    const int index = desk.index();
    tools::StudioRouting3 r;
    r.surface = surface;
    r.hasTake = hasTake;
    r.count = static_cast<int>(parts.size());
    r.index = index;
    // An index outside the track list gives instrument 0 instead of reading past `parts`, while
    // `r.index` keeps the value as it came.
    r.instrument = index >= 0 && index < r.count ? static_cast<int>(parts[static_cast<std::size_t>(index)].instrument)
                                                 : 0;
    r.practiceReady = stageReady && !desk.playing() && !desk.presentation().rendering() &&
                      desk.session().commands().depth < 1;
    return r;
}

std::optional<tools::StudioRouting3> stageRouting(const stage::Studio& studio, const desk::Desk3& desk) {
    if (studio.producing() || !studio.stageHistoryAvailable() || studio.recorder() || desk.modal() ||
        !desk.error().empty())
        return std::nullopt;
    // The stage's own conditions have been checked by now, so it counts as ready; practice still
    // depends on the desk's playback, rendering and open edit groups.
    return routing(desk, tools::StudioRouting3::Surface::performance, studio.lastTake().has_value(), true);
}

}  // namespace quillmar::window
