#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/Audio.h"

namespace quillmar::platform {

// The scheduled-audio part of a playback stream, shared by the server's streams and the fake. The owner's
// thread schedules and delivers; the real-time thread mixes. The two meet only through atomics: the
// real-time side never allocates, locks or calls out.
class ScheduledPlayback {
public:
    explicit ScheduledPlayback(double rate) : rate_(rate) {}
    ~ScheduledPlayback();

    // Owner's thread. Replaces what was scheduled (which is then marked interrupted).
    void schedule(std::shared_ptr<const ScheduledAudio> audio, std::uint64_t startNs, std::function<void()> onPlayed);

    // Real-time thread, after the block was rendered: adds the scheduled frames due in this block, whose
    // first frame is heard at `presentNs`; `nowNs` is the host clock. True when something ended in this
    // cycle and `deliver` should run soon.
    bool mix(AudioBlock& block, std::int64_t presentNs, std::int64_t nowNs) noexcept;

    // Owner's or loop thread: runs the `onPlayed` of what ended, once each.
    void deliver();
    // Marks everything scheduled as ended and delivers: the stream failed or lost its device.
    void interrupt();
    // Forgets everything without calling back (the owner stopped the stream).
    void clear();

    std::uint64_t skipped() const noexcept { return skipped_.load(std::memory_order_relaxed); }
    // Something scheduled has not ended yet.
    bool pending() const;

private:
    struct Slot {
        std::shared_ptr<const ScheduledAudio> audio;
        std::uint64_t start = 0;
        std::function<void()> onPlayed;
        std::uint64_t frames = 0;
        // Real-time thread only.
        bool begun = false;
        std::uint64_t position = 0;
        std::int64_t lastPresent = 0;
        // Set by either side; read by the owner.
        std::atomic<bool> ended{false};
        bool fired = false;  // owner only, under `lock_`
    };

    double rate_;
    std::atomic<Slot*> pending_{nullptr};
    Slot* current_ = nullptr;  // real-time thread only
    std::atomic<std::uint64_t> skipped_{0};
    mutable std::mutex lock_;
    std::vector<std::unique_ptr<Slot>> slots_;  // owned here; freed only when the callback cannot see them
};

}  // namespace quillmar::platform
