#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/audio/Audio.h"

namespace quillmar::platform {

// A negotiated format of one side of a route.
struct RouteFormat {
    double rate = 0;
    std::uint32_t channels = 0;
    bool float32 = false;
    bool planar = false;
};

// Runs on the real-time thread once per cycle with the capture side's block (no planes when it had no
// buffer) and the playback side's block to fill. Must not allocate, block or throw.
using RouteProcess = std::function<void(const AudioBlock& in, AudioBlock& out)>;

// The two streams of one playback route, paired as PipeWire's own loopback pairs its sides: a capture
// side published as a private sink, and a playback side on the output, in one node group so that they
// share the output's driver. The playback side's cycle takes the capture side's buffer with its own.
class RouteStreams {
public:
    virtual ~RouteStreams() = default;

    // Makes the capture side, the sink `nodeName` shown as `description`, never a default device. Throws
    // `Failure` when the server refuses it.
    virtual void createSink(const std::string& nodeName, const std::string& description) = 0;
    // Connects the sink and a playback side on node `target` (kept there), both at `rate`, and waits at
    // most `wait` for both to negotiate their formats. Throws `Failure`.
    virtual void connect(const std::string& target, double rate, std::chrono::milliseconds wait) = 0;
    virtual std::optional<RouteFormat> sinkFormat() const = 0;
    virtual std::optional<RouteFormat> playbackFormat() const = 0;
    // Set before `activate`.
    virtual void setProcess(RouteProcess process) = 0;
    virtual void activate(bool active) = 0;
    virtual std::optional<std::uint32_t> sinkNode() const = 0;
    virtual std::optional<std::uint32_t> playbackNode() const = 0;
    // The playback side runs.
    virtual bool streaming() const = 0;
    // Writes "target.object" = `value` for `subject` in the "default" metadata, or deletes the key with
    // an empty `value`. Throws `Failure`.
    virtual void setTarget(std::uint32_t subject, const std::string& value) = 0;
    // Both streams, at once; safe to call twice.
    virtual void destroy() = 0;
};

}  // namespace quillmar::platform
