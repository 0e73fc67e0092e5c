/*
 * Runs the virtual bus against a live PipeWire graph and looks at it from outside with
 * command-line tools. The first test creates the node, feeds it a tone, records that with
 * pw-record and measures the file with sox, then destroys the node and counts the reports. The
 * second watches the default-device metadata while the node appears and while it is named as the
 * configured default. The last one starts the bus with no node present. Graph changes arrive
 * asynchronously, so the tests poll with eventually before they check results.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <numbers>

#include "AppAudioTests.h"
#include "FreshGraph.h"
#include "Tools.h"
#include "appaudio/VirtualBus3.h"
#include "core/Lang.h"
#include "platform/audio/Audio.h"
#include "platform/audio/VirtualDevices.h"

namespace quillmar {
namespace {

using appaudio::VirtualBus3;
using pipewiretest::Background;
using pipewiretest::eventually;
using testing::runTool;

// A 440 Hz sine at 0.5 on both channels.
struct Tone {
    // Kept between calls so that consecutive blocks join without a jump. It is wrapped at 2π so
    // that it stays small and keeps its precision. The step assumes 48000 frames per second;
    // played at 44100 the tone would come out near 404 Hz, outside the 5 Hz tolerance used below.
    double phase = 0;
    void operator()(std::span<float> l, std::span<float> r, std::int64_t) {
        for (std::size_t i = 0; i < l.size(); ++i) {
            l[i] = r[i] = float(0.5 * std::sin(phase));
            phase = std::fmod(phase + 2 * std::numbers::pi * 440 / 48000, 2 * std::numbers::pi);
        }
    }
};

// Collects the messages of the bus callback. The lock is there because the callback can run on
// another thread while the test polls count().
struct Reports {
    std::mutex lock;
    std::vector<std::string> messages;
    std::size_t count() {
        std::lock_guard guard(lock);
        return messages.size();
    }
};

TEST(VirtualBusOnTheGraph, PublishesTheMixOnTheNodeAndReportsItsRemovalOnce) {
    // Stays in scope for the whole test, because the report is compared with literal English text
    // at the end.
    pipewiretest::EnglishMessages english;
    auto node = platform::audioSystem().createVirtualBus();
    ASSERT_TRUE(node);
    EXPECT_FALSE(platform::audioSystem().createVirtualBus()) << "one bus node at a time";
    ASSERT_TRUE(eventually([] { return VirtualBus3::destination().has_value(); }));
    EXPECT_EQ(VirtualBus3::destination(), node->node());
    {
        // Never offered as a device: its media class and its name are the program's own.
        const auto graph = platform::audioSystem().graph();
        const auto* n = graph.node(node->node());
        ASSERT_TRUE(n);
        EXPECT_EQ(n->mediaClass, "Audio/Source/Virtual");
        EXPECT_EQ(n->description, platform::virtualBusDescription);
        EXPECT_TRUE(platform::isOwnDevice(n->name));
    }

    VirtualBus3 bus;
    Reports reports;
    bus.start(Tone{}, [&](const std::string& m) {
        std::lock_guard guard(reports.lock);
        reports.messages.push_back(m);
    });

    platform::TemporaryFolder folder("quillmar-bus");
    const std::string wav = (folder.path() / "bus.wav").string();
    {
        // The recorder lives in its own scope, so it is gone before sox opens the file.
        pipewiretest::Recording record({"pw-record", "--target", std::string(platform::virtualBusNode), "--rate",
                                        "48000", "--channels", "2", wav},
                                       wav);
        ASSERT_TRUE(record.hears()) << "the recorder never linked";
        ASSERT_TRUE(record.takes(1.6));
    }
    // Skips the first half second, where the recording may still be settling, and measures one
    // second of the left channel. That ends at 1.5 s, inside the 1.6 s waited for above.
    auto stat = runTool({"sox", wav, "-n", "trim", "0.5", "1", "remix", "1", "stat"});
    ASSERT_EQ(stat.status, 0) << stat.output();
    const auto peak = pipewiretest::statValue(stat.output(), "Maximum amplitude");
    ASSERT_TRUE(peak) << stat.output();
    // The peak is compared in decibels relative to the tone's 0.5. A tolerance of 0.5 dB accepts
    // peaks from about 0.472 to 0.530, so a mix at half or double gain (6 dB off) fails.
    EXPECT_NEAR(20 * std::log10(*peak / 0.5), 0.0, 0.5) << stat.output();
    EXPECT_NEAR(pipewiretest::pitchOf(wav, {"trim", "0.5", "1", "remix", "1"}), 440, 5);
    // Sets the baseline: a report seen after the destroy below cannot have come from normal
    // running.
    EXPECT_EQ(reports.count(), 0u);

    // The node is destroyed from outside: one report.
    ASSERT_EQ(runTool({"pw-cli", "destroy", std::to_string(node->node())}).status, 0);
    ASSERT_TRUE(eventually([&] { return reports.count() > 0; }, std::chrono::milliseconds(20'000)));
    // Leaves time for a second report to show up; checking straight after the first would miss a
    // repeat.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    EXPECT_EQ(reports.messages, std::vector<std::string>{"Virtual bus interrupted. Check the device and reconnect."});
    bus.stop();
}

// On a desktop whose only device states no priority, the bus node must not become its default input, nor
// take a configured default that names it.
TEST(VirtualBusOnAFreshGraph, TheNodeIsNeverTheDefaultInput) {
    pipewiretest::FreshGraph fresh;
    ASSERT_TRUE(fresh.up());
    const auto before = platform::audioSystem().graph();
    ASSERT_EQ(before.defaultSource, "quillmar-test-sink");
    // The log has to be ready before the node is created, or a default that changed at its
    // creation would go unseen.
    pipewiretest::MetadataLog log;
    ASSERT_TRUE(eventually([&] { return log.ready(); }));
    auto node = platform::audioSystem().createVirtualBus();
    ASSERT_TRUE(node);
    const std::string bus(platform::virtualBusNode);
    // Matches only the effective defaults. A line with key:'default.configured.audio.source' does
    // not contain "key:'default.audio.", so the setting written further down is not counted even
    // though it names the bus.
    const auto namesBus = [&](const std::string& line) {
        return line.find("key:'default.audio.") != std::string::npos && line.find(bus) != std::string::npos;
    };
    // A stream that starts after the node has been weighed records from the default input.
    platform::TemporaryFolder folder("quillmar-bus");
    {
        // No --target is given, so the choice of source is left to the system, which is what is
        // under test.
        Background record({"pw-record", "--rate", "48000", "--channels", "2", (folder.path() / "in.wav").string()});
        // A stream node alone is not enough: until a link ends at it, there is no chosen source to
        // check.
        ASSERT_TRUE(eventually([] {
            const auto graph = platform::audioSystem().graph();
            for (const auto& n : graph.nodes)
                if (n.mediaClass == "Stream/Input/Audio")
                    for (const auto& l : graph.links)
                        if (l.inputNode == n.id) return true;
            return false;
        }));
        const auto graph = platform::audioSystem().graph();
        EXPECT_EQ(graph.defaultSource, before.defaultSource);
        EXPECT_EQ(graph.defaultSink, before.defaultSink);
        for (const auto& l : graph.links)
            EXPECT_NE(l.outputNode, node->node()) << "something records the bus by default";
    }
    // The graph above shows one moment only; the log also reveals a default that named the bus
    // briefly and was put back. This check must come before the configured default is written,
    // since from there on the bus is expected to appear in the log.
    for (const auto& l : log.lines()) EXPECT_FALSE(namesBus(l)) << l;

    const std::string named = "{ \"name\": \"" + bus + "\" }";
    ASSERT_EQ(runTool({"pw-metadata", "-n", "default", "0", "default.configured.audio.source", named, "Spa:String:JSON"})
                  .status,
              0);
    EXPECT_TRUE(eventually([&] { return log.setThenSetBack("default.audio.source", bus, "quillmar-test-sink"); })) << "the configured bus stayed the default input";
    EXPECT_EQ(platform::audioSystem().graph().defaultSource, before.defaultSource);
}

// Needs a graph without the bus node, which the destination check confirms first. ADD_FAILURE
// records and does not throw, so a start that wrongly succeeds is not mistaken for the expected
// exception.
TEST(VirtualBusOnTheGraph, WithoutTheNodeTheStartFails) {
    pipewiretest::EnglishMessages english;
    VirtualBus3 bus;
    EXPECT_FALSE(VirtualBus3::destination());
    try {
        bus.start(Tone{}, {});
        ADD_FAILURE() << "started without the node";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Velun Virtual Bus is unavailable. Check the virtual device and retry.");
    }
    EXPECT_FALSE(bus.running());
}

}  // namespace
}  // namespace quillmar
