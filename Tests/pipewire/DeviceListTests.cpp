/*
 * Checks which graph nodes AudioPort3 lists as outputs or inputs, what it tells about them, and
 * how it turns a device name into a node id. The tests take a list for one direction and search it
 * by name, against the fixed devices of the test graph. Where another device is needed, a TestNode
 * adds it for the length of a scope.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "TestNode.h"
#include "core/Failure.h"
#include "devices/AudioPort3.h"
#include "platform/audio/VirtualDevices.h"

namespace quillmar::devices {
namespace {

using pipewiretest::TestNode;

// The result points into `list`, so the caller must keep the vector in a variable while using it.
// Null means that no entry has this id.
const AudioPort3* find(const std::vector<AudioPort3>& list, std::string_view id) {
    auto it = std::find_if(list.begin(), list.end(), [&](const AudioPort3& p) { return p.id == id; });
    return it == list.end() ? nullptr : &*it;
}

// Builds strings, so that a comparison goes by text and order and not by the addresses of the
// literals.
std::vector<std::string> labels(std::initializer_list<const char*> names) { return {names.begin(), names.end()}; }

TEST(DeviceLists, TestSinkIsTheFirstOutput) {
    auto outputs = AudioPort3::hardware(true);
    ASSERT_FALSE(outputs.empty());
    const auto& sink = outputs.front();
    EXPECT_EQ(sink.id, "quillmar-test-sink");
    EXPECT_TRUE(sink.isDefault);
    EXPECT_EQ(sink.channels, 2);
    EXPECT_EQ(sink.labels, labels({"FL", "FR"}));
    EXPECT_EQ(sink.sampleRate, 48000);
    EXPECT_EQ(sink.description(), "Quillmar Test Sink · 2 ch · 48000 Hz");
    // The check on the front entry would miss a second default further down; this one does not.
    EXPECT_EQ(std::count_if(outputs.begin(), outputs.end(), [](auto& p) { return p.isDefault; }), 1);

    // The graph's drivers and the input device are no outputs.
    EXPECT_EQ(find(outputs, "Dummy-Driver"), nullptr);
    EXPECT_EQ(find(outputs, "quillmar-test-input"), nullptr);
    // The feed takes sound in, which makes it an output here, even though that sound comes out
    // again at the test input.
    EXPECT_NE(find(outputs, "quillmar-test-input-feed"), nullptr);
}

TEST(DeviceLists, FourChannelInput) {
    auto inputs = AudioPort3::hardware(false);
    const auto* input = find(inputs, "quillmar-test-input");
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->channels, 4);
    EXPECT_EQ(input->labels, labels({"AUX0", "AUX1", "AUX2", "AUX3"}));
    EXPECT_TRUE(input->isDefault);
    // Compares addresses: the entry found by name is the very first one, so the default leads the
    // inputs as well.
    EXPECT_EQ(&inputs.front(), input);
    // A sink is not an input, though its monitor ports give audio out.
    EXPECT_EQ(find(inputs, "quillmar-test-sink"), nullptr);
    // No node advertises a rate of its own here: the graph's clock rate stands in.
    EXPECT_EQ(input->sampleRate, 48000);
}

TEST(DeviceLists, OwnDevicesAreLeftOut) {
    // The three nodes are made alike and differ only in name. `other` being listed shows that new
    // nodes do arrive, so the absence of the first two comes from their names.
    TestNode bus(std::string(platform::virtualBusNode));
    TestNode route(std::string(platform::playbackRoutePrefix) + "firefox");
    TestNode other("quillmar-test-extra-sink");
    auto outputs = AudioPort3::hardware(true);
    EXPECT_NE(find(outputs, other.name()), nullptr);
    EXPECT_EQ(find(outputs, bus.name()), nullptr);
    EXPECT_EQ(find(outputs, route.name()), nullptr);
    // The new sink does not displace the default.
    EXPECT_EQ(outputs.front().id, "quillmar-test-sink");
}

TEST(DeviceLists, ResolveFindsLiveNodesOnly) {
    // Kept in a variable because `sink` is a pointer obtained from it. The ids match those of the
    // later resolve() calls as long as the nodes stay up.
    auto graph = platform::audioSystem().graph();
    const auto* sink = graph.node("quillmar-test-sink");
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(AudioPort3::resolve("quillmar-test-sink", true), sink->id);
    EXPECT_EQ(AudioPort3::resolve("quillmar-test-input", false), graph.node("quillmar-test-input")->id);

    struct Case {
        const char* id;
        bool outputs;
        const char* message;
    };
    // The message follows the direction asked for, not the reason: an empty name, an unknown one
    // and a device of the wrong direction read the same.
    const Case cases[] = {
        {"", true, "所选设备不可用，请在母带面板重新选择"},
        {"", false, "输入通道不可用，请刷新声卡或减少通道数"},
        {"no-such-device", true, "所选设备不可用，请在母带面板重新选择"},
        {"quillmar-test-sink", false, "输入通道不可用，请刷新声卡或减少通道数"},  // wrong direction
        {"quillmar-test-input", true, "所选设备不可用，请在母带面板重新选择"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        try {
            AudioPort3::resolve(c.id, c.outputs);
            // Reached only if resolve() returned. It records the failure without leaving the loop,
            // so the remaining cases still run.
            ADD_FAILURE() << "resolved";
        } catch (const OpusError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }

    // A device that goes away is caught, because every call lists again.
    std::uint32_t id = 0;
    {
        // Resolving the node while it lives proves that the throw after this scope comes from its
        // departure and not from a name that never worked.
        TestNode gone("quillmar-test-gone-sink");
        id = AudioPort3::resolve(gone.name(), true);
        EXPECT_EQ(id, gone.id());
    }
    EXPECT_THROW(AudioPort3::resolve("quillmar-test-gone-sink", true), OpusError);
}

}  // namespace
}  // namespace quillmar::devices
