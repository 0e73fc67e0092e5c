#pragma once

#include <alsa/asoundlib.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace quillmar::platform {

// One channel-voice message as the keyboard recorder takes it.
struct SeqMessage3 {
    int status = 0;  // 8 note off, 9 note on, 11 control change, 14 pitch bend
    int channel = 0;
    int first = 0;   // note, controller, or the bend 0 … 16383 (centre 8192)
    int second = 0;  // velocity or controller value; 0 for a bend

    friend bool operator==(const SeqMessage3&, const SeqMessage3&) = default;
};

// The message a sequencer event carries, or none for every other kind of event (key and channel
// pressure, program change, SysEx, clocks, announcements …). A note on of velocity 0 stays a note on.
std::optional<SeqMessage3> decode(const snd_seq_event_t& event) noexcept;

// The sequencer has no persistent device identity, so one is made up from what stays the same across
// re-plugs of a device: its sound card's id string (empty without a card), the client name and the port
// name, hashed with 32-bit FNV-1a. A hash of 0 gives no identity.
std::optional<std::int32_t> uniqueID(std::string_view card, std::string_view client, std::string_view port) noexcept;

}  // namespace quillmar::platform
