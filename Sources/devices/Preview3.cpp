/*
 * Plays a short stretch of a sound for listening and tells whether a playing position has stalled.
 * run() decodes, checks and starts a player on the worker io_, while its answers go to the main
 * thread. Both sides meet in the shared State: its lock guards the cancel flag, the completion and
 * the pointer that position() reads. stop() sets the flag at once and leaves the player to the
 * worker.
 */
#include "devices/Preview3.h"

#include <mutex>

#include "core/Failure.h"
#include "devices/AudioPort3.h"

namespace quillmar::devices {

namespace {

constexpr const char* badRange = "请重新选择试听区间";
constexpr const char* notReady = "音频输出未就绪";
constexpr const char* badAudio = "请使用有效的单声道或立体声音频";

using After = std::function<void(double, std::function<void()>)>;
using Position = std::function<std::optional<double>()>;

// Each round compares with the round before, not with the start. Positions 1.0, 1.4, 1.4 rearm
// once and then call stalled, which ends the watch; a missing position ends it without a call.
void watchFrom(After after, Position position, std::function<void()> stalled, double last) {
    auto check = [after, position, stalled, last] {
        const auto now = position();
        if (!now) return;
        if (*now > last) watchFrom(after, position, stalled, *now);
        else stalled();
    };
    after(listenStallSeconds, std::move(check));
}

}  // namespace

void watchListen(After after, Position position, std::function<void()> stalled) {
    if (const auto start = position()) watchFrom(std::move(after), std::move(position), std::move(stalled), *start);
}

// Shared with the callbacks on the main thread, which may outlive the preview object.
struct Preview3::State {
    std::mutex lock;
    // Set by stop() and never reset, so a later run on the same preview makes no sound and reports
    // nothing.
    bool cancelled = false;
    std::function<void(bool)> completion;
    // The player of `player_`, for its position; cleared before `io_` lets the player go, so that it is
    // never read after it is gone and never owned (nor destroyed) off `io_`.
    const platform::AudioPlayer* playing = nullptr;

    void hold(const platform::AudioPlayer* player) {
        std::lock_guard guard(lock);
        playing = player;
    }

    bool isCancelled() {
        std::lock_guard guard(lock);
        return cancelled;
    }
};

Preview3::Preview3() : state_(std::make_shared<State>()), io_("studio.quillmar.audition") {}

Preview3::~Preview3() {
    // Waits for queued work, which uses this object, before the members go.
    io_.sync([this] {
        state_->hold(nullptr);
        if (player_) player_->stop();
        player_.reset();
    });
}

void Preview3::run(Bytes data, double from, double length, float level, std::string device,
                   std::function<void(bool)> finished, Ready ready) {
    {
        std::lock_guard guard(state_->lock);
        if (!state_->cancelled) state_->completion = finished;
    }
    auto state = state_;
    auto fail = [state, ready](std::string message) {
        onMainThread([state, ready, message = std::move(message)] {
            if (!state->isCancelled() && ready) ready(message);
        });
    };
    io_.async([this, state, fail, ready, data = std::move(data), from, length, level, device = std::move(device),
               tellEnd = bool(finished)] {
        std::shared_ptr<platform::AudioPlayer> player;
        try {
            player = std::make_shared<platform::AudioPlayer>(decodeSound(data.span()), platform::audioSystem(),
                                                             "quillmar-preview");
            AudioPort3::route(player->stream(), device);
        } catch (const Failure& f) {
            fail(f.isInvalid() || f.message().empty() ? std::string(badAudio) : f.message());
            return;
        }
        // The negated comparisons also refuse NaN. For a sound of 3 s, from 2.9 with length 5
        // passes and from 3 does not.
        if (!(length >= 0.001) || !(from >= 0) || !(from < player->duration())) {
            fail(badRange);
            return;
        }
        player->setCurrentTime(from);
        player->setVolume(level);
        // With a completion the sound runs to its own end, and length is only checked above, not
        // timed.
        if (tellEnd)
            player->setOnEnd([state](bool success) {
                onMainThread([state, success] {
                    std::function<void(bool)> completion;
                    {
                        std::lock_guard guard(state->lock);
                        // Copied under the lock and called outside it, since a completion that
                        // calls stop() would otherwise lock the same mutex twice.
                        completion = state->completion;
                    }
                    if (completion) completion(success);
                });
            });
        // A stop() may have come during decoding; its queued part runs only after this task, so
        // the flag is what keeps the sound from starting.
        if (state->isCancelled()) return;
        if (!player->play()) {
            fail(notReady);
            return;
        }
        // The pointer moves to the new player before the assignment below lets the old one go.
        state->hold(player.get());
        if (player_) player_->stop();
        player_ = player;
        // The stop belongs to this player: a later run on the same preview keeps its own length.
        if (!tellEnd)
            io_.after(std::chrono::duration<double>(length), [this, weak = std::weak_ptr(player)] {
                // The weak pointer does not keep a replaced player alive, and the comparison
                // leaves a newer one playing.
                auto scheduled = weak.lock();
                if (!scheduled || scheduled != player_) return;
                state_->hold(nullptr);
                player_->stop();
                player_.reset();
            });
        onMainThread([state, ready] {
            if (!state->isCancelled() && ready) ready(std::nullopt);
        });
    });
}

void Preview3::stop() {
    {
        // Flag and completion change together, so callbacks already on their way to the main
        // thread find nothing to call.
        std::lock_guard guard(state_->lock);
        state_->cancelled = true;
        state_->completion = nullptr;
    }
    io_.async([this] {
        state_->hold(nullptr);
        if (player_) player_->stop();
        player_.reset();
    });
}

double Preview3::position() const {
    std::lock_guard guard(state_->lock);
    // The lock stays held during the read, so hold(nullptr) must wait and the player cannot go
    // meanwhile. -1 means that nothing is held.
    return state_->playing ? state_->playing->currentTime() : -1;
}

}  // namespace quillmar::devices
