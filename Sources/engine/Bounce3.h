#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <stop_token>
#include <string_view>
#include <vector>

#include "core/Bytes.h"

namespace quillmar::engine {

// The result of an offline render: the mastered mix at 44,100 Hz and what the master chain measured.
struct Bounce3 {
    std::vector<float> left;   // one sample per frame
    std::vector<float> right;  // same length as left
    double lufs = 0;           // integrated loudness of the master
    double peakDB = 0;         // true peak of the master in dBTP

    static constexpr int renderRate = 44100;
    static constexpr std::int64_t maxFrames = 39'690'000;  // 15 minutes at 44,100 Hz

    // The whole RIFF/WAVE file image, stereo, at 44,100, 48,000 or 96,000 Hz with 16- or 24-bit dithered
    // integer samples or 32-bit float samples. Throws `Failure::invalid()` for a refused request or a short
    // conversion, the resampler's own error, and `Failure::cancelled()` when `stop` is requested.
    Bytes wav(int rate, int bits, std::stop_token stop = {}) const;
    // `wav` of a mix held elsewhere.
    static Bytes wav(std::span<const float> left, std::span<const float> right, int rate, int bits,
                     std::stop_token stop = {});

    // `wav` handed over in pieces of at most 1 MiB, in order, to `append`, for a file too long to hold
    // whole: the same bytes, on this thread alone. `consumed` (when given) is told after each piece how
    // many frames from the start of `left` and `right` are read for good. Throws as `wav` does (the request
    // before anything is handed over) and what `append` or `consumed` throw.
    static void wavPieces(std::span<const float> left, std::span<const float> right, int rate, int bits,
                          const std::function<void(std::string_view)>& append,
                          const std::function<void(std::size_t)>& consumed = {}, std::stop_token stop = {});

    // The header alone (44 bytes, or 58 with a "fact" chunk for 32-bit float) of a stereo file of `frames`
    // frames; sizes beyond 32 bits are written as their low 32 bits.
    static Bytes wavHeader(std::int64_t frames, int rate, int bits);

    friend bool operator==(const Bounce3&, const Bounce3&) = default;
};

}  // namespace quillmar::engine
