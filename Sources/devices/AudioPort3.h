#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/Audio.h"

namespace quillmar::devices {

// One audio device as the rest of the program sees it. Every operation asks the sound server again;
// nothing is cached.
struct AudioPort3 {
    std::string id;  // the node name: persistent, what settings store
    std::string name;  // the node description, else "Audio <objectID>"
    int channels = 0;  // channels in the listed direction, at least 1
    std::vector<std::string> labels{};  // one per channel for the first min(channels, 96); "" where unnamed
    double sampleRate = 0;  // Hz; 0 when unknown or out of range
    bool isDefault = false;  // the default device of the listed direction
    std::uint32_t objectID = 0;  // the node's global id, valid while it exists

    static constexpr std::size_t maxLabels = 96;
    static constexpr std::size_t maxSelection = 96;

    // "Desk · 8 ch · 48000 Hz"; without a rate "Desk · 8 ch".
    std::string description() const;

    // The output (true) or input (false) devices, the default first, otherwise in the server's order.
    // Never fails: without a server the list is empty.
    static std::vector<AudioPort3> hardware(bool outputs);
    static std::vector<AudioPort3> hardware(const platform::AudioGraph& graph, bool outputs);

    // [0, 1], [2, 3], ... ; an odd last channel forms no pair.
    static std::vector<std::array<int, 2>> stereoPairs(int count);

    // A selection of channel indexes fits a device with `available` channels (pass the largest integer
    // when the device is not known yet).
    static bool supports(std::span<const int> channels, bool stereo,
                         std::int64_t available = std::numeric_limits<std::int64_t>::max());

    // The live object id of a stored device id, or `OpusError` with the direction's message.
    static std::uint32_t resolve(std::string_view id, bool outputs);

    // Points a playback stream at the stored output device and checks where it really plays. An empty
    // id does nothing (the stream follows the default device) and lists nothing. Otherwise the id is
    // resolved, set as the stream's fixed target, the stream started if it is not running, and the node
    // its link reaches must be that device: if not, the stream is stopped and `OpusError` is thrown.
    static void route(platform::OutputStream& stream, std::string_view id);

    bool operator==(const AudioPort3&) const = default;
};

}  // namespace quillmar::devices
