#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/Audio.h"

namespace quillmar::platform {

// Decoded sound held in memory: planar 32-bit float at its own rate.
struct PlayerSound {
    double rate = 0;
    std::vector<std::vector<float>> channels;  // one or more, all of one length

    std::int64_t frames() const noexcept { return channels.empty() ? 0 : std::int64_t(channels[0].size()); }
};

// Plays one sound on a stereo playback stream of the sound server: play and stop, seek, a number of
// repetitions (wrapped sample-exactly on the real-time thread), volume, and a notice when the sound has
// played to its end. A mono sound plays on both channels; of more channels the first two are heard.
//
// Driven by one owner thread, like the stream beneath it. The end notice runs on a thread of the
// player's own.
class AudioPlayer {
public:
    // Throws `Failure::invalid()` for a sound without channels or frames, channels of unequal length, or
    // a rate the server cannot take.
    explicit AudioPlayer(PlayerSound sound, AudioSystem& system = audioSystem(), std::string name = "quillmar-player");
    ~AudioPlayer();

    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    double duration() const noexcept;
    // Seconds into the sound; with repetitions it restarts at 0 on each one.
    double currentTime() const noexcept;
    // Clamped to 0 ... duration; takes effect at the next block while playing.
    void setCurrentTime(double seconds) noexcept;

    float volume() const noexcept { return volume_.load(); }
    // Clamped to 0 ... 1; a value that is not a number counts as 0.
    void setVolume(float volume) noexcept;

    // How many times the sound repeats after its first play: -1 repeats until stopped, 0 plays it once.
    int numberOfLoops() const noexcept { return loops_; }
    void setNumberOfLoops(int loops) noexcept;

    // Starts or resumes playing from the current time, connecting the stream if it is not connected, and
    // waits at most `wait` for it to run. False when it does not run; then the player is not playing.
    bool play(std::chrono::milliseconds wait = std::chrono::milliseconds(2000));
    // Stops playing and disconnects the stream; the current time stays. No end notice follows.
    void stop();
    // Playing and its stream running (a stream whose device vanished no longer plays).
    bool playing() const;

    // Given `true` when the sound played to its end (no end notice after `stop` or the destructor). Runs
    // on the player's notice thread and must not call back into the player.
    void setOnEnd(std::function<void(bool)> handler);

    // The stream the sound plays on, to point it at a device and read back where it plays. Until `play`
    // a connected stream sends silence.
    OutputStream& stream() noexcept { return *stream_; }

private:
    void render(AudioBlock& block) noexcept;
    void notices(std::stop_token stop);

    enum Signal : int { none = 0, ended = 1, quit = 2 };

    PlayerSound sound_;
    std::int64_t frames_ = 0;
    int loops_ = 0;

    // Shared with the real-time thread.
    std::atomic<bool> active_{false};
    std::atomic<std::int64_t> position_{0};
    std::atomic<std::int64_t> seek_{-1};  // a position the callback takes over at its next block
    std::atomic<int> loopsLeft_{0};
    std::atomic<float> volume_{1.0f};
    std::atomic<std::uint64_t> epoch_{0};  // raised by every stop: an end noticed before it is dropped
    std::atomic<std::uint64_t> endedEpoch_{0};
    std::atomic<int> signal_{none};

    std::mutex noticeLock_;
    std::function<void(bool)> onEnd_;

    std::unique_ptr<OutputStream> stream_;
    std::jthread notifier_;
};

}  // namespace quillmar::platform
