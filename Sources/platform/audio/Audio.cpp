/*
 * Holds the parts of the audio layer that do not depend on the sound server: graph searches,
 * silencing a block, request checks and the defaults for optional features. It also keeps two
 * process-wide values, the current audio system and the application id for streams, each behind
 * its own lock. The audio system is made on first use unless one was installed before.
 */
#include "platform/audio/Audio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "core/Failure.h"
#include "platform/audio/AppCapture.h"
#include "platform/audio/PlaybackRoute.h"
#include "platform/audio/VirtualDevices.h"
#include "quillmar/AppIds.h"
#include "platform/audio/linux/PipeWireAudio.h"

namespace quillmar::platform {

// The pointer refers into `nodes`, so it is valid only while this graph lives and that vector is
// unchanged; a graph returned by value must be stored first.
const AudioNodeInfo* AudioGraph::node(std::uint32_t id) const noexcept {
    for (const auto& n : nodes)
        if (n.id == id) return &n;
    return nullptr;
}

const AudioNodeInfo* AudioGraph::node(std::string_view name) const noexcept {
    for (const auto& n : nodes)
        if (n.name == name) return &n;
    return nullptr;
}

const AudioClientInfo* AudioGraph::client(std::uint32_t id) const noexcept {
    for (const auto& c : clients)
        if (c.id == id) return &c;
    return nullptr;
}

void silence(AudioBlock& block) noexcept {
    // With 512 frames this is 2048 bytes: a plane of capacity 4096 is zeroed whole but reports
    // 2048, and one of 1024 reports 1024.
    const std::size_t bytes = std::size_t(block.frames) * sizeof(float);
    for (std::size_t c = 0; c < block.count; ++c) {
        auto& plane = block.planes[c];
        if (!plane.data) continue;
        std::memset(plane.data, 0, plane.capacity);
        plane.size = std::min(plane.capacity, bytes);
    }
}

std::unique_ptr<AppCaptureStream> AudioSystem::appCapture(std::string, std::function<void(CapturedBlock&&)>,
                                                          std::function<void()>) {
    throw Failure("This audio layer cannot capture other programs.");
}

std::unique_ptr<VirtualDevice> AudioSystem::createVirtualBus() {
    throw Failure("This audio layer cannot create devices.");
}

std::unique_ptr<RouteStreams> AudioSystem::playbackRoute() {
    throw Failure("This audio layer cannot route programs.");
}

void AudioSystem::setStreamTarget(std::uint32_t, const std::string&) {
    throw Failure("This audio layer cannot route programs.");
}

// Unlike the defaults above this does not throw, so callers must expect a null watch.
std::unique_ptr<GraphWatch> AudioSystem::watchGraph(std::function<void()>) { return nullptr; }

void checkRequest(const StreamRequest& request) {
    if (request.positions.empty() || request.positions.size() > maxChannels) throw Failure::invalid();
    // NaN fails neither range comparison, so the finite test is what refuses it.
    if (!std::isfinite(request.rate) || request.rate < 1 || request.rate > 1'000'000) throw Failure::invalid();
}

namespace {

std::mutex instanceLock;
std::shared_ptr<AudioSystem>& instance() {
    static std::shared_ptr<AudioSystem> current;
    return current;
}

// Separate from `instanceLock`, so code running while the audio system is being made can read the
// id without deadlock.
std::mutex appIdLock;
std::string& appId() {
    static std::string id = appIds::studio;
    return id;
}

}  // namespace

void setStreamAppId(std::string id) {
    std::lock_guard guard(appIdLock);
    appId() = std::move(id);
}

std::string streamAppId() {
    std::lock_guard guard(appIdLock);
    return appId();
}

AudioSystem& audioSystem() {
    std::lock_guard guard(instanceLock);
    auto& current = instance();
    // Made under the lock, so two first callers get the same object.
    if (!current) current = std::make_shared<PipeWireAudio>();
    return *current;
}

std::shared_ptr<AudioSystem> installAudioSystem(std::shared_ptr<AudioSystem> replacement) {
    std::lock_guard guard(instanceLock);
    auto previous = std::move(instance());
    // Installing null empties the slot, and the next audioSystem() call makes a new PipeWireAudio.
    instance() = std::move(replacement);
    return previous;
}

}  // namespace quillmar::platform
