#include "engine/Impulse3.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Failure.h"

#include "engine/PCM3.h"

namespace quillmar::engine {

Impulse3::Impulse3(const PCM3& pcm) : Impulse3(pcm.l.span(), pcm.r.span()) {}

Impulse3::Impulse3(std::span<const float> l, std::span<const float> r) {
    if (l.empty() || l.size() != r.size()) throw Failure::invalid();
    const std::size_t count = (l.size() + partition - 1) / partition;
    if (count > maxPartitions) throw Failure::invalid();

    double energy = 0;
    for (std::size_t i = 0; i < l.size(); ++i)
        energy += (static_cast<double>(l[i]) * l[i] + static_cast<double>(r[i]) * r[i]) * 0.5;
    scale_ = static_cast<float>(1.0 / (std::max(std::sqrt(energy), 1.0) * static_cast<double>(fftSize)));

    filters_.reserve(count);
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
        filters_.push_back(std::move(s));
        history_.emplace_back();
    }
}

void Impulse3::process(std::span<const float> x, float* outL, float* outR) noexcept {
    const std::size_t count = filters_.size();
    const std::size_t m = std::min(x.size(), partition);

    Spectrum3& input = history_[head_];
    input.clear();
    std::memcpy(input.real(), x.data(), m * sizeof(float));
    plan_.forward(input);

    sum_.clear();
    for (std::size_t i = 0; i < count; ++i)
        Spectrum3::multiplyAdd(sum_, history_[(head_ + count - i) % count], filters_[i]);
    plan_.inverse(sum_);

    const float* sr = sum_.real();
    const float* si = sum_.imag();
    float* tr = tail_.real();
    float* ti = tail_.imag();
    for (std::size_t i = 0; i < m; ++i) {
        outL[i] = sr[i] + tr[i];
        outR[i] = si[i] + ti[i];
        tr[i] = sr[i + partition];
        ti[i] = si[i + partition];
    }
    head_ = (head_ + 1) % count;
}

}  // namespace quillmar::engine
