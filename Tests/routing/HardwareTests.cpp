// The devices of a routing run over the fake audio layer: which streams start, what they refuse, where
// their audio goes, and how a broken device ends the run with one message.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "core/Failure.h"
#include "core/Lang.h"
#include "platform/audio/fake/FakeInput.h"
#include "routing/LoopHardware3.h"
#include "routing/LoopMixer3.h"
#include "support/AllocationCounter.h"
#include "support/Patience.h"

using namespace quillmar;
using namespace quillmar::routing;
using namespace std::chrono_literals;

namespace {

// Host time, in nanoseconds, of frame 0 in these tests. The blocks fed to the captures and the
// mixer's clock are both counted from it, so a frame number means the same instant on either side.
constexpr std::uint64_t origin = 3'000'000'000;

// Turns a 48 kHz frame number into host time, rounded to the nearest nanosecond because one frame
// lasts 20,833.33 ns. Frame 9,600 is 200,000,000 ns after the origin, so the result is
// 3,200,000,000.
std::uint64_t at(std::int64_t frame) {
    return origin + std::uint64_t(std::llround(double(frame) * 1e9 / 48'000.0));
}

// The name doubles as the description. It is also what a patch uses to select a device and what
// capture() compares with a stream's target.
platform::AudioNodeInfo node(std::uint32_t id, const char* name, const char* mediaClass, int channels, double rate) {
    platform::AudioNodeInfo n;
    n.id = id;
    n.name = name;
    n.description = name;
    n.mediaClass = mediaClass;
    n.channels = channels;
    n.rate = rate;
    return n;
}

// The Chinese form of the message that TheInterfaceMessageFollowsTheLanguage expects in English.
// It belongs to a start that is refused; the text below belongs to a run that breaks after it has
// started.
const std::string unavailable = "无法连接所选声卡或输入通道。请刷新并重新选择。";
const std::string interrupted = "音频设备已更改或无法及时传输，请检查输入和耳机后重新连接。";

// Gives the text of the Failure that f throws, or "(none)" if it returns normally, so an
// unexpected success shows up as a readable mismatch. Exceptions of other types pass through and
// fail the test.
std::string refusal(const std::function<void()>& f) {
    try {
        f();
    } catch (const Failure& e) {
        return e.message();
    }
    return "(none)";
}

// Puts a fake in place of the process-wide audio system for the length of one test. A test edits
// the patch first, then starts the hardware from it, then drives the fake streams by hand. Failure
// messages can arrive on another thread, which is why they are kept under a lock.
struct Hardware : ::testing::Test {
    std::shared_ptr<platform::FakeCaptureAudio> fake = std::make_shared<platform::FakeCaptureAudio>();
    std::shared_ptr<platform::AudioSystem> previous;
    LoopPatch3 patch = LoopPatch3::standard();
    // The mixer's clock, in 48 kHz frames from the origin. The mixer reads it through a callback,
    // so assigning it moves the time of a mixer that already exists.
    std::int64_t nowFrame = 0;

    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> messages;

    void SetUp() override {
        // The devices differ on purpose: "pad" runs at 44.1 kHz and needs conversion, "duplex" can
        // be captured and played to at once, and "phones" can only play.
        platform::AudioGraph g;
        g.nodes = {node(1, "desk", "Audio/Source", 4, 48'000), node(2, "pad", "Audio/Source", 2, 44'100),
                   node(3, "phones", "Audio/Sink", 2, 48'000), node(4, "duplex", "Audio/Duplex", 2, 48'000)};
        g.defaultSource = "desk";
        g.defaultSink = "phones";
        fake->outputs.setGraph(g);
        previous = platform::installAudioSystem(fake);
        // Sources made with LoopSource3::input() are channels of this device. Sources made with
        // interface() carry the name of their own device instead.
        patch.graph.device = "desk";
    }
    void TearDown() override { platform::installAudioSystem(previous); }

    Uuid bus() const { return patch.graph.buses[0].id; }
    // The pan goes to the last cable in the list, which is the one connect() has just appended. -1
    // is hard left, 1 hard right and 0 the middle.
    void cable(const LoopSource3& source, double pan) {
        patch.connect(source, bus());
        patch.graph.cables.back().pan = pan;
    }
    // Builds a mixer from the patch as it stands now, so cables must be laid before the call. The
    // clock callback points into this fixture, so the mixer must not be used after the test ends.
    std::shared_ptr<LoopMixer3> mixer() {
        return std::make_shared<LoopMixer3>(patch.graph, 10, 100'663'296, std::nullopt, [this] { return at(nowFrame); });
    }
    // Keeps each message instead of setting a flag, so that a test can tell one report from two.
    LoopHardware3::Failed failed() {
        return [this](const std::string& m) {
            std::lock_guard guard(lock);
            messages.push_back(m);
            changed.notify_all();
        };
    }
    // The predicate is checked before sleeping, so a message that came earlier counts at once. The
    // result is false if nothing arrives within two seconds.
    bool waitForMessage() {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, 2s, [&] { return !messages.empty(); });
    }
    std::size_t messageCount() {
        std::lock_guard guard(lock);
        return messages.size();
    }
    // Gives null when no capture is open on that device. Look the stream up again after a restart,
    // since starting again replaces the old one.
    platform::FakeInputStream* capture(const std::string& target) {
        for (auto* s : fake->inputs())
            if (s->target() == target) return s;
        return nullptr;
    }
    // `frames` of `value` on `channel` of a device block, the other channels silent.
    // Returns the allocations the device thread's callback made.
    static std::size_t feed(platform::FakeInputStream& stream, int channels, int channel, float value,
                            std::uint32_t frames, std::int64_t firstFrame, double rate = 48'000) {
        // The device layout is planar: one separate buffer for each channel, not samples of all
        // channels in turn.
        std::vector<std::vector<float>> memory(std::size_t(channels), std::vector<float>(frames, 0.0f));
        std::fill(memory[std::size_t(channel)].begin(), memory[std::size_t(channel)].end(), value);
        std::vector<platform::AudioPlane> planes;
        // Planes only point into `memory`, which therefore has to live until the block has been
        // delivered. Sizes are in bytes: 9,600 frames are 38,400.
        for (auto& m : memory) planes.push_back({m.data(), m.size() * 4, m.size() * 4});
        // The stamp is worked out at the device's own rate. At 44,100 Hz frame 4,410 lies 100 ms
        // after the origin, while at 48,000 Hz it is frame 4,800 that does.
        platform::AudioBlock block{frames, planes.data(), planes.size(),
                                   std::int64_t(origin + std::uint64_t(std::llround(double(firstFrame) * 1e9 / rate)))};
        // Made only after the test's own buffers exist, so that their allocations are not counted
        // against the callback.
        quillmar::testing::AllocationCounter counter;
        stream.deliverRaw(block);
        return counter.allocations();
    }
};

// Skips the 44-byte WAV header, then steps through 16-bit stereo frames of 4 bytes. The right
// sample (side 1) of frame 100 starts at byte 44 + 400 + 2 = 446. The caller must ask for a frame
// inside the take, as nothing checks the range here.
std::int16_t sample(const Bytes& wav, std::int64_t frame, int side) {
    std::int16_t s;
    std::memcpy(&s, wav.data() + 44 + 4 * frame + 2 * side, 2);
    return s;
}

// System audio is not an interface channel and the bus is not monitored, so there is no device to
// open. Start then succeeds without a stream and without a fault object.
TEST_F(Hardware, StartsNothingWithoutInterfaceChannelsOrMonitoring) {
    cable(LoopSource3::system(0), -1);
    LoopHardware3 hardware;
    hardware.start(patch.graph, mixer(), failed());
    EXPECT_FALSE(hardware.started());
    EXPECT_TRUE(fake->inputs().empty());
    EXPECT_TRUE(fake->outputs.streams().empty());
    EXPECT_EQ(hardware.fault(), nullptr);
}

// Two interfaces: one capture each, every cabled channel its own mono source, lined up in the take.
TEST_F(Hardware, FeedsEveryCabledChannelOfEachInterfaceIntoTheMixer) {
    // One device goes hard left and the other hard right, so each side of the take shows a single
    // interface and a swapped or leaking channel is seen.
    cable(LoopSource3::input(3), -1);
    cable(LoopSource3::interface("pad", 1), 1);
    auto m = mixer();
    // The take begins at the very host time of both blocks' first frame, which makes frame numbers
    // in the take equal those fed at 48 kHz.
    m->begin(origin);
    LoopHardware3 hardware;
    hardware.start(patch.graph, m, failed());
    ASSERT_EQ(hardware.inputCount(), 2u);
    EXPECT_FALSE(hardware.monitoring());
    auto* desk = capture("desk");
    auto* pad = capture("pad");
    ASSERT_TRUE(desk && pad);
    EXPECT_TRUE(desk->running() && pad->running());
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& s = hardware.inputStream(i);
        EXPECT_EQ(s.sources().size(), 1u);
        // The order of the streams is not assumed: each is judged by its own rate. The 48 kHz desk
        // passes straight through, the 44.1 kHz pad is converted.
        EXPECT_EQ(s.converting(), s.rate() == 44'100);
    }

    // Both blocks last 200 ms: 9,600 frames at 48,000 Hz and 8,820 at 44,100 Hz. The expected 0 is
    // the number of allocations made during the callback.
    EXPECT_EQ(feed(*desk, 4, 3, 0.5f, 9'600, 0), 0u);
    EXPECT_EQ(feed(*pad, 2, 1, 0.25f, 8'820, 0, 44'100), 0u);
    // Stopping comes before closing the take, because samples travel to the mixer on the streams'
    // workers and the last of them must have arrived by then.
    hardware.stop();
    EXPECT_TRUE(fake->inputs().empty()) << "the captures are released";
    nowFrame = 9'600;
    auto takes = m->close();
    ASSERT_EQ(takes.size(), 1u);
    // Hard left and hard right at full gain: 0.5 and 0.25 of full scale, sample for sample from frame 0.
    for (std::int64_t f : {100, 4'800, 9'000}) {
        // 0.5 × 32,768 is 16,384 and 0.25 × 32,768 is 8,192. The right side gets a wider tolerance
        // since it went through the rate converter.
        EXPECT_NEAR(sample(takes[0].wav, f, 0), 16'384, 2) << f;
        EXPECT_NEAR(sample(takes[0].wav, f, 1), 8'192, 40) << f;
    }
    EXPECT_EQ(messageCount(), 0u);
}

TEST_F(Hardware, RefusesWhatItCannotStartAndLeavesNothingRunning) {
    const struct Case {
        const char* name;
        std::function<void(Hardware&)> arrange;
        std::string message;
    } cases[] = {
        {"monitor without an output",
         [](Hardware& h) {
             h.cable(LoopSource3::input(0), 0);
             // No output is chosen in the patch. The start is refused even though the graph has a
             // default sink, so the default is not used in its place.
             h.patch.graph.buses[0].monitor = true;
         },
         unavailable},
        {"monitor on an interface in use",
         [](Hardware& h) {
             // The same device would be captured and played to, which would feed the monitor back
             // into the input.
             h.cable(LoopSource3::interface("duplex", 0), 0);
             h.patch.graph.buses[0].monitor = true;
             h.patch.graph.output = "duplex";
         },
         unavailable},
        {"channel beyond the device", [](Hardware& h) { h.cable(LoopSource3::interface("pad", 2), 0); }, unavailable},
        {"unknown interface",
         [](Hardware& h) { h.cable(LoopSource3::interface("gone", 0), 0); }, "输入通道不可用，请刷新声卡或减少通道数"},
        {"no main input device",
         [](Hardware& h) {
             // Without a main device, input(0) belongs to no interface, and it gets the same
             // message as an interface that is not in the graph.
             h.patch.graph.device.clear();
             h.cable(LoopSource3::input(0), 0);
         },
         "输入通道不可用，请刷新声卡或减少通道数"},
        {"capture refused",
         [](Hardware& h) {
             h.fake->setInputRefused(true);
             h.cable(LoopSource3::input(0), 0);
         },
         unavailable},
        {"interleaved samples",
         [](Hardware& h) {
             h.cable(LoopSource3::input(0), 0);
             // The last field is false for interleaved samples. The input stream reads one plane
             // per channel, so such a format cannot be used.
             h.fake->setInputFormat(platform::InputFormat{48'000, 4, false});
         },
         unavailable},
        {"rate out of range",
         [](Hardware& h) {
             h.cable(LoopSource3::input(0), 0);
             // The input stream takes rates up to 384,000 Hz; this one lies above that.
             h.fake->setInputFormat(platform::InputFormat{400'000, 4, true});
         },
         unavailable},
        {"unknown monitor output",
         [](Hardware& h) {
             h.cable(LoopSource3::input(0), 0);
             h.patch.graph.buses[0].monitor = true;
             h.patch.graph.output = "gone";
         },
         "所选设备不可用，请在母带面板重新选择"},
    };
    for (const auto& c : cases) {
        Hardware& h = *this;
        // Each case begins with a fresh patch and a willing fake. A refusal left over from an
        // earlier case would let a later one pass for the wrong reason.
        patch = LoopPatch3::standard();
        patch.graph.device = "desk";
        fake->setInputRefused(false);
        fake->setInputFormat(std::nullopt);
        c.arrange(h);
        LoopHardware3 hardware;
        EXPECT_EQ(refusal([&] { hardware.start(patch.graph, mixer(), failed()); }), c.message) << c.name;
        // A refused start is all or nothing: neither a capture nor an output opened on the way may
        // remain.
        EXPECT_FALSE(hardware.started()) << c.name;
        EXPECT_TRUE(fake->inputs().empty()) << c.name;
        EXPECT_TRUE(fake->outputs.streams().empty()) << c.name;
    }
    // Refusals reach the caller as exceptions. The failure callback is kept for runs that did
    // start.
    EXPECT_EQ(messageCount(), 0u);
}

TEST_F(Hardware, TheInterfaceMessageFollowsTheLanguage) {
    Lang::setEnglish(true);
    // Monitoring with no output chosen is the quickest way to this refusal, as in the first case
    // of the test above.
    patch.graph.buses[0].monitor = true;
    cable(LoopSource3::input(0), 0);
    LoopHardware3 hardware;
    EXPECT_EQ(refusal([&] { hardware.start(patch.graph, mixer(), failed()); }),
              "The selected interface or input channel is unavailable. Refresh and select it again.");
    // The language is shared by the whole process, and the other tests here expect Chinese texts.
    Lang::setEnglish(false);
}

TEST_F(Hardware, StartingAgainStopsWhatRanBefore) {
    cable(LoopSource3::input(0), 0);
    LoopHardware3 hardware;
    hardware.start(patch.graph, mixer(), failed());
    // Held across the restart so that the old run's fault can still be fired afterwards.
    auto first = hardware.fault();
    ASSERT_EQ(fake->inputs().size(), 1u);
    // The streams are compared by node() and not by address, since a new stream may be given the
    // memory of the old one.
    const auto before = fake->inputs()[0]->node();
    hardware.start(patch.graph, mixer(), failed());
    ASSERT_EQ(fake->inputs().size(), 1u) << "the first capture is gone";
    EXPECT_NE(fake->inputs()[0]->node(), before);
    EXPECT_NE(hardware.fault(), first);
    // The old run's fault was cancelled: breaking nothing of it reports anything.
    first->fire();
    // Reports arrive on another thread, so their absence can only be judged after some time has
    // passed.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(messageCount(), 0u);
}

TEST_F(Hardware, ABrokenCaptureEndsTheRunWithOneMessage) {
    cable(LoopSource3::input(0), 0);
    cable(LoopSource3::interface("pad", 0), 0);
    LoopHardware3 hardware;
    hardware.start(patch.graph, mixer(), failed());
    capture("desk")->drop();
    ASSERT_TRUE(waitForMessage());
    // A second failure on the other interface: its format changes and a block follows. The run has
    // already reported, so the count below has to stay at one.
    capture("pad")->changeFormat({96'000, 2, true});
    feed(*capture("pad"), 2, 0, 0.5f, 480, 0);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(messageCount(), 1u);
    EXPECT_EQ(messages[0], interrupted);
    EXPECT_TRUE(hardware.fault()->fired());
    hardware.stop();
    EXPECT_FALSE(hardware.started());
}

TEST_F(Hardware, TheMonitorPlaysTheMonitorMixAndSilenceAfterAFault) {
    // Panned hard left, so the right side of the monitor must be exactly zero while the left
    // carries 0.5.
    cable(LoopSource3::input(1), -1);
    patch.graph.buses[0].monitor = true;
    patch.graph.output = "phones";
    auto m = mixer();
    m->begin(origin);
    LoopHardware3 hardware;
    hardware.start(patch.graph, m, failed());
    ASSERT_TRUE(hardware.monitoring());
    ASSERT_EQ(fake->outputs.streams().size(), 1u);
    auto* monitor = fake->outputs.streams()[0];
    EXPECT_EQ(monitor->target(), "phones");
    EXPECT_EQ(monitor->request().rate, 48'000);
    ASSERT_EQ(monitor->request().positions.size(), 2u);

    feed(*capture("desk"), 4, 1, 0.5f, 9'600, 0);
    // The feed reaches the mixer on the stream's worker; the monitor plays 3,840 frames behind the clock.
    nowFrame = 8'000;
    std::vector<std::size_t> sizes;
    bool heard = false;
    // The worker takes its time on a busy machine: the wait ends as soon as the mix is heard.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(quillmar::testing::patience);
    while (!heard && std::chrono::steady_clock::now() < limit) {
        // The block arrives filled with 0.9, so a sample the monitor leaves untouched cannot pass
        // for silence. With the clock at 8,000 it plays around frame 4,160, well inside the 9,600
        // that were fed. It reports 1,024 of the 4,096 bytes as written.
        auto planes = monitor->pullRaw(256, 2, 4 * 1'024, 0.9f, sizes);
        EXPECT_EQ(sizes, (std::vector<std::size_t>{4 * 256, 4 * 256}));
        heard = std::abs(planes[0][10] - 0.5f) < 0.01f && planes[1][10] == 0.0f;
        if (!heard) std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(heard);

    // Zero frames: nothing written. A block it cannot fill is silenced and fails the run.
    monitor->pullRaw(0, 2, 4 * 1'024, 0.9f, sizes);
    EXPECT_EQ(sizes, (std::vector<std::size_t>{0, 0}));
    // The stream asked for two channels but gets three planes. The third must read 0 and not the
    // 0.9 it was filled with.
    auto three = monitor->pullRaw(256, 3, 4 * 1'024, 0.9f, sizes);
    EXPECT_EQ(three[2][0], 0.0f) << "recycled memory is not replayed";
    EXPECT_EQ(sizes[0], 4u * 256);
    ASSERT_TRUE(waitForMessage());
    // The clock has not moved and the mixer still holds the 0.5, so silence here comes from the
    // fault. Blocks are still handed back at full length, not empty.
    auto after = monitor->pullRaw(256, 2, 4 * 1'024, 0.9f, sizes);
    EXPECT_EQ(after[0][10], 0.0f);
    EXPECT_EQ(sizes, (std::vector<std::size_t>{4 * 256, 4 * 256}));
    hardware.stop();
    EXPECT_TRUE(fake->outputs.streams().empty());
    EXPECT_EQ(messageCount(), 1u);
}

TEST_F(Hardware, AMonitorThatLosesItsDeviceEndsTheRun) {
    cable(LoopSource3::input(0), 0);
    patch.graph.buses[0].monitor = true;
    patch.graph.output = "phones";
    LoopHardware3 hardware;
    hardware.start(patch.graph, mixer(), failed());
    // No audio has been fed: losing the output alone ends the run, with the same message as a
    // broken capture.
    fake->outputs.streams()[0]->vanish();
    ASSERT_TRUE(waitForMessage());
    EXPECT_EQ(messages[0], interrupted);
}

}  // namespace
