#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/Json.h"
#include "core/Uuid.h"
#include "devices/AudioPort3.h"

// The routing patch: which mono sources exist, which stereo buses mix them, and the cables and trims
// between them. Plain values holding identifiers only; an edit copies the patch and hands over the whole
// new one.
namespace quillmar::routing {

// One mono source channel.
struct LoopSource3 {
    enum class Kind : std::uint8_t { input, interface, application, system };

    Kind kind = Kind::input;
    // The device of an interface source or the application id; empty for the other cases.
    std::string id;
    // The channel of an input or interface source, the side (0 left, 1 right) of the others. Kept wide so
    // a read patch holds any integer and the structural check refuses it.
    std::int64_t index = 0;

    // A channel of the patch's main input device.
    static LoopSource3 input(std::int64_t channel) { return {Kind::input, {}, channel}; }
    // A channel of another input device.
    static LoopSource3 interface(std::string device, std::int64_t channel) {
        return {Kind::interface, std::move(device), channel};
    }
    static LoopSource3 application(std::string bundle, std::int64_t side) {
        return {Kind::application, std::move(bundle), side};
    }
    static LoopSource3 system(std::int64_t side) { return {Kind::system, {}, side}; }

    // Where the trim of this source is stored: both sides of an application, and of system audio, share
    // the trim of side 0.
    LoopSource3 trimKey() const;

    friend bool operator==(const LoopSource3&, const LoopSource3&) = default;
    friend auto operator<=>(const LoopSource3&, const LoopSource3&) = default;
};

struct LoopSourceHash {
    std::size_t operator()(const LoopSource3& s) const noexcept;
};

// The trim of one trim key.
struct LoopSourceMix3 {
    double gainDB = 0;
    bool muted = false;

    // Gain 0 dB (either zero), not muted.
    bool neutral() const noexcept { return gainDB == 0 && !muted; }
    friend bool operator==(const LoopSourceMix3&, const LoopSourceMix3&) = default;
};

struct LoopBus3 {
    Uuid id;
    std::string name;
    double gainDB = 0;
    bool muted = false;
    bool monitor = false;
    bool record = true;

    // A new bus: a fresh id, 0 dB, monitor off, record on.
    static LoopBus3 make(std::string name);
    friend bool operator==(const LoopBus3&, const LoopBus3&) = default;
};

struct LoopCable3 {
    Uuid id;
    LoopSource3 source;
    Uuid bus;
    double gainDB = 0;
    double pan = 0;
    bool muted = false;

    friend bool operator==(const LoopCable3&, const LoopCable3&) = default;
};

struct LoopGraph3 {
    // The main input device whose channels `input` sources name; empty when none is chosen.
    std::string device;
    // The monitor output device; empty when none is chosen.
    std::string output;
    std::vector<LoopBus3> buses;
    std::vector<LoopCable3> cables;
    // Trims by trim key; absent when none is set, never an empty map.
    std::optional<std::map<LoopSource3, LoopSourceMix3>> sourceMix;

    // No devices, one recording bus named "Mix", no cables, no trims.
    static LoopGraph3 standard();

    // The trim keys of all cables' sources, each once, in the order of the first cable carrying it.
    std::vector<LoopSource3> connectedSources() const;
    // The input and interface sources of `connectedSources`, grouped by device (input sources under
    // `device`).
    std::map<std::string, std::vector<LoopSource3>> hardwareInputs() const;
    // The trim stored under the source's trim key, else the neutral trim.
    LoopSourceMix3 mix(const LoopSource3& source) const;
    // Stores the trim under the source's trim key; the neutral trim removes it.
    void setMix(const LoopSourceMix3& mix, const LoopSource3& source);

    json::Value toJson() const;
    static LoopGraph3 fromJson(const json::In& in);

    friend bool operator==(const LoopGraph3&, const LoopGraph3&) = default;
};

struct LoopPatch3;

// Sharing one bus with the virtual bus device.
struct LoopPublish3 {
    Uuid bus;
    // The application that receives the shared mix; its own audio must not feed it.
    std::string excluding;

    // Throws when the bus cannot be shared with these input devices.
    void validate(const LoopPatch3& patch, const std::vector<devices::AudioPort3>& inputs) const;

    friend bool operator==(const LoopPublish3&, const LoopPublish3&) = default;
};

struct LoopPatch3 {
    LoopGraph3 graph;
    std::vector<LoopSource3> sources;

    // The standard graph with no sources.
    static LoopPatch3 standard();

    // The exact sources of all cables.
    std::unordered_set<LoopSource3, LoopSourceHash> feeds() const;
    std::set<std::string> apps() const;
    bool needsInput() const;
    bool wholeSystem() const;
    int recordings() const;
    bool monitored() const;

    // Lists the source when it is new and makes its cable to the bus unless one exists.
    void connect(const LoopSource3& source, const Uuid& bus);
    // Removes the source, its cables and, when no listed source shares it any more, its trim.
    void remove(const LoopSource3& source);

    // Throw `OpusError` with the wiring or apps message.
    void validateStructure() const;
    void validateMacEndpoints() const;
    // Whether the two patches differ at most in their level settings.
    bool topologyMatches(const LoopPatch3& other) const;
    // Throws unless the patch may start with these devices and running applications.
    void ready(const std::vector<devices::AudioPort3>& inputs, const std::vector<devices::AudioPort3>& outputs,
               const std::set<std::string>& available, const std::optional<LoopPublish3>& publication) const;

    json::Value toJson() const;
    // Checks shape and types only; values are checked when the patch is applied.
    static LoopPatch3 fromJson(const json::In& in);

    friend bool operator==(const LoopPatch3&, const LoopPatch3&) = default;
};

json::Value toJson(const LoopSource3& source);
LoopSource3 sourceFromJson(const json::In& in);

}  // namespace quillmar::routing

template <>
struct std::hash<quillmar::routing::LoopSource3> : quillmar::routing::LoopSourceHash {};
