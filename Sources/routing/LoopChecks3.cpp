/*
 * Decides whether a loop patch can run and turns each refusal into a message in Chinese or
 * English. `LoopPatch3::ready` is the full gate: it checks the patch's own structure first, then
 * the application rules, then a shared bus if there is one, and last the devices and running apps
 * it is handed. The first failed rule throws through `refuse`, so the order of the checks decides
 * which message is raised. Later checks rely on earlier ones having passed.
 */
#include "routing/LoopChecks3.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_set>

#include "core/Failure.h"
#include "core/Lang.h"
#include "core/Text.h"
#include "platform/audio/VirtualDevices.h"
#include "quillmar/AppIds.h"
#include "routing/LoopPatch3.h"

namespace quillmar::routing {

std::string loopCheckText(LoopCheck3 check, bool english) {
    const auto say = [english](const char* zh, const char* en) { return std::string(english ? en : zh); };
    switch (check) {
        case LoopCheck3::wiring:
            return say("请检查线路、音量和通道。", "Check the wiring, levels and channels.");
        case LoopCheck3::apps:
            return say("请连接最多八个应用，或仅接入系统声音。",
                       "Connect up to eight apps or choose system audio alone.");
        case LoopCheck3::active:
            return say("请给每条启用的总线连接音源。", "Connect a source to each active bus.");
        case LoopCheck3::launch:
            return say("请打开所选应用或移除其连线。", "Launch the selected apps or disconnect their cables.");
        case LoopCheck3::input:
            return say("输入设备或通道不可用，请刷新。", "Input or channel unavailable. Refresh devices.");
        case LoopCheck3::feedback:
            return say("为防止回授，请改用另一台设备监听。", "To prevent feedback, monitor on a different device.");
        case LoopCheck3::output:
            return say("请选择可用的立体声监听输出。", "Choose an available stereo monitor output.");
        case LoopCheck3::share:
            return say("请先为要共享的总线接线。", "Connect a source to the bus before sharing.");
        case LoopCheck3::receiver:
            return say("请从共享总线移除接收应用，断开系统声音或虚拟回送。",
                       "Disconnect system audio, the virtual return or the receiving app from this mix.");
        // Leaves the switch for the return at the end, which also gives a value outside the enum a
        // message.
        case LoopCheck3::loopReturn:
            break;
    }
    return say("请把声卡回环接到单独的监听总线。", "Move the interface return to a separate local bus.");
}

std::string loopCheckText(LoopCheck3 check) { return loopCheckText(check, Lang::english()); }

// Never returns, so code after a call can rely on the refused condition being false.
void refuse(LoopCheck3 check) {
    throw OpusError(loopCheckText(check));
}

namespace {

// NaN fails every range.
bool within(double value, double low, double high) {
    return value >= low && value <= high;
}
// Both ends are allowed: -60 and 12 pass, 12.1 and NaN fail.
bool gainOK(double db) {
    return within(db, -60, 12);
}

// Channels count from zero, so 95 is the ninety-sixth and 96 is refused.
bool channelOK(std::int64_t channel) {
    return channel >= 0 && channel <= 95;
}

void check(bool ok) {
    if (!ok) refuse(LoopCheck3::wiring);
}

// Compares every pair, which stays cheap because callers check the list's size first: 128 cables
// need at most 8128 comparisons.
template <class T, class Key>
bool distinct(const std::vector<T>& items, Key key) {
    for (std::size_t i = 0; i < items.size(); ++i)
        for (std::size_t j = i + 1; j < items.size(); ++j)
            if (key(items[i]) == key(items[j])) return false;
    return true;
}

bool ownApp(const std::string& id) {
    return id == appIds::studio || id == appIds::companion;
}

// A device's channel that returns the computer's own output: matched without case, spaces or hyphens.
bool returnChannel(const devices::AudioPort3& device, std::int64_t channel) {
    std::string text = device.name;
    // The label is joined to the device name, so a word may stand in either or run across both.
    // The bound guards only the upper end; the caller must already have refused a negative
    // channel.
    if (channel < static_cast<std::int64_t>(device.labels.size())) text += device.labels[channel];
    std::string folded = text::fold(text);
    // Removes ASCII and Unicode white space as the fold leaves it.
    std::string plain;
    for (std::size_t i = 0; i < folded.size();) {
        // Unsigned, because a plain `char` may be signed and would then never equal 0xE2 below.
        const unsigned char c = folded[i];
        if (c == '-' || c == ' ' || (c >= '\t' && c <= '\r')) {
            ++i;
            continue;
        }
        static constexpr const char* wide[] = {"\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\xA8",
                                               "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};
        bool skipped = false;
        for (const char* w : wide) {
            const std::size_t n = std::strlen(w);
            // Near the end of the text `compare` uses only the bytes that are left, so a cut-off
            // sequence doesn't match and nothing is read past the end.
            if (folded.compare(i, n, w) == 0) {
                i += n;
                skipped = true;
                break;
            }
        }
        // U+2000 to U+200A.
        if (!skipped && i + 2 < folded.size() && c == 0xE2 && static_cast<unsigned char>(folded[i + 1]) == 0x80 &&
            static_cast<unsigned char>(folded[i + 2]) <= 0x8A) {
            i += 3;
            skipped = true;
        }
        // Other characters are copied byte by byte, which keeps multi-byte ones whole. "Stereo
        // Mix" folded to "stereo mix" ends up as "stereomix".
        if (!skipped) plain += folded[i++];
    }
    // A word added here must be in folded form without spaces or hyphens, or it can never match
    // `plain`.
    for (const char* word : {"loopback", "stereomix", "回环", "回送"})
        if (plain.find(word) != std::string::npos) return true;
    return false;
}

// The result points into the caller's vector and is valid only while that vector is unchanged; an
// unknown id gives null.
const devices::AudioPort3* findDevice(const std::vector<devices::AudioPort3>& devices, const std::string& id) {
    auto it = std::find_if(devices.begin(), devices.end(), [&](const devices::AudioPort3& d) { return d.id == id; });
    return it == devices.end() ? nullptr : &*it;
}

}  // namespace

void LoopPatch3::validateStructure() const {
    check(sources.size() <= 96);
    check(distinct(sources, [](const LoopSource3& s) -> const LoopSource3& { return s; }));
    check(!graph.buses.empty() && graph.buses.size() <= 8);
    check(graph.cables.size() <= 128);
    check(distinct(graph.buses, [](const LoopBus3& b) { return b.id; }));
    check(distinct(graph.cables, [](const LoopCable3& c) { return c.id; }));
    // Only the length is limited here. Empty ids pass, and `ready` refuses them when the patch
    // needs the device.
    check(graph.device.size() <= 1024 && graph.output.size() <= 1024);
    for (const auto& bus : graph.buses) check(gainOK(bus.gainDB) && !bus.name.empty() && bus.name.size() <= 100);
    if (graph.sourceMix) {
        check(graph.sourceMix->size() <= 96);
        for (const auto& [key, mix] : *graph.sourceMix) {
            check(gainOK(mix.gainDB));
            // An application or system source may have index 0 or 1, but its trim is kept under
            // index 0 alone.
            if (key.kind == LoopSource3::Kind::application || key.kind == LoopSource3::Kind::system)
                check(key.index == 0);
        }
        // A trim must belong to a source in the patch, so removing a source means removing a trim
        // that no other source shares.
        for (const auto& [key, mix] : *graph.sourceMix)
            check(
                std::any_of(sources.begin(), sources.end(), [&](const LoopSource3& s) { return s.trimKey() == key; }));
    }
    for (const auto& s : sources) {
        switch (s.kind) {
            case LoopSource3::Kind::input:
                check(channelOK(s.index));
                break;
            case LoopSource3::Kind::interface:
                // Channels of the patch's main device must be given as `input` sources; naming
                // that device here as well would allow two spellings of the same channel.
                check(!s.id.empty() && s.id.size() <= 1024 && s.id != graph.device && channelOK(s.index));
                break;
            case LoopSource3::Kind::application:
                check((s.index == 0 || s.index == 1) && !s.id.empty() && s.id.size() <= 512);
                break;
            case LoopSource3::Kind::system:
                check(s.index == 0 || s.index == 1);
                break;
        }
    }
    // One source may feed several buses but each bus only once: source A on buses 1 and 2 passes,
    // while two cables from A to bus 1 fail even though their ids differ.
    for (const auto& bus : graph.buses) {
        std::vector<LoopSource3> seen;
        for (const auto& cable : graph.cables) {
            if (cable.bus != bus.id) continue;
            check(std::find(seen.begin(), seen.end(), cable.source) == seen.end());
            seen.push_back(cable.source);
        }
    }
    for (const auto& cable : graph.cables) {
        check(std::find(sources.begin(), sources.end(), cable.source) != sources.end());
        check(
            std::any_of(graph.buses.begin(), graph.buses.end(), [&](const LoopBus3& b) { return b.id == cable.bus; }));
        // Pan runs from -1 to 1; taking the absolute value keeps NaN, which then fails the range.
        check(gainOK(cable.gainDB) && within(std::fabs(cable.pan), 0, 1));
    }
}

void LoopPatch3::validateMacEndpoints() const {
    for (const auto& s : sources)
        if (s.kind == LoopSource3::Kind::application && ownApp(s.id)) refuse(LoopCheck3::wiring);
    const auto names = apps();
    // Eight apps pass and nine are refused; with whole-system capture even one app is too many.
    if (names.size() > 8 || (wholeSystem() && !names.empty())) refuse(LoopCheck3::apps);
}

// Tells whether two patches differ in nothing but levels, pan and mutes. It overwrites those
// settings in a copy of `other` with this patch's own, so the final comparison sees only what
// remains.
bool LoopPatch3::topologyMatches(const LoopPatch3& other) const {
    LoopPatch3 copy = other;
    copy.graph.sourceMix = graph.sourceMix;
    // Cables are paired by position, not by id. The shorter length keeps the indexing in range,
    // and lists of unequal length still fail the comparison at the end.
    for (std::size_t i = 0; i < std::min(copy.graph.cables.size(), graph.cables.size()); ++i) {
        copy.graph.cables[i].gainDB = graph.cables[i].gainDB;
        copy.graph.cables[i].pan = graph.cables[i].pan;
        copy.graph.cables[i].muted = graph.cables[i].muted;
    }
    for (std::size_t i = 0; i < std::min(copy.graph.buses.size(), graph.buses.size()); ++i) {
        copy.graph.buses[i].gainDB = graph.buses[i].gainDB;
        copy.graph.buses[i].muted = graph.buses[i].muted;
    }
    return copy.graph == graph && copy.sources == sources;
}

// Refuses to share a bus that is missing or has no cable, or whose mix could carry the receiving
// app's own sound back to it.
void LoopPublish3::validate(const LoopPatch3& patch, const std::vector<devices::AudioPort3>& inputs) const {
    const auto& g = patch.graph;
    const bool known = std::any_of(g.buses.begin(), g.buses.end(), [&](const LoopBus3& b) { return b.id == bus; });
    const bool fed = std::any_of(g.cables.begin(), g.cables.end(), [&](const LoopCable3& c) { return c.bus == bus; });
    if (!known || !fed) refuse(LoopCheck3::share);
    const auto hardware = g.hardwareInputs();
    const std::string virtualBus(platform::virtualBusNode);
    // With no receiving app named, its sound can't be ruled out, so an empty `excluding` is
    // refused too. System audio and the virtual bus count anywhere in the patch, but the app
    // itself only when it is wired to the shared bus.
    bool receiver = excluding.empty() || patch.wholeSystem() || hardware.contains(virtualBus) || g.output == virtualBus;
    for (const auto& c : g.cables)
        if (c.bus == bus && c.source.kind == LoopSource3::Kind::application && c.source.id == excluding)
            receiver = true;
    if (receiver) refuse(LoopCheck3::receiver);
    for (const auto& c : g.cables) {
        if (c.bus != bus) continue;
        if (c.source.kind != LoopSource3::Kind::input && c.source.kind != LoopSource3::Kind::interface) continue;
        // An `input` source carries no device of its own here and belongs to the patch's main
        // device; an `interface` source names its device in `id`.
        const std::string& id = c.source.kind == LoopSource3::Kind::input ? g.device : c.source.id;
        const auto* device = findDevice(inputs, id);
        // Must come before `returnChannel`, which indexes labels by this channel. On a device with
        // two channels, 0 and 1 pass and 2 throws.
        if (!device || c.source.index < 0 || c.source.index >= device->channels) throw Failure::invalid();
        if (returnChannel(*device, c.source.index)) refuse(LoopCheck3::loopReturn);
    }
}

void LoopPatch3::ready(const std::vector<devices::AudioPort3>& inputs, const std::vector<devices::AudioPort3>& outputs,
                       const std::set<std::string>& available, const std::optional<LoopPublish3>& publication) const {
    validateStructure();
    validateMacEndpoints();
    // Runs after the structure check and proves that the published bus exists and is fed, so the
    // loop over buses below tests only monitored and recorded ones.
    if (publication) publication->validate(*this, inputs);
    const auto& g = graph;
    auto fed = [&](const LoopBus3& bus) {
        return std::any_of(g.cables.begin(), g.cables.end(), [&](const LoopCable3& c) { return c.bus == bus.id; });
    };
    // A bus counts as active when it is recorded, monitored or published; muting plays no part.
    const bool anyActive = std::any_of(g.buses.begin(), g.buses.end(), [&](const LoopBus3& b) {
        return b.record || b.monitor || (publication && b.id == publication->bus);
    });
    if (g.cables.empty() || g.buses.empty() || !anyActive) refuse(LoopCheck3::active);
    for (const auto& bus : g.buses)
        if ((bus.monitor || bus.record) && !fed(bus)) refuse(LoopCheck3::active);
    for (const auto& app : apps())
        if (!available.contains(app)) refuse(LoopCheck3::launch);
    const bool watched = monitored();
    for (const auto& [id, group] : g.hardwareInputs()) {
        const auto* device = findDevice(inputs, id);
        bool bad = id.empty() || id.starts_with(platform::playbackRoutePrefix) || id == platform::virtualBusNode ||
                   !device || group.size() > 96;
        std::unordered_set<std::int64_t> channels;
        for (const auto& s : group) {
            // Also keeps a null `device` from being read in the next line, since a missing device
            // has already set `bad`.
            if (bad) break;
            // `insert` reports false for a repeated channel, so channel 3 listed twice in one
            // group is refused.
            if (s.index < 0 || s.index >= device->channels || !channels.insert(s.index).second) bad = true;
        }
        if (bad) refuse(LoopCheck3::input);
        // Listening on a device that is also an input could feed its sound back in; without
        // monitoring, the same device may serve as both.
        if (watched && id == g.output) refuse(LoopCheck3::feedback);
    }
    if (watched) {
        // The output matters only while something is monitored, so a patch that only records may
        // leave it empty.
        const auto* out = g.output.empty() ? nullptr : findDevice(outputs, g.output);
        if (!out || out->channels < 2) refuse(LoopCheck3::output);
    }
}

}  // namespace quillmar::routing
