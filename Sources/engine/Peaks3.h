#pragma once

#include <cstdint>
#include <span>
#include <stop_token>
#include <vector>

#include "platform/media/Media.h"

namespace quillmar::engine {

// A compact waveform overview of an audio file: at most 65,536 buckets, each holding the smallest and the
// largest sample of its frames over all channels. Both start at 0, so lo[k] <= 0 <= hi[k].
struct Peaks3 {
    std::vector<float> lo;
    std::vector<float> hi;
    double duration = 0;  // seconds

    static constexpr std::size_t maxBytes = 188'743'680;  // 180 MiB
    static constexpr std::int64_t maxBuckets = 65'536;
    static constexpr std::size_t chunkFrames = 32'768;
    static constexpr double maxSeconds = 900.001;

    // Decodes the file from memory. Throws `Failure` with the user's message for refused input,
    // `Failure::cancelled()` when `stop` is requested (checked before every chunk), and the decoder's own
    // errors unchanged.
    static Peaks3 read(std::span<const std::uint8_t> bytes, std::stop_token stop = {});
    static Peaks3 read(std::span<const std::uint8_t> bytes, std::stop_token stop, const platform::Media& from);

    friend bool operator==(const Peaks3&, const Peaks3&) = default;
};

}  // namespace quillmar::engine
