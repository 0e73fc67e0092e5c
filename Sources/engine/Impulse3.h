#pragma once

#include <array>
#include <cstdint>

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

struct fftwf_plan_s;

namespace quillmar::engine {

// A split-complex buffer of 4,096 real and 4,096 imaginary floats, zeroed at creation. Both halves sit
// in one block from FFTW's allocator, so every spectrum has the alignment its plans were made for.
class Spectrum3 {
public:
    static constexpr std::size_t size = 4096;

    Spectrum3();
    ~Spectrum3();
    Spectrum3(Spectrum3&& other) noexcept;
    Spectrum3& operator=(Spectrum3&& other) noexcept;
    Spectrum3(const Spectrum3&) = delete;
    Spectrum3& operator=(const Spectrum3&) = delete;

    float* real() noexcept { return data_; }
    float* imag() noexcept { return data_ + size; }
    const float* real() const noexcept { return data_; }
    const float* imag() const noexcept { return data_ + size; }

    void clear() noexcept;

    // sum += a × b over all bins (complex multiply-accumulate).
    static void multiplyAdd(Spectrum3& sum, const Spectrum3& a, const Spectrum3& b) noexcept;
    // The same over the bins [from, to), both multiples of 4: every bin is computed as in the whole.
    static void multiplyAdd(Spectrum3& sum, const Spectrum3& a, const Spectrum3& b, std::size_t from,
                            std::size_t to) noexcept;

private:
    float* data_ = nullptr;
};

// The 4,096-point complex FFT, in place on a `Spectrum3`, unnormalised in both directions: a forward
// and an inverse transform together scale by 4,096. The inverse is a forward transform with the real
// and imaginary halves swapped. Plans are made and destroyed under one
// process-wide lock, since FFTW's planner is not thread-safe; running them needs no lock.
class SpectrumPlan {
public:
    // Throws `Failure::invalid()` when FFTW gives no plan.
    SpectrumPlan();
    ~SpectrumPlan();
    SpectrumPlan(const SpectrumPlan&) = delete;
    SpectrumPlan& operator=(const SpectrumPlan&) = delete;

    void forward(Spectrum3& s) const noexcept;
    void inverse(Spectrum3& s) const noexcept;

private:
    fftwf_plan_s* forward_ = nullptr;
    fftwf_plan_s* inverse_ = nullptr;
};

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
    // A convolution with `other`'s response, whose transformed partitions it shares (they are only read),
    // and a history of its own: its output is what a convolution decoded from the same response gives.
    // Throws `Failure::invalid()` when no FFT plan can be made.
    static std::unique_ptr<Impulse3> sharing(const Impulse3& other);

    // Writes the convolution output of one block (x.size() ≤ 2,048) into outL and outR [0 ..< x.size()].
    void process(std::span<const float> x, float* outL, float* outR) noexcept;

    // `process` in three stages, so that a render can run them on several threads and overlap blocks:
    // block b is begun, then its product is summed in slices of bins (any number, any thread), then
    // ended. Block b + 1 may be begun while b's slices run, and b − 1 ended meanwhile; b's slices only
    // after its begin, its end only after all its slices. Blocks are numbered 0, 1, 2 … without gaps, and
    // the output is that of `process`, sample for sample.
    void begin(std::uint64_t b, std::span<const float> x) noexcept;
    void accumulate(std::uint64_t b, std::size_t slice, std::size_t slices) noexcept;
    void end(std::uint64_t b, std::size_t m, float* outL, float* outR) noexcept;

    std::size_t partitions() const noexcept { return filters_->size(); }
    // 1 / (max(√E, 1) × 4,096), E the response's mean energy of the two sides.
    float scale() const noexcept { return scale_; }

private:
    Impulse3() = default;

    SpectrumPlan plan_;
    std::shared_ptr<const std::vector<Spectrum3>> filters_;
    std::vector<Spectrum3> history_;  // one more than the filters: a block is begun while its elder sums
    std::array<Spectrum3, 2> sums_;
    Spectrum3 tail_;
    std::uint64_t next_ = 0;  // `process`'s block number
    float scale_ = 0;
};

}  // namespace quillmar::engine
