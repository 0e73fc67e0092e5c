#include "engine/MasterChain.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "core/Cancel.h"
#include "core/Denormals.h"
#include "core/Failure.h"
#include "engine/Equalizer3.h"
#include "engine/Meter3.h"

namespace quillmar::engine {

namespace {

constexpr double sampleRate = 44'100;
constexpr double attack = 0.00283;
constexpr double release = 0.000189;
constexpr double fadeFrames = 220;
constexpr std::int64_t window = 220;        // limiter look-ahead window
constexpr std::int64_t delay = window - 1;  // frames a sample waits before its gain is known
constexpr std::size_t queueSlots = window + 1;
constexpr double recovery = 0.00028;
constexpr std::size_t cancelEvery = 65'536;

void report(const std::function<void(double)>& progress, double fraction) {
    if (progress) progress(fraction);
}

// Equalizer, gain and compressor, and the fade-out, in place.
void shape(const Master3& master, std::span<float> left, std::span<float> right, const std::stop_token& stop) {
    Equalizer3 eq(master.lowDB, master.midDB, master.highDB, sampleRate);
    const double gain = std::pow(10.0, master.gainDB / 20);
    const double thr = std::pow(10.0, master.threshold / 20);
    const double e = 1 / master.ratio - 1;
    double env = 0;
    const std::size_t n = left.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i % cancelEvery == 0) checkCancel(stop);
        double yL = left[i];
        double yR = right[i];
        if (eq.enabled) eq.run(yL, yR);
        const double m = std::max(std::fabs(yL), std::fabs(yR));
        env += (m - env) * (env < m ? attack : release);
        double g = gain;
        if (thr < env && e < 0) g = gain * std::pow(env / thr, e);
        const double f = std::min(static_cast<double>(n - 1 - i) / fadeFrames, 1.0);
        const float outL = static_cast<float>(yL * g * f);
        const float outR = static_cast<float>(yR * g * f);
        if (!std::isfinite(outL) || !std::isfinite(outR)) throw Failure::invalid();
        left[i] = outL;
        right[i] = outR;
    }
}

// Brick-wall limiter: each frame is scaled by the mean of the smoothed gains computed while it sat in the
// look-ahead window; each of those is at most the frame's own target, so the frame ends within the ceiling.
void limit(float ceil, std::span<float> left, std::span<float> right, const std::stop_token& stop) {
    struct Entry {
        double target;
        std::int64_t frame;
    };
    std::array<Entry, queueSlots> queue{};
    std::uint64_t front = 0;
    std::uint64_t back = 0;
    std::array<double, window> smoothed;
    smoothed.fill(1);
    double S = static_cast<double>(window);
    double D = 1;
    const auto n = static_cast<std::int64_t>(left.size());
    for (std::int64_t k = 0; k <= n + delay - 1; ++k) {
        if (k % static_cast<std::int64_t>(cancelEvery) == 0) checkCancel(stop);
        double t = 1;
        if (k < n) {
            const float p = std::max(std::fabs(left[k]), std::fabs(right[k]));
            if (p > ceil) t = static_cast<double>(ceil) / static_cast<double>(p);
        }
        if (back > front && queue[front % queueSlots].frame <= k - window) ++front;
        while (back > front && queue[(back - 1) % queueSlots].target >= t) --back;
        queue[back % queueSlots] = {t, k};
        ++back;
        const double mk = queue[front % queueSlots].target;
        D = std::min(D + (1 - D) * recovery, mk);
        const std::size_t slot = static_cast<std::size_t>(k % window);
        S += D - smoothed[slot];
        smoothed[slot] = D;
        if (k >= delay) {
            const float scale = static_cast<float>(S / static_cast<double>(window));
            left[k - delay] *= scale;
            right[k - delay] *= scale;
        }
    }
}

}  // namespace

Mastered finish(const Master3& master, std::span<float> left, std::span<float> right,
                const std::function<void(double)>& progress, std::stop_token stop) {
    const DenormalGuard flushDenormals;
    if (!master.valid() || left.empty() || left.size() != right.size()) throw Failure::invalid();

    shape(master, left, right, stop);
    report(progress, 0.91);

    const float ceil = static_cast<float>(std::pow(10.0, master.ceiling / 20));
    limit(ceil, left, right, stop);
    report(progress, 0.94);

    const float tp = std::max(Meter3::truePeak(left, stop), Meter3::truePeak(right, stop));
    if (tp > ceil) {
        const float scale = ceil / tp;
        for (float& x : left) x *= scale;
        for (float& x : right) x *= scale;
    }
    report(progress, 0.97);

    Mastered result;
    result.lufs = Meter3::integrated(left, right, stop);
    result.peakDB = 20 * std::log10(std::max(static_cast<double>(std::min(tp, ceil)), 1e-8));
    return result;
}

}  // namespace quillmar::engine
