#pragma once

#include <array>
#include <span>
#include <stop_token>

namespace quillmar::engine {

// Integrated loudness (BS.1770 gating at 44.1 kHz) and 4× oversampled true peak. Pure functions; the
// interpolation table is built once per process and shared read-only.
struct Meter3 {
    static constexpr std::size_t taps = 32;
    using Phase = std::array<float, taps>;

    // Filters for the fractional offsets 1/4, 2/4 and 3/4, each with unit gain at DC.
    static const std::array<Phase, 3>& phases();

    // The largest magnitude of one channel after 4× oversampling, linear (1 = full scale); 0 for an empty
    // signal. Throws `Failure::cancelled()` when `stop` is requested.
    static float truePeak(std::span<const float> samples, std::stop_token stop = {});
    // The same measure over the frames [from, to) of `samples`, read with their neighbours, so that pieces
    // measured apart (on other threads) give the whole signal's peak as their maximum. `from` must be a
    // multiple of `peakStride`.
    static constexpr std::size_t peakStride = 8192;
    static float truePeak(std::span<const float> samples, std::size_t from, std::size_t to, std::stop_token stop = {});

    // Gated integrated loudness in LUFS of a 44.1 kHz stereo signal, −160 when nothing passes the absolute
    // gate. Both channels must have the same length. Throws `Failure::cancelled()` when `stop` is requested.
    static double integrated(std::span<const float> left, std::span<const float> right, std::stop_token stop = {});
};

}  // namespace quillmar::engine
