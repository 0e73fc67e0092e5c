/*
 * Measures true peak and gated loudness. The peak is the largest of the samples themselves and of
 * three interpolated positions between neighbours, found by correlating a zero-padded copy of each
 * block with the filters from `phases`. The loudness weights both channels with two filters, sums
 * their power over 100 ms stretches, joins four of these into overlapping 400 ms blocks and
 * averages the blocks that pass two gates. `integrated` is one `add` followed by `lufs`.
 */
#include "engine/Meter3.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "core/Cancel.h"
#include "core/Denormals.h"
#include "core/Failure.h"
#include "engine/Biquad3.h"

namespace quillmar::engine {

namespace {

constexpr std::size_t block = 8192;
constexpr std::size_t before = 15;  // history frames each interpolation needs ahead of its position
constexpr std::size_t after = 16;
// Room for a full block with its neighbours: at most 15 + 8,192 + 17 = 8,224 values are copied in.
constexpr std::size_t workLength = 8232;

constexpr std::size_t subBlock = 4410;       // 100 ms
constexpr std::size_t gatingBlock = 17'640;  // 400 ms, four sub-blocks
constexpr double absoluteGate = 1.1724653045822981e-7;  // −70 LUFS as mean power
constexpr std::size_t cancelEvery = 65'536;

// GCC/Clang vectors of four lanes; sixteen outputs at a time keep four independent sums in flight.
typedef float Lanes __attribute__((vector_size(16)));
typedef std::int32_t Bits __attribute__((vector_size(16)));
constexpr std::size_t lanes = 4;
constexpr std::size_t group = 4 * lanes;

inline Lanes load(const float* p) {
    Lanes v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

// Clears the sign bit of each lane, which gives the absolute value without a branch.
inline Lanes magnitude(Lanes v) { return (Lanes)((Bits)v & 0x7fffffff); }

inline Lanes larger(Lanes a, Lanes b) { return a > b ? a : b; }

// Largest |Σp work[q + p]·h[p]| over q in 0 … count−1, each output summed in tap order.
float correlationPeak(const float* work, std::size_t count, const Meter3::Phase& h) {
    // Sixteen positions per round; what does not fill a round goes through the scalar loop below,
    // with the taps added in the same order.
    std::size_t q = 0;
    Lanes top = {};
    for (; q + group <= count; q += group) {
        Lanes s0 = {}, s1 = {}, s2 = {}, s3 = {};
        for (std::size_t p = 0; p < Meter3::taps; ++p) {
            const float* x = work + q + p;
            const float c = h[p];
            s0 += load(x) * c;
            s1 += load(x + lanes) * c;
            s2 += load(x + 2 * lanes) * c;
            s3 += load(x + 3 * lanes) * c;
        }
        top = larger(top, larger(larger(magnitude(s0), magnitude(s1)), larger(magnitude(s2), magnitude(s3))));
    }
    float peak = 0;
    for (std::size_t i = 0; i < lanes; ++i) peak = std::max(peak, top[i]);
    for (; q < count; ++q) {
        float sum = 0;
        for (std::size_t p = 0; p < Meter3::taps; ++p) sum += work[q + p] * h[p];
        peak = std::max(peak, std::fabs(sum));
    }
    return peak;
}

}  // namespace

const std::array<Meter3::Phase, 3>& Meter3::phases() {
    static const std::array<Phase, 3> table = [] {
        std::array<Phase, 3> built{};
        for (int j = 1; j <= 3; ++j) {
            std::array<double, taps> h{};
            double sum = 0;
            for (std::size_t p = 0; p < taps; ++p) {
                // `t` is the distance in frames from the wanted point and stays within ±15.75. The
                // quarter offsets keep it from being an integer, so the division by `x` below
                // cannot hit zero.
                const double t = (static_cast<double>(p) - 15) - j / 4.0;
                const double x = std::numbers::pi * t;
                // The window falls to 0 at 16 frames either side (0.42 − 0.5 + 0.08), so the
                // shortened sinc ends without a step.
                const double window = 0.42 + 0.5 * std::cos(x / 16) + 0.08 * std::cos(x / 8);
                h[p] = std::sin(x) / x * window;
                sum += h[p];
            }
            for (std::size_t p = 0; p < taps; ++p) built[j - 1][p] = static_cast<float>(h[p] / sum);
        }
        return built;
    }();
    return table;
}

float Meter3::truePeak(std::span<const float> samples, std::stop_token stop) {
    return truePeak(samples, 0, samples.size(), std::move(stop));
}

float Meter3::truePeak(std::span<const float> samples, std::size_t from, std::size_t to, std::stop_token stop) {
    static_assert(peakStride == block);
    if (from % block != 0) throw Failure::invalid();
    const DenormalGuard flushDenormals;
    const auto& h = phases();
    const std::size_t n = std::min(to, samples.size());
    std::vector<float> work(workLength);
    float peak = 0;
    for (std::size_t a = from; a < n; a += block) {
        checkCancel(stop);
        const std::size_t c = std::min(block, n - a);
        // work[i] holds x[a − 15 + i]; outside the signal is zero.
        std::fill(work.begin(), work.end(), 0.0f);
        // At the start of the signal there is no history: copying then begins at work[15] and the
        // zeros before it stand.
        const std::size_t first = a >= before ? a - before : 0;
        // The last position reads up to x[a + c + 15]. Samples beyond `to` are used where they
        // exist, which is why pieces measured apart agree with one pass over the whole.
        const std::size_t last = std::min(samples.size(), a + c + after + 1);
        std::copy(samples.begin() + first, samples.begin() + last, work.begin() + (first + before - a));
        for (std::size_t i = a; i < a + c; ++i) peak = std::max(peak, std::fabs(samples[i]));
        for (const auto& phase : h) peak = std::max(peak, correlationPeak(work.data(), c, phase));
    }
    return peak;
}

double Meter3::integrated(std::span<const float> left, std::span<const float> right, std::stop_token stop) {
    const DenormalGuard flushDenormals;
    const std::size_t n = std::min(left.size(), right.size());
    Loudness loudness(n);
    loudness.add(left.first(n), right.first(n), stop);
    return loudness.lufs();
}

Meter3::Loudness::Loudness(std::size_t frames) {
    // Blocks come one per 4,410 frames from the fourth sub-block on, so this reserve covers them.
    blocks_.reserve(frames / subBlock + 1);
    shelf_.b0 = 1.5308412300503478;
    shelf_.b1 = -2.6509799951547297;
    shelf_.b2 = 1.169079079921587;
    shelf_.a1 = -1.6636551132560204;
    shelf_.a2 = 0.7125954280732254;
    highPass_.b0 = 1;
    highPass_.b1 = -2;
    highPass_.b2 = 1;
    highPass_.a1 = -1.989169673629796;
    highPass_.a2 = 0.9891990357870393;
}

void Meter3::Loudness::add(std::span<const float> left, std::span<const float> right, const std::stop_token& stop) {
    if (left.size() != right.size()) throw Failure::invalid();
    // The figure must not depend on the caller's floating-point mode.
    const DenormalGuard flushDenormals;
    // The filters and sums in locals, a sub-block's stretch at a time: the same operations in the same
    // order as sample by sample, without the state going through memory on every sample. Nothing is kept
    // until the end, so that a cancelled call leaves the meter as it was.
    Biquad3 shelf = shelf_;
    Biquad3 highPass = highPass_;
    double recent[4] = {recent_[0], recent_[1], recent_[2], recent_[3]};
    std::size_t completed = completed_;
    double current = current_;
    double total = total_;
    // `blocks_` is the one member changed inside the loop, so its old length is enough to undo a
    // cancelled call.
    const std::size_t kept = blocks_.size();
    std::size_t i = n_;
    for (std::size_t k = 0; k < left.size();) {
        // The longest stretch with no event inside: up to the end of the input, of the sub-block
        // or of the cancel interval. At i = 4,000 the sub-block allows 410 frames.
        const std::size_t edge = std::min({left.size() - k, subBlock - i % subBlock, cancelEvery - i % cancelEvery});
        if (i % cancelEvery == 0 && stop.stop_requested()) {
            blocks_.resize(kept);
            checkCancel(stop);
        }
        for (const std::size_t end = k + edge; k < end; ++k) {
            double l = left[k];
            double r = right[k];
            shelf.run(l, r);
            highPass.run(l, r);
            const double power = l * l + r * r;
            current += power;
            total += power;
        }
        i += edge;
        if (i % subBlock == 0) {
            // A ring of the last four sums: the fourth completed sub-block gives the first block
            // and each later one another, so ten sub-blocks give seven blocks, each sharing three
            // quarters with the next.
            recent[completed % 4] = current;
            ++completed;
            current = 0;
            if (completed >= 4)
                blocks_.push_back((recent[completed % 4] + recent[(completed + 1) % 4] + recent[(completed + 2) % 4] +
                                   recent[(completed + 3) % 4]) /
                                  static_cast<double>(gatingBlock));
        }
    }
    shelf_ = shelf;
    highPass_ = highPass;
    std::copy(std::begin(recent), std::end(recent), std::begin(recent_));
    completed_ = completed;
    current_ = current;
    total_ = total;
    n_ = i;
}

double Meter3::Loudness::lufs() const {
    const std::size_t n = n_;
    // A signal shorter than one gating block counts as a single block of its mean power.
    const std::vector<double> whole(1, n == 0 ? 0.0 : total_ / static_cast<double>(n));
    const std::vector<double>& blocks = n < gatingBlock ? whole : blocks_;

    double sum = 0;
    std::size_t kept = 0;
    for (double p : blocks)
        if (p > absoluteGate) {
            sum += p;
            ++kept;
        }
    if (kept == 0) return -160;
    // Ten decibels below the mean of the blocks that passed the first gate. The loudest of them
    // exceeds a tenth of that mean, so `gated` ends at 1 or more and the division below is sound.
    const double relativeGate = 0.1 * (sum / static_cast<double>(kept));
    double gatedSum = 0;
    std::size_t gated = 0;
    for (double p : blocks)
        if (p > absoluteGate && p > relativeGate) {
            gatedSum += p;
            ++gated;
        }
    // A gated mean of 0.01 gives −20 − 0.691 = −20.691 LUFS.
    return 10 * std::log10(gatedSum / static_cast<double>(gated)) - 0.691;
}

}  // namespace quillmar::engine
