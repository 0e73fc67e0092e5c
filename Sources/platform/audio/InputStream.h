#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/audio/Audio.h"

namespace quillmar::platform {

struct InputRequest {
    std::string name = "Quillmar Capture";  // node.name and media.name of the stream
    // Records the monitor of the target sink (stream.capture.sink) instead of a source.
    bool captureSink = false;
};

// What the device delivers, as negotiated: the stream asks for 32-bit float planar and nothing else, so
// the rate and the channel count are the device's own.
struct InputFormat {
    double rate = 0;
    int channels = 0;
    bool planar = true;

    bool operator==(const InputFormat&) const = default;
};

// Runs on the stream's own (not real-time) thread when a running capture breaks: the server failed or
// dropped the stream, the negotiated format changed, or the device it records left the graph. Not for
// a `stop` of the owner's.
using InputNotice = std::function<void()>;

// A capture stream of the sound server. Created unconnected; `start` connects it. The callback gets one
// plane per channel with `size` set to the bytes delivered (`frames` of them). No callback or notice
// runs after `stop` or the destructor returns. Not thread-safe: one owner thread drives it.
class InputStream {
public:
    virtual ~InputStream() = default;

    // The node name of the device to record, with no moving to another device when it goes away. Empty:
    // the default input. Takes effect at the next `start`.
    virtual void setTarget(std::string nodeName) = 0;
    virtual const std::string& target() const = 0;

    // Connects and waits at most `wait` for the stream to run with a negotiated format. Returns whether
    // it runs. Throws `Failure` when no stream can be made at all.
    virtual bool start(std::chrono::milliseconds wait) = 0;
    virtual void stop() = 0;
    virtual bool running() const = 0;

    // The format of the running stream; nothing before one was negotiated.
    virtual std::optional<InputFormat> format() const = 0;
    // How many times a negotiated format was replaced by a different one.
    virtual int formatChanges() const = 0;

    // The stream's own node, once connected.
    virtual std::optional<std::uint32_t> node() const = 0;
    // Waits at most `wait` for the stream to be linked and returns the node its link comes from: the
    // device it really records.
    virtual std::optional<std::uint32_t> reachedNode(std::chrono::milliseconds wait) = 0;

    virtual const InputRequest& request() const = 0;
};

}  // namespace quillmar::platform
