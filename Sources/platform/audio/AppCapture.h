#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillmar::platform {

// The format a capture stream negotiated. It asks for 32-bit float stereo at 48 kHz; the server converts.
struct CapturedFormat {
    double rate = 0;
    std::uint32_t channels = 0;
    bool float32 = false;  // native-endian 32-bit float
    bool planar = false;   // one buffer per channel; else one interleaved buffer
    bool operator==(const CapturedFormat&) const = default;
};

// One block as the server handed it, copied off the real-time thread unchecked: the consumer decides
// whether it can be used.
struct CapturedBlock {
    CapturedFormat format;
    std::int64_t time = 0;                         // CLOCK_MONOTONIC ns of the first frame; 0 when unknown
    std::vector<std::vector<std::uint8_t>> buffers;  // each buffer's chunk, as many as the server gave
    std::vector<std::uint32_t> strides;            // each chunk's stated stride (bytes per frame)
    bool missing = false;                          // a buffer came without data or chunk
    bool truncated = false;                        // a chunk was larger than the copy holds
};

// The largest chunk copied per buffer: 48,000 frames of two float channels. Larger blocks arrive truncated.
inline constexpr std::size_t maxCapturedBytes = 48'000 * 2 * sizeof(float);

// A capture stream that the session manager never links: it records exactly the nodes it is told to
// follow, by links it makes itself (every output port of each node to its own two ports, a mono port to
// both; the server sums them). Nothing is moved, so the sources keep playing where they play. Blocks go
// to `deliver` on a thread of the stream's own, in stream order; `broken` runs once there when the stream
// fails. No call of either runs after `stop` or the destructor returns. One owner thread drives it.
class AppCaptureStream {
public:
    virtual ~AppCaptureStream() = default;

    // Connects and waits at most `wait` for the stream to be ready. Throws `Failure` when the server
    // refuses the stream or it is not ready in time.
    virtual void start(std::chrono::milliseconds wait) = 0;
    // Links the output ports of `nodes` not linked yet; links of nodes not listed stay until they go.
    // Throws `Failure` when the server cannot be reached.
    virtual void follow(const std::vector<std::uint32_t>& nodes) = 0;
    virtual void stop() = 0;
    // The stream's own node, once connected.
    virtual std::optional<std::uint32_t> node() const = 0;
};

using CaptureDelivery = std::function<void(CapturedBlock&&)>;

}  // namespace quillmar::platform
