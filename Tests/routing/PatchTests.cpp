// The routing patch: its edits, derived lists and JSON form.
#include <gtest/gtest.h>

#include "core/Failure.h"
#include "core/Json.h"
#include "routing/LoopPatch3.h"

using namespace quillmar;
using namespace quillmar::routing;

namespace {

// Parses text and builds a patch from it. The parsed value is a named local, so it lives until the
// conversion is done.
LoopPatch3 read(std::string_view text) {
    const auto value = json::parse(text);
    return LoopPatch3::fromJson(json::In(value));
}

// Goes through real text, so the writer and the parser are covered as well as the conversion to
// and from values.
LoopPatch3 roundTrip(const LoopPatch3& patch) {
    return read(json::write(patch.toJson()));
}

}  // namespace

TEST(LoopPatch, StandardPatchHasOneRecordingMixBus) {
    const auto patch = LoopPatch3::standard();
    ASSERT_EQ(patch.graph.buses.size(), 1u);
    EXPECT_EQ(patch.graph.buses[0].name, "Mix");
    EXPECT_EQ(patch.graph.buses[0].gainDB, 0);
    EXPECT_TRUE(patch.graph.buses[0].record);
    EXPECT_FALSE(patch.graph.buses[0].monitor);
    EXPECT_TRUE(patch.graph.cables.empty());
    EXPECT_FALSE(patch.graph.sourceMix);
    EXPECT_TRUE(patch.sources.empty());
    EXPECT_EQ(patch.recordings(), 1);
    EXPECT_FALSE(patch.monitored());
    // Each standard patch gets a new bus id, so two of them never compare equal and an id from one
    // does not fit the other.
    EXPECT_NE(LoopPatch3::standard().graph.buses[0].id, patch.graph.buses[0].id);
}

TEST(LoopPatch, ConnectListsOnceAndPansBySide) {
    auto patch = LoopPatch3::standard();
    const auto bus = patch.graph.buses[0].id;
    patch.connect(LoopSource3::input(2), bus);
    // Connecting the same source to the same bus again adds neither a listing nor a cable.
    patch.connect(LoopSource3::input(2), bus);
    EXPECT_EQ(patch.sources.size(), 1u);
    ASSERT_EQ(patch.graph.cables.size(), 1u);
    // The number of an input is a channel and not a side, so its cable starts at centre. For
    // applications and the system, 0 pans hard left and 1 hard right.
    EXPECT_EQ(patch.graph.cables[0].pan, 0);
    EXPECT_EQ(patch.graph.cables[0].gainDB, 0);
    EXPECT_FALSE(patch.graph.cables[0].muted);

    patch.connect(LoopSource3::application("org.example.player", 0), bus);
    patch.connect(LoopSource3::application("org.example.player", 1), bus);
    patch.connect(LoopSource3::system(1), bus);
    ASSERT_EQ(patch.graph.cables.size(), 4u);
    EXPECT_EQ(patch.graph.cables[1].pan, -1);
    EXPECT_EQ(patch.graph.cables[2].pan, 1);
    EXPECT_EQ(patch.graph.cables[3].pan, 1);
    // The two sides of one application fold into a single entry with side 0, and system side 1 is
    // likewise listed as side 0. The order follows the first cable of each.
    const std::vector<LoopSource3> connected{LoopSource3::input(2), LoopSource3::application("org.example.player", 0),
                                             LoopSource3::system(0)};
    EXPECT_EQ(patch.graph.connectedSources(), connected);
    EXPECT_EQ(patch.apps(), std::set<std::string>{"org.example.player"});
    EXPECT_TRUE(patch.wholeSystem());
    EXPECT_TRUE(patch.needsInput());

    // A cable to a missing bus is made; the structural check catches it.
    patch.connect(LoopSource3::input(3), Uuid::make());
    // Connect does not throw for an unknown bus id; the cable is simply counted.
    EXPECT_EQ(patch.graph.cables.size(), 5u);
}

TEST(LoopPatch, HardwareInputsGroupByDevice) {
    auto patch = LoopPatch3::standard();
    const auto bus = patch.graph.buses[0].id;
    patch.connect(LoopSource3::application("org.example.player", 0), bus);
    // Application sound is not hardware, so it opens no device and asks for no input.
    EXPECT_TRUE(patch.graph.hardwareInputs().empty());
    EXPECT_FALSE(patch.needsInput());

    patch.connect(LoopSource3::input(1), bus);
    patch.connect(LoopSource3::interface("usb-b", 4), bus);
    patch.connect(LoopSource3::input(0), bus);
    auto groups = patch.graph.hardwareInputs();
    ASSERT_EQ(groups.size(), 2u);
    // Plain inputs are grouped under the graph's own device, which is still the empty name here.
    // They keep the order of the cables, 1 before 0, and are not sorted.
    EXPECT_EQ(groups[""], (std::vector<LoopSource3>{LoopSource3::input(1), LoopSource3::input(0)}));
    // Renaming the graph's device moves the plain inputs to the new key, while the interface
    // source keeps the name it carries.
    patch.graph.device = "desk";
    groups = patch.graph.hardwareInputs();
    EXPECT_EQ(groups["desk"].size(), 2u);
    EXPECT_EQ(groups["usb-b"], std::vector<LoopSource3>{LoopSource3::interface("usb-b", 4)});
}

TEST(LoopPatch, TrimsAreSharedBySidesAndNeverNeutral) {
    auto graph = LoopGraph3::standard();
    // The trim is set through side 1 and read back through either side, because both sides share
    // one entry.
    graph.setMix({-6, false}, LoopSource3::system(1));
    EXPECT_EQ(graph.mix(LoopSource3::system(0)).gainDB, -6);
    EXPECT_EQ(graph.mix(LoopSource3::system(1)).gainDB, -6);
    graph.setMix({3, true}, LoopSource3::application("a", 1));
    EXPECT_EQ(graph.mix(LoopSource3::application("a", 0)), (LoopSourceMix3{3, true}));
    // A source without an entry reads as the neutral trim, 0 dB and not muted.
    EXPECT_EQ(graph.mix(LoopSource3::application("b", 0)), LoopSourceMix3{});
    EXPECT_EQ(graph.mix(LoopSource3::input(0)), LoopSourceMix3{});
    ASSERT_TRUE(graph.sourceMix);
    EXPECT_EQ(graph.sourceMix->size(), 2u);

    // Setting a neutral trim removes the entry, and removing the last one clears the whole
    // optional, so the key is left out of the JSON. -0.0 equals 0 and counts as neutral too.
    graph.setMix({0, false}, LoopSource3::system(0));
    graph.setMix({-0.0, false}, LoopSource3::application("a", 0));
    EXPECT_FALSE(graph.sourceMix);
    const auto text = json::write(graph.toJson());
    EXPECT_EQ(text.find("sourceMix"), std::string::npos);

    // Muted at 0 dB is not neutral.
    graph.setMix({0, true}, LoopSource3::input(5));
    EXPECT_TRUE(graph.sourceMix);
}

// A trim belongs to both sides of a source, so it may go only when the last listed side goes.
TEST(LoopPatch, RemoveKeepsATrimStillShared) {
    auto patch = LoopPatch3::standard();
    const auto bus = patch.graph.buses[0].id;
    const auto left = LoopSource3::application("a", 0), right = LoopSource3::application("a", 1);
    patch.connect(left, bus);
    patch.connect(right, bus);
    patch.connect(LoopSource3::input(0), bus);
    patch.graph.setMix({-3, false}, left);
    patch.graph.setMix({-4, false}, LoopSource3::input(0));

    // Drops the left listing and its cable. The right side is still listed, so the shared -3 dB
    // stays.
    patch.remove(left);
    EXPECT_EQ(patch.sources, (std::vector<LoopSource3>{right, LoopSource3::input(0)}));
    EXPECT_EQ(patch.graph.cables.size(), 2u);
    EXPECT_EQ(patch.graph.mix(right).gainDB, -3);

    // No side of the application is left, so its trim goes too and the source reads as neutral
    // again.
    patch.remove(right);
    EXPECT_EQ(patch.graph.mix(right), LoopSourceMix3{});
    // This was the last trim, so the optional itself is cleared and not left as an empty list.
    patch.remove(LoopSource3::input(0));
    EXPECT_FALSE(patch.graph.sourceMix);
    EXPECT_TRUE(patch.graph.cables.empty());
}

// Sets nearly every field away from its default, so that a field lost in writing or reading breaks
// the equality.
TEST(LoopPatch, JsonRoundTripKeepsEverything) {
    auto patch = LoopPatch3::standard();
    auto second = LoopBus3::make("Voice 人声");
    second.monitor = true;
    // The fractional gains here, -2.5, -12.25 and 1.5, are exact in binary, so comparing them does
    // not depend on decimal rounding.
    second.gainDB = -2.5;
    patch.graph.buses.push_back(second);
    patch.graph.device = "desk";
    patch.graph.output = "speakers";
    patch.connect(LoopSource3::input(3), patch.graph.buses[0].id);
    patch.connect(LoopSource3::interface("usb", 1), second.id);
    patch.connect(LoopSource3::application("org.example.player", 1), second.id);
    patch.connect(LoopSource3::system(0), patch.graph.buses[0].id);
    patch.graph.cables[0].gainDB = -12.25;
    patch.graph.cables[1].muted = true;
    patch.graph.setMix({-6, true}, LoopSource3::application("org.example.player", 1));
    patch.graph.setMix({1.5, false}, LoopSource3::input(3));
    patch.sources.push_back(LoopSource3::input(7));  // listed without a cable

    const auto back = roundTrip(patch);
    EXPECT_EQ(back, patch);

    // The pointers that find returns below point into this value, so it has to stay alive while
    // they are used.
    const auto value = patch.toJson();
    const auto* graph = value.find("graph");
    ASSERT_TRUE(graph);
    const auto* mix = graph->find("sourceMix");
    ASSERT_TRUE(mix);
    EXPECT_EQ(mix->items().size(), 4u);  // key, trim, key, trim
    const auto text = json::write(value);
    // A source is an object whose one key names the case, with its arguments under _0, _1 and so
    // on in order.
    EXPECT_NE(text.find("{\"input\":{\"_0\":3}}"), std::string::npos) << text;
    EXPECT_NE(text.find("{\"interface\":{\"_0\":\"usb\",\"_1\":1}}"), std::string::npos) << text;
    EXPECT_NE(text.find(patch.graph.buses[0].id.text()), std::string::npos);
}

TEST(LoopPatch, SourceObjectsNeedExactlyOneCase) {
    // Ends inside the open sources array; each case adds one source and the closing "]}".
    const std::string head = R"({"graph":{"device":"","output":"","buses":[],"cables":[]},"sources":[)";
    struct Case {
        const char* source;
        bool reads;
    };
    // Exactly one known case must be present: two are refused, and so is none, whether the object
    // is empty or has just an unknown key. An unknown key beside a known one is ignored, and
    // reading does not check the range of a channel, so 500 passes.
    const Case cases[] = {
        {R"({"input":{"_0":1},"system":{"_0":0}})", false},
        {R"({})", false},
        {R"({"mystery":{"_0":1}})", false},
        {R"({"system":{"_0":1},"colour":"red"})", true},
        {R"({"input":{"_0":500}})", true},
    };
    for (const auto& c : cases) {
        const std::string text = head + c.source + "]}";
        if (c.reads) {
            EXPECT_NO_THROW(read(text)) << c.source;
        } else {
            try {
                read(text);
                // Reached when read accepts a source it should refuse. It records a failure and
                // the loop goes on to the next case.
                ADD_FAILURE() << c.source;
            } catch (const Failure& e) {
                EXPECT_STREQ(e.what(), "Invalid number of keys found, expected one.") << c.source;
            }
        }
    }
    // Reading past the unknown key must also yield the right source, not merely avoid an error.
    EXPECT_EQ(read(head + R"({"system":{"_0":1},"colour":"red"}]})").sources[0], LoopSource3::system(1));
}

TEST(LoopPatch, ShapeAndTypeErrorsRefuseReading) {
    // One fault each: the sources list is missing, the device is a number, the bus id is not a
    // UUID, a sourceMix key has no trim after it, and a channel is a fraction.
    const char* bad[] = {
        R"({"graph":{"device":"","output":"","buses":[],"cables":[]}})",
        R"({"graph":{"device":1,"output":"","buses":[],"cables":[]},"sources":[]})",
        R"({"graph":{"device":"","output":"","buses":[{"id":"nope","name":"M","gainDB":0,"muted":false,"monitor":false,"record":true}],"cables":[]},"sources":[]})",
        R"({"graph":{"device":"","output":"","buses":[],"cables":[],"sourceMix":[{"system":{"_0":0}}]},"sources":[]})",
        R"({"graph":{"device":"","output":"","buses":[],"cables":[]},"sources":[{"input":{"_0":1.5}}]})",
    };
    // The type of the exception is checked and not its message; the text is printed to show which
    // entry was accepted.
    for (const char* text : bad) EXPECT_THROW(read(text), Failure) << text;
}
