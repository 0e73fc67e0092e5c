/*
 * Names the sources of a patch for display and turns an interface's channel map into a changed
 * patch. The same interface can appear in two forms, as the patch's main device or under its own
 * id, and the helpers that match sources to devices hide that difference. Reading a map and
 * applying an edited one are inverse steps: the current map is compared with the wanted one, and
 * only a real difference builds a new patch. The patch held here is not altered; the result is
 * returned for the caller to apply.
 */
#include "routing/LoopInputs3.h"

#include <algorithm>
#include <set>

#include "core/Failure.h"
#include "core/Lang.h"
#include "desk/Desk3.h"
#include "document/Opus.h"

namespace quillmar::routing {

namespace {

std::string side(std::int64_t index) {
    return index == 0 ? " · L" : " · R";
}

std::string systemText() {
    return tr2("系统声音", "System audio");
}

}  // namespace

std::string unavailableInterfaceText() {
    return tr2("声卡或通道不可用。", "Interface or channel unavailable.");
}

const devices::AudioPort3* LoopInputs3::device(const std::string& id) const {
    auto it = std::find_if(inputs.begin(), inputs.end(), [&](const devices::AudioPort3& p) { return p.id == id; });
    return it == inputs.end() ? nullptr : &*it;
}

// An input source carries no device of its own and follows the patch's main device; an interface
// source names its device by id. Other kinds have none.
std::optional<std::string> LoopInputs3::deviceOf(const LoopSource3& source) const {
    if (source.kind == LoopSource3::Kind::input) return patch.graph.device;
    if (source.kind == LoopSource3::Kind::interface) return source.id;
    return std::nullopt;
}

bool LoopInputs3::isChannelOf(const LoopSource3& source, const std::string& id) const {
    return (source.kind == LoopSource3::Kind::input && patch.graph.device == id) ||
           (source.kind == LoopSource3::Kind::interface && source.id == id);
}

// An application missing from the list is shown by its id. Hardware channels count from 1 for the
// reader, so index 2 reads IN 3, followed by the port's own label when it has a non-empty one.
std::string LoopInputs3::label(const LoopSource3& source) const {
    switch (source.kind) {
        case LoopSource3::Kind::application: {
            auto app = std::find_if(apps.begin(), apps.end(), [&](const auto& a) { return a.id == source.id; });
            return (app == apps.end() ? source.id : app->name) + side(source.index);
        }
        case LoopSource3::Kind::system:
            return systemText() + side(source.index);
        case LoopSource3::Kind::input:
        case LoopSource3::Kind::interface:
            break;
    }
    std::string text = "IN " + std::to_string(source.index + 1);
    // Only the two hardware kinds get past the switch, so deviceOf has a value here. The index is
    // tested for being negative before the cast, which would turn it into a huge number.
    if (const auto* port = device(*deviceOf(source)); port && source.index >= 0 &&
                                                     std::uint64_t(source.index) < port->labels.size() &&
                                                     !port->labels[std::size_t(source.index)].empty())
        text += " · " + port->labels[std::size_t(source.index)];
    return text;
}

// Drops the side when both halves of a stereo source reach the same bus: with indexes 0 and 1 both
// cabled, each cable shows the plain title. With only index 0 cabled there, the label keeps its L.
std::string LoopInputs3::cableSource(const LoopCable3& cable) const {
    const auto& source = cable.source;
    const bool sided = source.kind == LoopSource3::Kind::application || source.kind == LoopSource3::Kind::system;
    if (!sided || (source.index != 0 && source.index != 1)) return label(source);
    LoopSource3 other = source;
    other.index = 1 - source.index;
    const auto& cables = patch.graph.cables;
    const bool both = std::any_of(cables.begin(), cables.end(),
                                  [&](const LoopCable3& c) { return c.bus == cable.bus && c.source == other; });
    return both ? title(source) : label(source);
}

std::string LoopInputs3::title(const LoopSource3& source) const {
    switch (source.kind) {
        case LoopSource3::Kind::system:
            return systemText();
        case LoopSource3::Kind::application: {
            auto app = std::find_if(apps.begin(), apps.end(), [&](const auto& a) { return a.id == source.id; });
            return app == apps.end() ? source.id : app->name;
        }
        case LoopSource3::Kind::input:
        case LoopSource3::Kind::interface:
            break;
    }
    const auto* port = device(*deviceOf(source));
    // The port's name is added only when the patch uses more than one interface; with one it would
    // tell nothing apart.
    if (port && patch.graph.hardwareInputs().size() > 1) return port->name + " · " + label(source);
    return label(source);
}

// Bus to channel to pan for the cables from this interface; a bus without one has no entry.
LoopChannelMap3 LoopInputs3::map(const std::string& id) const {
    LoopChannelMap3 out;
    for (const auto& cable : patch.graph.cables)
        if (isChannelOf(cable.source, id)) out[cable.bus][cable.source.index] = cable.pan;
    return out;
}

// Builds the patch in which this interface is cabled exactly as wanted, leaving other sources'
// cables alone. Returns nothing when the map is already in force, and throws for an unknown
// interface, bus, channel or pan.
std::optional<LoopPatch3> LoopInputs3::mapped(const std::string& id, const LoopChannelMap3& wanted) const {
    const auto* port = id.empty() ? nullptr : device(id);
    if (!port) throw OpusError(unavailableInterfaceText());
    const std::int64_t channels = std::min<std::int64_t>(port->channels, maxChannels);
    LoopChannelMap3 used;
    for (const auto& [bus, lanes] : wanted) {
        const bool known = std::any_of(patch.graph.buses.begin(), patch.graph.buses.end(),
                                       [&](const LoopBus3& b) { return b.id == bus; });
        if (!known) throw OpusError(unavailableInterfaceText());
        // The negated test also refuses a NaN pan.
        for (const auto& [channel, pan] : lanes)
            if (channel < 0 || channel >= channels || !(pan >= -1 && pan <= 1))
                throw OpusError(unavailableInterfaceText());
        // Buses with no lanes are dropped, as map never lists them; otherwise an empty entry would
        // look like a change.
        if (!lanes.empty()) used.emplace(bus, lanes);
    }
    if (used == map(id)) return std::nullopt;
    // Capturing from the interface that plays the monitor mix could feed it back, and
    // LoopHardware3 would refuse to start such a patch. Removing all its channels is still
    // allowed.
    if (!used.empty() && patch.monitored() && patch.graph.output == id)
        throw OpusError(tr2("请先更换监听输出以避免回授。", "Choose a different monitor output first to prevent feedback."));

    LoopPatch3 next = patch;
    const bool anyHardware = std::any_of(patch.sources.begin(), patch.sources.end(), [](const LoopSource3& s) {
        return s.kind == LoopSource3::Kind::input || s.kind == LoopSource3::Kind::interface;
    });
    // With no hardware source in the patch, this interface can become the main device without
    // redirecting any existing input.
    if (!anyHardware) next.graph.device = id;
    // Matching has to use the new patch, whose main device may just have changed.
    const LoopInputs3 after{next, inputs, apps};

    // Remembers each source cabled before the edit once, to find those that lose their last cable.
    std::vector<LoopSource3> before;
    for (const auto& cable : next.graph.cables)
        if (after.isChannelOf(cable.source, id) &&
            std::find(before.begin(), before.end(), cable.source) == before.end())
            before.push_back(cable.source);
    // Cables that stay wanted are kept, not removed and added again; the loop below then only sets
    // their pan.
    std::erase_if(next.graph.cables, [&](const LoopCable3& cable) {
        if (!after.isChannelOf(cable.source, id)) return false;
        auto bus = used.find(cable.bus);
        return bus == used.end() || !bus->second.contains(cable.source.index);
    });
    const bool main = next.graph.device == id;
    // Walks the patch's own bus list, so new cables are added in that order.
    for (const auto& bus : patch.graph.buses) {
        auto lanes = used.find(bus.id);
        if (lanes == used.end()) continue;
        for (const auto& [channel, pan] : lanes->second) {
            // The main device's channels must be input sources; the interface form would be a
            // second source for the same channel.
            const auto source = main ? LoopSource3::input(channel) : LoopSource3::interface(id, channel);
            next.connect(source, bus.id);
            for (auto& cable : next.graph.cables)
                if (cable.source == source && cable.bus == bus.id) cable.pan = pan;
        }
    }
    // Only sources this edit left without a cable go; one that had none beforehand stays in the
    // patch.
    for (const auto& source : before) {
        const bool cabled = std::any_of(next.graph.cables.begin(), next.graph.cables.end(),
                                        [&](const LoopCable3& c) { return c.source == source; });
        if (!cabled) next.remove(source);
    }
    return next;
}

// What the open document's embedded audio leaves of its limit, at most budgetCap. A document
// already over the limit gives 0 rather than a negative budget, and without a desk the whole cap
// is available.
std::int64_t LoopInputs3::budget(const desk::Desk3* desk) {
    if (!desk) return budgetCap;
    const std::int64_t used = document::embeddedAudio(desk->session().current().score);
    return std::clamp<std::int64_t>(document::embeddedAudioLimit - used, 0, budgetCap);
}

}  // namespace quillmar::routing
