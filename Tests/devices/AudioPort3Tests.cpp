/*
 * Builds audio graphs by hand and checks how AudioPort3 turns them into device lists, channel
 * choices, descriptions and node ids. The listing tests hand a graph straight to hardware(); the
 * resolve and route tests read it from a fake audio system. That system is installed for the whole
 * process, so whoever replaces it must put the previous one back. The last test runs the real
 * layer against an empty runtime folder and expects empty lists and the same messages.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <limits>
#include <memory>

#include "core/Failure.h"
#include "devices/AudioPort3.h"
#include "platform/audio/VirtualDevices.h"
#include "platform/audio/fake/FakeAudio.h"

namespace quillmar::devices {
namespace {

using platform::AudioGraph;
using platform::AudioNodeInfo;
using platform::AudioPortInfo;
using platform::PortDirection;

AudioNodeInfo node(std::uint32_t id, std::string name, std::string mediaClass, std::vector<std::string> positions = {},
                   std::string description = "", double rate = 0) {
    // The channel count is left at its default, so a listing has to work it out from positions or
    // ports unless a test sets it afterwards.
    AudioNodeInfo n;
    n.id = id;
    n.name = std::move(name);
    n.mediaClass = std::move(mediaClass);
    n.positions = std::move(positions);
    n.description = std::move(description);
    n.rate = rate;
    return n;
}

void addPorts(AudioGraph& g, std::uint32_t nodeId, PortDirection direction, std::vector<std::string> channels,
              bool monitor = false) {
    // Port indexes restart at 0 with each call, so the inputs and the monitors of one node can
    // carry the same numbers.
    std::uint32_t index = 0;
    // Ids count on from 1000 over the whole graph: the first port is 1000 and the fourth 1003,
    // whichever node they belong to.
    for (auto& c : channels)
        g.ports.push_back({std::uint32_t(g.ports.size() + 1000), nodeId, direction, index++, std::move(c), monitor});
}

std::vector<std::string> ids(const std::vector<AudioPort3>& list) {
    std::vector<std::string> out;
    for (const auto& p : list) out.push_back(p.id);
    return out;
}

TEST(AudioPort3Listing, DirectionsAndExclusions) {
    AudioGraph g;
    g.nodes = {
        node(1, "speakers", "Audio/Sink", {"FL", "FR"}, "Speakers", 44100),
        node(2, "mic", "Audio/Source", {"MONO", "MONO"}),  // two inputs, no outputs
        node(3, "interface", "Audio/Duplex", {"AUX0", "AUX1", "AUX2", "AUX3"}, "Interface"),
        node(4, "", "Audio/Sink", {"FL", "FR"}),  // no identifier
        node(5, std::string(platform::virtualBusNode), "Audio/Sink", {"FL", "FR"}),
        node(6, std::string(platform::playbackRoutePrefix) + "player", "Audio/Sink", {"FL", "FR"}),
        node(7, "virtual-mic", "Audio/Source/Virtual", {"MONO"}),
        node(8, "some-app", "Stream/Output/Audio", {"FL", "FR"}),
        node(9, "midi", "Midi/Bridge"),
        node(10, "portless", "Audio/Sink"),  // no channels at all
        node(11, std::string(platform::playbackRoutePrefix), "Audio/Source", {"FL"}),
        node(12, "studio.quillmar.virtual-bus.2", "Audio/Sink", {"FL", "FR"}),  // equal, not a prefix
    };
    // The duplex node appears in both directions. The virtual bus is excluded by its whole name,
    // so the same name with ".2" added stays, while playback routes are excluded by how the name
    // begins, even when nothing follows the prefix.
    EXPECT_EQ(ids(AudioPort3::hardware(g, true)),
              (std::vector<std::string>{"speakers", "interface", "studio.quillmar.virtual-bus.2"}));
    EXPECT_EQ(ids(AudioPort3::hardware(g, false)), (std::vector<std::string>{"mic", "interface", "virtual-mic"}));
}

TEST(AudioPort3Listing, ChannelsLabelsNamesAndRates) {
    AudioGraph g;
    // Stands in for nodes that give no rate of their own.
    g.clockRate = 48000;
    auto declared = node(20, "declared", "Audio/Sink", {"FL", "FR"}, "Declared");
    declared.channels = 6;  // audio.channels wins; missing labels stay empty
    auto ported = node(21, "ported", "Audio/Sink");
    addPorts(g, 21, PortDirection::in, {"FR", "FL", "RL"});
    // Monitor ports repeat what a sink plays. If they were counted, this node would seem to have
    // six channels instead of three.
    addPorts(g, 21, PortDirection::out, {"FL", "FR", "RL"}, true);  // monitors
    // The ports were added as FR 0, FL 1, RL 2. After the swap FL has index 0 and FR index 1, so
    // sorting by index gives FL, FR, RL although FR still comes first in the graph.
    std::swap(g.ports[0].index, g.ports[1].index);                   // listed out of order
    auto wide = node(22, "wide", "Audio/Source", {}, "Wide", 2'000'000);
    wide.channels = 128;
    // A negative rate counts as not given and falls back to the clock, unlike the far too large
    // one above, which becomes 0.
    auto unlabelled = node(23, "unlabelled", "Audio/Source", {}, "", -1);
    addPorts(g, 23, PortDirection::out, {"", "AUX1"});
    g.nodes = {declared, ported, wide, unlabelled};

    auto outputs = AudioPort3::hardware(g, true);
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[0].channels, 6);
    EXPECT_EQ(outputs[0].labels, (std::vector<std::string>{"FL", "FR", "", "", "", ""}));
    EXPECT_EQ(outputs[0].sampleRate, 48000);  // from the graph's clock
    EXPECT_EQ(outputs[1].channels, 3);        // input ports only, in port order
    EXPECT_EQ(outputs[1].labels, (std::vector<std::string>{"FL", "FR", "RL"}));
    // With an empty description the shown name is made from the node id, not from the node's own
    // name.
    EXPECT_EQ(outputs[1].name, "Audio 21");
    EXPECT_EQ(outputs[1].objectID, 21u);

    auto inputs = AudioPort3::hardware(g, false);
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0].channels, 128);
    // Labels stop at 96 entries while the channel count stays at 128, so code that walks the
    // channels must not index the labels unchecked.
    EXPECT_EQ(inputs[0].labels.size(), 96u);
    EXPECT_EQ(inputs[0].sampleRate, 0);  // out of range
    // A rate of 0 means unknown and is left out of the text.
    EXPECT_EQ(inputs[0].description(), "Wide · 128 ch");
    EXPECT_EQ(inputs[1].channels, 2);
    // A port without a label keeps its place, so that labels still line up with channel numbers.
    EXPECT_EQ(inputs[1].labels, (std::vector<std::string>{"", "AUX1"}));
    EXPECT_EQ(inputs[1].sampleRate, 48000);
}

TEST(AudioPort3Listing, DefaultFirstOthersStable) {
    AudioGraph g;
    for (std::uint32_t i = 1; i <= 4; ++i) g.nodes.push_back(node(i, "out" + std::to_string(i), "Audio/Sink", {"FL", "FR"}));
    EXPECT_EQ(ids(AudioPort3::hardware(g, true)), (std::vector<std::string>{"out1", "out2", "out3", "out4"}));
    for (const auto& p : AudioPort3::hardware(g, true)) EXPECT_FALSE(p.isDefault);

    g.defaultSink = "out3";
    g.defaultSource = "out1";  // a source default says nothing about sinks
    auto list = AudioPort3::hardware(g, true);
    // Only the default moves to the front; the others keep the order of the graph.
    EXPECT_EQ(ids(list), (std::vector<std::string>{"out3", "out1", "out2", "out4"}));
    EXPECT_TRUE(list[0].isDefault);
    EXPECT_FALSE(list[1].isDefault);

    // A default that names no listed device changes nothing and adds no entry.
    g.defaultSink = "gone";
    EXPECT_EQ(ids(AudioPort3::hardware(g, true)), (std::vector<std::string>{"out1", "out2", "out3", "out4"}));
}

TEST(AudioPort3Channels, StereoPairsAndSupports) {
    using Pairs = std::vector<std::array<int, 2>>;
    EXPECT_EQ(AudioPort3::stereoPairs(-1), Pairs{});
    EXPECT_EQ(AudioPort3::stereoPairs(0), Pairs{});
    EXPECT_EQ(AudioPort3::stereoPairs(1), Pairs{});
    EXPECT_EQ(AudioPort3::stereoPairs(2), (Pairs{{0, 1}}));
    EXPECT_EQ(AudioPort3::stereoPairs(3), (Pairs{{0, 1}}));
    // Pairs start at even channels and a leftover channel is dropped: of five channels, the one
    // with index 4 is in no pair.
    EXPECT_EQ(AudioPort3::stereoPairs(5), (Pairs{{0, 1}, {2, 3}}));
    EXPECT_EQ(AudioPort3::stereoPairs(6), (Pairs{{0, 1}, {2, 3}, {4, 5}}));

    // So large that the number of available channels never decides the result, which leaves the
    // other rules to be tested alone.
    constexpr auto any = std::numeric_limits<std::int64_t>::max();
    std::vector<int> ninetySix;
    for (int i = 0; i < 96; ++i) ninetySix.push_back(i);
    auto ninetySeven = ninetySix;
    // One more than the limit: 97 different channels are refused even when the device has enough.
    ninetySeven.push_back(96);
    struct Case {
        std::vector<int> channels;
        bool stereo;
        std::int64_t available;
        bool expected;
    };
    // Channels are counted from 0, so with three available 2 is the last valid one and 3 is
    // refused. Outside stereo the order is free, as {5, 1, 3} of 6 shows, but an empty list and
    // repeats are not allowed.
    const Case cases[] = {
        {{0, 1}, true, 2, true},       {{2, 3}, true, 4, true},        {{2, 3}, true, any, true},
        {{1, 2}, true, any, false},    // odd start
        {{3, 2}, true, any, false},    // order
        {{0, 2}, true, any, false},    // not neighbours
        {{0}, true, any, false},       {{0, 1, 2}, true, any, false},  // stereo means two
        {{0, 0}, false, any, false},   // repeat
        {{}, false, any, false},       {ninetySix, false, 96, true},   {ninetySix, false, 95, false},
        {ninetySeven, false, any, false},
        {{-1}, false, any, false},     {{3}, false, 3, false},         {{2}, false, 3, true},
        {{5, 1, 3}, false, 6, true},   {{0}, false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.channels) + (c.stereo ? " stereo" : "") + " of " +
                     std::to_string(c.available));
        EXPECT_EQ(AudioPort3::supports(c.channels, c.stereo, c.available), c.expected);
    }
}

TEST(AudioPort3Description, RateShownOnlyWhenKnown) {
    struct Case {
        double rate;
        const char* expected;
    };
    // The rate is rounded to whole hertz: 44100.4 becomes 44100 and 88199.5 becomes 88200.
    for (auto c : {Case{48000, "Desk · 8 ch · 48000 Hz"}, Case{44100.4, "Desk · 8 ch · 44100 Hz"},
                   Case{88199.5, "Desk · 8 ch · 88200 Hz"}, Case{0, "Desk · 8 ch"}}) {
        AudioPort3 port{.id = "desk", .name = "Desk", .channels = 8, .sampleRate = c.rate};
        EXPECT_EQ(port.description(), c.expected);
    }
}

// Installs a fake audio layer for one test.
class WithFakeAudio : public ::testing::Test {
protected:
    void SetUp() override {
        AudioGraph g;
        g.nodes = {node(40, "desk", "Audio/Sink", {"FL", "FR"}, "Desk"), node(41, "phones", "Audio/Sink", {"FL", "FR"}),
                   node(42, "mic", "Audio/Source", {"MONO"})};
        g.defaultSink = "desk";
        fake = std::make_shared<platform::FakeAudio>(g);
        // Installing returns the system that was active before, which TearDown needs.
        previous = platform::installAudioSystem(fake);
    }
    void TearDown() override { platform::installAudioSystem(previous); }

    std::shared_ptr<platform::FakeAudio> fake;
    std::shared_ptr<platform::AudioSystem> previous;
};

constexpr const char* outputGone = "所选设备不可用，请在母带面板重新选择";
constexpr const char* inputGone = "输入通道不可用，请刷新声卡或减少通道数";

// Turns a thrown OpusError into its message. Other exceptions pass through and fail the test, and
// the bracketed text shows that nothing was thrown.
std::string failure(auto&& f) {
    try {
        f();
    } catch (const OpusError& e) {
        return e.message();
    }
    return "(no failure)";
}

TEST_F(WithFakeAudio, Resolve) {
    EXPECT_EQ(AudioPort3::resolve("phones", true), 41u);
    EXPECT_EQ(AudioPort3::resolve("mic", false), 42u);
    EXPECT_EQ(failure([] { AudioPort3::resolve("", true); }), outputGone);
    EXPECT_EQ(failure([] { AudioPort3::resolve("", false); }), inputGone);
    // The device exists, but as a source, so the direction has to match as well as the id.
    EXPECT_EQ(failure([] { AudioPort3::resolve("mic", true); }), outputGone);
    EXPECT_EQ(failure([] { AudioPort3::resolve("Desk", true); }), outputGone);  // exact id, not the name
    fake->setAvailable(false);
    EXPECT_EQ(failure([] { AudioPort3::resolve("desk", true); }), outputGone);
    // Listing gives an empty result when the system is unavailable, where resolve() throws.
    EXPECT_TRUE(AudioPort3::hardware(true).empty());
}

TEST_F(WithFakeAudio, RouteEmptyIdTouchesNothing) {
    auto stream = fake->output({}, {});
    // An unchanged count afterwards proves that an empty id returns before the graph is read.
    int reads = fake->graphReads();
    AudioPort3::route(*stream, "");
    EXPECT_EQ(fake->graphReads(), reads);
    EXPECT_EQ(stream->target(), "");
    EXPECT_FALSE(stream->running());
}

TEST_F(WithFakeAudio, RouteSetsTheTargetAndChecksTheLink) {
    auto stream = fake->output({}, {});
    AudioPort3::route(*stream, "phones");
    EXPECT_EQ(stream->target(), "phones");
    EXPECT_TRUE(stream->running());

    // Routing again to the same device keeps the running stream.
    auto* fakeStream = fake->streams().front();
    AudioPort3::route(*stream, "phones");
    // Still one start: a second one would mean that the sound was interrupted for nothing.
    EXPECT_EQ(fakeStream->starts(), 1);

    // A link that lands elsewhere fails and leaves the stream stopped.
    auto other = fake->output({}, {});
    // The stream reports that it reached node 40, the desk, while "phones" is node 41, so the
    // check after starting has to fail.
    fake->streams().back()->setReached(40);
    EXPECT_EQ(failure([&] { AudioPort3::route(*other, "phones"); }), outputGone);
    EXPECT_FALSE(other->running());

    EXPECT_EQ(failure([&] { AudioPort3::route(*other, "mic"); }), outputGone);
    EXPECT_EQ(failure([&] { AudioPort3::route(*other, "unplugged"); }), outputGone);
}

TEST(AudioPort3NoServer, EmptyListsAndTheMessages) {
    std::string runtime = (std::filesystem::temp_directory_path() / "quillmar-no-pw-XXXXXX").string();
    // mkdtemp replaces the X characters in place, which is why the path is a mutable string.
    ASSERT_NE(::mkdtemp(runtime.data()), nullptr);
    // Copied into a string at once, because the setenv below may invalidate the pointer. Unset and
    // empty both end up as "", and both are restored as unset.
    std::string old = getenv("XDG_RUNTIME_DIR") ? getenv("XDG_RUNTIME_DIR") : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::unsetenv("PIPEWIRE_REMOTE");
    ::unsetenv("PIPEWIRE_RUNTIME_DIR");
    auto previous = platform::installAudioSystem(nullptr);  // the real layer

    EXPECT_TRUE(AudioPort3::hardware(true).empty());
    EXPECT_TRUE(AudioPort3::hardware(false).empty());
    EXPECT_EQ(failure([] { AudioPort3::resolve("quillmar-test-sink", true); }), outputGone);
    EXPECT_EQ(failure([] { AudioPort3::resolve("quillmar-test-input", false); }), inputGone);

    // The system comes back before the environment does, so the real layer is no longer installed
    // when the usual runtime folder is visible again.
    platform::installAudioSystem(previous);
    if (old.empty()) ::unsetenv("XDG_RUNTIME_DIR");
    else ::setenv("XDG_RUNTIME_DIR", old.c_str(), 1);
    std::filesystem::remove_all(runtime);
}

}  // namespace
}  // namespace quillmar::devices
