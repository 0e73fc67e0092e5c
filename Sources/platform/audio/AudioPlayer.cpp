/*
 * Plays a sound held in memory through a stream whose real-time callback, `render`, copies the
 * samples. The owner's calls reach that callback through atomics only: `setCurrentTime` leaves a
 * pending seek, and `play` and `stop` flip `active_`. When the repetitions are used up, `render`
 * records the current epoch and signals the notifier thread, which runs the end handler outside
 * the real-time thread. Raising the epoch in `stop` or the destructor makes an end recorded
 * earlier stale.
 */
#include "platform/audio/AudioPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Failure.h"

namespace quillmar::platform {

AudioPlayer::AudioPlayer(PlayerSound sound, AudioSystem& system, std::string name) : sound_(std::move(sound)) {
    if (sound_.channels.empty() || sound_.frames() <= 0) throw Failure::invalid();
    // `render` bounds its reads by `frames_` alone, so a shorter channel would be read past its
    // end.
    for (const auto& c : sound_.channels)
        if (std::int64_t(c.size()) != sound_.frames()) throw Failure::invalid();
    frames_ = sound_.frames();
    StreamRequest request{.name = std::move(name), .rate = sound_.rate};
    checkRequest(request);
    stream_ = system.output(std::move(request), [this](AudioBlock& block) { render(block); });
    notifier_ = std::jthread([this](std::stop_token stop) { notices(stop); });
}

AudioPlayer::~AudioPlayer() {
    {
        std::lock_guard guard(noticeLock_);
        // Taking the lock waits for a handler that is already running; the new epoch then drops an
        // end that is signalled but not yet handled.
        epoch_.fetch_add(1);
        onEnd_ = nullptr;
    }
    // No callback runs once the stream is gone, so no end can be signalled after `quit`.
    stream_.reset();
    notifier_.request_stop();
    signal_.store(quit);
    signal_.notify_one();
    if (notifier_.joinable()) notifier_.join();
}

double AudioPlayer::duration() const noexcept { return double(frames_) / sound_.rate; }

double AudioPlayer::currentTime() const noexcept {
    // A seek the callback has not taken over yet counts as the current time, so a paused player
    // reports its new place at once.
    auto pending = seek_.load();
    auto at = pending >= 0 ? pending : position_.load();
    return double(std::min(at, frames_)) / sound_.rate;
}

void AudioPlayer::setCurrentTime(double seconds) noexcept {
    // At a rate of 48000, 1.5 seconds becomes frame 72000; an infinite or NaN time goes to the
    // start.
    double frame = std::isfinite(seconds) ? std::round(seconds * sound_.rate) : 0;
    frame = std::clamp(frame, 0.0, double(frames_));
    seek_.store(std::int64_t(frame));
}

void AudioPlayer::setVolume(float volume) noexcept {
    volume_.store(std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f));
}

void AudioPlayer::setNumberOfLoops(int loops) noexcept {
    // Any negative count becomes -1, and the running count starts afresh.
    loops_ = std::max(loops, -1);
    loopsLeft_.store(loops_);
}

bool AudioPlayer::play(std::chrono::milliseconds wait) {
    // At the end already: play again from the start, as a finished player does.
    if (!active_.load() && seek_.load() < 0 && position_.load() >= frames_) {
        seek_.store(0);
        loopsLeft_.store(loops_);
    }
    // Set before the stream starts, since `render` gives silence while this is false.
    active_.store(true);
    bool up = false;
    try {
        up = stream_->running() || stream_->start(wait);
    } catch (const Failure&) {
        up = false;
    }
    if (!up) active_.store(false);
    return up;
}

void AudioPlayer::stop() {
    {
        std::lock_guard guard(noticeLock_);
        epoch_.fetch_add(1);
    }
    active_.store(false);
    stream_->stop();
}

bool AudioPlayer::playing() const { return active_.load() && stream_->running(); }

void AudioPlayer::setOnEnd(std::function<void(bool)> handler) {
    std::lock_guard guard(noticeLock_);
    onEnd_ = std::move(handler);
}

void AudioPlayer::render(AudioBlock& block) noexcept {
    // How many frames every plane that has memory can take.
    std::size_t n = block.frames;
    for (std::size_t c = 0; c < block.count; ++c)
        if (block.planes[c].data) n = std::min(n, block.planes[c].capacity / sizeof(float));
    for (std::size_t c = 0; c < block.count; ++c) {
        auto& plane = block.planes[c];
        if (!plane.data) continue;
        // Silence comes first: it is what remains when inactive, on planes past the second, and
        // after the sound's end.
        std::memset(plane.data, 0, n * sizeof(float));
        plane.size = n * sizeof(float);
    }
    if (!active_.load(std::memory_order_acquire) || n == 0) return;

    std::int64_t position = position_.load();
    // The exchange takes each seek once; -1 means none is waiting.
    if (auto seek = seek_.exchange(-1); seek >= 0) position = seek;
    const float gain = volume_.load();
    const std::size_t sources = sound_.channels.size();
    std::size_t i = 0;
    while (i < n) {
        // Tested inside the block so that a wrap leaves no gap: with 100 frames, position 90, a
        // 32-frame block and one repetition left, 10 frames are copied, then 22 from the start.
        if (position >= frames_) {
            int left = loopsLeft_.load();
            if (left == 0) {
                active_.store(false);
                // Stored before the signal, so the notifier that wakes on it finds the matching
                // epoch.
                endedEpoch_.store(epoch_.load());
                signal_.store(ended);
                signal_.notify_one();
                break;
            }
            // -1 is never counted down, so it repeats without end.
            if (left > 0) loopsLeft_.store(left - 1);
            position = 0;
        }
        auto k = std::size_t(std::min<std::int64_t>(std::int64_t(n - i), frames_ - position));
        for (std::size_t c = 0; c < std::min<std::size_t>(block.count, 2); ++c) {
            float* out = block.planes[c].data;
            if (!out) continue;
            // With one source channel the index stays 0, which puts mono on both outputs.
            const float* in = sound_.channels[std::min(c, sources - 1)].data() + position;
            for (std::size_t j = 0; j < k; ++j) out[i + j] = in[j] * gain;
        }
        i += k;
        position += std::int64_t(k);
    }
    // After the last play this equals `frames_`, by which `play` recognises a finished sound.
    position_.store(position);
}

void AudioPlayer::notices(std::stop_token stop) {
    while (!stop.stop_requested()) {
        signal_.wait(none);
        int signal = signal_.exchange(none);
        if (signal == quit) return;
        if (signal != ended) continue;
        // Held while the handler runs, so that once `stop` returns no notice of an earlier end follows.
        std::lock_guard guard(noticeLock_);
        if (endedEpoch_.load() == epoch_.load() && onEnd_) onEnd_(true);
    }
}

}  // namespace quillmar::platform
