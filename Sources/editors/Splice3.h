#pragma once

#include <vector>

#include "document/BeatClock3.h"
#include "document/Opus.h"

namespace quillmar::editors {

// The two ways the clip editor makes new clips from one: lift a stretch out as a clip of its own, or take a
// stretch out and close the gap. Neither touches audio samples, the track or the project; both may run on
// any thread. Stretches are seconds inside the clip (0 is the clip's first audible instant), places are
// seconds from the project start.
struct Splice3 {
    // One sample at 44.1 kHz: the shortest piece, and the margin kept before the project end.
    static constexpr double sample = 1.0 / 44100;
    // How far a stretch may run past the clip's end, so a selection dragged to the edge still counts.
    static constexpr double slack = 0.00000001;
    // No piece may begin this far or further into its recording.
    static constexpr double longest = 900;
    // The fade given to a new edge made by a cut, so the cut does not click.
    static constexpr double cutFade = 0.003;

    // The stretch `from` … `to` of `clip` as a new clip starting `at` seconds into the project. Throws
    // `OpusError` when the stretch is unusable or the place lies outside the project.
    static document::Clip3 piece(const document::Clip3& clip, double from, double to, double at,
                                 const document::BeatClock3& clock);

    // `clip` without `from` … `to`: the part before it where the clip was, the part after it moved earlier
    // by the stretch's length in seconds. At most two clips; no partial result on failure.
    static std::vector<document::Clip3> remove(const document::Clip3& clip, double from, double to,
                                               const document::BeatClock3& clock);
};

}  // namespace quillmar::editors
