#pragma once

#include <functional>
#include <span>
#include <stop_token>

#include "core/Master3.h"

namespace quillmar::engine {

// What the master chain measured on the finished master.
struct Mastered {
    double lufs = -160;   // integrated loudness
    double peakDB = -160;  // true peak in dBTP, at most the ceiling
};

// Masters a 44.1 kHz stereo mix in place with `master`: equalizer, make-up gain with a feed-forward
// compressor, a 220-frame fade-out, a look-ahead brick-wall limiter and a true-peak safety scale; then
// measures loudness and true peak. Reports progress 0.91, 0.94 and 0.97 through `progress` when given.
//
// Throws `Failure::invalid()` for invalid settings, an empty mix or channels of different lengths (the
// arrays are left untouched), and for a sample that becomes infinite or NaN after gain (the arrays are then
// partly processed and must be discarded). Throws `Failure::cancelled()` when `stop` is requested.
Mastered finish(const Master3& master, std::span<float> left, std::span<float> right,
                const std::function<void(double)>& progress = {}, std::stop_token stop = {});

}  // namespace quillmar::engine
