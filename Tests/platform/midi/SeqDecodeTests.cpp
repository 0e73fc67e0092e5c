/*
 * Checks how ALSA sequencer events become the program's own four-number MIDI messages, and how a
 * device's id comes from three texts. Two builders fill a zeroed event with what a case needs, and
 * a table compares `decode` with the expected message, or with an empty optional for events that
 * give none. No sequencer is needed, as the events are plain structs.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "platform/midi/linux/SeqDecode.h"

namespace quillmar::platform {
namespace {

snd_seq_event_t note(snd_seq_event_type_t type, int channel, int key, int velocity) {
    snd_seq_event_t e{};
    e.type = type;
    e.data.note.channel = static_cast<unsigned char>(channel);
    e.data.note.note = static_cast<unsigned char>(key);
    e.data.note.velocity = static_cast<unsigned char>(velocity);
    return e;
}

// Serves bends and program changes too: these carry their amount in `value`, and the cases leave
// `param` at 0.
snd_seq_event_t control(snd_seq_event_type_t type, int channel, unsigned param, int value) {
    snd_seq_event_t e{};
    e.type = type;
    e.data.control.channel = static_cast<unsigned char>(channel);
    e.data.control.param = param;
    e.data.control.value = value;
    return e;
}

TEST(SeqDecode, ChannelVoiceMessages) {
    struct Case {
        const char* what;
        snd_seq_event_t event;
        std::optional<SeqMessage3> expected;
    };
    // The first expected number is the upper half of the MIDI status byte, 9 for 0x90 and 14 for
    // 0xE0. ALSA counts a bend from -8192 to 8191, the message from 0: adding 8192 turns -8192
    // into 0, 0 into 8192 and 8191 into 16383. The whole bend sits in the third number, and the
    // fourth stays 0.
    const Case cases[] = {
        {"note on", note(SND_SEQ_EVENT_NOTEON, 0, 60, 100), SeqMessage3{9, 0, 60, 100}},
        {"note on of velocity 0 stays a note on", note(SND_SEQ_EVENT_NOTEON, 3, 61, 0), SeqMessage3{9, 3, 61, 0}},
        {"note off keeps its velocity", note(SND_SEQ_EVENT_NOTEOFF, 15, 127, 64), SeqMessage3{8, 15, 127, 64}},
        {"controller", control(SND_SEQ_EVENT_CONTROLLER, 2, 64, 127), SeqMessage3{11, 2, 64, 127}},
        {"bend centre", control(SND_SEQ_EVENT_PITCHBEND, 1, 0, 0), SeqMessage3{14, 1, 8192, 0}},
        {"bend full up", control(SND_SEQ_EVENT_PITCHBEND, 0, 0, 8191), SeqMessage3{14, 0, 16383, 0}},
        {"bend full down", control(SND_SEQ_EVENT_PITCHBEND, 0, 0, -8192), SeqMessage3{14, 0, 0, 0}},
        {"key pressure", note(SND_SEQ_EVENT_KEYPRESS, 0, 60, 90), std::nullopt},
        {"program change", control(SND_SEQ_EVENT_PGMCHANGE, 0, 0, 5), std::nullopt},
        {"channel pressure", control(SND_SEQ_EVENT_CHANPRESS, 0, 0, 70), std::nullopt},
        {"sysex", [] {
             snd_seq_event_t e{};
             e.type = SND_SEQ_EVENT_SYSEX;
             return e;
         }(),
         std::nullopt},
        {"14-bit controller", control(SND_SEQ_EVENT_CONTROL14, 0, 1, 1000), std::nullopt},
        {"clock", [] {
             snd_seq_event_t e{};
             e.type = SND_SEQ_EVENT_CLOCK;
             return e;
         }(),
         std::nullopt},
        {"port announcement", [] {
             snd_seq_event_t e{};
             e.type = SND_SEQ_EVENT_PORT_START;
             return e;
         }(),
         std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(decode(c.event), c.expected) << c.what;
}

TEST(SeqUniqueID, StableForTheSameDeviceAndDistinctForOthers) {
    const auto a = uniqueID("USB", "MPK mini", "MPK mini MIDI 1");
    ASSERT_TRUE(a.has_value());
    EXPECT_NE(*a, 0);
    EXPECT_EQ(uniqueID("USB", "MPK mini", "MPK mini MIDI 1"), a);
    // Another device on the same client number has another card, client or port name.
    std::set<std::int32_t> seen{*a};
    // In the last case the card and client texts join to "USBMPK mini", just as the first device's
    // do, so an id made from the bare joined text would repeat. An empty card name must still give
    // an id.
    for (auto other : {uniqueID("USB_1", "MPK mini", "MPK mini MIDI 1"), uniqueID("USB", "Keystation", "MPK mini MIDI 1"),
                       uniqueID("USB", "MPK mini", "MPK mini MIDI 2"), uniqueID("", "MPK mini", "MPK mini MIDI 1"),
                       // The fields are kept apart: moving text from one to the next changes the id.
                       uniqueID("USBM", "PK mini", "MPK mini MIDI 1")}) {
        ASSERT_TRUE(other.has_value());
        // `insert` answers false for an id already in the set, so each id is compared with all
        // those before it, not just with the first.
        EXPECT_TRUE(seen.insert(*other).second);
    }
}

}  // namespace
}  // namespace quillmar::platform
