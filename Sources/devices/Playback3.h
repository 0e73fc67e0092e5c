#pragma once

#include <chrono>
#include <condition_variable>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "core/BarLoop3.h"
#include "core/Bytes.h"
#include "core/SerialQueue.h"
#include "document/BeatClock3.h"
#include "platform/audio/AudioPlayer.h"

namespace quillmar::devices {

// Runs `task` on the main thread (the thread of the application object); without one, at once.
void onMainThread(std::function<void()> task);

// Decodes audio bytes held in memory for a player, at their own rate and channel count. Refuses data
// that does not decode, or more than an hour of it, with `Failure::invalid()`; decoder errors pass on.
platform::PlayerSound decodeSound(std::span<const std::uint8_t> bytes);

// A serial worker that also takes work for later. Destroying it drops what is still waiting for its
// time and runs what is already queued.
class PlayerQueue {
public:
    explicit PlayerQueue(std::string label);
    ~PlayerQueue();

    void async(std::function<void()> task) { queue_.async(std::move(task)); }
    // Queues `task` once `delay` has passed.
    void after(std::chrono::duration<double> delay, std::function<void()> task);
    template <class F>
    auto sync(F&& f) {
        return queue_.sync(std::forward<F>(f));
    }
    const std::string& label() const noexcept { return queue_.label(); }

private:
    void wait(std::stop_token stop);

    SerialQueue queue_;
    std::mutex lock_;
    std::condition_variable_any changed_;
    std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> later_;
    std::jthread timer_;  // last: it uses the members above
};

// Cuts a canonical 44-byte-header WAV of 16-bit stereo at 44,100 Hz down to the bars of `loop`, rewriting
// both sizes in the header, so the player can repeat it seamlessly. Throws `Failure::invalid()` for a loop
// outside the clock's bars, data that is not such a WAV (any chunk between the format and the data), or
// data too short for the loop.
Bytes slice(const BarLoop3& loop, const Bytes& data, const document::BeatClock3& clock);

// Plays a rendered project mix on an output device from a beat, or a bar loop over and over, and reports
// the position as a beat about every 75 ms until playback ends. Player work runs on its own worker;
// callbacks run on the main thread.
class Playback3 {
public:
    // (beat, none) while playing; (none, none) once playback has ended; (none, message) on failure.
    using Callback = std::function<void(std::optional<double> beat, std::optional<std::string> message)>;

    static constexpr double interval = 0.075;  // seconds between position reports

    Playback3();
    ~Playback3();
    Playback3(const Playback3&) = delete;
    Playback3& operator=(const Playback3&) = delete;

    // `device`: the output's stored id; empty for the default output. `from` is used without a loop.
    // Returns at once. A player already playing is stopped first.
    void play(Bytes data, double from, document::BeatClock3 clock, std::string device, std::optional<BarLoop3> loop,
              Callback callback);
    // Stops the current player, if any, with no callback.
    void stop();

private:
    struct Run;
    void check(const std::shared_ptr<Run>& run);
    static void report(const std::shared_ptr<Run>& run, std::optional<double> beat,
                       std::optional<std::string> message);

    // Reports reach the main thread some time after they are made. Runs numbered below `silenced_` have
    // been stopped or replaced, and their reports still on the way are dropped there, so no callback
    // comes after a stop. Shared, because a report may arrive after this object is gone.
    std::shared_ptr<std::atomic<std::uint64_t>> silenced_ = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::atomic<std::uint64_t> issued_{0};
    std::shared_ptr<platform::AudioPlayer> player_;  // touched on `queue_` only
    PlayerQueue queue_;                              // last: its work uses the player
};

}  // namespace quillmar::devices
