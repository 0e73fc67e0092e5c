#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Bytes.h"
#include "core/HostTime.h"
#include "engine/Mixer.h"
#include "routing/LoopPatch3.h"

namespace quillmar::routing {

// The 48 kHz stereo mixer of one routing run. Sources push mono blocks stamped with host times; every
// position is a frame on one timeline whose frame 0 is the run's start, so the takes of all buses line up
// sample for sample. `push` and `read` run on real-time threads and allocate nothing; `read` only tries
// the lock. Errors are `OpusError`s with English texts.
class LoopMixer3 {
public:
    static constexpr std::int64_t rate = 48'000;
    static constexpr std::int64_t ringFrames = 65'536;
    static constexpr std::int64_t stepFrames = 2'048;
    static constexpr std::int64_t glideFrames = 240;
    static constexpr std::int64_t lagFrames = 3'840;
    static constexpr std::int64_t catchUpFrames = 480;
    static constexpr std::int64_t shortestFrames = 4'800;
    static constexpr float knee = 0.9f;
    static constexpr double sampleScale = 32'767;
    static constexpr float sampleClamp = 64;
    static constexpr std::size_t maxBuses = 8;
    static constexpr std::size_t maxCables = 128;
    static constexpr std::size_t maxTrims = 96;
    static constexpr double minGainDB = -60;
    static constexpr double maxGainDB = 12;
    static constexpr double minSeconds = 0.1;
    static constexpr double maxSeconds = 900;
    static constexpr std::uint64_t maxTakeBytes = 100'663'296;
    static constexpr std::int64_t headerBytes = 44;
    static constexpr std::int64_t unlimitedFrames = (std::int64_t(1) << 61) - 1;
    static constexpr std::int64_t farthestFrame = std::int64_t(1) << 62;

    // CLOCK_MONOTONIC nanoseconds, the clock of the capture streams' block times.
    using Clock = std::function<std::uint64_t()>;

    struct Pair {
        float left = 0;
        float right = 0;
        friend bool operator==(const Pair&, const Pair&) = default;
    };
    struct Take {
        LoopBus3 bus;
        Bytes wav;
        double duration = 0;
    };
    struct Status {
        double elapsed = 0;
        std::vector<float> levels;
        bool full = false;
    };

    LoopMixer3(LoopGraph3 graph, double seconds, std::int64_t bytes, std::optional<Uuid> publishedBus,
               Clock clock = hostTime);
    LoopMixer3(const LoopMixer3&) = delete;
    LoopMixer3& operator=(const LoopMixer3&) = delete;

    // Starts the timeline once; later calls change nothing.
    void begin(std::uint64_t host);
    void push(const LoopSource3& source, std::uint64_t host, std::span<const float> samples);
    // Live levels from an edited graph; any structural change is ignored.
    void update(const LoopGraph3& graph);
    // The monitor mix (`sharing` false) or the published bus, 80 ms behind the clock; silence when the
    // lock is busy. `heard`: when the block's first frame will be heard (host ns, a playback block's
    // time), so that it is 80 ms behind the input however late the callback runs; 0 or less (the server
    // could not tell) takes the clock at the call.
    void read(std::span<float> left, std::span<float> right, bool sharing, std::int64_t heard = 0);
    Status status();
    void stopReceiving();
    // One take per recording bus that received audio, in bus order.
    std::vector<Take> close();

    const LoopGraph3& graph() const noexcept { return graph_; }
    std::int64_t capacity() const noexcept { return capacity_; }

    // One stereo gain pair per cable, or none when a level is out of range.
    static std::optional<std::vector<Pair>> gains(const LoopGraph3& graph);
    // Host time to frame: negative before the origin, held at 2^62.
    static std::int64_t frame(std::uint64_t host, std::uint64_t origin) noexcept;
    // The output limiter, in place.
    static void limit(float& left, float& right) noexcept;

private:
    struct Lane {
        LoopBus3 bus;
        std::unique_ptr<float[]> ring;    // stereo pairs
        std::optional<std::string> file;  // the take's WAV image, written as frames are sealed
        std::int64_t first = 0;
        std::int64_t end = 0;
        bool opened = false;

        void seal(std::int64_t before);
        Bytes finish(std::int64_t frames);
    };
    struct Route {
        std::size_t lane;
        Pair gain;
        Pair target;
    };
    struct Feed {
        std::vector<std::size_t> routes;
        std::optional<std::int64_t> next;
    };

    void add(Route& route, const float* values, std::int64_t start, std::int64_t count);
    std::int64_t now() const;
    std::int64_t heldNow() const;

    LoopGraph3 graph_;
    std::int64_t capacity_ = 0;
    std::vector<Lane> lanes_;
    std::vector<Route> routes_;
    std::unordered_map<LoopSource3, Feed, LoopSourceHash> feeds_;
    Clock clock_;
    engine::PriorityMutex lock_;
    std::optional<std::uint64_t> origin_;
    std::optional<std::int64_t> closedAt_;
    std::optional<std::int64_t> stopAt_;
    std::optional<std::int64_t> cue_;
    std::optional<std::int64_t> publishCue_;
    std::int64_t discardPublishedBefore_ = 0;
    std::optional<Uuid> publishedBus_;
    bool received_ = false;
};

}  // namespace quillmar::routing
