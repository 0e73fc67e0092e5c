#pragma once

#include <cstddef>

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

}  // namespace quillmar::engine
