#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <vector>

#include "core/Song.h"

namespace quillmar::transcription {

// The melody of mono samples at 16,000 Hz on a grid of `count` steps of `step` seconds, the first at
// step `first`: stage-song events on track 0 with velocity 96, one majority vote of 15 ms pitch windows
// per step. It stops at the first step the audio no longer reaches. Empty when no stable pitch is found,
// and when `stop` is requested.
std::vector<Note> melody(const std::vector<float>& samples, std::int64_t first, double step, std::int64_t count,
                         std::stop_token stop = {});

// The MIDI pitch (21 … 108) of the window of `samples` starting at `position`, or none: too few samples
// left (below 640), too quiet (rms below 0.004), no clear period, or a pitch outside the piano.
std::optional<int> detect(const std::vector<float>& samples, std::size_t position);

}  // namespace quillmar::transcription
