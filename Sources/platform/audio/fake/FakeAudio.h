#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/audio/Scheduled.h"
#include "platform/audio/fake/FakeAppCapture.h"
#include "platform/audio/fake/FakeRoute.h"

namespace quillmar::platform {

class FakeAudio;

// A playback stream that never talks to a server: tests run its callback by hand with `pull`.
class FakeOutputStream final : public OutputStream {
public:
    ~FakeOutputStream() override;

    void setTarget(std::string nodeName) override { target_ = std::move(nodeName); }
    const std::string& target() const override { return target_; }
    bool start(std::chrono::milliseconds wait) override;
    void stop() override;
    bool running() const override { return running_; }
    std::optional<std::uint32_t> node() const override;
    std::optional<std::uint32_t> reachedNode(std::chrono::milliseconds wait) override;
    const StreamRequest& request() const override { return request_; }
    void schedule(std::shared_ptr<const ScheduledAudio> audio, std::uint64_t startNs,
                  std::function<void()> onPlayed) override;
    std::uint64_t skippedFrames() const override { return scheduled_.skipped(); }

    // The block's first frame is heard at `presentNs` (host time, the block's `time`) and the host clock
    // reads `nowNs`: mixes the scheduled audio after the callback, and runs its `onPlayed` on this thread
    // when it ended. `pull` and `pullRaw` use the host clock for both and give the callback no time.
    std::vector<std::vector<float>> pullAt(std::uint32_t frames, std::size_t planes, std::size_t capacity,
                                           std::int64_t presentNs, std::int64_t nowNs);

    // Calls the callback as the server would: `planes` planes of `capacity` bytes each, every sample set
    // to `prefill` first (recycled buffers hold old audio). Returns the planes, cut to the sizes the
    // callback reported.
    std::vector<std::vector<float>> pull(std::uint32_t frames, std::size_t planes, std::size_t capacity,
                                         float prefill = 0.0f);
    // As above, returning the whole planes and the reported sizes (bytes).
    std::vector<std::vector<float>> pullRaw(std::uint32_t frames, std::size_t planes, std::size_t capacity,
                                            float prefill, std::vector<std::size_t>& sizes);

    // The device vanishes: the stream stops running (its callback is no longer pulled).
    void vanish();
    // Where the stream's link leads, overriding what the fake graph says.
    void setReached(std::optional<std::uint32_t> node) { reached_ = node; overrideReached_ = true; }
    int starts() const { return starts_; }

private:
    friend class FakeAudio;
    FakeOutputStream(FakeAudio& owner, StreamRequest request, AudioCallback render, std::uint32_t node);

    FakeAudio* owner_;
    StreamRequest request_;
    AudioCallback render_;
    std::string target_;
    std::uint32_t node_;
    std::atomic<bool> running_{false};
    int starts_ = 0;
    bool overrideReached_ = false;
    std::optional<std::uint32_t> reached_;
    ScheduledPlayback scheduled_{44100};
};

// An audio layer over a graph the test writes. Streams start when the fake is available and the target
// (if any) names a node of the graph; a started stream is linked to that node, or to the default sink.
class FakeAudio final : public AudioSystem {
public:
    FakeAudio() = default;
    explicit FakeAudio(AudioGraph graph) : graph_(std::move(graph)) {}
    ~FakeAudio() override;

    void setGraph(AudioGraph graph);
    void setAvailable(bool available);
    // How many times the graph was read.
    int graphReads() const;
    // The live streams, oldest first. Valid while each stream lives.
    std::vector<FakeOutputStream*> streams() const;
    // `pull` on the newest stream while it runs, under the layer's lock, so the stream cannot be destroyed
    // meanwhile (a real stream's destruction waits for its callback too); for tests whose streams end on
    // another thread. Nothing when no stream runs.
    std::optional<std::vector<std::vector<float>>> pullNewest(std::uint32_t frames, std::size_t planes,
                                                              std::size_t capacity);

    // The live captures of other programs, oldest first. Valid while each lives.
    std::vector<FakeAppCaptureStream*> appCaptures() const;
    // How many virtual bus nodes were created.
    int busesCreated() const;
    // The live playback routes, oldest first. Valid while each lives.
    std::vector<FakeRouteStreams*> routes() const;
    // Route sinks are refused, as by a server that denies access.
    void refuseRoutes(bool refuse);
    bool refusesRoutes() const;

    bool available() override;
    AudioGraph graph() override;
    std::unique_ptr<OutputStream> output(StreamRequest request, AudioCallback render) override;
    std::unique_ptr<AppCaptureStream> appCapture(std::string name, CaptureDelivery deliver,
                                                 std::function<void()> broken) override;
    // Adds the bus node (our model, 48 kHz) to the graph unless a node of its name is there; the node
    // leaves the graph with the returned object.
    std::unique_ptr<VirtualDevice> createVirtualBus() override;
    // Route streams over this graph.
    std::unique_ptr<RouteStreams> playbackRoute() override;
    // Writes (or, with an empty value, deletes) the subject's "target.object" in the graph's metadata.
    void setStreamTarget(std::uint32_t subject, const std::string& value) override;
    // Told of every `setGraph`, on the caller's thread.
    std::unique_ptr<GraphWatch> watchGraph(std::function<void()> changed) override;
    // The list the layer and its watches share.
    struct Watchers;

private:
    friend class FakeOutputStream;
    friend class FakeAppCaptureStream;
    friend class FakeBusNode;
    friend class FakeRouteStreams;
    std::uint32_t addNode(AudioNodeInfo node);
    void addLink(std::uint32_t output, std::uint32_t input);
    void forget(FakeRouteStreams* route);
    AudioGraph snapshot() const;
    void forget(FakeOutputStream* stream);
    void forget(FakeAppCaptureStream* stream);
    void removeNode(std::uint32_t id);

    mutable std::mutex lock_;
    AudioGraph graph_;
    bool available_ = true;
    int reads_ = 0;
    std::uint32_t nextNode_ = 10'000;
    std::vector<FakeOutputStream*> streams_;
    std::vector<FakeAppCaptureStream*> captures_;
    std::vector<FakeRouteStreams*> routes_;
    bool refuseRoutes_ = false;
    int buses_ = 0;
    std::shared_ptr<Watchers> watchers_;
};

}  // namespace quillmar::platform
