#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "engine/Spectrum3.h"

namespace quillmar::engine {

struct PCM3;

// Uniformly partitioned FFT convolution of one stereo impulse response with a mono input. The response
// is normalised to unit energy; its left and right halves travel as one complex signal (left real,
// right imaginary), so one transform pair per block serves both sides.
//
// `process` allocates nothing, takes no lock and throws nothing; everything is allocated by the
// constructor.
class Impulse3 {
public:
    static constexpr std::size_t partition = 2048;
    static constexpr std::size_t fftSize = Spectrum3::size;
    static constexpr std::size_t maxPartitions = 259;  // 12 s at 44.1 kHz plus the decoder's slack

    // A decoded response (mono when `r` repeats `l`).
    explicit Impulse3(const PCM3& pcm);
    // Throws `Failure::invalid()` for an empty response, sides of different lengths, more than
    // `maxPartitions` partitions, or when no FFT plan can be made.
    Impulse3(std::span<const float> l, std::span<const float> r);

    // Writes the convolution output of one block (x.size() ≤ 2,048) into outL and outR [0 ..< x.size()].
    void process(std::span<const float> x, float* outL, float* outR) noexcept;

    std::size_t partitions() const noexcept { return filters_.size(); }
    // 1 / (max(√E, 1) × 4,096), E the response's mean energy of the two sides.
    float scale() const noexcept { return scale_; }

private:
    SpectrumPlan plan_;
    std::vector<Spectrum3> filters_;
    std::vector<Spectrum3> history_;
    Spectrum3 sum_;
    Spectrum3 tail_;
    std::size_t head_ = 0;
    float scale_ = 0;
};

}  // namespace quillmar::engine
