#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "core/Json.h"
#include "core/Uuid.h"
#include "document/BeatClock3.h"
#include "document/Opus.h"

namespace quillmar::ideas {

// A phrase: whole bars and instrument tracks of one project, pinned to the project state named by `base`
// (a score revision's text, or a project file's digest). Made only by the checking constructor, so every
// selection names bars and tracks that existed when it was taken.
struct Selection3 {
    std::string base;
    std::int64_t first = 0;
    std::int64_t count = 0;
    std::set<Uuid> tracks;
    double start = 0;   // beat where bar `first` starts
    double end = 0;     // beat where bar `first + count` starts, or the project's end
    document::BeatClock3 clock;

    static constexpr double rate = 44100;
    static constexpr std::size_t mostNotes = 4096;

    // Throws `OpusError` with the selection message unless `base` is not empty, the bars exist, at least
    // one track is given and every id names a track of `project` that is not a voice track.
    Selection3(const document::Opus& project, std::string base, std::int64_t first, std::int64_t count,
               std::set<Uuid> tracks);

    // A note lies wholly inside the phrase: it starts in it, lasts, ends by `end` and, lag included,
    // sounds no later than `end` in seconds (1e-9 s tolerance). Every proposal source gathers and checks
    // notes by this one rule.
    bool complete(const document::Tone3& note) const;

    // Seconds from the start of the audition window (2 s before the phrase, never before 0) to the start
    // of bar `bar`, both on whole frames at 44.1 kHz; none for a bar outside the phrase.
    std::optional<double> offset(std::int64_t bar) const;

    // The phrase as agents read it: bars, beats and per selected track its notes inside the phrase.
    // Throws "Select a shorter phrase." over 4,096 such notes, and the selection message when `project`
    // no longer has the phrase's bars.
    json::Value context(const document::Opus& project) const;

    // "请选择有效的小节和乐器轨。" / "Select existing bars and instrument tracks."
    static std::string message(bool english);

    friend bool operator==(const Selection3& a, const Selection3& b) {
        return a.base == b.base && a.first == b.first && a.count == b.count && a.tracks == b.tracks &&
               a.clock.bars() == b.clock.bars();
    }
};

}  // namespace quillmar::ideas
