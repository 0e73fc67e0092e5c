#include "engine/Impulse3.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

#include "core/Failure.h"

#include "engine/PCM3.h"

namespace quillmar::engine {

namespace {

// FFTW's planner keeps global state: previews, auditions and command-line renders build returns at the
// same time, so every plan is made and destroyed under this one lock.
std::mutex& plannerLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

Spectrum3::Spectrum3() {
    data_ = static_cast<float*>(fftwf_malloc(2 * size * sizeof(float)));
    if (!data_) throw std::bad_alloc();
    clear();
}

Spectrum3::~Spectrum3() {
    if (data_) fftwf_free(data_);
}

Spectrum3::Spectrum3(Spectrum3&& other) noexcept : data_(other.data_) { other.data_ = nullptr; }

Spectrum3& Spectrum3::operator=(Spectrum3&& other) noexcept {
    if (this != &other) {
        if (data_) fftwf_free(data_);
        data_ = other.data_;
        other.data_ = nullptr;
    }
    return *this;
}

void Spectrum3::clear() noexcept { std::memset(data_, 0, 2 * size * sizeof(float)); }

void Spectrum3::multiplyAdd(Spectrum3& sum, const Spectrum3& a, const Spectrum3& b) noexcept {
    multiplyAdd(sum, a, b, 0, size);
}

void Spectrum3::multiplyAdd(Spectrum3& sum, const Spectrum3& a, const Spectrum3& b, std::size_t from,
                            std::size_t to) noexcept {
    // Four bins at a time: the convolution spends most of its time here, and at -O2 the compiler leaves
    // the plain loop scalar. The buffers are aligned to at least 16 bytes and `size` is a multiple of 4;
    // the arithmetic is the same as the scalar form, so results do not change.
    using Four = float __attribute__((vector_size(16)));
    static_assert(size % 4 == 0);
    Four* sr = reinterpret_cast<Four*>(sum.real());
    Four* si = reinterpret_cast<Four*>(sum.imag());
    const Four* ar = reinterpret_cast<const Four*>(a.real());
    const Four* ai = reinterpret_cast<const Four*>(a.imag());
    const Four* br = reinterpret_cast<const Four*>(b.real());
    const Four* bi = reinterpret_cast<const Four*>(b.imag());
    for (std::size_t k = from / 4; k < to / 4; ++k) {
        const Four xr = ar[k], xi = ai[k], yr = br[k], yi = bi[k];
        sr[k] += xr * yr - xi * yi;
        si[k] += xr * yi + xi * yr;
    }
}

SpectrumPlan::SpectrumPlan() {
    // Planned on a scratch spectrum: the spectra it later runs on come from the same allocator and so
    // share its alignment, which the new-array execute requires. The same holds for the distance from
    // the real to the imaginary pointer, so the swapped (inverse) direction needs its own plan.
    // FFTW_ESTIMATE keeps planning cheap and leaves the arrays untouched.
    Spectrum3 scratch;
    fftwf_iodim dim{static_cast<int>(Spectrum3::size), 1, 1};
    float* re = scratch.real();
    float* im = scratch.imag();
    std::lock_guard<std::mutex> guard(plannerLock());
    forward_ = fftwf_plan_guru_split_dft(1, &dim, 0, nullptr, re, im, re, im, FFTW_ESTIMATE);
    inverse_ = fftwf_plan_guru_split_dft(1, &dim, 0, nullptr, im, re, im, re, FFTW_ESTIMATE);
    if (!forward_ || !inverse_) {
        if (forward_) fftwf_destroy_plan(forward_);
        if (inverse_) fftwf_destroy_plan(inverse_);
        throw Failure::invalid();
    }
}

SpectrumPlan::~SpectrumPlan() {
    std::lock_guard<std::mutex> guard(plannerLock());
    fftwf_destroy_plan(forward_);
    fftwf_destroy_plan(inverse_);
}

void SpectrumPlan::forward(Spectrum3& s) const noexcept {
    fftwf_execute_split_dft(forward_, s.real(), s.imag(), s.real(), s.imag());
}

// The forward transform with real and imaginary parts swapped is the inverse transform.
void SpectrumPlan::inverse(Spectrum3& s) const noexcept {
    fftwf_execute_split_dft(inverse_, s.imag(), s.real(), s.imag(), s.real());
}

Impulse3::Impulse3(const PCM3& pcm) : Impulse3(pcm.l.span(), pcm.r.span()) {}

Impulse3::Impulse3(std::span<const float> l, std::span<const float> r) {
    if (l.empty() || l.size() != r.size()) throw Failure::invalid();
    const std::size_t count = (l.size() + partition - 1) / partition;
    if (count > maxPartitions) throw Failure::invalid();

    double energy = 0;
    for (std::size_t i = 0; i < l.size(); ++i)
        energy += (static_cast<double>(l[i]) * l[i] + static_cast<double>(r[i]) * r[i]) * 0.5;
    scale_ = static_cast<float>(1.0 / (std::max(std::sqrt(energy), 1.0) * static_cast<double>(fftSize)));

    std::vector<Spectrum3> filters;
    filters.reserve(count);
    history_.reserve(count);
    for (std::size_t p = 0; p < count; ++p) {
        Spectrum3 s;
        const std::size_t from = p * partition;
        const std::size_t to = std::min(from + partition, l.size());
        for (std::size_t i = from; i < to; ++i) {
            s.real()[i - from] = scale_ * l[i];
            s.imag()[i - from] = scale_ * r[i];
        }
        plan_.forward(s);
        filters.push_back(std::move(s));
        history_.emplace_back();
    }
    history_.emplace_back();
    filters_ = std::make_shared<const std::vector<Spectrum3>>(std::move(filters));
}

std::unique_ptr<Impulse3> Impulse3::sharing(const Impulse3& other) {
    std::unique_ptr<Impulse3> out(new Impulse3());
    out->filters_ = other.filters_;
    out->scale_ = other.scale_;
    out->history_.resize(other.history_.size());
    return out;
}

void Impulse3::process(std::span<const float> x, float* outL, float* outR) noexcept {
    const std::uint64_t b = next_++;
    begin(b, x);
    accumulate(b, 0, 1);
    end(b, std::min(x.size(), partition), outL, outR);
}

void Impulse3::begin(std::uint64_t b, std::span<const float> x) noexcept {
    const std::size_t m = std::min(x.size(), partition);
    Spectrum3& input = history_[b % history_.size()];
    input.clear();
    std::memcpy(input.real(), x.data(), m * sizeof(float));
    plan_.forward(input);
}

void Impulse3::accumulate(std::uint64_t b, std::size_t slice, std::size_t slices) noexcept {
    // Slices are whole groups of four bins; every bin sums the partitions in the same order.
    const std::size_t groups = Spectrum3::size / 4;
    const std::size_t from = 4 * (groups * slice / slices);
    const std::size_t to = 4 * (groups * (slice + 1) / slices);
    Spectrum3& sum = sums_[b % 2];
    std::memset(sum.real() + from, 0, (to - from) * sizeof(float));
    std::memset(sum.imag() + from, 0, (to - from) * sizeof(float));
    const std::size_t count = filters_->size();
    const std::size_t slots = history_.size();
    for (std::size_t i = 0; i < count; ++i)
        Spectrum3::multiplyAdd(sum, history_[(b + slots - i) % slots], (*filters_)[i], from, to);
}

void Impulse3::end(std::uint64_t b, std::size_t m, float* outL, float* outR) noexcept {
    Spectrum3& sum = sums_[b % 2];
    plan_.inverse(sum);
    m = std::min(m, partition);
    const float* sr = sum.real();
    const float* si = sum.imag();
    float* tr = tail_.real();
    float* ti = tail_.imag();
    for (std::size_t i = 0; i < m; ++i) {
        outL[i] = sr[i] + tr[i];
        outR[i] = si[i] + ti[i];
        tr[i] = sr[i + partition];
        ti[i] = si[i + partition];
    }
}

}  // namespace quillmar::engine
