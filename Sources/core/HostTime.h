#pragma once

#include <cstdint>

namespace quillmar {

// The program's host clock: nanoseconds on the monotonic clock. MIDI time stamps, live-note times and
// every "ignore input before" mark are taken from it and compared as these ticks.
std::uint64_t hostTime() noexcept;

// Ticks to seconds.
inline double hostSeconds(std::uint64_t ticks) noexcept { return static_cast<double>(ticks) / 1e9; }

// Seconds from `from` to `to`; 0 when `to` is not later.
inline double hostSecondsBetween(std::uint64_t from, std::uint64_t to) noexcept {
    return to > from ? hostSeconds(to - from) : 0.0;
}

}  // namespace quillmar
