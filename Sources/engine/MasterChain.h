#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <stop_token>
#include <vector>

#include "core/Master3.h"
#include "engine/Equalizer3.h"
#include "engine/Meter3.h"

namespace quillmar::engine {

// What the master chain measured on the finished master.
struct Mastered {
    double lufs = -160;   // integrated loudness
    double peakDB = -160;  // true peak in dBTP, at most the ceiling
};

// Masters a 44.1 kHz stereo mix in place with `master`: equalizer, make-up gain with a feed-forward
// compressor, a 220-frame fade-out, a look-ahead brick-wall limiter and a true-peak safety scale; then
// measures loudness and true peak. Reports progress 0.91, 0.94 and 0.97 through `progress` when given.
//
// Throws `Failure::invalid()` for invalid settings, an empty mix or channels of different lengths (the
// arrays are left untouched), and for a sample that becomes infinite or NaN after gain (the arrays are then
// partly processed and must be discarded). Throws `Failure::cancelled()` when `stop` is requested.
Mastered finish(const Master3& master, std::span<float> left, std::span<float> right,
                const std::function<void(double)>& progress = {}, std::stop_token stop = {});

// Runs `job(0)` … `job(count − 1)`, in any order and on any threads, and returns when all are done.
using Fanout = std::function<void(std::size_t count, const std::function<void(std::size_t)>& job)>;

// `finish` as the mix is made: a render hands over each stretch of the mix once it is final, and the
// equalizer, compressor and limiter run on it beside the tracks of later blocks; `close` ends the limiter
// and measures, the peak on several threads. The result equals `finish` on the whole mix, sample for
// sample, however the mix was handed over. The constructor throws `Failure::invalid()` as `finish` does,
// leaving the arrays untouched; `advance` and `close` throw as `finish` does. One thread at a time, but for
// `measure` and the parts `settled` hands out, which may run beside `advance` and one another.
class MasterStream {
public:
    MasterStream(const Master3& master, std::span<float> left, std::span<float> right);

    // Masters the frames up to `ready`, which the mix will not touch again.
    void advance(std::size_t ready, const std::stop_token& stop);
    // The frames the chain will not touch again: `measure` may read them beside `advance`.
    std::size_t final() const noexcept;
    // Measures the loudness of the frames up to `upto` (at most `final()` when the call began) that it
    // has not yet; safe beside `advance`, never beside another `measure` or `close`.
    void measure(std::size_t upto, const std::stop_token& stop);
    // Masters the rest and measures. `fanout` may be empty (all on this thread).
    Mastered close(const Fanout& fanout, const std::function<void(double)>& progress, const std::stop_token& stop);

    // `close` in steps, so that a render can measure several masters in one fanout: `conclude` masters
    // the rest; then the `remaining()` parts through `part` (in any order, on any threads); then `result` gives
    // what `close` gives.
    void conclude(const std::stop_token& stop);
    std::size_t parts() const noexcept;
    void part(std::size_t i, const std::stop_token& stop);
    // The parts of the true peak whose frames (and the piece after, which their interpolation reaches
    // into) are final and that no call handed out before, now handed out: a render runs them beside
    // `advance` and `measure`, so that only the rest is left for the end.
    std::vector<std::size_t> settled();
    // The parts `settled` has not handed out, the loudness's always: what the end still has to run.
    std::vector<std::size_t> remaining() const;
    // `passed` (when given) is told, in order, how many frames from the start a last pass over the whole
    // master (rare: when the true peak scales it) is done with.
    Mastered result(const std::stop_token& stop, const std::function<void(std::size_t)>& passed = {});
    // The frames from the start that neither `advance`, `measure` nor the parts handed out so far touch
    // again: until `result`, a render may keep them anywhere. Read while none of them runs.
    std::size_t behind() const noexcept;

private:
    struct Entry {
        double target = 1;
        std::int64_t frame = 0;
    };
    static constexpr std::int64_t lookAhead = 220;  // the limiter's window
    void limitTo(std::int64_t end, const std::stop_token& stop);

    std::span<float> left_;
    std::span<float> right_;
    Equalizer3 eq_;
    double gain_;
    double threshold_;
    double exponent_;
    float ceiling_;
    double env_ = 0;
    std::size_t shaped_ = 0;
    std::array<Entry, lookAhead + 1> queue_{};
    std::array<double, lookAhead> smoothed_;
    std::uint64_t front_ = 0;
    std::uint64_t back_ = 0;
    double sum_ = static_cast<double>(lookAhead);
    double gainNow_ = 1;
    std::int64_t limited_ = 0;  // the limiter's next step
    Meter3::Loudness loudness_;
    std::vector<float> peaks_;  // by piece of each channel, from `part`
    std::size_t early_ = 0;     // pieces of each channel handed out by `settled`
    double lufs_ = 0;
};

}  // namespace quillmar::engine
