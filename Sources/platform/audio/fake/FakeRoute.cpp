/*
 * Plays a route by hand: a sink node and a playback node are put in the fake layer's graph, and a
 * test runs the processing callback one cycle at a time. `createSink` must come before `connect`,
 * and `cycle` needs both a process and `activate(true)`. The route's own `lock_` is taken before
 * the layer's, never the other way round here. `destroy` undoes the nodes, the process and the
 * active state together.
 */
#include "platform/audio/fake/FakeRoute.h"

#include <algorithm>

#include "core/Failure.h"
#include "platform/audio/fake/FakeAudio.h"

namespace quillmar::platform {

FakeRouteStreams::FakeRouteStreams(FakeAudio& owner) : owner_(&owner) {}

FakeRouteStreams::~FakeRouteStreams() {
    // Must come before `forget` and while `owner_` is set, so the nodes leave the graph with the
    // route.
    destroy();
    if (owner_) owner_->forget(this);
}

void FakeRouteStreams::createSink(const std::string& nodeName, const std::string& description) {
    if (!owner_ || !owner_->available() || owner_->refusesRoutes()) throw Failure("PipeWire refused the route sink.");
    AudioNodeInfo node;
    node.name = nodeName;
    node.description = description;
    node.mediaClass = "Audio/Sink";
    node.channels = 2;
    node.positions = {"FL", "FR"};
    node.state = NodeState::idle;
    std::lock_guard guard(lock_);
    sinkName_ = nodeName;
    sink_ = owner_->addNode(std::move(node));
}

void FakeRouteStreams::connect(const std::string& target, double rate, std::chrono::milliseconds) {
    if (!owner_ || !owner_->available()) throw Failure("PipeWire does not answer.");
    // A local copy that must live to the end of the method, because `o` points into it.
    const auto graph = owner_->snapshot();
    const auto* o = graph.node(std::string_view(target));
    std::lock_guard guard(lock_);
    if (!sink_ || !o) throw Failure("The route's output is not there.");
    AudioNodeInfo node;
    node.name = "Quillmar route playback";
    node.mediaClass = "Stream/Output/Audio";
    node.state = NodeState::running;
    playback_ = owner_->addNode(std::move(node));
    owner_->addLink(*playback_, o->id);
    target_ = target;
    rate_ = rate;
    // Formats set by the test win. Otherwise both sides agree with the request: a rate of 96,000
    // gives 96,000 Hz and 2 channels on each.
    if (!formatsSet_) {
        sinkFormat_ = RouteFormat{rate, 2, true, true};
        playbackFormat_ = RouteFormat{rate, 2, true, true};
    }
}

// Empty until `connect` has made the playback node, even if `setFormats` came first, and empty
// again after `destroy`.
std::optional<RouteFormat> FakeRouteStreams::sinkFormat() const {
    std::lock_guard guard(lock_);
    return playback_ ? sinkFormat_ : std::nullopt;
}

std::optional<RouteFormat> FakeRouteStreams::playbackFormat() const {
    std::lock_guard guard(lock_);
    return playback_ ? playbackFormat_ : std::nullopt;
}

// Lasts through later `connect` calls, since `formatsSet_` is not cleared; an empty value stays
// empty.
void FakeRouteStreams::setFormats(std::optional<RouteFormat> sink, std::optional<RouteFormat> playback) {
    std::lock_guard guard(lock_);
    formatsSet_ = true;
    sinkFormat_ = sink;
    playbackFormat_ = playback;
}

// Waits for a running `cycle`, so the old process is no longer in use when this returns.
void FakeRouteStreams::setProcess(RouteProcess process) {
    std::lock_guard guard(lock_);
    process_ = std::move(process);
}

void FakeRouteStreams::activate(bool active) {
    active_ = active;
    streaming_ = active;
}

std::optional<std::uint32_t> FakeRouteStreams::sinkNode() const {
    std::lock_guard guard(lock_);
    return sink_;
}

std::optional<std::uint32_t> FakeRouteStreams::playbackNode() const {
    std::lock_guard guard(lock_);
    return playback_;
}

bool FakeRouteStreams::streaming() const { return streaming_; }

// Writes the graph's metadata only; the route's `target_` and its link stay as `connect` made
// them.
void FakeRouteStreams::setTarget(std::uint32_t subject, const std::string& value) {
    if (!owner_) throw Failure("PipeWire does not answer.");
    owner_->setStreamTarget(subject, value);
}

// Can be called twice: the ids are reset, so the second call finds no nodes. Removing a node also
// removes its links. If the layer is gone, only the route's own state is cleared.
void FakeRouteStreams::destroy() {
    std::lock_guard guard(lock_);
    active_ = false;
    streaming_ = false;
    process_ = nullptr;
    for (auto* node : {&sink_, &playback_}) {
        if (*node && owner_) owner_->removeNode(**node);
        node->reset();
    }
}

// The process runs under `lock_`, so it must not call a method that takes it, such as `sinkNode`
// or `destroy`.
std::optional<std::vector<std::vector<float>>> FakeRouteStreams::cycle(std::vector<float> left, std::vector<float> right,
                                                                       std::size_t planes, std::size_t capacity,
                                                                       float prefill) {
    std::lock_guard guard(lock_);
    if (!active_ || !process_) return std::nullopt;
    // The longer side sets the frame count: 256 left and 128 right samples give 256 frames, with
    // the right plane still reporting 512 bytes.
    const std::uint32_t frames = std::uint32_t(std::max(left.size(), right.size()));
    AudioPlane inPlanes[2] = {{left.data(), left.size() * sizeof(float), left.size() * sizeof(float)},
                              {right.data(), right.size() * sizeof(float), right.size() * sizeof(float)}};
    // With both sides empty the process sees no input planes at all, as when nothing plays into
    // the sink.
    AudioBlock in{frames, inPlanes, frames ? 2u : 0u, 0};
    std::vector<std::vector<float>> out(planes, std::vector<float>(capacity / sizeof(float), prefill));
    std::vector<AudioPlane> outPlanes;
    for (auto& plane : out) outPlanes.push_back({plane.data(), plane.size() * sizeof(float), 0});
    // Without input, the output's capacity sets the frame count: 4,096 bytes give 1,024 frames.
    // The plane pointer is taken after the loop because `push_back` may move the list.
    AudioBlock block{frames ? frames : std::uint32_t(capacity / sizeof(float)), outPlanes.data(), outPlanes.size(), 0};
    process_(in, block);
    for (std::size_t i = 0; i < planes; ++i) out[i].resize(outPlanes[i].size / sizeof(float));
    return out;
}

}  // namespace quillmar::platform
