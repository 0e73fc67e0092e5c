#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Json.h"
#include "platform/midi/MIDIInput3.h"

namespace quillmar::devices {

// The MIDI keyboard the stage remembers: never the port's id, which is only valid while the process
// runs, but what finds the port again in a fresh listing.
struct StageMIDIChoice3 {
    std::optional<std::string> preferredName;
    std::optional<bool> preferredHardware;
    std::optional<std::int32_t> uniqueID;
    std::int64_t channel = 0;
    bool automatic = false;

    // The remembered port in `ports`: among the ports whose hardware flag equals `preferredHardware` (an
    // absent flag matches none), the first with the same unique id, else the only one with the same name.
    std::optional<platform::Port3> preferred(const std::vector<platform::Port3>& ports) const;
    // The automatic pick: nothing unless `automatic`; the remembered port when a name is remembered;
    // otherwise the first port that looks like a playing keyboard.
    std::optional<platform::Port3> choose(const std::vector<platform::Port3>& ports) const;
    // A hardware port whose name has none of the words of control surfaces, MIDI thru and network ports.
    static bool keyboardCandidate(const platform::Port3& port);

    // {"preferredName", "preferredHardware", "uniqueID", "channel", "automatic"} in this order; the
    // first three only when present.
    std::string encode() const;
    // Needs "channel" (integer) and "automatic" (boolean); the others may be missing or null; other keys
    // are ignored. Throws `Failure` naming the key for anything else.
    static StageMIDIChoice3 fromJson(const json::In& in);
    static StageMIDIChoice3 decode(std::string_view text);

    friend bool operator==(const StageMIDIChoice3&, const StageMIDIChoice3&) = default;
};

}  // namespace quillmar::devices
