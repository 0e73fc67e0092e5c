#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "appaudio/AppEntry3.h"
#include "core/Uuid.h"
#include "devices/AudioPort3.h"
#include "routing/LoopPatch3.h"

namespace quillmar::desk {
class Desk3;
}

// What the routing views show of a source, and the channel map of one audio interface, over a patch and
// the listed devices and applications. The session adds its gates and commits the results.
namespace quillmar::routing {

// Bus → device channel (0-based) → pan.
using LoopChannelMap3 = std::map<Uuid, std::map<std::int64_t, double>>;

struct LoopInputs3 {
    // Takes may use at most this much, whatever the project leaves.
    static constexpr std::int64_t budgetCap = 100'663'296;
    // A map names at most this many channels of one interface.
    static constexpr std::int64_t maxChannels = 96;

    const LoopPatch3& patch;
    const std::vector<devices::AudioPort3>& inputs;
    const std::vector<appaudio::AppEntry3>& apps;

    // "Player · L", "System audio · R", "IN 3 · Mic".
    std::string label(const LoopSource3& source) const;
    // The heading of a source strip: no side; the device name in front when several interfaces are used.
    std::string title(const LoopSource3& source) const;
    // What a cable carries, as its connection is named: an application's or the system audio's name
    // alone when the cable's other side goes to the same bus (one connection of both channels), its
    // `label` otherwise.
    std::string cableSource(const LoopCable3& cable) const;
    // The cables of `device`'s channels, by bus; a later cable of the same bus and channel wins.
    LoopChannelMap3 map(const std::string& device) const;
    // The patch with `device`'s channels wired as `wanted`, or nothing when that is what it is now.
    // Throws `OpusError` for a device, bus, channel or pan that is not available, or for channels of the
    // device that monitors. The result is not checked yet.
    std::optional<LoopPatch3> mapped(const std::string& device, const LoopChannelMap3& wanted) const;

    // The bytes the takes of a run may hold: what the desk's project leaves of its embedded-audio limit,
    // at most `budgetCap`; `budgetCap` without a desk.
    static std::int64_t budget(const desk::Desk3* desk);

private:
    const devices::AudioPort3* device(const std::string& id) const;
    // The device whose channel the source is, for input and interface sources.
    std::optional<std::string> deviceOf(const LoopSource3& source) const;
    bool isChannelOf(const LoopSource3& source, const std::string& device) const;
};

// "声卡或通道不可用。" / "Interface or channel unavailable." in the language of this moment.
std::string unavailableInterfaceText();

}  // namespace quillmar::routing
