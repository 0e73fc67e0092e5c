/*
 * Checks how StageMIDIChoice3 settles on a MIDI port and how it is stored as JSON. preferred()
 * looks only for the remembered port, while choose() may also pick a likely keyboard by itself,
 * but only when automatic is set and no name is remembered. The JSON tests pin the exact text
 * written and what the reader accepts or refuses.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/Failure.h"
#include "devices/StageMIDIChoice3.h"

namespace quillmar::devices {
namespace {

using platform::Port3;

// Channel and automatic get fixed values because preferred() is tested on the other three fields;
// the JSON test expects these two in its text.
StageMIDIChoice3 remembered(std::optional<std::string> name, std::optional<bool> hardware,
                            std::optional<std::int32_t> uid) {
    StageMIDIChoice3 c;
    c.preferredName = std::move(name);
    c.preferredHardware = hardware;
    c.uniqueID = uid;
    c.channel = 1;
    c.automatic = true;
    return c;
}

TEST(StageMIDIChoice3, FindsTheRememberedPort) {
    // The last field is the one a choice's uniqueID is matched against; the first number plays no
    // part in the match.
    const Port3 grandA{0x1000, "Grand", true, 1}, grandB{0x1100, "Grand", true, 2};
    const Port3 renamed{0x1200, "Grand (USB)", true, 77}, virtualGrand{0x8000, "Grand", false, 5};
    struct Case {
        const char* what;
        StageMIDIChoice3 choice;
        std::vector<Port3> ports;
        std::optional<Port3> expected;
    };
    // The hardware flag picks the pool, then the id is tried, then the name, which counts only if
    // a single port in the pool has it. With id 99 unknown and two ports called Grand the answer
    // is none, not the first of them. Without the flag even a port with the right name and id is
    // passed over.
    const Case cases[] = {
        {"two hardware ports share the name and neither has the id", remembered("Grand", true, 99),
         {grandA, grandB}, std::nullopt},
        {"the id wins over the name", remembered("Grand", true, 77), {grandA, renamed}, renamed},
        {"a virtual port of the same name is never taken for hardware", remembered("Grand", true, std::nullopt),
         {virtualGrand}, std::nullopt},
        {"the only port of that name and kind", remembered("Grand", true, std::nullopt), {virtualGrand, grandA},
         grandA},
        {"an absent hardware flag matches nothing", remembered("Grand", std::nullopt, 1), {grandA}, std::nullopt},
        {"the id within the virtual pool", remembered(std::nullopt, false, 5), {grandA, virtualGrand}, virtualGrand},
        {"no id match and no name", remembered(std::nullopt, true, 99), {grandA}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(c.choice.preferred(c.ports), c.expected) << c.what;
}

TEST(StageMIDIChoice3, AutomaticPick) {
    const Port3 thru{0x1000, "USB Thru Port-0", true, 1}, mcu{0x1100, "X-Touch MCU", true, 2};
    const Port3 daw{0x1150, "Launchkey DAW Out", true, 6}, virtualKeys{0x8000, "Keys", false, 3};
    const Port3 keys{0x1200, "Keystation 49", true, 4};
    // The keyboard stands last, so the pick has to pass over a thru port, two control ports and a
    // virtual port to reach it.
    const std::vector<Port3> ports{thru, mcu, daw, virtualKeys, keys};
    StageMIDIChoice3 choice;
    EXPECT_EQ(choice.choose(ports), std::nullopt) << "not automatic";
    choice.automatic = true;
    EXPECT_EQ(choice.choose(ports), keys);
    // No port has this name. The keyboard picked a moment ago is still in the list, yet it must
    // not stand in for the missing one.
    choice.preferredName = "Nothing like it";
    choice.preferredHardware = true;
    EXPECT_EQ(choice.choose(ports), std::nullopt) << "a remembered name allows no other pick";

    struct Word {
        const char* name;
        bool candidate;
    };
    // Upper or lower case does not matter, and a hyphen, an underscore or a middle dot does not
    // hide a word. Part of a longer word may be harmless: Thruster passes, while DINThru does not.
    const Word words[] = {{"Network Session 1", false}, {"IAC Driver Bus 1", false}, {"DINThru", false},
                          {"Studio-HUI", false},        {"ALV_Control", false},      {"Thruster", true},
                          {"Digital Piano", true},      {"钢琴·THRU", false}};
    for (const auto& w : words)
        EXPECT_EQ(StageMIDIChoice3::keyboardCandidate(Port3{1, w.name, true, std::nullopt}), w.candidate) << w.name;
    // The same name passed above as hardware, so here the kind of port alone decides.
    EXPECT_FALSE(StageMIDIChoice3::keyboardCandidate(Port3{1, "Digital Piano", false, std::nullopt}));
}

TEST(StageMIDIChoice3, JsonWritesInItsOrderAndOnlyWhatIsPresent) {
    auto full = remembered("Grand \"A\"", true, -5);
    // Compared as text, so the order of the keys and the absence of spaces are part of the format.
    // The id is signed, and quotes inside the name are escaped.
    EXPECT_EQ(full.encode(),
              R"({"preferredName":"Grand \"A\"","preferredHardware":true,"uniqueID":-5,"channel":1,"automatic":true})");
    EXPECT_EQ(StageMIDIChoice3::decode(full.encode()), full);
    StageMIDIChoice3 bare;
    bare.channel = 16;
    // Absent values leave their key out; they are not written as null.
    EXPECT_EQ(bare.encode(), R"({"channel":16,"automatic":false})");
    EXPECT_EQ(StageMIDIChoice3::decode(bare.encode()), bare);
}

TEST(StageMIDIChoice3, JsonReading) {
    // An unknown key is skipped, and null reads the same as a missing key.
    const auto nulls =
        StageMIDIChoice3::decode(R"({"extra":[1],"preferredName":null,"uniqueID":null,"channel":3,"automatic":true})");
    // Tests presence, not value: a stored false for preferredHardware would also fail here.
    EXPECT_FALSE(nulls.preferredName || nulls.preferredHardware || nulls.uniqueID);
    EXPECT_EQ(nulls.channel, 3);
    EXPECT_TRUE(nulls.automatic);

    // channel and automatic are required, and no type is converted to another. 4294967296 is 2 to
    // the 32nd, which would wrap to 0 if it were cut to 32 bits.
    const char* refused[] = {
        R"({"automatic":true})",
        R"({"channel":1})",
        R"({"channel":"1","automatic":true})",
        R"({"channel":1,"automatic":1})",
        R"({"channel":1,"automatic":true,"uniqueID":4294967296})",
        R"({"channel":1,"automatic":true,"preferredHardware":"yes"})",
        R"({"channel":1,"automatic":true,"preferredName":7})",
        R"([1])",
    };
    for (const char* text : refused) EXPECT_THROW(StageMIDIChoice3::decode(text), Failure) << text;
}

}  // namespace
}  // namespace quillmar::devices
