#pragma once

#include <cstdint>
#include <vector>

#include "core/Song.h"

namespace quillmar::transcription {

// The melody of mono samples at 16,000 Hz on a grid of `count` steps of `step` seconds, the first at
// step `first`: stage-song events on track 0, start steps counted from `first`. Empty when no stable
// pitch is found.
std::vector<Note> melody(const std::vector<float>& samples, std::int64_t first, double step, std::int64_t count);

}  // namespace quillmar::transcription
