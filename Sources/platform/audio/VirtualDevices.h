#pragma once

#include <string_view>

namespace quillmar::platform {

// Node names of the audio devices this program creates itself. Device lists leave them out, and the
// code that creates them uses these same values, so studio and companion always agree.

// The virtual bus the audio companion publishes its mix to.
inline constexpr std::string_view virtualBusNode = "studio.quillmar.virtual-bus";

// Every node that per-application playback routing creates has a name beginning with this.
inline constexpr std::string_view playbackRoutePrefix = "studio.quillmar.playback-route.";

// True for a node name of one of the program's own devices.
constexpr bool isOwnDevice(std::string_view nodeName) noexcept {
    return nodeName == virtualBusNode || nodeName.starts_with(playbackRoutePrefix);
}

}  // namespace quillmar::platform
