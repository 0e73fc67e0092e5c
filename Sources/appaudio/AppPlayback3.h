#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "appaudio/AppEntry3.h"

namespace quillmar::platform {
struct AudioBlock;
}

namespace quillmar::appaudio {

// The errors of a playback route. The message is read when asked for, in the language of that moment.
class PlaybackError3 : public std::exception {
public:
    enum Kind { unsupported = 0, busy, source, output, permission, interrupted };

    explicit PlaybackError3(Kind kind) : kind_(kind) {}
    Kind kind() const noexcept { return kind_; }
    // The message in the current language.
    std::string message() const;
    const char* what() const noexcept override;

private:
    Kind kind_;
    mutable std::string text_;
};

// The effect a route runs on each cycle, in place: left, right, sample rate.
using PlaybackEffect3 = std::function<void(std::span<float> left, std::span<float> right, double rate)>;

// The real-time render of one route, fixed when the route is laid out: the capture side's block (one
// interleaved stereo buffer, or two mono buffers) through the effect to the playback side's first two
// channels (two mono buffers when `outputWidth` is 1, else one interleaved buffer of that many channels).
class PlaybackRender3 {
public:
    static constexpr std::uint32_t maxFrames = 8'192;

    PlaybackRender3(PlaybackEffect3 process, double rate, std::uint32_t inputCount, std::uint32_t outputWidth);

    // One cycle. False, with every output buffer zeroed and sized (recycled buffers would repeat old sound),
    // when any check fails: buffer counts, 1...8,192 frames alike in and out, chunk sizes and memory.
    // Allocates nothing and never blocks.
    bool render(const platform::AudioBlock& in, platform::AudioBlock& out) noexcept;

    double rate() const noexcept { return rate_; }
    std::uint32_t inputCount() const noexcept { return inputCount_; }
    std::uint32_t outputWidth() const noexcept { return outputWidth_; }

private:
    std::vector<float> samples_;  // 16,384 floats: left in 0...8,191, right in 8,192...
    PlaybackEffect3 process_;
    double rate_;
    std::uint32_t inputCount_;
    std::uint32_t outputWidth_;
};

// A route driver: the operations the connection calls on its control queue, in this order.
class AppPlaybackDriver3 {
public:
    virtual ~AppPlaybackDriver3() = default;
    // The application's clients and the route's private sink. Throws `PlaybackError3` (source, permission).
    virtual void createTap(const std::string& bundleID) = 0;
    // The playback side on output `outputUID` (a node name), in the sink's group. Throws (output).
    virtual void createAggregate(const std::string& outputUID) = 0;
    // Lays out the render from the negotiated formats, with the effect `factory` makes for the route's
    // rate, and installs the process callback and the failure signal, whose `failed` runs at most once on
    // a worker with the interrupted message. Throws (output).
    virtual void install(const std::function<PlaybackEffect3(double rate)>& factory,
                         std::function<void(const std::string&)> failed) = 0;
    // Observers, health, the move of the application's streams, start, health, the watchdog. Throws
    // (output, permission, interrupted).
    virtual void begin() = 0;
    // Watchdog, signal, observers, deactivation.
    virtual void end() = 0;
    // Our metadata keys (the application goes back to its own output), then both streams.
    virtual void destroy() = 0;
};

// The holder of the one active driver of a route.
class AppPlayback3 {
public:
    AppPlayback3() = default;
    ~AppPlayback3() { stop(); }
    AppPlayback3(const AppPlayback3&) = delete;
    AppPlayback3& operator=(const AppPlayback3&) = delete;

    std::unique_ptr<AppPlaybackDriver3> active;

    // Nothing without a driver; else empties `active` first, then ends and destroys the driver.
    void stop() {
        auto driver = std::move(active);
        if (!driver) return;
        driver->end();
        driver->destroy();
    }
};

// The route driver over PipeWire: the application's streams moved (by "target.object" in the "default"
// metadata) to a private sink of ours, whose sound the playback side renders onto the chosen output.
// Leaving or dying gives the application its own output back: the keys go, or the sink goes with our
// connection and the session manager moves the streams back.
class PlaybackHAL3 final : public AppPlaybackDriver3 {
public:
    // The route's build waits: 20 tries 10 ms apart.
    static constexpr int attempts = 20;
    static constexpr std::chrono::milliseconds pause{10};
    static constexpr std::chrono::milliseconds watchdogPeriod{500};

    PlaybackHAL3();
    ~PlaybackHAL3() override;

    void createTap(const std::string& bundleID) override;
    void createAggregate(const std::string& outputUID) override;
    void install(const std::function<PlaybackEffect3(double rate)>& factory,
                 std::function<void(const std::string&)> failed) override;
    void begin() override;
    void end() override;
    void destroy() override;

    // The route's sink node name, once made.
    const std::string& sinkName() const { return sinkName_; }
    double rate() const { return rate_; }

    // The running applications owning a running output stream, in the Finder's order. Any thread.
    static std::vector<AppEntry3> playingApps();
    // Deletes every "target.object" key that names one of our route sinks no longer present (left by a
    // run that died); a live route's key is left alone.
    static void sweepStaleTargets();

private:
    struct State;
    std::unique_ptr<State> s_;
    std::string sinkName_;
    double rate_ = 0;
};

}  // namespace quillmar::appaudio
