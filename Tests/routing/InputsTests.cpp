// Source labels and titles, and the channel map of one interface: reading it off the cables and
// rewiring a patch to a wanted map.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/Failure.h"
#include "core/Lang.h"
#include "routing/LoopInputs3.h"

using namespace quillmar;
using namespace quillmar::routing;

namespace {

devices::AudioPort3 port(std::string id, std::string name, int channels, std::vector<std::string> labels = {}) {
    devices::AudioPort3 p;
    p.id = std::move(id);
    p.name = std::move(name);
    p.channels = channels;
    p.labels = std::move(labels);
    // Labels always match the channel count, up to 96. The missing ones become empty strings:
    // "pod" gets two empty labels, and "wide" gets 96 for its 100 channels.
    p.labels.resize(std::min<std::size_t>(std::size_t(channels), 96));
    return p;
}

struct Inputs : ::testing::Test {
    // "desk" mixes named channels with unnamed ones, "pod" has no labels, and "wide" has more
    // channels than can be mapped.
    std::vector<devices::AudioPort3> inputs{port("desk", "Desk", 4, {"Mic", "", "Guitar", ""}), port("pod", "Pod", 2),
                                            port("wide", "Wide", 100)};
    std::vector<appaudio::AppEntry3> apps{{"org.example.player", "Player"}};
    LoopPatch3 patch = LoopPatch3::standard();
    // Has to stay below `patch`, because members are initialised in the order of their declaration
    // and this one reads the first bus.
    Uuid mix = patch.graph.buses[0].id;
    Uuid second;

    void SetUp() override {
        Lang::setEnglish(true);
        auto bus = LoopBus3::make("Voice");
        second = bus.id;
        // Appended after the standard bus, so the order of buses is `mix`, then `second`. The
        // order of mapped cables depends on it.
        patch.graph.buses.push_back(bus);
    }
    // The language is shared by the whole process, so it is set back for the tests that follow.
    void TearDown() override { Lang::setEnglish(false); }

    // Made anew for each use, so that edits to the patch made between two checks are taken into
    // account.
    LoopInputs3 view() const { return {patch, inputs, apps}; }
    std::string refusal(const std::string& device, const LoopChannelMap3& wanted) const {
        try {
            view().mapped(device, wanted);
        } catch (const OpusError& e) {
            return e.message();
        }
        return "<none>";
    }
};

}  // namespace

TEST_F(Inputs, LabelsNameTheAppTheSideAndTheChannel) {
    patch.graph.device = "desk";
    struct Case {
        LoopSource3 source;
        const char* english;
        const char* chinese;
    };
    // Channels count from 0 in a source and from 1 in a label, so input(7) reads "IN 8". System
    // side 3 reads as right, just as side 1 does. An application that is not in the list falls
    // back to its identifier.
    const Case cases[] = {
        {LoopSource3::application("org.example.player", 0), "Player · L", "Player · L"},
        {LoopSource3::application("org.example.player", 1), "Player · R", "Player · R"},
        {LoopSource3::application("org.example.gone", 1), "org.example.gone · R", "org.example.gone · R"},
        {LoopSource3::system(0), "System audio · L", "系统声音 · L"},
        {LoopSource3::system(3), "System audio · R", "系统声音 · R"},
        {LoopSource3::input(0), "IN 1 · Mic", "IN 1 · Mic"},
        {LoopSource3::input(1), "IN 2", "IN 2"},  // an empty channel label
        {LoopSource3::input(7), "IN 8", "IN 8"},  // beyond the device's labels
        {LoopSource3::interface("desk", 2), "IN 3 · Guitar", "IN 3 · Guitar"},
        {LoopSource3::interface("unlisted", 0), "IN 1", "IN 1"},
    };
    for (const auto& c : cases) {
        Lang::setEnglish(true);
        EXPECT_EQ(view().label(c.source), c.english);
        Lang::setEnglish(false);
        EXPECT_EQ(view().label(c.source), c.chinese);
    }
    // input(0) now belongs to a device that is not in the list, so the label "Mic" is no longer
    // found and only the number remains.
    patch.graph.device = "unlisted";
    EXPECT_EQ(view().label(LoopSource3::input(0)), "IN 1");
}

TEST_F(Inputs, TitlesNameTheDeviceOnlyWhenSeveralInterfacesAreUsed) {
    patch.graph.device = "desk";
    patch.connect(LoopSource3::input(3), mix);
    // A title leaves out the channel's label and, while one interface is in use, the device's name
    // too.
    EXPECT_EQ(view().title(LoopSource3::input(3)), "IN 4");
    EXPECT_EQ(view().title(LoopSource3::system(1)), "System audio");
    EXPECT_EQ(view().title(LoopSource3::application("org.example.player", 1)), "Player");
    EXPECT_EQ(view().title(LoopSource3::application("org.example.gone", 0)), "org.example.gone");

    // A second interface makes a bare "IN 4" ambiguous, so the device name now appears for both,
    // including the channel that was cabled before.
    patch.connect(LoopSource3::interface("pod", 0), mix);
    EXPECT_EQ(view().title(LoopSource3::input(3)), "Desk · IN 4");
    EXPECT_EQ(view().title(LoopSource3::interface("pod", 0)), "Pod · IN 1");
    // The device is not in the list and has no name to show, so its title stays at the channel
    // alone even with several interfaces in use.
    patch.connect(LoopSource3::interface("unlisted", 1), mix);
    EXPECT_EQ(view().title(LoopSource3::interface("unlisted", 1)), "IN 2");
}

// A cable is named by its source alone when the source's other side goes to the same bus: one stereo
// connection. A side on its own, a side whose partner goes elsewhere, and channels of an interface keep
// their side or channel.
TEST_F(Inputs, ACableOfBothSidesIsNamedOnce) {
    patch.graph.device = "desk";
    const auto player = [](std::int64_t side) { return LoopSource3::application("org.example.player", side); };
    patch.connect(player(0), mix);
    patch.connect(player(1), mix);
    patch.connect(LoopSource3::system(0), mix);
    patch.connect(LoopSource3::system(1), second);
    // Connected right side first, to show that the order of the cables does not matter for finding
    // a pair.
    patch.connect(LoopSource3::application("org.example.gone", 1), second);
    patch.connect(LoopSource3::application("org.example.gone", 0), second);
    patch.connect(LoopSource3::input(0), mix);
    patch.connect(LoopSource3::input(1), mix);
    // Looks a cable up by source and bus together, and gives "<no cable>" if the patch lacks it,
    // so that a wrong setup fails visibly.
    const auto named = [&](const LoopSource3& source, const Uuid& bus) {
        for (const auto& cable : patch.graph.cables)
            if (cable.source == source && cable.bus == bus) return view().cableSource(cable);
        return std::string("<no cable>");
    };
    struct Case {
        LoopSource3 source;
        Uuid bus;
        const char* english;
        const char* chinese;
    };
    const Case cases[] = {
        {player(0), mix, "Player", "Player"},
        {player(1), mix, "Player", "Player"},
        {LoopSource3::application("org.example.gone", 0), second, "org.example.gone", "org.example.gone"},
        {LoopSource3::system(0), mix, "System audio · L", "系统声音 · L"},  // its right side goes to another bus
        {LoopSource3::system(1), second, "System audio · R", "系统声音 · R"},
        {LoopSource3::input(0), mix, "IN 1 · Mic", "IN 1 · Mic"},           // two channels, not two sides
    };
    for (const auto& c : cases) {
        Lang::setEnglish(true);
        EXPECT_EQ(named(c.source, c.bus), c.english);
        Lang::setEnglish(false);
        EXPECT_EQ(named(c.source, c.bus), c.chinese);
    }

    // The right side taken off: the left one is a side on its own again.
    std::erase_if(patch.graph.cables, [&](const LoopCable3& c) { return c.source == player(1); });
    Lang::setEnglish(true);
    // The name is worked out from the cables present now, so removing the partner brings the side
    // back at once.
    EXPECT_EQ(named(player(0), mix), "Player · L");
}

TEST_F(Inputs, TheMapFollowsTheCablesOfOneDevice) {
    patch.graph.device = "desk";
    patch.connect(LoopSource3::input(0), mix);
    patch.connect(LoopSource3::input(1), second);
    patch.connect(LoopSource3::interface("pod", 1), mix);
    patch.connect(LoopSource3::system(0), mix);
    // Cable 1 is input(1) on the second bus, the second one connected. The other input cables keep
    // their starting pan of 0.
    patch.graph.cables[1].pan = -0.5;
    // The map goes from bus to channel to pan. Sources of other devices and the system source are
    // left out of it.
    EXPECT_EQ(view().map("desk"), (LoopChannelMap3{{mix, {{0, 0.0}}}, {second, {{1, -0.5}}}}));
    EXPECT_EQ(view().map("pod"), (LoopChannelMap3{{mix, {{1, 0.0}}}}));
    EXPECT_TRUE(view().map("wide").empty());
    // Interface sources naming the main device are not its input channels.
    patch.connect(LoopSource3::interface("desk", 3), mix);
    // The first bus now has two channels for "desk": 0, cabled as an input, and 3, cabled as an
    // interface source.
    EXPECT_EQ(view().map("desk").at(mix).size(), 2u);
}

TEST_F(Inputs, TheSameMapChangesNothing) {
    patch.graph.device = "desk";
    patch.connect(LoopSource3::input(2), mix);
    // An empty result means that there is nothing to change, so the caller can keep its patch.
    EXPECT_FALSE(view().mapped("desk", {{mix, {{2, 0.0}}}}));
    // A bus listed with no channels counts the same as a bus that is not listed.
    EXPECT_FALSE(view().mapped("desk", {{mix, {{2, 0.0}}}, {second, {}}}));
    EXPECT_FALSE(view().mapped("pod", {}));
}

TEST_F(Inputs, AFirstMapMakesTheDeviceTheMainInput) {
    // A source that is no interface channel, laid first to show that mapping leaves it alone. The
    // patch has no main device yet.
    patch.connect(LoopSource3::system(0), mix);
    // Buses and channels are deliberately given out of order, to show that the result follows the
    // patch's bus order and not this list.
    auto next = view().mapped("desk", {{second, {{3, 1.0}, {1, -1.0}}}, {mix, {{0, 0.25}}}});
    ASSERT_TRUE(next);
    EXPECT_EQ(next->graph.device, "desk");
    // Bus order, then ascending channels; the system source and its cable stay first.
    std::vector<std::pair<LoopSource3, double>> wired;
    for (const auto& c : next->graph.cables) wired.emplace_back(c.source, c.pan);
    EXPECT_EQ(wired, (std::vector<std::pair<LoopSource3, double>>{{LoopSource3::system(0), -1.0},
                                                                 {LoopSource3::input(0), 0.25},
                                                                 {LoopSource3::input(1), -1.0},
                                                                 {LoopSource3::input(3), 1.0}}));
    // The system source and the three channels of "desk", each listed once.
    EXPECT_EQ(next->sources.size(), 4u);
    next->validateStructure();

    // Another device then maps as interface channels, leaving the main device alone.
    patch = *next;
    auto pod = view().mapped("pod", {{mix, {{1, 0.0}}}});
    ASSERT_TRUE(pod);
    // The main input is taken only while none is set. "pod" therefore does not replace "desk", and
    // its channel is wired as an interface source.
    EXPECT_EQ(pod->graph.device, "desk");
    EXPECT_EQ(pod->graph.cables.back().source, LoopSource3::interface("pod", 1));
}

TEST_F(Inputs, ANewPanKeepsTheCableAndAnEmptyMapRemovesTheDevice) {
    patch.graph.device = "desk";
    patch.connect(LoopSource3::input(2), mix);
    patch.connect(LoopSource3::input(0), second);
    patch.connect(LoopSource3::interface("pod", 0), mix);
    // Remembered to show that a changed pan edits the existing cable and does not replace it with
    // a new one.
    const auto id = patch.graph.cables[0].id;
    // Gives input(0) a trim of its own, which must vanish later together with that channel.
    patch.graph.setMix({-6, false}, LoopSource3::input(0));

    // The wanted map is complete, not a list of changes. Channel 0 has to be named again although
    // it stays as it is, since leaving it out would remove it.
    auto panned = view().mapped("desk", {{mix, {{2, -0.5}}}, {second, {{0, 0.0}}}});
    ASSERT_TRUE(panned);
    ASSERT_EQ(panned->graph.cables.size(), 3u);
    EXPECT_EQ(panned->graph.cables[0].id, id);
    EXPECT_EQ(panned->graph.cables[0].pan, -0.5);

    // Starts from the same patch as the call before, because mapped() returns a changed copy and
    // leaves the original alone. Only the cables of "desk" go.
    auto cleared = view().mapped("desk", {});
    ASSERT_TRUE(cleared);
    ASSERT_EQ(cleared->graph.cables.size(), 1u);
    EXPECT_EQ(cleared->graph.cables[0].source, LoopSource3::interface("pod", 0));
    EXPECT_EQ(cleared->sources, (std::vector<LoopSource3>{LoopSource3::interface("pod", 0)}));
    EXPECT_FALSE(cleared->graph.sourceMix);  // the dropped channel's trim went with it
}

TEST_F(Inputs, RefusesWhatIsNotAvailable) {
    const auto unavailable = "Interface or channel unavailable.";
    // NaN compares false with both -1 and 1, so a plain check for values outside the range would
    // miss it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::string device;
        LoopChannelMap3 wanted;
    };
    // Each case breaks one rule: the device and the bus must exist, the channel must lie inside
    // the device and below 96, and the pan must be a number from -1 to 1. Channel 4 of "desk"
    // fails because its four channels are numbered 0 to 3.
    const Case cases[] = {
        {"no device", "", {{mix, {{0, 0.0}}}}},
        {"an unlisted device", "unlisted", {{mix, {{0, 0.0}}}}},
        {"an unknown bus", "desk", {{Uuid::make(), {{0, 0.0}}}}},
        {"the channel count", "desk", {{mix, {{4, 0.0}}}}},
        {"a negative channel", "desk", {{mix, {{-1, 0.0}}}}},
        {"channel 96 of 100", "wide", {{mix, {{96, 0.0}}}}},
        {"a pan above 1", "desk", {{mix, {{0, 1.01}}}}},
        {"a pan below -1", "desk", {{mix, {{0, -1.5}}}}},
        {"a NaN pan", "desk", {{mix, {{0, nan}}}}},
    };
    for (const auto& c : cases) EXPECT_EQ(refusal(c.device, c.wanted), unavailable) << c.what;
    // Channel 95 is the last one that can be mapped, however many the device has.
    EXPECT_EQ(refusal("wide", {{mix, {{95, 0.0}}}}), "<none>");
    Lang::setEnglish(false);
    // An empty device name is refused even when no channel is wanted, whereas a listed device with
    // an empty map is simply no change.
    EXPECT_EQ(refusal("", {}), "声卡或通道不可用。");
}

TEST_F(Inputs, ChannelsOfTheMonitoredDeviceAreRefused) {
    patch.graph.output = "desk";
    // The monitored bus is not the one the channel is cabled to. One monitored bus is enough for
    // the output device to be refused as an input.
    patch.graph.buses[1].monitor = true;
    EXPECT_EQ(refusal("desk", {{mix, {{0, 0.0}}}}), "Choose a different monitor output first to prevent feedback.");
    EXPECT_EQ(refusal("pod", {{mix, {{0, 0.0}}}}), "<none>");
    // With no bus monitored nothing is played to the output device, so its channels may be used
    // even though it is still selected.
    patch.graph.buses[1].monitor = false;
    EXPECT_EQ(refusal("desk", {{mix, {{0, 0.0}}}}), "<none>");
}

TEST(InputsBudget, WithoutADeskTakesGetTheCap) {
    // A null pointer is a valid argument and gives the full amount, the same number that the
    // hardware tests hand to their mixer.
    EXPECT_EQ(LoopInputs3::budget(nullptr), 100'663'296);
}
