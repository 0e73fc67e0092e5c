#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/PlaybackRoute.h"

namespace quillmar::platform {

class FakeAudio;

// The two streams of a playback route over the fake graph: the sink and the playback side appear in it
// as nodes (the playback side linked to its target) and leave it when destroyed. Tests run a cycle by hand
// with `cycle`, as the output's driver would.
class FakeRouteStreams final : public RouteStreams {
public:
    ~FakeRouteStreams() override;

    void createSink(const std::string& nodeName, const std::string& description) override;
    void connect(const std::string& target, double rate, std::chrono::milliseconds wait) override;
    std::optional<RouteFormat> sinkFormat() const override;
    std::optional<RouteFormat> playbackFormat() const override;
    void setProcess(RouteProcess process) override;
    void activate(bool active) override;
    std::optional<std::uint32_t> sinkNode() const override;
    std::optional<std::uint32_t> playbackNode() const override;
    bool streaming() const override;
    void setTarget(std::uint32_t subject, const std::string& value) override;
    void destroy() override;

    const std::string& sinkName() const { return sinkName_; }
    const std::string& target() const { return target_; }
    bool active() const { return active_; }
    // What the server would negotiate instead of planar float stereo at the route's rate.
    void setFormats(std::optional<RouteFormat> sink, std::optional<RouteFormat> playback);
    // The playback side stops running, as when its driver stalls.
    void stall() { streaming_ = false; }

    // One cycle while active: the sink holds `left` and `right` (no sink buffer when both are empty), the
    // playback side has `planes` planes of `capacity` bytes each with every sample set to `prefill` first.
    // Returns the playback planes cut to the sizes the callback reported; nothing while not active.
    std::optional<std::vector<std::vector<float>>> cycle(std::vector<float> left, std::vector<float> right,
                                                         std::size_t planes = 2, std::size_t capacity = 4096 * 4,
                                                         float prefill = 0.0f);

private:
    friend class FakeAudio;
    explicit FakeRouteStreams(FakeAudio& owner);

    FakeAudio* owner_;
    mutable std::mutex lock_;  // held through a cycle, so `destroy` waits for one under way
    RouteProcess process_;
    std::string sinkName_;
    std::string target_;
    double rate_ = 0;
    std::optional<std::uint32_t> sink_;
    std::optional<std::uint32_t> playback_;
    std::optional<RouteFormat> sinkFormat_;
    std::optional<RouteFormat> playbackFormat_;
    bool formatsSet_ = false;
    std::atomic<bool> active_{false};
    std::atomic<bool> streaming_{false};
};

}  // namespace quillmar::platform
