/*
 * Handles a block in two steps: a loop over its frames applies due cues and either runs the
 * algorithmic hall or passes the send through the predelay ring, then a convolution takes the
 * delayed block as a whole. `process` and `mixInto` do this through one pair of buffers, while the
 * staged methods keep each block's output in its own slot. Both routes share the send buffer, the
 * ring, the cue position and the pending count, so blocks must come in rising frame order.
 */
#include "engine/Return3.h"

#include <algorithm>
#include <cmath>

#include "core/Denormals.h"
#include "core/Failure.h"
#include "engine/Bank3.h"


namespace quillmar::engine {

namespace {

constexpr double rate = 44100;

// Frames of predelay; the hall's range (0 … 1) is checked where halls are stored, and the clamp keeps
// any other value inside the ring instead of reading a stale part of it.
std::int64_t predelayOf(const Hall& hall) {
    // NaN fails the comparison and becomes 0. A predelay of 0.5 gives 2646 frames.
    const double p = hall.predelay >= 0 ? std::min(hall.predelay, 1.0) : 0.0;
    return static_cast<std::int64_t>(std::llround(p * Return3::predelayFrames));
}

// `%` keeps the sign of a negative frame, hence the second step: frame −5292 gives −5292 + 8192 =
// 2900.
std::size_t ringIndex(std::int64_t f) {
    const auto size = static_cast<std::int64_t>(Return3::ring);
    return static_cast<std::size_t>(((f % size) + size) % size);
}

}  // namespace

Return3::Return3(const Hall& hall, const Bytes& impulse, const std::vector<document::RoomCue3>& cues,
                 const document::BeatClock3& clock, Bank3& bank)
    : Return3(hall, impulse.empty() ? nullptr : std::make_unique<Impulse3>(bank.load(impulse, impulseSeconds)), cues,
              clock) {}

// If `like` has no impulse response, this return uses the algorithmic hall too.
Return3::Return3(const Hall& hall, const Return3& like, const std::vector<document::RoomCue3>& cues,
                 const document::BeatClock3& clock)
    : Return3(hall, like.impulse_ ? Impulse3::sharing(*like.impulse_) : nullptr, cues, clock) {}

Return3::Return3(const Hall& hall, std::unique_ptr<Impulse3> impulse, const std::vector<document::RoomCue3>& cues,
                 const document::BeatClock3& clock)
    : impulse_(std::move(impulse)), hall_(hall), predelay_(predelayOf(hall)) {
    cues_.reserve(cues.size());
    // The cues keep their given order and are later consumed from the front, so they must be
    // sorted by beat; a late cue placed first would hold back those behind it.
    for (const document::RoomCue3& cue : cues) {
        const std::int64_t frame =
            cue.beat <= 0 ? 0 : static_cast<std::int64_t>(std::llround(clock.seconds(cue.beat) * rate));
        cues_.emplace_back(std::max<std::int64_t>(frame, 0), cue.hall);
    }
    algo_.configure(hall_);
    // Sized here so that the noexcept stages never allocate.
    for (Staged& out : staged_) {
        out.l.assign(block, 0.0f);
        out.r.assign(block, 0.0f);
    }
}

// The ring keeps its samples, so a new predelay only moves the read position.
void Return3::apply(const Hall& hall) noexcept {
    hall_ = hall;
    predelay_ = predelayOf(hall);
    algo_.configure(hall);
}

void Return3::prepare(std::uint64_t b, std::int64_t x, std::size_t n) noexcept {
    const DenormalGuard flush;
    n = std::min(n, block);
    // Block 5 takes slot 5 % 4 = 1 and overwrites block 1, which must be mixed by then.
    Staged& out = staged_[b % kept];
    out.x = x;
    out.made = 0;
    out.convolved = false;
    for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t f = x + static_cast<std::int64_t>(i);
        // A cue takes effect at its exact frame, even inside a block; of several due at once, the
        // last one holds.
        while (next_ < cues_.size() && cues_[next_].first <= f) {
            apply(cues_[next_].second);
            ++next_;
        }
        if (impulse_) {
            // Gain is applied on the way into the ring, so sound already there still plays out
            // after a cue disables the hall.
            const float a = hall_.enabled ? send_[i] * static_cast<float>(hall_.mix) : 0.0f;
            // Written before the read, so that a predelay of 0 returns the current sample.
            delay_[ringIndex(f)] = a;
            send_[i] = delay_[ringIndex(f - predelay_)];
            // Any non-zero input restarts the count; with full blocks, the convolution then runs
            // for 280 blocks, this one included, before it rests.
            if (a != 0) pending_ = runOn;
        } else {
            const HallFrame frame = algo_.run(send_[i]);
            out.l[i] = frame.left;
            out.r[i] = frame.right;
        }
    }
    if (!impulse_) {
        out.made = n;
    } else if (pending_ > 0) {
        out.convolved = true;
        // Numbers only the convolved blocks: if blocks 0, 1 and 5 convolve, they get 0, 1 and 2.
        out.sequence = convolved_++;
        impulse_->begin(out.sequence, std::span<const float>(send_.data(), block));
        pending_ -= static_cast<std::int64_t>(n);
        out.made = n;
    }
    // Channels add into this buffer, so leftovers would sound again in the next block.
    send_.fill(0);
}

void Return3::accumulate(std::uint64_t b, std::size_t slice, std::size_t slices) noexcept {
    const Staged& out = staged_[b % kept];
    if (!out.convolved) return;
    // Each stage sets its own guard because floating-point modes belong to a thread, and stages
    // may run on different ones.
    const DenormalGuard flush;
    impulse_->accumulate(out.sequence, slice, slices);
}

void Return3::conclude(std::uint64_t b) noexcept {
    Staged& out = staged_[b % kept];
    if (!out.convolved) return;
    const DenormalGuard flush;
    // Asks for a full block even after a short `prepare`; `mixOut` adds only the `made` frames.
    impulse_->end(out.sequence, block, out.l.data(), out.r.data());
}

void Return3::mixOut(std::uint64_t b, std::span<float> left, std::span<float> right) const noexcept {
    const Staged& out = staged_[b % kept];
    for (std::size_t i = 0; i < out.made; ++i) {
        const auto at = static_cast<std::size_t>(out.x) + i;
        left[at] += out.l[i];
        right[at] += out.r[i];
    }
}

void Return3::process(std::int64_t x, std::size_t n) noexcept {
    const DenormalGuard flush;
    n = std::min(n, block);
    made_ = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t f = x + static_cast<std::int64_t>(i);
        while (next_ < cues_.size() && cues_[next_].first <= f) {
            apply(cues_[next_].second);
            ++next_;
        }
        if (impulse_) {
            const float a = hall_.enabled ? send_[i] * static_cast<float>(hall_.mix) : 0.0f;
            delay_[ringIndex(f)] = a;
            send_[i] = delay_[ringIndex(f - predelay_)];
            if (a != 0) pending_ = runOn;
        } else {
            const HallFrame out = algo_.run(send_[i]);
            l_[i] = out.left;
            r_[i] = out.right;
        }
    }
    // When nothing is pending, `made_` stays 0, so `mixInto` does not add the old contents of `l_`
    // and `r_`.
    if (!impulse_) {
        made_ = n;
    } else if (pending_ > 0) {
        impulse_->process(std::span<const float>(send_.data(), block), l_.data(), r_.data());
        pending_ -= static_cast<std::int64_t>(n);
        made_ = n;
    }
    send_.fill(0);
}

// Needs the same `x` as the `process` call before it; calling it twice would add the block twice.
void Return3::mixInto(std::int64_t x, std::span<float> left, std::span<float> right) const noexcept {
    for (std::size_t i = 0; i < made_; ++i) {
        const auto at = static_cast<std::size_t>(x) + i;
        left[at] += l_[i];
        right[at] += r_[i];
    }
}

void Return3::add(std::int64_t x, std::size_t n, std::span<float> left, std::span<float> right) noexcept {
    process(x, n);
    mixInto(x, left, right);
}

}  // namespace quillmar::engine
