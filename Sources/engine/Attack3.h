#pragma once

#include <cstdint>
#include <vector>

#include "core/GuitarRig.h"
#include "document/BeatClock3.h"
#include "document/Opus.h"

namespace quillmar::engine {

// One note attack of a track channel, in frames at 44,100 Hz.
struct Attack3 {
    document::Tone3 note;  // a copy; repeated strokes carry their own velocity
    std::int64_t start = 0;
    std::int64_t stop = 0;  // note-off
    GuitarSource source = GuitarSource::electric;  // of the rig in force at the note's start

    static constexpr std::int64_t budget = 500'000;  // attacks per render
    static constexpr const char* overBudget = "轮指和震奏展开后音符过多";
    static constexpr std::int64_t rollPeriod = 2940;     // 15 strokes a second
    static constexpr std::int64_t tremoloPeriod = 4410;  // 10 strokes a second

    // The attacks of a track's notes, sorted by start (stable): timing with lag, rolls and tremolos,
    // articulation lengths and the sustain pedal. `budget` is the render's shared count of attacks, lowered
    // by every stroke; `overBudget` when it falls below 0. Nothing at or after `until` starts,
    // and nothing is held past it.
    static std::vector<Attack3> list(const document::Part3& part, const document::BeatClock3& clock,
                                     std::int64_t& budget, std::int64_t until);

    // The beats at which the track's sustain pedal goes up, in the order of the curve's points.
    static std::vector<double> releases(const document::Part3& part);

    friend bool operator==(const Attack3&, const Attack3&) = default;
};

}  // namespace quillmar::engine
