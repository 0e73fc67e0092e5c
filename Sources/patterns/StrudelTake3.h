#pragma once

#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

#include "core/Bytes.h"
#include "core/Uuid.h"
#include "document/Opus.h"
#include "ideas/Audition3.h"

namespace quillmar::desk {
class Desk3;
}

namespace quillmar::patterns {

// One evaluated and rendered pattern against the open project, made before anything is written: the
// project as it was, as it would be, and a recording of the pattern's own tracks over its span. A plain
// value; only `install` touches the desk.
struct StrudelTake3 {
    // What listening plays.
    enum class Mode { original, newTracks, mix };

    // The two level-matched renderings of a take over its span.
    struct Comparison {
        ideas::Audition3::Clip original;
        ideas::Audition3::Clip mix;
    };

    static constexpr double longestSeconds = 90;
    static constexpr std::string_view limitMessage = "Preview limit 90 s · 请减少周期数";

    document::Opus original;
    document::Opus project;
    Uuid revision;
    std::int64_t bar = 0;
    std::int64_t cycles = 1;
    double start = 0;      // beat where the start bar begins in `original`
    Bytes audio;           // 44,100 Hz, 24-bit stereo WAV of the pattern's tracks alone
    double duration = 0;   // seconds of the span, and of `audio`

    // Evaluates `text` into `project` (as new tracks, or into the linked tracks with `replacing`) and
    // renders the pattern's tracks alone. Slow; any thread. Throws the bridge's, the checker's and the
    // renderer's messages, `limitMessage` for a span over 90 s, and `Failure::cancelled()` on `stop`.
    static StrudelTake3 build(const std::string& text, const document::Opus& project, const Uuid& revision,
                              std::int64_t bar, std::int64_t cycles, bool replacing, std::stop_token stop = {});

    // Writes the take into the desk as one undoable edit, then focuses its first track and moves the
    // playhead to the start. Throws the stale-take message when the desk's project, the text, the bar or
    // the cycle count moved on since the build, and the desk's error when it refused the project; the
    // project is unchanged then. Main thread.
    void install(desk::Desk3& desk, const std::string& text, std::int64_t bar, std::int64_t cycles) const;

    // The original and the written project rendered over the pattern's span, level-matched. Slow; any
    // thread.
    Comparison compare(std::stop_token stop = {}) const;

    // The tracks the take adds or changes.
    std::vector<document::Part3> affected() const;
    // The index in `project.parts` of the track to focus after writing.
    std::size_t firstPart() const;

    static std::string staleMessage(bool english);
};

}  // namespace quillmar::patterns
