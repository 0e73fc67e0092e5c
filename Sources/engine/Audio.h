#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/SerialQueue.h"
#include "engine/Ensemble.h"
#include "engine/Mixer.h"
#include "platform/audio/Audio.h"

class QObject;
class QTimer;

namespace quillmar::engine {

// The live sound output of the stage: one 44.1 kHz stereo playback stream that pulls from `mix`, the
// choice of output device, and a heartbeat that notices when the stream stops calling back. While no
// output works, a silent clock moves the mixer's frame counter on in real time, so the transport keeps
// time and voices expire as if they had sounded.
//
// Created, started, stopped and switched on the main thread (the thread that creates it, whose event loop
// runs its timers); the stream itself is only touched on the worker "quillmar.device".
class Audio {
public:
    // Binds a new stream to the output device; throws when it cannot.
    using Route = std::function<void(platform::OutputStream&)>;

    enum class State { idle, starting, online, silent };

    static constexpr double rate = 44100;
    static constexpr std::uint32_t latency = 512;  // frames per callback the stream asks for
    static constexpr auto startWait = std::chrono::milliseconds(30);
    static constexpr auto firstHeartbeat = std::chrono::milliseconds(650);
    static constexpr auto heartbeatInterval = std::chrono::milliseconds(500);
    static constexpr auto silentInterval = std::chrono::milliseconds(10);
    // How long the worker lets a stream take to come up; the main thread waits only `startWait`.
    static constexpr auto deviceWait = std::chrono::milliseconds(2000);
    // What the render callback reports for a block it refuses.
    static constexpr int refused = -50;

    explicit Audio(Route output, platform::AudioSystem& system = platform::audioSystem(),
                   const Ensemble& set = Ensemble::shared());
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // Starts the output, or does nothing while it is online or starting. Waits at most `startWait` for it;
    // after that the silent clock runs until the stream is confirmed. Failures come through
    // `onOutputChanged(true)`, never as an exception.
    void start();
    // Stops the output and both timers; start results still in flight are ignored. Does not call
    // `onOutputChanged`.
    void shutdown();
    // Switches to another device (a new stream bound by `configure`), unless `uid` is the one chosen
    // already. Playback stops until the next `start`; `onOutputChanged` is not called.
    void chooseOutput(std::string uid, Route configure);

    Mixer& mix() noexcept { return *mix_; }
    // Told `true` when the live output is lost or could not start, `false` when it runs.
    std::function<void(bool)> onOutputChanged;

    // Seconds on the clock the silent clock follows: the monotonic clock, unless a caller (a test) drives
    // one of its own. Set before `start`.
    using Clock = std::function<double()>;
    void useClock(Clock clock) { clock_ = std::move(clock); }

    State state() const noexcept;
    // The silent clock is running (no output works, or none was confirmed in time).
    bool fallback() const noexcept;
    std::uint64_t routeGeneration() const noexcept { return routeGeneration_; }
    const std::string& outputUID() const noexcept { return outputUID_; }

    // A new stream of `system` (44.1 kHz stereo planar float) that renders from `mixer`, which must
    // outlive it. Throws `Failure::invalid()` when the sound server does not answer.
    static std::unique_ptr<platform::OutputStream> attachSource(platform::AudioSystem& system, Mixer& mixer);
    // The render callback: fills both planes from the mixer and returns 0, or, for a block of no frames,
    // fewer than two planes or a plane without memory or room for every frame, zeroes every plane handed
    // over, leaves the mixer alone and returns `refused`.
    static int render(Mixer& mixer, platform::AudioBlock& block) noexcept;

private:
    // The stream of `attachSource` that plays silence, and leaves the mixer alone, while `live` is false.
    static std::unique_ptr<platform::OutputStream> attachSource(platform::AudioSystem& system, Mixer& mixer,
                                                                const std::atomic<bool>& live);

    void prepare();  // on the worker
    void didStart(bool ok);
    void useSilentClock();
    void heartbeat();
    void silentTick();

    platform::AudioSystem* system_;
    std::unique_ptr<Mixer> mix_;
    std::string outputUID_;
    std::uint64_t routeGeneration_ = 0;
    bool starting_ = false;
    bool online_ = false;
    std::int64_t lastSeen_ = 0;
    double silentTime_ = 0;
    Clock clock_;

    // Between `start` and `shutdown`. Routing may connect a stream before that (it checks the link
    // the stream really gets); until `start` such a stream plays silence and the clock stands still.
    std::atomic<bool> live_{false};

    // Worker state.
    Route route_;
    std::unique_ptr<platform::OutputStream> stream_;
    bool attached_ = false;

    std::unique_ptr<QObject> context_;  // receives the worker's results on the main thread
    QTimer* heartbeat_ = nullptr;       // children of `context_`
    QTimer* fallback_ = nullptr;
    SerialQueue worker_;  // last: destroyed first, so no task outlives what it uses
};

}  // namespace quillmar::engine
