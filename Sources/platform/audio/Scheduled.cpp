/*
 * Adds one scheduled sound at a time to rendered blocks, placed by presentation time, and reports
 * when it has ended. `schedule` publishes a slot through `pending_`, `mix` picks it up on the
 * real-time thread and marks it ended, and `deliver` later runs its callback on another thread.
 * Ended slots stay in `slots_` until `clear`, because the real-time thread may still hold a
 * pointer to one.
 */
#include "platform/audio/Scheduled.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quillmar::platform {

ScheduledPlayback::~ScheduledPlayback() = default;

void ScheduledPlayback::schedule(std::shared_ptr<const ScheduledAudio> audio, std::uint64_t startNs,
                                 std::function<void()> onPlayed) {
    auto slot = std::make_unique<Slot>();
    // Null audio counts as zero frames, so `mix` never touches its planes and ends it once its
    // start time has come.
    slot->frames = audio ? audio->frames() : 0;
    slot->audio = std::move(audio);
    slot->start = startNs;
    slot->onPlayed = std::move(onPlayed);
    Slot* raw = slot.get();
    {
        std::lock_guard guard(lock_);
        for (auto& old : slots_) old->ended.store(true, std::memory_order_release);
        slots_.push_back(std::move(slot));
    }
    skipped_.store(0, std::memory_order_relaxed);
    // The release store comes after the slot is filled, so the real-time thread that loads the
    // pointer sees it complete.
    pending_.store(raw, std::memory_order_release);
    deliver();  // the replaced one, as interrupted
}

bool ScheduledPlayback::mix(AudioBlock& block, std::int64_t presentNs, std::int64_t nowNs) noexcept {
    Slot* next = pending_.load(std::memory_order_acquire);
    if (next != current_) current_ = next;
    Slot* s = current_;
    if (!s || s->ended.load(std::memory_order_acquire)) return false;
    const std::uint32_t n = block.frames;
    const double nsPerFrame = 1e9 / rate_;

    if (s->position < s->frames && n > 0) {
        std::uint32_t offset = 0;
        if (!s->begun) {
            const double lead = double(std::int64_t(s->start) - presentNs);
            // At 48000 with 480 frames, a lead of 10 ms waits for a later block, 5 ms starts at
            // offset 240, and -2 ms skips the first 96 frames.
            if (lead >= double(n) * nsPerFrame) return false;  // not due in this block
            const std::int64_t first = std::llround(lead / nsPerFrame);
            s->begun = true;
            if (first >= 0) {
                offset = std::uint32_t(first);
            } else {
                // Late: the frames whose time has passed are left out, so the rest stays on the clock.
                s->position = std::min<std::uint64_t>(std::uint64_t(-first), s->frames);
                skipped_.store(s->position, std::memory_order_relaxed);
            }
        }
        const std::size_t bytes = std::size_t(n) * sizeof(float);
        // Output planes beyond the sound's own are left as rendered.
        const std::size_t planes = std::min(block.count, s->audio->planes.size());
        const std::uint64_t count = std::min<std::uint64_t>(n - offset, s->frames - s->position);
        for (std::size_t c = 0; c < planes; ++c) {
            AudioPlane& plane = block.planes[c];
            if (!plane.data || plane.capacity < bytes) continue;
            // Frames the callback left unwritten carry old audio: clear them before adding.
            const std::size_t written = std::min(plane.size, bytes);
            if (written < bytes) std::memset(reinterpret_cast<char*>(plane.data) + written, 0, bytes - written);
            plane.size = bytes;
            const float* from = s->audio->planes[c].data() + s->position;
            for (std::uint64_t i = 0; i < count; ++i) plane.data[offset + i] += from[i];
        }
        // Advances even when a plane was passed over, which keeps the sound on the clock.
        s->position += count;
        s->lastPresent = presentNs + std::int64_t(std::llround(double(offset + count) * nsPerFrame));
    }
    if (s->position < s->frames) return false;
    // Mixed frames are heard later than they are written, so the end waits until the host clock
    // reaches the last one: 4800 frames at 48000 end no earlier than 100 ms after their start.
    const std::int64_t due = std::max(s->lastPresent, std::int64_t(s->start) +
                                                          std::int64_t(std::llround(double(s->frames) * nsPerFrame)));
    if (nowNs < due) return false;
    s->ended.store(true, std::memory_order_release);
    return true;
}

void ScheduledPlayback::deliver() {
    std::vector<std::function<void()>> calls;
    {
        std::lock_guard guard(lock_);
        for (auto& s : slots_) {
            if (s->fired || !s->ended.load(std::memory_order_acquire)) continue;
            s->fired = true;
            if (s->onPlayed) calls.push_back(std::move(s->onPlayed));
        }
    }
    // Called with the lock released, so a callback may schedule the next sound without deadlock.
    for (auto& call : calls) call();
}

void ScheduledPlayback::interrupt() {
    {
        std::lock_guard guard(lock_);
        for (auto& s : slots_) s->ended.store(true, std::memory_order_release);
    }
    deliver();
}

void ScheduledPlayback::clear() {
    pending_.store(nullptr, std::memory_order_release);
    current_ = nullptr;  // the caller made sure the callback no longer runs
    std::lock_guard guard(lock_);
    // Callbacks not yet delivered are dropped with their slots.
    slots_.clear();
}

bool ScheduledPlayback::pending() const {
    std::lock_guard guard(lock_);
    for (const auto& s : slots_)
        if (!s->ended.load(std::memory_order_acquire)) return true;
    return false;
}

}  // namespace quillmar::platform
