#include "platform/audio/Audio.h"

#include <cmath>
#include <mutex>

#include "core/Failure.h"
#include "platform/audio/linux/PipeWireAudio.h"

namespace quillmar::platform {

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

void checkRequest(const StreamRequest& request) {
    if (request.positions.empty() || request.positions.size() > maxChannels) throw Failure::invalid();
    if (!std::isfinite(request.rate) || request.rate < 1 || request.rate > 1'000'000) throw Failure::invalid();
}

namespace {

std::mutex instanceLock;
std::shared_ptr<AudioSystem>& instance() {
    static std::shared_ptr<AudioSystem> current;
    return current;
}

}  // namespace

AudioSystem& audioSystem() {
    std::lock_guard guard(instanceLock);
    auto& current = instance();
    if (!current) current = std::make_shared<PipeWireAudio>();
    return *current;
}

std::shared_ptr<AudioSystem> installAudioSystem(std::shared_ptr<AudioSystem> replacement) {
    std::lock_guard guard(instanceLock);
    auto previous = std::move(instance());
    instance() = std::move(replacement);
    return previous;
}

}  // namespace quillmar::platform
