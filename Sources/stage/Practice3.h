#pragma once

#include <cstdint>
#include <optional>

namespace quillmar::stage {

// An open practice session of the lessons, as the stage sees it: while one is open the transport does not
// start. The lessons fill in the questions and the scoring.
struct Practice3 {
    enum class Input { midi, surface, keyboard, accessible };

    std::optional<double> playback;   // seconds into the lesson's own playback; absent while none runs
    std::uint64_t inputStart = 0;     // host time (ns) before which input is ignored
    bool timingEnabled = false;
    std::optional<double> timing;
    std::optional<double> previous;
};

}  // namespace quillmar::stage
