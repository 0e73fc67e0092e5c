/*
 * Keeps an in-memory graph of nodes and links that streams consult instead of a sound server. The
 * layer hands out owned objects but lists streams, captures and routes by raw pointer: a dying
 * stream or route takes itself off the list with `forget`, and a dying layer clears their
 * `owner_`. Audio moves only when a test pulls: the render callback fills the planes, scheduled
 * audio is mixed after it, then the planes are cut to size. `lock_` guards the graph, the lists
 * and the flags and is not recursive, so code holding it must not call a method that takes it.
 */
#include "platform/audio/fake/FakeAudio.h"

#include <algorithm>
#include <map>

#include "core/Failure.h"
#include "core/HostTime.h"

namespace quillmar::platform {

// `scheduled_` reads the rate from `request_`, not from the moved-from parameter, so `request_`
// must stay declared before `scheduled_` in the class.
FakeOutputStream::FakeOutputStream(FakeAudio& owner, StreamRequest request, AudioCallback render, std::uint32_t node)
    : owner_(&owner), request_(std::move(request)), render_(std::move(render)), node_(node),
      scheduled_(request_.rate) {}

void FakeOutputStream::stop() {
    running_ = false;
    scheduled_.clear();
}

void FakeOutputStream::vanish() {
    running_ = false;
    scheduled_.interrupt();
}

void FakeOutputStream::schedule(std::shared_ptr<const ScheduledAudio> audio, std::uint64_t startNs,
                                std::function<void()> onPlayed) {
    scheduled_.schedule(std::move(audio), startNs, std::move(onPlayed));
}

// Does not look at `running_`, so a test can pull a stream that was never started.
std::vector<std::vector<float>> FakeOutputStream::pullAt(std::uint32_t frames, std::size_t planes,
                                                         std::size_t capacity, std::int64_t presentNs,
                                                         std::int64_t nowNs) {
    std::vector<std::vector<float>> memory(planes, std::vector<float>(capacity / sizeof(float), 0.0f));
    std::vector<AudioPlane> list(planes);
    // The size starts at 0, so a plane that nobody sizes comes back empty.
    for (std::size_t i = 0; i < planes; ++i) list[i] = {memory[i].data(), capacity, 0};
    AudioBlock block{frames, list.data(), planes, presentNs};
    if (render_) render_(block);
    if (scheduled_.mix(block, presentNs, nowNs)) scheduled_.deliver();
    // Clamps a reported size to the capacity before cutting: with 2,048 bytes of capacity, a
    // reported 4,096 gives 512 floats, not 1,024.
    for (std::size_t i = 0; i < planes; ++i) memory[i].resize(std::min(list[i].size, list[i].capacity) / sizeof(float));
    return memory;
}

FakeOutputStream::~FakeOutputStream() {
    if (owner_) owner_->forget(this);
}

// Counts each call, also those that fail or find the stream already running. An empty target needs
// only an available layer, so a stream can run while `reachedNode` finds no default sink.
bool FakeOutputStream::start(std::chrono::milliseconds) {
    ++starts_;
    if (running_) return true;
    if (!owner_) return false;
    // Taken before the block below because `snapshot` locks `lock_` itself; calling it under the
    // guard would deadlock.
    auto graph = owner_->snapshot();
    bool up = false;
    {
        std::lock_guard guard(owner_->lock_);
        up = owner_->available_;
    }
    if (up && !target_.empty()) up = graph.node(target_) != nullptr;
    running_ = up;
    return running_;
}

std::optional<std::uint32_t> FakeOutputStream::node() const {
    if (!running_) return std::nullopt;
    return node_;
}

// Looks the target up anew on each call, so a graph changed after `start` changes the answer. Uses
// `snapshot` so that it does not add to `graphReads`.
std::optional<std::uint32_t> FakeOutputStream::reachedNode(std::chrono::milliseconds) {
    if (!running_) return std::nullopt;
    if (overrideReached_) return reached_;
    auto graph = owner_->snapshot();
    const auto* n = graph.node(target_.empty() ? graph.defaultSink : target_);
    if (!n) return std::nullopt;
    return n->id;
}

std::vector<std::vector<float>> FakeOutputStream::pullRaw(std::uint32_t frames, std::size_t planes,
                                                          std::size_t capacity, float prefill,
                                                          std::vector<std::size_t>& sizes) {
    std::vector<std::vector<float>> memory(planes, std::vector<float>(capacity / sizeof(float), prefill));
    std::vector<AudioPlane> list(planes);
    for (std::size_t i = 0; i < planes; ++i) list[i] = {memory[i].data(), capacity, 0};
    AudioBlock block{frames, list.data(), planes};
    if (render_) render_(block);
    // One clock reading serves as both times, so the block counts as heard at the moment it is
    // pulled.
    const auto now = std::int64_t(hostTime());
    if (scheduled_.mix(block, now, now)) scheduled_.deliver();
    sizes.clear();
    for (const auto& p : list) sizes.push_back(std::min(p.size, p.capacity));
    return memory;
}

std::vector<std::vector<float>> FakeOutputStream::pull(std::uint32_t frames, std::size_t planes, std::size_t capacity,
                                                       float prefill) {
    std::vector<std::size_t> sizes;
    auto memory = pullRaw(frames, planes, capacity, prefill, sizes);
    for (std::size_t i = 0; i < planes; ++i) memory[i].resize(sizes[i] / sizeof(float));
    return memory;
}

// Looks only at the last stream created: when that one is stopped the result is empty, even if an
// older one runs. The render callback and any `onPlayed` run with `lock_` held, so they must not
// call the layer or destroy one of its streams.
std::optional<std::vector<std::vector<float>>> FakeAudio::pullNewest(std::uint32_t frames, std::size_t planes,
                                                                     std::size_t capacity) {
    std::lock_guard guard(lock_);
    if (streams_.empty() || !streams_.back()->running()) return std::nullopt;
    return streams_.back()->pull(frames, planes, capacity);
}

// Objects may outlive the layer: with `owner_` null, the destructors of streams and routes skip
// `forget`.
FakeAudio::~FakeAudio() {
    std::lock_guard guard(lock_);
    for (auto* s : streams_) s->owner_ = nullptr;
    for (auto* c : captures_) c->owner_ = nullptr;
    for (auto* r : routes_) r->owner_ = nullptr;
}

std::vector<FakeRouteStreams*> FakeAudio::routes() const {
    std::lock_guard guard(lock_);
    return routes_;
}

void FakeAudio::refuseRoutes(bool refuse) {
    std::lock_guard guard(lock_);
    refuseRoutes_ = refuse;
}

bool FakeAudio::refusesRoutes() const {
    std::lock_guard guard(lock_);
    return refuseRoutes_;
}

// The refusal flag is not checked here: the route is still handed out, and its `createSink` throws
// instead.
std::unique_ptr<RouteStreams> FakeAudio::playbackRoute() {
    std::lock_guard guard(lock_);
    if (!available_) throw Failure("PipeWire does not answer.");
    std::unique_ptr<FakeRouteStreams> route(new FakeRouteStreams(*this));
    routes_.push_back(route.get());
    return route;
}

// The subject is not checked against the graph's nodes, and deleting an entry that is not there
// does nothing. Watches are not told.
void FakeAudio::setStreamTarget(std::uint32_t subject, const std::string& value) {
    std::lock_guard guard(lock_);
    if (!available_) throw Failure("PipeWire does not answer.");
    if (value.empty()) {
        graph_.targets.erase(subject);
    } else {
        graph_.targets[subject] = value;
    }
}

// Overwrites any id the caller set. Nodes, links, streams and captures draw from the one counter,
// which starts at 10,000, so a test graph should keep its own ids below that.
std::uint32_t FakeAudio::addNode(AudioNodeInfo node) {
    std::lock_guard guard(lock_);
    node.id = nextNode_++;
    graph_.nodes.push_back(std::move(node));
    return graph_.nodes.back().id;
}

void FakeAudio::addLink(std::uint32_t output, std::uint32_t input) {
    std::lock_guard guard(lock_);
    graph_.links.push_back({nextNode_++, output, input});
}

void FakeAudio::forget(FakeRouteStreams* route) {
    std::lock_guard guard(lock_);
    std::erase(routes_, route);
}

std::vector<FakeAppCaptureStream*> FakeAudio::appCaptures() const {
    std::lock_guard guard(lock_);
    return captures_;
}

int FakeAudio::busesCreated() const {
    std::lock_guard guard(lock_);
    return buses_;
}

// Works while the layer is unavailable; only an empty name is refused, before the lock is taken.
std::unique_ptr<AppCaptureStream> FakeAudio::appCapture(std::string name, CaptureDelivery deliver,
                                                         std::function<void()> broken) {
    if (name.empty()) throw Failure::invalid();
    std::lock_guard guard(lock_);
    std::unique_ptr<FakeAppCaptureStream> stream(
        new FakeAppCaptureStream(*this, std::move(name), std::move(deliver), std::move(broken), nextNode_++));
    captures_.push_back(stream.get());
    return stream;
}

void FakeAudio::forget(FakeAppCaptureStream* stream) {
    std::lock_guard guard(lock_);
    std::erase(captures_, stream);
}

// Ties the bus node's life in the graph to this object. It holds a plain reference, so the layer
// must outlive it, and it must not be destroyed under `lock_`, which `removeNode` takes.
class FakeBusNode final : public VirtualDevice {
public:
    FakeBusNode(FakeAudio& owner, std::uint32_t id) : owner_(owner), id_(id) {}
    ~FakeBusNode() override { owner_.removeNode(id_); }
    std::uint32_t node() const override { return id_; }

private:
    FakeAudio& owner_;
    std::uint32_t id_;
};

std::unique_ptr<VirtualDevice> FakeAudio::createVirtualBus() {
    std::lock_guard guard(lock_);
    if (!available_) throw Failure("PipeWire does not answer.");
    // A null result means a node of that name is already there, perhaps from the test's own graph;
    // callers must check for it.
    if (graph_.node(virtualBusNode)) return nullptr;
    AudioNodeInfo node;
    node.id = nextNode_++;
    node.name = virtualBusNode;
    node.description = virtualBusDescription;
    node.mediaClass = "Audio/Source/Virtual";
    node.channels = 2;
    node.positions = {"FL", "FR"};
    node.rate = 48000;
    node.model = virtualBusModel;
    node.state = NodeState::idle;
    graph_.nodes.push_back(node);
    // Counts creations and never goes down, so creating, dropping and creating again gives 2.
    ++buses_;
    return std::make_unique<FakeBusNode>(*this, node.id);
}

// Links at either end go too, so none points at a missing node. An id that `setGraph` has already
// replaced away is simply not found.
void FakeAudio::removeNode(std::uint32_t id) {
    std::lock_guard guard(lock_);
    std::erase_if(graph_.nodes, [&](const auto& n) { return n.id == id; });
    std::erase_if(graph_.links, [&](const auto& l) { return l.outputNode == id || l.inputNode == id; });
}

// The watches of one layer; a watch may outlive its layer, so both hold the list.
struct FakeAudio::Watchers {
    std::mutex lock;
    // Ordered by key, and keys only grow, so watches are told in the order they were made.
    std::map<int, std::function<void()>> told;
    int next = 0;
};

namespace {

class FakeGraphWatch final : public GraphWatch {
public:
    FakeGraphWatch(std::shared_ptr<FakeAudio::Watchers> watchers, int key) : watchers_(std::move(watchers)), key_(key) {}
    // Waits for a `setGraph` that is telling its watches; once this returns, the callback is not
    // called again.
    ~FakeGraphWatch() override {
        std::lock_guard guard(watchers_->lock);
        watchers_->told.erase(key_);
    }

private:
    std::shared_ptr<FakeAudio::Watchers> watchers_;
    int key_;
};

}  // namespace

// The list is made with the first watch. `lock_` is released before the list's own lock is taken,
// so the two are not held together.
std::unique_ptr<GraphWatch> FakeAudio::watchGraph(std::function<void()> changed) {
    std::shared_ptr<Watchers> watchers;
    {
        std::lock_guard guard(lock_);
        if (!watchers_) watchers_ = std::make_shared<Watchers>();
        watchers = watchers_;
    }
    std::lock_guard guard(watchers->lock);
    const int key = watchers->next++;
    watchers->told.emplace(key, std::move(changed));
    return std::make_unique<FakeGraphWatch>(watchers, key);
}

// Replaces the whole graph, including nodes and links added by the bus or by routes.
void FakeAudio::setGraph(AudioGraph graph) {
    std::shared_ptr<Watchers> watchers;
    {
        std::lock_guard guard(lock_);
        graph_ = std::move(graph);
        watchers = watchers_;
    }
    if (!watchers) return;
    std::lock_guard guard(watchers->lock);
    // `lock_` is free here, so a callback may read the new graph. The list's lock is held, so a
    // callback that adds or destroys a watch, or calls `setGraph`, would deadlock.
    for (const auto& [key, changed] : watchers->told) changed();
}

void FakeAudio::setAvailable(bool available) {
    std::lock_guard guard(lock_);
    available_ = available;
}

int FakeAudio::graphReads() const {
    std::lock_guard guard(lock_);
    return reads_;
}

std::vector<FakeOutputStream*> FakeAudio::streams() const {
    std::lock_guard guard(lock_);
    return streams_;
}

bool FakeAudio::available() {
    std::lock_guard guard(lock_);
    return available_;
}

// Counts the read even when the layer is unavailable and the answer is an empty graph.
AudioGraph FakeAudio::graph() {
    std::lock_guard guard(lock_);
    ++reads_;
    return available_ ? graph_ : AudioGraph{};
}

// The graph as it stands, whatever `available_` says and without counting a read.
AudioGraph FakeAudio::snapshot() const {
    std::lock_guard guard(lock_);
    return graph_;
}

// Creation does not need an available layer; that is tested in `start`. The stream gets an id, but
// no node is added to the graph for it.
std::unique_ptr<OutputStream> FakeAudio::output(StreamRequest request, AudioCallback render) {
    checkRequest(request);
    std::lock_guard guard(lock_);
    // Uses `new` because the constructor is private and `make_unique` is no friend of the class.
    std::unique_ptr<FakeOutputStream> stream(new FakeOutputStream(*this, std::move(request), std::move(render), nextNode_++));
    streams_.push_back(stream.get());
    return stream;
}

void FakeAudio::forget(FakeOutputStream* stream) {
    std::lock_guard guard(lock_);
    std::erase(streams_, stream);
}

}  // namespace quillmar::platform
