#pragma once

#include <array>
#include <cstdint>

namespace quillmar {

// General MIDI percussion note of each drum pad 0 to 10: bass drum, snare, closed hi-hat, low-mid tom,
// crash, open hi-hat, high tom, low floor tom, ride, side stick, pedal hi-hat.
inline constexpr std::array<std::int64_t, 11> drums{36, 38, 42, 47, 49, 46, 50, 41, 51, 37, 44};

}  // namespace quillmar
