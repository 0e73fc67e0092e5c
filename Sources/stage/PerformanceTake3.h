#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/Song.h"
#include "core/Uuid.h"
#include "document/Opus.h"

namespace quillmar::stage {

// A finished recording pass, ready to be inserted into a project: one project track per recorded
// instrument, timed from the pass's first step (beat 0), and the tempo it was played at.
struct PerformanceTake3 {
    Uuid id = Uuid::make();
    std::vector<document::Part3> parts;
    std::int64_t bpm = 0;

    // The take of the notes `events` recorded from step `first` on the stage song, with `micFrames` samples
    // of microphone recording; nothing when the notes give no take.
    static std::optional<PerformanceTake3> make(const Song& song, const std::vector<Note>& events,
                                                std::int64_t first, std::int64_t micFrames);

    // `project` with the take's tracks appended from `beat` on, bars added at the last bar's end tempo
    // until everything fits. Throws `OpusError` when the beat lies outside the project, when more than
    // 512 bars would be needed, or with the project's own limits.
    document::Opus adding(const document::Opus& project, double beat) const;

    friend bool operator==(const PerformanceTake3&, const PerformanceTake3&) = default;
};

}  // namespace quillmar::stage
