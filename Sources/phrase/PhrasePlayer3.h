#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

#include "core/SerialQueue.h"
#include "core/Song.h"
#include "document/Opus.h"
#include "engine/Mixer.h"
#include "phrase/PhraseRecording3.h"
#include "phrase/PhraseSelection3.h"
#include "platform/audio/Audio.h"

namespace quillmar::phrase {

// The backing of one phrase: 44.1 kHz, two planes of float, the count-in (if any) then the four bars.
using PhraseBuffer = std::shared_ptr<const platform::ScheduledAudio>;

// What the session plays through. `ready` gets the host time at which the buffer starts to sound, or the
// error that kept it from sounding; both callbacks run at most once, on the main thread, and never after
// `stop`.
class PhraseTransport3 {
public:
    using Ready = std::function<void(std::optional<std::uint64_t> start, std::exception_ptr error)>;

    virtual ~PhraseTransport3() = default;
    virtual void play(PhraseBuffer buffer, std::string device, bool live, Ready ready,
                      std::function<void()> finished) = 0;
    virtual void monitor(const PhraseRecording3::Monitor& event) = 0;
    virtual void stop() = 0;
};

// Plays a phrase backing on an output stream of its own (not the stage's), at a known host time, and
// while recording sounds the notes played through a mixer of its own. One player serves one play.
class PhrasePlayer3 final : public PhraseTransport3, public std::enable_shared_from_this<PhrasePlayer3> {
public:
    // How far ahead of the moment of scheduling the buffer starts.
    static constexpr std::uint64_t lead = 150'000'000;
    // A monitored note sounds until released, at most the longest render.
    static constexpr std::int64_t heldFrames = 39'690'000;

    static std::shared_ptr<PhrasePlayer3> make(platform::AudioSystem& system = platform::audioSystem());
    ~PhrasePlayer3() override;

    // The whole project rendered for playback, cut to the four bars, after one count-in bar of clicks
    // over silence when `countIn` is set. Throws the renderer's errors, and `Failure::invalid()` when the
    // mix is too short or the buffer would be too long; `Failure::cancelled()` once `stop` is requested.
    static PhraseBuffer render(const document::Opus& opus, const PhraseTiming3& timing, bool countIn,
                               std::stop_token stop = {});

    void play(PhraseBuffer buffer, std::string device, bool live, Ready ready, std::function<void()> finished) override;
    void monitor(const PhraseRecording3::Monitor& event) override;
    void stop() override;

    bool cancelled() const;
    // The player's own stream, for tests; only while playing.
    platform::OutputStream* stream() const noexcept { return engine_.get(); }
    engine::Mixer& mix() noexcept { return *mix_; }

private:
    explicit PhrasePlayer3(platform::AudioSystem& system);
    // Runs `f` on the main thread unless the player is gone or stopped by then.
    void post(std::function<void()> f);
    static void postTo(std::weak_ptr<PhrasePlayer3> weak, std::function<void()> f);

    platform::AudioSystem* system_;
    mutable std::mutex lock_;
    bool cancelled_ = false;
    std::unique_ptr<engine::Mixer> mix_;
    Song patch_;
    std::unique_ptr<platform::OutputStream> engine_;  // after the mixer it renders, so it goes first
    SerialQueue queue_{"studio.quillmar.phrase"};     // last: its tasks finish before anything else goes
};

}  // namespace quillmar::phrase
