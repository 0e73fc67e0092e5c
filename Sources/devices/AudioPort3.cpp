/*
 * Builds a filtered list of devices from the sound server's graph and ties a stored device name
 * back to a live node. The graph overload of hardware does the filtering, labelling and sorting;
 * resolve searches a freshly built list, and route calls resolve before it touches the stream. No
 * state is kept between calls, so an object id from one call may be outdated by the next. An
 * unknown device or a stream that ends up elsewhere is reported as an OpusError with one of the
 * two texts below.
 */
#include "devices/AudioPort3.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <unordered_set>

#include "core/Failure.h"
#include "platform/audio/VirtualDevices.h"

namespace quillmar::devices {

namespace {

using namespace std::chrono_literals;

constexpr const char* outputGone = "所选设备不可用，请在母带面板重新选择";
constexpr const char* inputGone = "输入通道不可用，请刷新声卡或减少通道数";

// How long a routed stream may take to come up and be linked.
constexpr auto routeWait = 2000ms;

bool isOutputClass(std::string_view c) { return c == "Audio/Sink" || c == "Audio/Duplex"; }
bool isInputClass(std::string_view c) {
    return c == "Audio/Source" || c == "Audio/Source/Virtual" || c == "Audio/Duplex";
}

// Both bounds are inclusive, so 1 and 1'000'000 pass, while 0, NaN and infinity are refused.
bool sane(double rate) { return std::isfinite(rate) && rate >= 1 && rate <= 1'000'000; }

}  // namespace

std::string AudioPort3::description() const {
    std::string text = name + " · " + std::to_string(channels) + " ch";
    if (sampleRate > 0) text += " · " + std::to_string(std::llround(sampleRate)) + " Hz";
    return text;
}

std::vector<AudioPort3> AudioPort3::hardware(bool outputs) {
    return hardware(platform::audioSystem().graph(), outputs);
}

std::vector<AudioPort3> AudioPort3::hardware(const platform::AudioGraph& graph, bool outputs) {
    // A device we play to takes its channels on input ports; one we record from gives them on output
    // ports (a sink's monitor outputs are not its channels).
    auto direction = outputs ? platform::PortDirection::in : platform::PortDirection::out;
    const std::string& defaultName = outputs ? graph.defaultSink : graph.defaultSource;

    std::vector<AudioPort3> list;
    for (const auto& node : graph.nodes) {
        // Audio/Duplex passes both tests, so such a device can appear in the output list and in
        // the input list.
        if (!(outputs ? isOutputClass(node.mediaClass) : isInputClass(node.mediaClass))) continue;
        if (node.name.empty() || platform::isOwnDevice(node.name)) continue;

        std::vector<const platform::AudioPortInfo*> ports;
        for (const auto& p : graph.ports)
            if (p.node == node.id && p.direction == direction && !p.monitor) ports.push_back(&p);
        // After sorting, ports[i] can stand for channel i in the label loop below.
        std::stable_sort(ports.begin(), ports.end(), [](auto* a, auto* b) { return a->index < b->index; });

        int channels = 0;
        // A count stated by the node wins, then the number of positions, then the ports found. A
        // stated count of 0 is not replaced by the later choices; the device is skipped.
        if (node.channels) channels = *node.channels;
        else if (!node.positions.empty()) channels = int(std::min<std::size_t>(node.positions.size(), 1'000'000));
        else channels = int(ports.size());
        if (channels < 1) continue;

        AudioPort3 port;
        port.id = node.name;
        port.name = node.description.empty() ? "Audio " + std::to_string(node.id) : node.description;
        port.channels = channels;
        std::size_t labelled = std::min<std::size_t>(std::size_t(channels), maxLabels);
        port.labels.reserve(labelled);
        for (std::size_t i = 0; i < labelled; ++i) {
            // With 4 channels, 2 positions and 4 ports, labels 0 and 1 come from the positions and
            // 2 and 3 from the ports. With 128 channels only 96 labels are made, while
            // port.channels stays 128.
            if (i < node.positions.size()) port.labels.push_back(node.positions[i]);
            else if (i < ports.size()) port.labels.push_back(ports[i]->channel);
            else port.labels.emplace_back();
        }
        // The graph clock stands in only when the node gives no positive rate. A node rate above
        // the limit does not fall back to it and is stored as 0.
        double rate = node.rate > 0 ? node.rate : graph.clockRate;
        port.sampleRate = sane(rate) ? rate : 0;
        port.isDefault = !defaultName.empty() && node.name == defaultName;
        port.objectID = node.id;
        list.push_back(std::move(port));
    }
    std::stable_sort(list.begin(), list.end(), [](const AudioPort3& a, const AudioPort3& b) {
        return a.isDefault && !b.isDefault;
    });
    return list;
}

std::vector<std::array<int, 2>> AudioPort3::stereoPairs(int count) {
    std::vector<std::array<int, 2>> pairs;
    // For 5 the loop yields {0, 1} and {2, 3} and stops at first = 4. Testing count >= 2 first
    // also means count - 1 is not computed for a negative count.
    for (int first = 0; count >= 2 && first < count - 1; first += 2) pairs.push_back({first, first + 1});
    return pairs;
}

bool AudioPort3::supports(std::span<const int> channels, bool stereo, std::int64_t available) {
    if (channels.empty() || channels.size() > maxSelection) return false;
    std::unordered_set<int> seen;
    for (int c : channels) {
        if (c < 0 || std::int64_t(c) >= available) return false;
        if (!seen.insert(c).second) return false;
    }
    // The pair must start on an even index and be in order: {2, 3} fits, {1, 2} and {3, 2} do not.
    if (stereo) return channels.size() == 2 && channels[0] % 2 == 0 && channels[1] == channels[0] + 1;
    return true;
}

std::uint32_t AudioPort3::resolve(std::string_view id, bool outputs) {
    const char* message = outputs ? outputGone : inputGone;
    if (id.empty()) throw OpusError(message);
    for (const auto& port : hardware(outputs))
        if (port.id == id) return port.objectID;
    throw OpusError(message);
}

void AudioPort3::route(platform::OutputStream& stream, std::string_view id) {
    if (id.empty()) return;
    // Resolving first means that a missing device throws while the stream still has its earlier
    // target and state.
    std::uint32_t device = resolve(id, true);
    if (stream.target() != id) {
        // A new target only takes effect on a new connection.
        if (stream.running()) stream.stop();
        stream.setTarget(std::string(id));
    }
    if (!stream.running()) stream.start(routeWait);
    // start and reachedNode are each given the full 2000 ms, not a shared allowance. Reaching no
    // node counts as failure, and so does a node that was recreated under a new id after resolve
    // read it.
    auto reached = stream.reachedNode(routeWait);
    if (!reached || *reached != device) {
        stream.stop();
        throw OpusError(outputGone);
    }
}

}  // namespace quillmar::devices
