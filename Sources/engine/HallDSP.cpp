/*
 * Turns each mono sample into a wet-only stereo pair by passing it through ring buffers that share
 * one write head. The DC-blocked input goes through the predelay, which feeds both the
 * early-reflection taps and four allpasses; the allpasses drive eight lines that are mixed back
 * into each other. Configuring only sets targets, and each processed frame moves level, damping
 * and feedback gains a little closer to them. Once the input has been zero for the whole tail
 * length, frames return silence and pending targets take effect at once.
 */
#include "engine/HallDSP.h"

#include <algorithm>
#include <cmath>

namespace quillmar::engine {

namespace {

// Share of the remaining distance covered per frame: a time constant of about 556 frames (13 ms)
// here and 1,333 frames (30 ms) for settleRate.
constexpr float levelRate = 0.0018f;
constexpr float settleRate = 0.00075f;  // damping and feedback gains
constexpr float dcRate = 0.0031f;
// A power of two, so the repeated additions are exact and a fade ends on exactly 1 after 1,024
// frames (23 ms).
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

// Indices of the ring buffers in the pool. The eight feedback lines take 6 to 13, so firstLine + 8
// must equal HallDSP::segments.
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

// Leaves values up to 0.8 alone, then bends towards 1 with no jump in slope: 1.0 gives 0.8 + 0.2 /
// 2 = 0.9.
inline float softKnee(float y) {
    const float a = std::fabs(y);
    if (a <= knee) return y;
    const float over = a - knee;
    return std::copysign(knee + over / (5 * over + 1), y);
}

constexpr std::size_t segmentLength = HallDSP::segmentLength;
constexpr std::size_t mask = segmentLength - 1;

inline float* segment(float* pool, std::size_t k) { return pool + k * segmentLength; }
// Unsigned wrap plus the mask needs a power-of-two length and delays below 8,192: head 10 with
// delay 733 reads index 7,469.
inline float read(const float* pool, std::int64_t head, std::size_t k, std::int64_t delay) {
    return pool[k * segmentLength + ((static_cast<std::size_t>(head) - static_cast<std::size_t>(delay)) & mask)];
}

// Used only when nothing sounds, so jumping to the targets and dropping a running fade is
// inaudible.
inline void snap(HallDSP::State& s) noexcept {
    s.level = s.targetLevel;
    s.gain = s.targetGain;
    s.damping = s.targetDamping;
    s.previousDelay = s.nextDelay = s.requestedDelay;
    s.crossfade = 1;
}

// One frame. Inlined into both runs: in the block run `s` is a local copy, which no store into the delay
// memory can reach, so it stays in registers.
[[gnu::always_inline]] inline HallFrame frame(HallDSP::State& s, float* pool, float x) noexcept {
    // A NaN let into the feedback lines would circulate forever.
    if (!std::isfinite(x) || !s.enabled)
        x = 0;
    else
        x = std::clamp(x, -inputLimit, inputLimit);

    if (x == 0) {
        // This return leaves the head and the delay memory untouched.
        if (s.tail == 0) {
            snap(s);
            return {};
        }
        --s.tail;
    } else {
        s.tail = HallDSP::tailLength;
    }

    s.level += (s.targetLevel - s.level) * levelRate;
    s.damping += (s.targetDamping - s.damping) * settleRate;
    for (std::size_t k = 0; k < 8; ++k) s.gain[k] += (s.targetGain[k] - s.gain[k]) * settleRate;

    const std::int64_t head = s.head;
    const auto h = static_cast<std::size_t>(head);
    const auto at = [&](std::size_t k, std::int64_t delay) { return read(pool, head, k, delay); };
    s.dc += (x - s.dc) * dcRate;
    // Written before the predelay tap is read, so a predelay of 0 picks up this very frame.
    segment(pool, input)[h] = x - s.dc;

    // A predelay change fades from the old tap to the new one so that moving the knob never clicks; a
    // change during a fade waits for it to end.
    float m;
    const float c = s.crossfade;
    if (c >= 1 && s.nextDelay != s.requestedDelay) {
        // The frame that starts a fade still plays the old tap; blending begins on the next one
        // with weight 1/1024.
        m = at(input, s.nextDelay);
        s.previousDelay = s.nextDelay;
        s.nextDelay = s.requestedDelay;
        s.crossfade = crossfadeStep;
    } else {
        m = at(input, s.nextDelay);
        if (c < 1) {
            const float o = at(input, s.previousDelay);
            m = o + c * (m - o);
            s.crossfade = c + crossfadeStep;
        }
    }

    segment(pool, predelayed)[h] = m;
    const float e733 = at(predelayed, 733);
    const float e1649 = at(predelayed, 1649);
    const float e313 = at(predelayed, 313);
    const float e953 = at(predelayed, 953);
    const float e1319 = at(predelayed, 1319);
    const float e1961 = at(predelayed, 1961);
    const float e2477 = at(predelayed, 2477);
    const float e419 = at(predelayed, 419);
    const float e811 = at(predelayed, 811);
    const float e1469 = at(predelayed, 1469);
    const float e1823 = at(predelayed, 1823);
    const float e2621 = at(predelayed, 2621);

    // Each allpass feeds back what it outputs, which smears the signal in time but keeps its
    // spectrum flat. From empty, an input of 1 gives -0.64 and stores 0.5904, which comes out 113
    // frames later.
    const float u = at(diffuser1, allpass1) - 0.64f * m;
    segment(pool, diffuser1)[h] = m + 0.64f * u;
    const float v = at(diffuser2, allpass2) + 0.61f * u;
    segment(pool, diffuser2)[h] = u - 0.61f * v;
    const float w = at(diffuser3, allpass3) - 0.59f * v;
    segment(pool, diffuser3)[h] = v + 0.59f * w;
    const float z = at(diffuser4, allpass4) - 0.57f * w;
    segment(pool, diffuser4)[h] = w + 0.57f * z;

    // Two triangle waves of unequal speed, with periods of about 4.4 s and 3.2 s, turn round at
    // ±1.
    s.phase1 += s.dir1;
    if (std::fabs(s.phase1) >= 1) s.dir1 = -s.dir1;
    s.phase2 += s.dir2;
    if (std::fabs(s.phase2) >= 1) s.dir2 = -s.dir2;
    // The centres repeat lineLengths[2] and lineLengths[6], from which configure derives those
    // lines' gains; change them together.
    const float f1 = s.phase1 * sweep + 1723;
    const float f2 = s.phase2 * sweep + 2837;

    std::array<float, 8> a;
    for (std::size_t k = 0; k < 8; ++k) a[k] = at(firstLine + k, HallDSP::lineLengths[k]);
    const auto fractional = [&](std::size_t k, float f) {
        const auto i = static_cast<std::int64_t>(f);
        const float near = at(firstLine + k, i);
        return near + (f - static_cast<float>(i)) * (at(firstLine + k, i + 1) - near);
    };
    // Replaces the whole-frame reads: a delay of 1,723.75 takes a quarter of tap 1,723 and three
    // quarters of tap 1,724.
    a[2] = fractional(2, f1);
    a[6] = fractional(6, f2);

    std::array<float, 8> b;
    for (std::size_t k = 0; k < 8; ++k) {
        // A one-pole lowpass at roughly 2.6 kHz; damping sets how much of it replaces the raw line
        // output.
        s.dark[k] += (a[k] - s.dark[k]) * darkRate;
        b[k] = (a[k] + s.damping * (s.dark[k] - a[k])) * s.gain[k];
    }

    float* line = segment(pool, firstLine);
    const auto to = [&](std::size_t k) -> float& { return line[k * segmentLength + h]; };
    // The sign rows are mutually orthogonal and scaled by 1/√8, so mixing keeps the lines' energy
    // and only gain and damping make the loop decay. Changing one sign breaks that.
    to(0) = (z + b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + b[7]) * hadamard;
    to(1) = (b[0] - b[1] + b[2] - b[3] + b[4] - b[5] + b[6] - b[7] - z) * hadamard;
    to(2) = (z + b[0] + b[1] - b[2] - b[3] + b[4] + b[5] - b[6] - b[7]) * hadamard;
    to(3) = (z + b[0] - b[1] - b[2] + b[3] + b[4] - b[5] - b[6] + b[7]) * hadamard;
    to(4) = (b[0] + b[1] + b[2] + b[3] - b[4] - b[5] - b[6] - b[7] - z) * hadamard;
    to(5) = (z + b[0] - b[1] + b[2] - b[3] - b[4] + b[5] - b[6] + b[7]) * hadamard;
    to(6) = (z + b[0] + b[1] - b[2] - b[3] - b[4] - b[5] + b[6] + b[7]) * hadamard;
    to(7) = (b[0] - b[1] - b[2] + b[3] - b[4] + b[5] + b[6] - b[7] - z) * hadamard;

    s.head = static_cast<std::int64_t>((h + 1) & mask);

    const float r = 0.16f * e733 - 0.11f * e1649;
    // The sides use different early taps and line signs, which keeps them decorrelated.
    const float left = (r + 0.23f * e313 + 0.18f * e953 - 0.16f * e1319 + 0.12f * e1961 - 0.09f * e2477 +
                        0.4f * (a[0] - a[1] + a[2] - a[3] + a[4] - a[5] + a[6] - a[7])) *
                       s.level;
    const float right = (r + 0.22f * e419 + 0.19f * e811 - 0.15f * e1469 + 0.13f * e1823 - 0.1f * e2621 +
                         0.4f * (a[0] + a[1] - a[2] - a[3] + a[4] + a[5] - a[6] - a[7])) *
                        s.level;
    return {softKnee(left), softKnee(right)};
}

}  // namespace

HallDSP::HallDSP() : pool_(segments * segmentLength, 0.0f) {}

void HallDSP::configure(const Hall& hall) noexcept {
    s_.enabled = hall.enabled;
    s_.targetLevel = s_.enabled ? static_cast<float>(limited(hall.mix, 0)) : 0.0f;
    s_.requestedDelay = std::lround(limited(hall.predelay, 0) * predelayFrames);
    // Maps 0 to 1 onto 0.08 to 0.93, so some undamped signal remains.
    s_.targetDamping =
        static_cast<float>(std::isfinite(hall.damping) ? limited(hall.damping, 0) * 0.85 + 0.08 : 0.08);
    const double T = std::isfinite(hall.decay) ? (limited(hall.decay, 0) * 5.6 + 0.4) * 44'100 : 17'640;
    for (std::size_t k = 0; k < 8; ++k) s_.targetGain[k] = static_cast<float>(std::pow(0.001, lineLengths[k] / T));
    if (!configured_) {
        configured_ = true;
        s_.level = s_.targetLevel;
        s_.gain = s_.targetGain;
        s_.damping = s_.targetDamping;
        s_.previousDelay = s_.nextDelay = s_.requestedDelay;
    }
}

HallFrame HallDSP::run(float x) noexcept { return frame(s_, pool_.data(), x); }

void HallDSP::run(const float* in, float* left, float* right, std::size_t frames) noexcept {
    State s = s_;
    float* pool = pool_.data();
    for (std::size_t i = 0; i < frames; ++i) {
        // Reads the input before writing either output, so `in` may be the same buffer as `left`
        // or `right`.
        const HallFrame out = frame(s, pool, in[i]);
        left[i] = out.left;
        right[i] = out.right;
    }
    s_ = s;
}

}  // namespace quillmar::engine
