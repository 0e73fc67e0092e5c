/*
 * Turns sequencer events into plain status, channel and data values, and names into a device
 * identity. Neither function keeps state between calls.
 */
#include "platform/midi/linux/SeqDecode.h"

namespace quillmar::platform {

std::optional<SeqMessage3> decode(const snd_seq_event_t& event) noexcept {
    switch (event.type) {
        case SND_SEQ_EVENT_NOTEOFF:
            return SeqMessage3{8, event.data.note.channel, event.data.note.note, event.data.note.velocity};
        case SND_SEQ_EVENT_NOTEON:
            return SeqMessage3{9, event.data.note.channel, event.data.note.note, event.data.note.velocity};
        case SND_SEQ_EVENT_CONTROLLER:
            return SeqMessage3{11, event.data.control.channel, static_cast<int>(event.data.control.param),
                               event.data.control.value};
        case SND_SEQ_EVENT_PITCHBEND:
            // The sequencer's bend is centred on 0, so the offset moves it into the unsigned
            // range: -8192 becomes 0, 0 becomes 8192 and 8191 becomes 16383.
            return SeqMessage3{14, event.data.control.channel, event.data.control.value + 8192, 0};
        default:
            return std::nullopt;
    }
}

std::optional<std::int32_t> uniqueID(std::string_view card, std::string_view client, std::string_view port) noexcept {
    std::uint32_t hash = 2166136261u;
    auto mix = [&hash](std::string_view text) {
        for (unsigned char c : text) {
            hash ^= c;
            hash *= 16777619u;
        }
    };
    // A separator byte keeps ("ab", "c") and ("a", "bc") apart.
    mix(card);
    // The length is given because a view made from the literal alone would end at the zero byte
    // and mix in nothing.
    mix(std::string_view("\0", 1));
    mix(client);
    mix(std::string_view("\0", 1));
    mix(port);
    if (hash == 0) return std::nullopt;
    // Keeps the bits; a hash of 2147483648 or more comes out negative.
    return static_cast<std::int32_t>(hash);
}

}  // namespace quillmar::platform
