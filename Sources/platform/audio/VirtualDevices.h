#pragma once

#include <cstdint>
#include <string_view>

namespace quillmar::platform {

// Node names of the audio devices this program creates itself. Device lists leave them out, and the
// code that creates them uses these same values, so studio and companion always agree.

// The virtual bus the audio companion publishes its mix to.
inline constexpr std::string_view virtualBusNode = "studio.quillmar.virtual-bus";

// Every node that per-application playback routing creates has a name beginning with this.
inline constexpr std::string_view playbackRoutePrefix = "studio.quillmar.playback-route.";

// The property of ours that the virtual bus node carries, and its value there: a node of the bus's name
// without it is not ours.
inline constexpr std::string_view deviceModelKey = "quillmar.device.model";
inline constexpr std::string_view virtualBusModel = "studio.quillmar.virtual-bus.model";
inline constexpr std::string_view virtualBusDescription = "Velun Virtual Bus";

// True for a node name of one of the program's own devices.
constexpr bool isOwnDevice(std::string_view nodeName) noexcept {
    return nodeName == virtualBusNode || nodeName.starts_with(playbackRoutePrefix);
}

// A node the program created; it goes with this object (or with the process).
class VirtualDevice {
public:
    virtual ~VirtualDevice() = default;
    // Its global id.
    virtual std::uint32_t node() const = 0;
};

}  // namespace quillmar::platform
