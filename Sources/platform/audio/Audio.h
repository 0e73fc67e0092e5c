#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillmar::platform {

// ---- The audio graph as the sound server describes it at one moment ------------------------------

enum class PortDirection { in, out };

struct AudioPortInfo {
    std::uint32_t id = 0;         // global id
    std::uint32_t node = 0;       // global id of the owning node
    PortDirection direction = PortDirection::in;
    std::uint32_t index = 0;      // the port's number within its node and direction
    std::string channel;          // its channel position ("FL", "AUX3"); empty when it has none
    bool monitor = false;         // a monitor output of a sink
};

enum class NodeState { unknown, error, creating, suspended, idle, running };

struct AudioNodeInfo {
    std::uint32_t id = 0;          // global id; valid while the node exists
    std::string name{};              // node.name: the persistent identifier
    std::string description{};       // node.description
    std::string mediaClass{};        // media.class ("Audio/Sink", "Audio/Source", "Stream/Output/Audio" ...)
    std::optional<int> channels{};   // audio.channels when the node states it
    std::vector<std::string> positions{};  // audio.position, in channel order
    double rate = 0;               // the node's own rate (audio.rate, else node.rate); 0 when it states none
    std::uint32_t client = 0;      // global id of the client that made it; 0 when unknown
    std::string model{};             // our own model property (VirtualDevices.h) when the node carries it
    std::string appId{};             // application.id a stream states (read with details)
    NodeState state = NodeState::unknown;  // known only when the graph was read with details
};

// A connection to the sound server. Only `pid` is checked by the server; the rest is what the client
// says of itself.
struct AudioClientInfo {
    std::uint32_t id = 0;          // global id
    std::int64_t pid = 0;          // pipewire.sec.pid; 0 when the server gives none
    std::string appId;             // application.id
    std::string appName;           // application.name
    std::string binary;            // application.process.binary
    std::string iconName;          // application.icon-name
};

struct AudioLinkInfo {
    std::uint32_t id = 0;
    std::uint32_t outputNode = 0;
    std::uint32_t inputNode = 0;
};

struct AudioGraph {
    std::vector<AudioNodeInfo> nodes;  // in the server's order
    std::vector<AudioPortInfo> ports;
    std::vector<AudioLinkInfo> links;
    std::vector<AudioClientInfo> clients;  // read with details only
    std::map<std::uint32_t, std::string> targets;  // "target.object" of the "default" metadata, by subject
    std::string defaultSink;           // node names from the "default" metadata; empty when unset
    std::string defaultSource;
    double clockRate = 0;              // the graph's clock.rate from the "settings" metadata; 0 when unset

    const AudioNodeInfo* node(std::uint32_t id) const noexcept;
    const AudioNodeInfo* node(std::string_view name) const noexcept;
    const AudioClientInfo* client(std::uint32_t id) const noexcept;
};

// ---- Streams ----------------------------------------------------------------------------------------

// One channel's memory in a block handed to a real-time callback. Sizes are in bytes.
struct AudioPlane {
    float* data = nullptr;   // may be null when the server gave no memory
    std::size_t capacity = 0;
    std::size_t size = 0;    // playback: the callback sets the bytes it wrote; capture: the bytes given
};

// What a real-time callback gets: `frames` requested (playback) or delivered (capture), 32-bit float
// planar, one plane per channel.
struct AudioBlock {
    std::uint32_t frames = 0;
    AudioPlane* planes = nullptr;
    std::size_t count = 0;
    // In nanoseconds on CLOCK_MONOTONIC, taken from the graph's clock rather than from when the callback
    // happens to run: for capture, when the first frame left the device; for playback, when the first
    // frame will be heard. 0 when the server cannot tell.
    std::int64_t time = 0;
};

// Zeroes every plane handed over and marks it written for the whole block (capped at each plane's
// capacity). A playback callback that refuses a block calls it: the server recycles buffers, so a plane
// left as it came would play its earlier audio again. Real-time safe.
void silence(AudioBlock& block) noexcept;

// Runs on the real-time thread: must not allocate, block or throw. For playback it fills the planes and
// sets each plane's `size`; planes it leaves at size 0 are sent as empty. The layer never looks at the
// samples itself.
using AudioCallback = std::function<void(AudioBlock&)>;

struct StreamRequest {
    std::string name = "Quillmar";                 // node.name and media.name of the stream
    double rate = 44100;                           // fixed; the server resamples to the graph rate
    std::vector<std::string> positions{"FL", "FR"};  // one per channel; at most `maxChannels`
    std::uint32_t latency = 512;                   // frames at `rate` (node.latency); 0: the server's choice
    // The session manager links nothing: the stream links its ports to the target's input ports itself,
    // channel by channel, for a target it would not play to (a virtual source).
    bool linkTarget = false;
};

inline constexpr std::size_t maxChannels = 64;

// Audio played once over what a stream's callback renders: one plane per channel (extra channels of the
// stream get none), at the stream's rate, every plane as long as the first.
struct ScheduledAudio {
    std::vector<std::vector<float>> planes;

    std::uint64_t frames() const noexcept { return planes.empty() ? 0 : planes.front().size(); }
};

// A playback stream of the sound server. Created unconnected; `start` connects it. No callback runs
// after `stop` or the destructor returns. Not thread-safe: one owner thread drives it.
class OutputStream {
public:
    virtual ~OutputStream() = default;

    // The node name of the device to play to, with no moving to another device when it goes away (the
    // stream then stops and its callback no longer runs). Empty: follow the default device. Takes effect
    // at the next `start`.
    virtual void setTarget(std::string nodeName) = 0;
    virtual const std::string& target() const = 0;

    // Connects and waits at most `wait` for the stream to run. Returns whether it runs; it may still come
    // up later (see `running`). Returns true at once when it already runs; a stream still coming up from
    // an earlier `start` is waited for, not connected again; a failed or dropped one is connected afresh.
    // Throws `Failure` when no stream can be made at all.
    virtual bool start(std::chrono::milliseconds wait) = 0;
    // Disconnects; `start` may connect again.
    virtual void stop() = 0;
    // Connected and not failed. A stream whose device vanished stops running.
    virtual bool running() const = 0;

    // The stream's own node, once connected.
    virtual std::optional<std::uint32_t> node() const = 0;
    // Waits at most `wait` for the stream to be linked and returns the node its link reaches: the device
    // that actually plays it. Nothing when it is not linked by then.
    virtual std::optional<std::uint32_t> reachedNode(std::chrono::milliseconds wait) = 0;

    virtual const StreamRequest& request() const = 0;

    // Plays `audio` over the callback's output so that its frame 0 is heard at `startNs` (host time,
    // CLOCK_MONOTONIC nanoseconds) and frame i at startNs + i / rate, by the server's report of the
    // output delay. A stream whose first cycle is already past `startNs` skips the frames whose time has
    // gone (`skippedFrames`), so the sound stays on the clock. `onPlayed` runs once, on the stream's own
    // thread (never the real-time one), when the last frame has been presented and the host clock has
    // passed startNs + frames / rate; or at once when the stream fails, stops streaming or loses its
    // device. A new call replaces what was scheduled before, whose `onPlayed` then runs as interrupted.
    virtual void schedule(std::shared_ptr<const ScheduledAudio> audio, std::uint64_t startNs,
                          std::function<void()> onPlayed) = 0;
    // Frames of the scheduled audio left out because its first cycle started late.
    virtual std::uint64_t skippedFrames() const = 0;
};

// ---- The sound server -----------------------------------------------------------------------------

class InputStream;     // platform/audio/InputStream.h
struct InputRequest;
class AppCaptureStream;  // platform/audio/AppCapture.h
struct CapturedBlock;
class VirtualDevice;     // platform/audio/VirtualDevices.h
class RouteStreams;      // platform/audio/PlaybackRoute.h

// Held while changes of the graph are wanted; the notices stop once it is gone.
class GraphWatch {
public:
    virtual ~GraphWatch() = default;
};

// The process-wide audio layer (PipeWire unless a test installed another). Safe to call from any thread;
// every call asks the server again.
class AudioSystem {
public:
    virtual ~AudioSystem() = default;

    // The server answers.
    virtual bool available() = 0;
    // The graph now; empty when the server does not answer (never throws, never waits more than a
    // couple of seconds).
    virtual AudioGraph graph() = 0;
    // A new, unconnected playback stream calling `render` on the real-time thread. Throws
    // `Failure::invalid()` for a request it cannot take (no channels, more than `maxChannels`, a rate
    // outside 1 ... 1,000,000).
    virtual std::unique_ptr<OutputStream> output(StreamRequest request, AudioCallback render) = 0;
    // A new, unconnected capture stream (InputStream.h) calling `capture` on the real-time thread and
    // `changed` when a running capture breaks. A layer without capture throws `Failure`.
    virtual std::unique_ptr<InputStream> input(InputRequest request, AudioCallback capture,
                                               std::function<void()> changed);
    // A new, unconnected capture of other programs' streams (AppCapture.h) named `name`. A layer without
    // it throws `Failure`.
    virtual std::unique_ptr<AppCaptureStream> appCapture(std::string name,
                                                         std::function<void(CapturedBlock&&)> deliver,
                                                         std::function<void()> broken);
    // Creates the virtual bus node (VirtualDevices.h) on a connection of its own, unless a node of that
    // name exists; the node goes when the returned object (or the process) does. Nothing when a node of
    // that name exists already. Throws `Failure` when the server refuses it.
    virtual std::unique_ptr<VirtualDevice> createVirtualBus();
    // The streams of a new playback route (PlaybackRoute.h), nothing made yet. A layer without routes
    // throws `Failure`.
    virtual std::unique_ptr<RouteStreams> playbackRoute();
    // Writes or (with an empty value) deletes "target.object" of `subject` in the "default" metadata, over
    // a connection of its own. Throws `Failure`.
    virtual void setStreamTarget(std::uint32_t subject, const std::string& value);
    // Calls `changed` on a thread of the layer's whenever another program's node joins or leaves the graph,
    // while the returned watch lives: the graph is read again by whoever cares, never in the notice. This
    // process's own connections and nodes (its reads of the graph among them) are no change. Nothing for
    // a layer that cannot tell.
    virtual std::unique_ptr<GraphWatch> watchGraph(std::function<void()> changed);
};

AudioSystem& audioSystem();
// Installs the process-wide layer (tests install a fake) and returns the one it replaces; nothing goes
// back to PipeWire.
std::shared_ptr<AudioSystem> installAudioSystem(std::shared_ptr<AudioSystem> replacement);

// The application id every stream of this process carries (application.id), so that its own streams are
// told apart from other programs': the studio's unless the process runs as the companion. Set it before
// the first stream is made.
void setStreamAppId(std::string id);
std::string streamAppId();

// Checks a request as `AudioSystem::output` does; throws `Failure::invalid()`.
void checkRequest(const StreamRequest& request);

}  // namespace quillmar::platform
