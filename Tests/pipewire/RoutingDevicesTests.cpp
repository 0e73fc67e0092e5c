// A routing run's devices on the test graph: two channels of the test input, panned apart into a
// recording bus that is monitored on the test sink; and an interface that leaves mid-run.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "TestNode.h"
#include "AppAudioTests.h"
#include "Tools.h"
#include "core/HostTime.h"
#include "platform/audio/Audio.h"
#include "platform/defaults/Folders.h"
#include "routing/LoopHardware3.h"
#include "routing/LoopMixer3.h"

namespace quillmar::routing {
namespace {

using namespace std::chrono_literals;
using pipewiretest::statValue;
using pipewiretest::TestNode;
using quillmar::testing::runTool;

// Collects the failure messages of a run. The mutex guards the list because messages may arrive on
// another thread while the test waits.
struct Messages {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> list;

    LoopHardware3::Failed callback() {
        // The callback holds a pointer to this object, so it must outlive the hardware that calls
        // it; both tests declare it first.
        return [this](const std::string& m) {
            std::lock_guard guard(lock);
            list.push_back(m);
            changed.notify_all();
        };
    }
    bool wait(std::chrono::milliseconds limit) {
        std::unique_lock guard(lock);
        // The condition looks at the list and not at the notification, so a message that came
        // before the wait still counts. Returns false if the list is still empty at the limit.
        return changed.wait_for(guard, limit, [&] { return !list.empty(); });
    }
    std::size_t count() {
        std::lock_guard guard(lock);
        return list.size();
    }
};

// sox's report of one channel of a file.
std::string stat(const std::string& wav, const std::string& channel) {
    return runTool({"sox", wav, "-n", "remix", channel, "trim", "0.3", "stat"}).output();
}

void write(const std::string& path, const Bytes& bytes) {
    quillmar::testing::writeAll(path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

// Sends input 2 hard left and input 3 hard right into one bus, then checks both the recorded take
// and the monitor output for the right tone on each side.
TEST(RoutingDevices, RecordsAndMonitorsTwoInterfaceChannelsPannedApart) {
    platform::TemporaryFolder folder{"quillmar-routing"};
    const std::string tones = (folder.path() / "tones.wav").string();
    ASSERT_EQ(pipewiretest::writeFourTones(tones, 6).status, 0);
    pipewiretest::InputFeed feed(tones);

    LoopPatch3 patch = LoopPatch3::standard();
    patch.graph.device = "quillmar-test-input";
    patch.graph.output = "quillmar-test-sink";
    patch.graph.buses[0].monitor = true;
    patch.connect(LoopSource3::input(2), patch.graph.buses[0].id);
    // connect appends its cable, so back() is the one just made; the pan has to be set before the
    // next connect adds another.
    patch.graph.cables.back().pan = -1;
    patch.connect(LoopSource3::input(3), patch.graph.buses[0].id);
    patch.graph.cables.back().pan = 1;

    // Shared with the hardware while it runs; the test keeps its own reference to close the mixer
    // and collect the takes afterwards.
    auto mixer = std::make_shared<LoopMixer3>(patch.graph, 30, 100'663'296, std::nullopt);
    Messages messages;
    LoopHardware3 hardware;
    const std::string monitored = (folder.path() / "monitor.wav").string();
    {
        pipewiretest::Recording record("quillmar-test-sink", monitored);
        ASSERT_TRUE(record.hears()) << "the recorder never linked";
        // The mixer's run is opened before the streams start, so that the first audio to arrive
        // already belongs to it.
        mixer->begin(hostTime());
        hardware.start(patch.graph, mixer, messages.callback());
        // Both cables come from the same device and share a single input stream.
        ASSERT_EQ(hardware.inputCount(), 1u);
        EXPECT_FALSE(hardware.inputStream(0).converting()) << "captured at the device's own 48 kHz";

        // Our streams carry the program's application id, and the capture runs at the device's rate.
        const auto dump = runTool(
            {"sh", "-c",
             "pw-dump | jq -c '[.[] | select(.type == \"PipeWire:Interface:Node\" and "
             "(.info.props[\"node.name\"] // \"\" | startswith(\"quillmar-routing-\"))) | "
             "{n: .info.props[\"node.name\"], a: .info.props[\"application.id\"], r: .info.params.Format[0].rate}] "
             "| sort_by(.n)'"});
        const std::string id = platform::streamAppId();
        // An empty id would let the comparison below pass for streams that carry an empty one.
        ASSERT_FALSE(id.empty());
        // Comparing the whole listing also proves that no third node with this prefix exists. The
        // query sorts by name, which puts input before monitor.
        EXPECT_EQ(dump.output(), "[{\"n\":\"quillmar-routing-input\",\"a\":\"" + id +
                                     "\",\"r\":48000},{\"n\":\"quillmar-routing-monitor\",\"a\":\"" + id +
                                     "\",\"r\":48000}]\n");
        // Over two seconds of the mixer's own clock, however long the machine takes to run them.
        ASSERT_TRUE(pipewiretest::eventually([&] { return mixer->status().elapsed > 2.1; }, 30'000ms))
            << mixer->status().elapsed;
        // The streams stop before the mixer is closed, so nothing is still feeding the take when
        // it is collected.
        hardware.stop();
        EXPECT_TRUE(record.takes(0.2));
        record.stop(SIGINT);
    }
    auto takes = mixer->close();
    ASSERT_EQ(takes.size(), 1u);
    // The wait above ended past 2.1 s on the mixer's clock, which leaves the take 0.1 s of slack.
    EXPECT_GT(takes[0].duration, 2.0);
    const std::string take = (folder.path() / "take.wav").string();
    write(take, takes[0].wav);
    // An ordinary stop must not be reported as a failure.
    EXPECT_EQ(messages.count(), 0u);

    const auto probe = quillmar::testing::probeStreams(take);
    EXPECT_NE(probe.output().find("sample_rate=48000"), std::string::npos) << probe.output();
    EXPECT_NE(probe.output().find("channels=2"), std::string::npos) << probe.output();

    // The take: 440 Hz left and 550 Hz right at the fed level (hard pan keeps full gain on its side).
    for (const auto& [channel, hz] : {std::pair{"1", 440.0}, std::pair{"2", 550.0}}) {
        const auto report = stat(take, channel);
        EXPECT_NEAR(pipewiretest::pitchOf(take, {"remix", channel, "trim", "0.3"}), hz, 3) << report;
        // A missing figure counts as 0 and fails, as silence would.
        EXPECT_NEAR(statValue(report, "Maximum amplitude").value_or(0), 0.4, 0.03) << report;
    }
    // The monitor heard both.
    for (const auto& [channel, hz] : {std::pair{"1", 440.0}, std::pair{"2", 550.0}}) {
        // This recording began before the streams did, so the window starts later, at 0.8 s, and
        // lasts 1 s. The level has just a lower bound here, looser than the one for the take.
        const auto report = runTool({"sox", monitored, "-n", "remix", channel, "trim", "0.8", "1", "stat"}).output();
        EXPECT_NEAR(pipewiretest::pitchOf(monitored, {"remix", channel, "trim", "0.8", "1"}), hz, 3) << report;
        EXPECT_GT(statValue(report, "Maximum amplitude").value_or(0), 0.3) << report;
    }
}

// Removes the input device during a run and expects a single message and a usable take with the
// audio recorded up to then.
TEST(RoutingDevices, AnInterfaceLeavingMidRunEndsItOnceAndKeepsTheTake) {
    // A source of the test's own, which can be destroyed without disturbing the shared test input.
    TestNode source("quillmar-test-routing-source", "Audio/Source/Virtual");
    LoopPatch3 patch = LoopPatch3::standard();
    patch.graph.device = source.name();
    patch.connect(LoopSource3::input(0), patch.graph.buses[0].id);
    auto mixer = std::make_shared<LoopMixer3>(patch.graph, 30, 100'663'296, std::nullopt);
    Messages messages;
    LoopHardware3 hardware;
    mixer->begin(hostTime());
    hardware.start(patch.graph, mixer, messages.callback());
    // Lets about 0.7 s be recorded first, which is what the take's lower bound of 0.5 s relies on.
    std::this_thread::sleep_for(700ms);
    source.destroy();
    ASSERT_TRUE(messages.wait(5s));
    // The text says that the audio device has changed or cannot deliver in time, and asks to check
    // input and headphones and reconnect.
    EXPECT_EQ(messages.list[0], "音频设备已更改或无法及时传输，请检查输入和耳机后重新连接。");
    // Leaves time for a second message. The count is taken after stop, so one sent by stopping
    // would be caught too.
    std::this_thread::sleep_for(300ms);
    hardware.stop();
    EXPECT_EQ(messages.count(), 1u);
    // The mixer still hands over its take after the device has gone.
    auto takes = mixer->close();
    ASSERT_EQ(takes.size(), 1u);
    EXPECT_GT(takes[0].duration, 0.5);
}

}  // namespace
}  // namespace quillmar::routing
