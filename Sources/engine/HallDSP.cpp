#include "engine/HallDSP.h"

#include <algorithm>
#include <cmath>

namespace quillmar::engine {

namespace {

constexpr float levelRate = 0.0018f;
constexpr float settleRate = 0.00075f;  // damping and feedback gains
constexpr float dcRate = 0.0031f;
constexpr float crossfadeStep = 1.0f / 1024;
constexpr float inputLimit = 8;
constexpr float darkRate = 0.31f;
constexpr float hadamard = 0.35355338f;  // 1/√8
constexpr float sweep = 1.5f;           // frames each modulated line swings either way
constexpr float knee = 0.8f;

constexpr int allpass1 = 113;
constexpr int allpass2 = 251;
constexpr int allpass3 = 433;
constexpr int allpass4 = 719;

enum Segment : std::size_t {
    input = 0,
    predelayed = 1,
    diffuser1 = 2,
    diffuser2 = 3,
    diffuser3 = 4,
    diffuser4 = 5,
    firstLine = 6,
};

double limited(double v, double fallback) {
    if (!std::isfinite(v)) return fallback;
    return std::clamp(v, 0.0, 1.0);
}

float softKnee(float y) {
    const float a = std::fabs(y);
    if (a <= knee) return y;
    const float over = a - knee;
    return std::copysign(knee + over / (5 * over + 1), y);
}

}  // namespace

HallDSP::HallDSP() : pool_(segments * segmentLength, 0.0f) {}

void HallDSP::configure(const Hall& hall) noexcept {
    enabled_ = hall.enabled;
    targetLevel_ = enabled_ ? static_cast<float>(limited(hall.mix, 0)) : 0.0f;
    requestedDelay_ = std::lround(limited(hall.predelay, 0) * predelayFrames);
    targetDamping_ = static_cast<float>(std::isfinite(hall.damping) ? limited(hall.damping, 0) * 0.85 + 0.08 : 0.08);
    const double T = std::isfinite(hall.decay) ? (limited(hall.decay, 0) * 5.6 + 0.4) * 44'100 : 17'640;
    for (std::size_t k = 0; k < 8; ++k) targetGain_[k] = static_cast<float>(std::pow(0.001, lineLengths[k] / T));
    if (!configured_) {
        configured_ = true;
        level_ = targetLevel_;
        gain_ = targetGain_;
        damping_ = targetDamping_;
        previousDelay_ = nextDelay_ = requestedDelay_;
    }
}

void HallDSP::snap() noexcept {
    level_ = targetLevel_;
    gain_ = targetGain_;
    damping_ = targetDamping_;
    previousDelay_ = nextDelay_ = requestedDelay_;
    crossfade_ = 1;
}

HallFrame HallDSP::run(float x) noexcept {
    if (!std::isfinite(x) || !enabled_)
        x = 0;
    else
        x = std::clamp(x, -inputLimit, inputLimit);

    if (x == 0) {
        if (tail_ == 0) {
            snap();
            return {};
        }
        --tail_;
    } else {
        tail_ = tailLength;
    }

    level_ += (targetLevel_ - level_) * levelRate;
    damping_ += (targetDamping_ - damping_) * settleRate;
    for (std::size_t k = 0; k < 8; ++k) gain_[k] += (targetGain_[k] - gain_[k]) * settleRate;

    const auto h = static_cast<std::size_t>(head_);
    dc_ += (x - dc_) * dcRate;
    segment(input)[h] = x - dc_;

    // A predelay change fades from the old tap to the new one so that moving the knob never clicks; a
    // change during a fade waits for it to end.
    float m;
    const float c = crossfade_;
    if (c >= 1 && nextDelay_ != requestedDelay_) {
        m = read(input, nextDelay_);
        previousDelay_ = nextDelay_;
        nextDelay_ = requestedDelay_;
        crossfade_ = crossfadeStep;
    } else {
        m = read(input, nextDelay_);
        if (c < 1) {
            const float o = read(input, previousDelay_);
            m = o + c * (m - o);
            crossfade_ = c + crossfadeStep;
        }
    }

    segment(predelayed)[h] = m;
    const float e733 = read(predelayed, 733);
    const float e1649 = read(predelayed, 1649);
    const float e313 = read(predelayed, 313);
    const float e953 = read(predelayed, 953);
    const float e1319 = read(predelayed, 1319);
    const float e1961 = read(predelayed, 1961);
    const float e2477 = read(predelayed, 2477);
    const float e419 = read(predelayed, 419);
    const float e811 = read(predelayed, 811);
    const float e1469 = read(predelayed, 1469);
    const float e1823 = read(predelayed, 1823);
    const float e2621 = read(predelayed, 2621);

    const float u = read(diffuser1, allpass1) - 0.64f * m;
    segment(diffuser1)[h] = m + 0.64f * u;
    const float v = read(diffuser2, allpass2) + 0.61f * u;
    segment(diffuser2)[h] = u - 0.61f * v;
    const float w = read(diffuser3, allpass3) - 0.59f * v;
    segment(diffuser3)[h] = v + 0.59f * w;
    const float z = read(diffuser4, allpass4) - 0.57f * w;
    segment(diffuser4)[h] = w + 0.57f * z;

    phase1_ += dir1_;
    if (std::fabs(phase1_) >= 1) dir1_ = -dir1_;
    phase2_ += dir2_;
    if (std::fabs(phase2_) >= 1) dir2_ = -dir2_;
    const float f1 = phase1_ * sweep + 1723;
    const float f2 = phase2_ * sweep + 2837;

    std::array<float, 8> a;
    for (std::size_t k = 0; k < 8; ++k) a[k] = read(firstLine + k, lineLengths[k]);
    const auto fractional = [&](std::size_t k, float f) {
        const auto i = static_cast<std::int64_t>(f);
        const float near = read(firstLine + k, i);
        return near + (f - static_cast<float>(i)) * (read(firstLine + k, i + 1) - near);
    };
    a[2] = fractional(2, f1);
    a[6] = fractional(6, f2);

    std::array<float, 8> b;
    for (std::size_t k = 0; k < 8; ++k) {
        dark_[k] += (a[k] - dark_[k]) * darkRate;
        b[k] = (a[k] + damping_ * (dark_[k] - a[k])) * gain_[k];
    }

    float* line = segment(firstLine);
    const auto at = [&](std::size_t k) -> float& { return line[k * segmentLength + h]; };
    at(0) = (z + b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + b[7]) * hadamard;
    at(1) = (b[0] - b[1] + b[2] - b[3] + b[4] - b[5] + b[6] - b[7] - z) * hadamard;
    at(2) = (z + b[0] + b[1] - b[2] - b[3] + b[4] + b[5] - b[6] - b[7]) * hadamard;
    at(3) = (z + b[0] - b[1] - b[2] + b[3] + b[4] - b[5] - b[6] + b[7]) * hadamard;
    at(4) = (b[0] + b[1] + b[2] + b[3] - b[4] - b[5] - b[6] - b[7] - z) * hadamard;
    at(5) = (z + b[0] - b[1] + b[2] - b[3] - b[4] + b[5] - b[6] + b[7]) * hadamard;
    at(6) = (z + b[0] + b[1] - b[2] - b[3] - b[4] - b[5] + b[6] + b[7]) * hadamard;
    at(7) = (b[0] - b[1] - b[2] + b[3] - b[4] + b[5] + b[6] - b[7] - z) * hadamard;

    head_ = static_cast<std::int64_t>((h + 1) & mask);

    const float r = 0.16f * e733 - 0.11f * e1649;
    const float left = (r + 0.23f * e313 + 0.18f * e953 - 0.16f * e1319 + 0.12f * e1961 - 0.09f * e2477 +
                        0.4f * (a[0] - a[1] + a[2] - a[3] + a[4] - a[5] + a[6] - a[7])) *
                       level_;
    const float right = (r + 0.22f * e419 + 0.19f * e811 - 0.15f * e1469 + 0.13f * e1823 - 0.1f * e2621 +
                         0.4f * (a[0] + a[1] - a[2] - a[3] + a[4] + a[5] - a[6] - a[7])) *
                        level_;
    return {softKnee(left), softKnee(right)};
}

}  // namespace quillmar::engine
