/*
 * Masters a stereo mix in place, in steps that trail one another so that work can start while the
 * mix is still growing. `advance` shapes frames up to a given point and `limitTo` follows with the
 * limiter, whose output lags 219 frames behind. Loudness and true peak are split into parts that
 * read finished frames and keep separate results, which `result` combines. The order is `advance`,
 * `conclude`, the parts, `result`; `close` runs that whole sequence itself.
 */
#include "engine/MasterChain.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/Cancel.h"
#include "core/Denormals.h"
#include "core/Failure.h"
#include "engine/Equalizer3.h"
#include "engine/Meter3.h"

namespace quillmar::engine {

namespace {

constexpr double sampleRate = 44'100;
// Per-frame smoothing factors of the envelope: the time constant is about 1 / factor frames, so
// 353 frames (8 ms) rising and 5,291 frames (120 ms) falling.
constexpr double attack = 0.00283;
constexpr double release = 0.000189;
constexpr double fadeFrames = 220;
constexpr std::int64_t window = 220;        // limiter look-ahead window
constexpr std::int64_t delay = window - 1;  // frames a sample waits before its gain is known
constexpr double recovery = 0.00028;
constexpr std::size_t cancelEvery = 65'536;

void report(const std::function<void(double)>& progress, double fraction) {
    if (progress) progress(fraction);
}

// Called from the initializer of `eq_`, so bad input throws before the equalizer is built and
// before a sample is touched.
const Master3& checked(const Master3& master, std::span<float> left, std::span<float> right) {
    if (!master.valid() || left.empty() || left.size() != right.size()) throw Failure::invalid();
    return master;
}

}  // namespace

MasterStream::MasterStream(const Master3& master, std::span<float> left, std::span<float> right)
    : left_(left),
      right_(right),
      eq_(checked(master, left, right).lowDB, master.midDB, master.highDB, sampleRate),
      loudness_(left.size()) {
    gain_ = std::pow(10.0, master.gainDB / 20);
    threshold_ = std::pow(10.0, master.threshold / 20);
    // Ratio 4 gives −0.75: an envelope at twice the threshold is then scaled by 2^−0.75 = 0.595,
    // so 6 dB over comes out 1.5 dB over. Ratio 1 gives 0, which turns the compressor off.
    exponent_ = 1 / master.ratio - 1;
    ceiling_ = static_cast<float>(std::pow(10.0, master.ceiling / 20));
    smoothed_.fill(1);
    peaks_.assign(parts() - 1, 0.0f);
}

void MasterStream::advance(std::size_t ready, const std::stop_token& stop) {
    const DenormalGuard flushDenormals;
    const std::size_t n = left_.size();
    ready = std::min(ready, n);
    // Equalizer, gain and compressor, and the fade-out, in place.
    for (std::size_t i = shaped_; i < ready; ++i) {
        if (i % cancelEvery == 0) checkCancel(stop);
        double yL = left_[i];
        double yR = right_[i];
        if (eq_.enabled) eq_.run(yL, yR);
        // One envelope follows the louder channel and both channels get the same gain, which keeps
        // the stereo image still.
        const double m = std::max(std::fabs(yL), std::fabs(yR));
        env_ += (m - env_) * (env_ < m ? attack : release);
        double g = gain_;
        if (threshold_ < env_ && exponent_ < 0) g = gain_ * std::pow(env_ / threshold_, exponent_);
        // The last frame gets 0, the one 110 frames earlier 0.5, and frames 220 or more before the
        // last get 1.
        const double f = std::min(static_cast<double>(n - 1 - i) / fadeFrames, 1.0);
        const float outL = static_cast<float>(yL * g * f);
        const float outR = static_cast<float>(yR * g * f);
        if (!std::isfinite(outL) || !std::isfinite(outR)) throw Failure::invalid();
        left_[i] = outL;
        right_[i] = outR;
    }
    // A `ready` below an earlier one shapes nothing, and the mark must not move back, or frames
    // would be equalized and compressed twice.
    shaped_ = std::max(shaped_, ready);
    limitTo(static_cast<std::int64_t>(shaped_), stop);
}

// Brick-wall limiter: each frame is scaled by the mean of the smoothed gains computed while it sat in the
// look-ahead window; each of those is at most the frame's own target, so the frame ends within the ceiling.
// Step k reads frame k, which must be shaped, and scales frame k − delay.
void MasterStream::limitTo(std::int64_t end, const std::stop_token& stop) {
    const auto n = static_cast<std::int64_t>(left_.size());
    constexpr std::size_t slots = lookAhead + 1;
    static_assert(lookAhead == window);
    for (std::int64_t k = limited_; k < end; ++k) {
        if (k % static_cast<std::int64_t>(cancelEvery) == 0) checkCancel(stop);
        // Steps past the last frame have no sample and ask for gain 1; they serve to push the
        // final 219 frames out of the window.
        double t = 1;
        if (k < n) {
            const float p = std::max(std::fabs(left_[k]), std::fabs(right_[k]));
            if (p > ceiling_) t = static_cast<double>(ceiling_) / static_cast<double>(p);
        }
        // The queue holds targets rising from front to back, so the front is the lowest in the
        // window. One frame enters per step, hence at most one can expire.
        if (back_ > front_ && queue_[front_ % slots].frame <= k - window) ++front_;
        while (back_ > front_ && queue_[(back_ - 1) % slots].target >= t) --back_;
        queue_[back_ % slots] = {t, k};
        ++back_;
        const double mk = queue_[front_ % slots].target;
        // The gain falls at once but climbs back by 0.00028 of the remaining distance per step.
        // For a frame at twice the ceiling the target is 0.5; all 220 steps that see it stay at or
        // below 0.5, so their mean is at most 0.5 when that frame is scaled.
        gainNow_ = std::min(gainNow_ + (1 - gainNow_) * recovery, mk);
        const std::size_t slot = static_cast<std::size_t>(k % window);
        // Running sum of the last 220 gains; the old gain must be subtracted before its slot is
        // overwritten.
        sum_ += gainNow_ - smoothed_[slot];
        smoothed_[slot] = gainNow_;
        if (k >= delay) {
            const float scale = static_cast<float>(sum_ / static_cast<double>(window));
            left_[k - delay] *= scale;
            right_[k - delay] *= scale;
        }
    }
    limited_ = std::max(limited_, end);
}

// After 1,000 limiter steps the last one scaled frame 780, so 781 frames are final.
std::size_t MasterStream::final() const noexcept {
    return static_cast<std::size_t>(std::clamp<std::int64_t>(limited_ - delay, 0, static_cast<std::int64_t>(left_.size())));
}

void MasterStream::measure(std::size_t upto, const std::stop_token& stop) {
    const DenormalGuard flushDenormals;
    const std::size_t from = loudness_.frames();
    if (upto <= from) return;
    loudness_.add(left_.subspan(from, upto - from), right_.subspan(from, upto - from), stop);
}

namespace {
constexpr std::size_t peakPiece = 16 * Meter3::peakStride;
}

void MasterStream::conclude(const std::stop_token& stop) {
    const DenormalGuard flushDenormals;
    advance(left_.size(), stop);
    limitTo(static_cast<std::int64_t>(left_.size()) + delay, stop);
}

// The peak in pieces of both channels, and the loudness beside them.
std::size_t MasterStream::parts() const noexcept { return 2 * ((left_.size() + peakPiece - 1) / peakPiece) + 1; }

// Part 0 is the loudness, then come the left pieces, then the right ones. With 200,000 frames
// there are two pieces a side: parts 1 and 2 read the left, 3 and 4 the right. Each writes its own
// slot of `peaks_`, so they need no lock.
void MasterStream::part(std::size_t i, const std::stop_token& stop) {
    const DenormalGuard flushDenormals;
    const std::size_t n = left_.size();
    const std::size_t pieces = (n + peakPiece - 1) / peakPiece;
    if (i == 0) {
        measure(n, stop);
        lufs_ = loudness_.lufs();
        return;
    }
    const std::size_t k = (i - 1) % pieces;
    const std::span<const float> side = i - 1 < pieces ? left_ : right_;
    peaks_[i - 1] = Meter3::truePeak(side, k * peakPiece, std::min(n, (k + 1) * peakPiece), stop);
}

std::vector<std::size_t> MasterStream::settled() {
    const std::size_t n = left_.size();
    const std::size_t pieces = (n + peakPiece - 1) / peakPiece;
    const std::size_t done = final();
    std::vector<std::size_t> out;
    for (; early_ < pieces && std::min(n, (early_ + 2) * peakPiece) <= done; ++early_) {
        out.push_back(1 + early_);
        out.push_back(1 + pieces + early_);
    }
    return out;
}

std::vector<std::size_t> MasterStream::remaining() const {
    const std::size_t pieces = (left_.size() + peakPiece - 1) / peakPiece;
    std::vector<std::size_t> out{0};
    for (std::size_t k = early_; k < pieces; ++k) {
        out.push_back(1 + k);
        out.push_back(1 + pieces + k);
    }
    return out;
}

std::size_t MasterStream::behind() const noexcept {
    // A piece of the peak reads the few frames before its start as well.
    constexpr std::size_t reach = 64;
    const std::size_t peaks = early_ * peakPiece;
    return std::min({final(), loudness_.frames(), peaks > reach ? peaks - reach : 0});
}

Mastered MasterStream::result(const std::stop_token& stop, const std::function<void(std::size_t)>& passed) {
    const DenormalGuard flushDenormals;
    const std::size_t n = left_.size();
    double lufs = lufs_;
    // Parts that have not run still hold 0 here, so all of them must be done first.
    const float tp = *std::max_element(peaks_.begin(), peaks_.end());
    // The loudness is measured again in the rare case that the peak scales the master.
    if (tp > ceiling_) {
        const float scale = ceiling_ / tp;
        // Scaled and measured in one pass, a stretch at a time while it is in cache.
        Meter3::Loudness again(n);
        constexpr std::size_t stretch = 4096;
        for (std::size_t from = 0; from < n; from += stretch) {
            const std::size_t count = std::min(stretch, n - from);
            const std::span<float> l = left_.subspan(from, count), r = right_.subspan(from, count);
            for (float& x : l) x *= scale;
            for (float& x : r) x *= scale;
            again.add(l, r, stop);
            if (passed && (from / stretch) % 64 == 63) passed(from + count);
        }
        if (passed) passed(n);
        lufs = again.lufs();
    }
    Mastered out;
    out.lufs = lufs;
    // After scaling the peak is the ceiling, hence the minimum; the floor of 1e-8 turns silence
    // into −160 dB instead of minus infinity.
    out.peakDB = 20 * std::log10(std::max(static_cast<double>(std::min(tp, ceiling_)), 1e-8));
    return out;
}

Mastered MasterStream::close(const Fanout& fanout, const std::function<void(double)>& progress,
                             const std::stop_token& stop) {
    const DenormalGuard flushDenormals;
    advance(left_.size(), stop);
    report(progress, 0.91);
    limitTo(static_cast<std::int64_t>(left_.size()) + delay, stop);
    report(progress, 0.94);
    const std::vector<std::size_t> rest = remaining();
    const auto job = [&](std::size_t i) { part(rest[i], stop); };
    if (fanout) fanout(rest.size(), job);
    else
        for (std::size_t i = 0; i < rest.size(); ++i) job(i);
    const Mastered out = result(stop);
    report(progress, 0.97);
    return out;
}

Mastered finish(const Master3& master, std::span<float> left, std::span<float> right,
                const std::function<void(double)>& progress, std::stop_token stop) {
    MasterStream stream(master, left, right);
    return stream.close({}, progress, stop);
}

}  // namespace quillmar::engine
