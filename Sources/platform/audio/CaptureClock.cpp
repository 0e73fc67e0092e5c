/*
 * Turns measured block times into an ordered timeline by comparing each with `next_`, the
 * predicted end of the block before, and carries that prediction on to the next call.
 */
#include "platform/audio/CaptureClock.h"

#include <cmath>

namespace quillmar::platform {

std::int64_t CaptureClock::stamp(std::int64_t measured, std::uint32_t frames, double rate,
                                 std::int64_t position) noexcept {
    // 480 frames at 48000 last 10,000,000 ns; an unusable rate gives length 0.
    const std::int64_t length =
        rate > 0 && std::isfinite(rate) ? std::int64_t(std::llround(double(frames) * 1e9 / rate)) : 0;
    std::int64_t time = measured > 0 ? measured : next_;
    const bool skipped = position >= 0 && position_ >= 0 && position - position_ > length_ + gapNs;
    if (measured > 0 && next_ > 0) {
        const std::int64_t off = measured - next_;
        if (off > gapNs && skipped) {
            lead_ = 0;
        } else if (off < -breakNs) {
            lead_ = 0;
        } else if (off < -slewNs) {
            time = next_ - slewNs;
            // Five milliseconds late is held back at first; next time, 3 ms is held again, but 5
            // ms is accepted as measured.
            lead_ = 0;
        } else if (off > gapNs && (lead_ == 0 || off < lead_ - gapNs)) {
            time = next_;
            lead_ = off;
        } else {
            lead_ = 0;
        }
    }
    position_ = position;
    length_ = length;
    if (time <= 0) return 0;
    next_ = time + length;
    return time;
}

void CaptureClock::reset() noexcept {
    next_ = 0;
    lead_ = 0;
    position_ = -1;
    length_ = 0;
}

}  // namespace quillmar::platform
