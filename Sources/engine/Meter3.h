#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <stop_token>
#include <vector>

#include "engine/Biquad3.h"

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

    // `integrated` taken in stretches, as a signal becomes final: the stretches added in order give what
    // `integrated` gives on the whole, to the bit.
    class Loudness {
    public:
        // `frames`: how many are to come, when known, so that adding them allocates nothing.
        explicit Loudness(std::size_t frames = 0);
        // The next frames; both channels the same length. Throws `Failure::invalid()` for channels of
        // different lengths and `Failure::cancelled()` when `stop` is requested, leaving the meter as it was.
        void add(std::span<const float> left, std::span<const float> right, const std::stop_token& stop = {});
        std::size_t frames() const noexcept { return n_; }
        double lufs() const;

    private:
        Biquad3 shelf_;
        Biquad3 highPass_;
        std::vector<double> blocks_;
        double recent_[4] = {0, 0, 0, 0};  // completed sub-blocks, slot = completion count mod 4
        std::size_t completed_ = 0;
        double current_ = 0;
        double total_ = 0;
        std::size_t n_ = 0;
    };
};

}  // namespace quillmar::engine
