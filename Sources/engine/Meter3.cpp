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

inline Lanes magnitude(Lanes v) { return (Lanes)((Bits)v & 0x7fffffff); }

inline Lanes larger(Lanes a, Lanes b) { return a > b ? a : b; }

// Largest |Σp work[q + p]·h[p]| over q in 0 … count−1, each output summed in tap order.
float correlationPeak(const float* work, std::size_t count, const Meter3::Phase& h) {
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
                const double t = (static_cast<double>(p) - 15) - j / 4.0;
                const double x = std::numbers::pi * t;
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
        const std::size_t first = a >= before ? a - before : 0;
        const std::size_t last = std::min(samples.size(), a + c + after + 1);
        std::copy(samples.begin() + first, samples.begin() + last, work.begin() + (first + before - a));
        for (std::size_t i = a; i < a + c; ++i) peak = std::max(peak, std::fabs(samples[i]));
        for (const auto& phase : h) peak = std::max(peak, correlationPeak(work.data(), c, phase));
    }
    return peak;
}

double Meter3::integrated(std::span<const float> left, std::span<const float> right, std::stop_token stop) {
    const DenormalGuard flushDenormals;
    Biquad3 shelf;
    shelf.b0 = 1.5308412300503478;
    shelf.b1 = -2.6509799951547297;
    shelf.b2 = 1.169079079921587;
    shelf.a1 = -1.6636551132560204;
    shelf.a2 = 0.7125954280732254;
    Biquad3 highPass;
    highPass.b0 = 1;
    highPass.b1 = -2;
    highPass.b2 = 1;
    highPass.a1 = -1.989169673629796;
    highPass.a2 = 0.9891990357870393;

    const std::size_t n = std::min(left.size(), right.size());
    std::vector<double> blocks;
    blocks.reserve(n / subBlock + 1);
    double recent[4] = {0, 0, 0, 0};  // completed sub-blocks, slot = completion count mod 4
    std::size_t completed = 0;
    double current = 0;
    double total = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (i % cancelEvery == 0) checkCancel(stop);
        double l = left[i];
        double r = right[i];
        shelf.run(l, r);
        highPass.run(l, r);
        const double power = l * l + r * r;
        current += power;
        total += power;
        if ((i + 1) % subBlock == 0) {
            recent[completed % 4] = current;
            ++completed;
            current = 0;
            if (completed >= 4)
                blocks.push_back((recent[completed % 4] + recent[(completed + 1) % 4] + recent[(completed + 2) % 4] +
                                  recent[(completed + 3) % 4]) /
                                 static_cast<double>(gatingBlock));
        }
    }
    if (n < gatingBlock) blocks.assign(1, n == 0 ? 0.0 : total / static_cast<double>(n));

    double sum = 0;
    std::size_t kept = 0;
    for (double p : blocks)
        if (p > absoluteGate) {
            sum += p;
            ++kept;
        }
    if (kept == 0) return -160;
    const double relativeGate = 0.1 * (sum / static_cast<double>(kept));
    double gatedSum = 0;
    std::size_t gated = 0;
    for (double p : blocks)
        if (p > absoluteGate && p > relativeGate) {
            gatedSum += p;
            ++gated;
        }
    return 10 * std::log10(gatedSum / static_cast<double>(gated)) - 0.691;
}

}  // namespace quillmar::engine
