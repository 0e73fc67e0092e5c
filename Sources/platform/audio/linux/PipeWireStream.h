#pragma once

#include <pipewire/pipewire.h>
#include <spa/param/audio/raw.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillmar::platform::pipewire {

// "FL", "AUX3" ... to the server's channel ids; unknown names give SPA_AUDIO_CHANNEL_UNKNOWN.
std::uint32_t channelId(std::string_view name);

// A started thread loop named `name`; throws a Failure naming `what` when it cannot be started.
pw_thread_loop* startThreadLoop(const char* name, const char* what);

// What tells one of our streams apart on the server.
struct StreamProperties {
    const char* category;      // "Playback", "Capture"
    const char* role;          // "Music", "Production"
    std::string name;          // node and media name
    std::string target;        // a node name to stay on, or empty for the default device
    std::uint32_t latency = 0; // frames at `rate`; 0 leaves the quantum to the server
    double rate = 0;
    bool captureSink = false;  // capture: record a sink's monitor
};

// A new stream on `loop` (whose lock the caller holds), with its own connection; nothing when the server
// refuses it. A named target is kept: the stream never moves to another device. `extra` properties are set
// last.
using ExtraProperties = std::vector<std::pair<std::string, std::string>>;
pw_stream* newStream(pw_thread_loop* loop, const StreamProperties& properties, const pw_stream_events* events,
                     void* data, const ExtraProperties& extra = {});

struct ConnectOptions {
    bool autoconnect = true;  // false: the session manager links nothing; the owner makes the links
    bool planar = true;       // false: interleaved 32-bit float
    bool trigger = false;     // processed when triggered by a stream of its group, not by the graph
};

// Connects `stream` in `direction` for 32-bit float in the format `info` asks for, buffers mapped and
// processed on the real-time thread; the result of pw_stream_connect.
int connectStream(pw_stream* stream, pw_direction direction, spa_audio_info_raw info, ConnectOptions options = {});

// First in every process callback. A stream of its own connection processes on that connection's data
// thread, which the context of a simple stream leaves at normal priority: on a busy machine its cycles
// then come late and the sound drops out. The first call on a thread gives it real-time priority where
// the process may have it. (Asked from the callback itself: a data loop that has not yet entered its
// thread runs an invoked function on the caller's.)
void processRealtime() noexcept;

// What the server tells of the block a capture callback holds: when its first frame was captured (ns on
// CLOCK_MONOTONIC, 0 when unknown) and the graph's position at the cycle that delivered it (ns of the
// driver's frames, negative when unknown). `rate` is the stream's negotiated rate. Real-time safe.
struct CaptureTime {
    std::int64_t first = 0;
    std::int64_t position = -1;
};
CaptureTime captureTime(pw_stream* stream, std::uint32_t frames, double rate) noexcept;

}  // namespace quillmar::platform::pipewire
