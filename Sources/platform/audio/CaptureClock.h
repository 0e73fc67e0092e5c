#pragma once

#include <cstdint>

namespace quillmar::platform {

// The host times of one capture stream's successive blocks. The server only tells the time of the cycle
// that hands a block over, and that is not always the block's own: a callback woken late reads the next
// cycle's time for the block it still holds (the following block then arrives within the same cycle), and
// the first blocks of a stream carry times from before the driver's clock ran. Taken as they are, such
// times make one block overlap the one before, which a consumer must treat as broken timing. A capture
// never overlaps itself, so the times are kept in order here:
// - a block measured early of where the previous one ended starts at most `slewNs` before that end, so
//   the timeline comes back to the server's clock in small steps;
// - a block measured more than `gapNs` late follows on directly while its lead over the timeline shrinks
//   from one block to the next (a late callback catching up); a lead that holds for a second block is a
//   real gap and is reported as one;
// - a block measured more than `gapNs` late while the server's own position moved on by that much more
//   than the previous block held is the server's gap (it skipped cycles, or delivered none to us while
//   it ran them): the block starts at its measured time at once. A callback that reads a later cycle's
//   position moves it too; the block after it then shows no advance and comes back by the first rule;
// - a block measured more than `breakNs` early is a clock that jumped, reported as measured.
// Real-time safe: no locks, no allocation. One stream's callback thread at a time.
class CaptureClock {
public:
    static constexpr std::int64_t slewNs = 500'000;
    static constexpr std::int64_t gapNs = 1'000'000;
    static constexpr std::int64_t breakNs = 200'000'000;

    // `measured`: the server's time of the block's first frame, 0 or less when unknown. `position`: the
    // server's running position of the cycle that delivered it, in nanoseconds of the driver's frames,
    // negative when unknown. Returns the time to report for it: 0 only while nothing is known at all.
    std::int64_t stamp(std::int64_t measured, std::uint32_t frames, double rate, std::int64_t position = -1) noexcept;
    // A new connection: nothing before it counts.
    void reset() noexcept;

private:
    std::int64_t next_ = 0;  // where the previous block ended; 0 before the first
    std::int64_t lead_ = 0;  // the previous block's lead over the timeline while it was held back
    std::int64_t position_ = -1;  // the previous block's server position; negative when unknown
    std::int64_t length_ = 0;     // the previous block's length
};

}  // namespace quillmar::platform
