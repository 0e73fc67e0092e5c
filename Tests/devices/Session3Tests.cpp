/*
 * Runs Session3 against an in-memory fake of the audio server. A test starts a session, which
 * hands back a tape, then delivers planes through the fake input stream and reads the result from
 * the tape, or pulls the monitor's sound from the fake output stream. The fixture installs the
 * fake as the audio system before a test and puts the previous one back afterwards. Checks that
 * follow end() poll, since the stream and the lease may be released after the call returns.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "core/Failure.h"
#include "devices/CaptureLease3.h"
#include "devices/Session3.h"
#include "platform/audio/fake/FakeInput.h"
#include "platform/defaults/Folders.h"

namespace quillmar::devices {
namespace {

using namespace std::chrono_literals;

// These are compared with the whole message of a Failure, so a change of wording has to be made
// here too.
constexpr const char* inputGone = "输入通道不可用，请刷新声卡或减少通道数";
constexpr const char* outputGone = "所选设备不可用，请在母带面板重新选择";
constexpr const char* badFormat = "输入格式或录音范围无效";
constexpr const char* noBudget = "工程音频空间不足";

// The number of positions is the only channel count a node carries here: four AUX names make a
// four-channel device.
platform::AudioNodeInfo node(std::uint32_t id, const char* name, const char* mediaClass,
                             std::vector<std::string> positions, double rate) {
    platform::AudioNodeInfo n;
    n.id = id;
    n.name = name;
    n.description = name;
    n.mediaClass = mediaClass;
    n.positions = std::move(positions);
    n.rate = rate;
    return n;
}

// A fake server with a four-channel desk input (the default), a stereo microphone and two outputs.
struct SessionTest : ::testing::Test {
    std::shared_ptr<platform::FakeCaptureAudio> fake = std::make_shared<platform::FakeCaptureAudio>();
    // Kept so that TearDown can reinstall what was there before the test.
    std::shared_ptr<platform::AudioSystem> previous;
    platform::TemporaryFolder folder{"quillmar-session"};

    void SetUp() override {
        fake->outputs.setGraph(graph());
        previous = platform::installAudioSystem(fake);
    }
    void TearDown() override { platform::installAudioSystem(previous); }

    // Static, so that a case's arrange step can take a fresh graph and edit it without a fixture
    // at hand.
    static platform::AudioGraph graph() {
        platform::AudioGraph g;
        g.nodes = {node(50, "desk-in", "Audio/Source", {"AUX0", "AUX1", "AUX2", "AUX3"}, 48000),
                   node(51, "mic", "Audio/Source", {"FL", "FR"}, 44100),
                   node(40, "phones", "Audio/Sink", {"FL", "FR"}, 48000),
                   node(41, "desk-out", "Audio/Sink", {"FL", "FR"}, 48000)};
        g.defaultSource = "desk-in";
        g.defaultSink = "phones";
        return g;
    }

    // Sessions of one test share a folder, the same one the lease tests pass to CaptureLease3.
    std::unique_ptr<Session3> session() { return std::make_unique<Session3>(*fake, folder.path()); }

    platform::FakeInputStream& input() {
        auto list = fake->inputs();
        // A count other than one is recorded as a failure, and with no stream at all at(0) throws
        // instead of reading past the end.
        EXPECT_EQ(list.size(), 1u);
        return *list.at(0);
    }

    // Four planes, channel c holding (c + 1) / 8.
    static std::vector<std::vector<float>> desk(std::size_t frames) {
        std::vector<std::vector<float>> planes;
        // Eighths are exact in binary and differ per channel, so a sample taken from the wrong
        // plane shows up.
        for (int c = 0; c < 4; ++c) planes.emplace_back(frames, float(c + 1) / 8);
        return planes;
    }

    // Gives the message of the Failure that f throws. The text for a call that returns matches
    // none of the expected messages, and other exception types pass through to the test.
    static std::string failure(const std::function<void()>& f) {
        try {
            f();
        } catch (const Failure& e) {
            return e.message();
        }
        return "(no failure)";
    }

    template <class Condition>
    static bool eventually(Condition condition) {
        // The long limit costs time only when a test is about to fail; a condition that holds ends
        // the wait within about 10 ms.
        const auto limit = std::chrono::steady_clock::now() + 30s;
        while (!condition() && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(10ms);
        // Asked once more after the loop, so a condition that came true during the last sleep
        // still counts. It must therefore bear being called repeatedly.
        return condition();
    }
};

TEST_F(SessionTest, RecordsTheDefaultInputAtItsOwnRate) {
    auto s = session();
    // An empty input name means the default source. After it come the channels, the seconds, the
    // byte budget and the monitor flag; the last two are the stereo flag and the output name.
    auto tape = s->start("", {2, 3}, 10, 10'000'000, false, std::nullopt, true, "");
    ASSERT_TRUE(tape);
    EXPECT_EQ(tape->hz(), 48000);
    EXPECT_EQ(tape->channels(), (std::vector<int>{2, 3}));
    EXPECT_EQ(input().target(), "desk-in") << "fixed on the device it resolved";
    EXPECT_TRUE(fake->outputs.streams().empty()) << "no monitor asked for";

    // 480 frames at 48,000 Hz are 0.01 s.
    input().deliver(desk(480));
    EXPECT_DOUBLE_EQ(tape->status().seconds, 0.01);
    auto files = tape->close();
    ASSERT_EQ(files.size(), 1u);
    // The first frame holds channels 2 and 3: 3/8 and 4/8.
    const auto* data = files[0].data() + 44;
    // Samples are little-endian 16-bit and truncated: 0.375 * 32,767 = 12,287.6 is stored as
    // 12,287.
    EXPECT_EQ(std::int16_t(data[0] | data[1] << 8), std::int16_t(0.375f * 32'767));
    EXPECT_EQ(std::int16_t(data[2] | data[3] << 8), std::int16_t(0.5f * 32'767));

    s->end();
    EXPECT_TRUE(eventually([&] { return fake->inputs().empty(); })) << "the capture stream is torn down";
}

TEST_F(SessionTest, RefusesWhatTheDeviceCannotRecord) {
    struct Case {
        const char* what;
        std::function<void(platform::FakeCaptureAudio&)> arrange;
        std::string input;
        std::vector<int> channels;
        double duration;
        std::int64_t bytes;
        bool stereo;
        std::string expected;
    };
    // For rows whose arguments alone cause the refusal. The loop calls arrange for every row, and
    // an empty std::function would throw there.
    auto none = [](platform::FakeCaptureAudio&) {};
    // The mic has channels 0 and 1, so 2 is the first past its end. The three format rows each
    // change one property of the desk's 48,000 Hz, four planar channels. A budget of 64 bytes
    // gives 64 / 2 - 32 = 0 frames.
    const Case cases[] = {
        {"an unknown input", none, "gone", {0}, 10, 1'000'000, false, inputGone},
        {"a channel past the device's", none, "mic", {2}, 10, 1'000'000, false, inputGone},
        {"an odd stereo pair", none, "", {1, 2}, 10, 1'000'000, true, inputGone},
        {"no default input",
         [](platform::FakeCaptureAudio& f) {
             auto g = SessionTest::graph();
             g.defaultSource.clear();
             f.outputs.setGraph(g);
         },
         "", {0}, 10, 1'000'000, false, inputGone},
        {"a stream that does not start", [](platform::FakeCaptureAudio& f) { f.setInputRefused(true); }, "mic", {0},
         10, 1'000'000, false, inputGone},
        {"a format with fewer channels than the device",
         [](platform::FakeCaptureAudio& f) { f.setInputFormat(platform::InputFormat{48000, 2, true}); }, "", {0}, 10,
         1'000'000, false, inputGone},
        {"a resampled format",
         [](platform::FakeCaptureAudio& f) { f.setInputFormat(platform::InputFormat{44100, 4, true}); }, "", {0}, 10,
         1'000'000, false, inputGone},
        {"an interleaved format",
         [](platform::FakeCaptureAudio& f) { f.setInputFormat(platform::InputFormat{48000, 4, false}); }, "", {0}, 10,
         1'000'000, false, inputGone},
        {"a range past 900 s", none, "", {0}, 901, 1'000'000, false, badFormat},
        {"no budget left", none, "", {0}, 10, 64, false, noBudget},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The fake outlives a row, so what the last row arranged is undone first; arrange has to
        // run after these three calls.
        fake->outputs.setGraph(graph());
        fake->setInputFormat(std::nullopt);
        fake->setInputRefused(false);
        c.arrange(*fake);
        auto s = session();
        EXPECT_EQ(failure([&] { s->start(c.input, c.channels, c.duration, c.bytes, false, {}, c.stereo, ""); }),
                  c.expected);
    }
}

TEST_F(SessionTest, MonitorPlaysTheInputOnItsOwnStream) {
    auto s = session();
    auto tape = s->start("mic", {0}, 10, 10'000'000, true, std::nullopt, false, "desk-out");
    EXPECT_EQ(tape->hz(), 44100);
    auto outputs = fake->outputs.streams();
    ASSERT_EQ(outputs.size(), 1u);
    auto& monitor = *outputs[0];
    // The monitor asks for the microphone's rate, although the output node itself is listed at
    // 48,000.
    EXPECT_EQ(monitor.request().rate, 44100);
    EXPECT_EQ(monitor.request().positions, (std::vector<std::string>{"MONO"}));
    EXPECT_EQ(monitor.target(), "desk-out");
    EXPECT_TRUE(monitor.running());

    // Only channel 0 is recorded. The opposite sign on channel 1 would change the result if it
    // leaked into the mix.
    input().deliver({std::vector<float>(2000, 0.5f), std::vector<float>(2000, -0.5f)});
    auto heard = monitor.pull(256, 1, 256 * 4);
    ASSERT_EQ(heard.size(), 1u);
    ASSERT_EQ(heard[0].size(), 256u);
    // 0.5 is held as 16,383; over 65,536 that is about 0.25, and the soft clip and gain make it
    // about 0.184.
    EXPECT_NEAR(heard[0][100], std::tanh(16'383 / 65'536.0f) * 0.75f, 1e-6);

    // Memory too small for the block, or no plane at all: zeros where old audio was.
    std::vector<std::size_t> sizes;
    // 256 floats need 1,024 bytes but only 400 are offered. The memory starts at 0.9, so the zeros
    // must have been written, and the reported size still covers all 400 bytes.
    auto refused = monitor.pullRaw(256, 1, 100 * 4, 0.9f, sizes);
    EXPECT_EQ(refused[0], std::vector<float>(100, 0.0f));
    EXPECT_EQ(sizes, (std::vector<std::size_t>{400}));
    EXPECT_TRUE(monitor.pull(256, 0, 0).empty());
}

TEST_F(SessionTest, MonitorToAMissingOutputFails) {
    auto s = session();
    // The microphone is valid here, so the message can only be about the output.
    EXPECT_EQ(failure([&] { s->start("mic", {0}, 10, 1'000'000, true, {}, false, "gone"); }), outputGone);
}

TEST_F(SessionTest, ABreakOfTheStreamInvalidatesTheTape) {
    for (bool drop : {true, false}) {
        SCOPED_TRACE(drop ? "dropped" : "format changed");
        auto s = session();
        auto tape = s->start("", {0}, 10, 1'000'000, false, {}, false, "");
        input().deliver(desk(100));
        if (drop) input().drop();
        else input().changeFormat({96000, 4, true});
        EXPECT_TRUE(tape->invalidated());
        // The stream can still be looked up after the break; it stays until the session goes.
        EXPECT_EQ(input().formatChanges(), drop ? 0 : 1);
        EXPECT_DOUBLE_EQ(tape->status().seconds, 100.0 / 48000) << "what came before stays";
        // Destroying the session from outside its queue must have removed the stream on return, so
        // nothing is polled. The second pass relies on it, because input() expects a single
        // stream.
        s.reset();
        EXPECT_TRUE(fake->inputs().empty());
    }
}

TEST_F(SessionTest, HoldsTheCaptureLeaseUntilItEnds) {
    auto first = session();
    auto tape = first->start("", {0}, 10, 1'000'000, false, {}, false, "");
    // The message is taken from a real clash, so the test does not depend on its wording and can
    // ask the second session for the same one.
    std::string busy;
    try {
        CaptureLease3 other(false, std::nullopt, folder.path());
    } catch (const Failure& e) {
        busy = e.message();
    }
    ASSERT_FALSE(busy.empty()) << "the session holds the lease";

    auto second = session();
    EXPECT_EQ(failure([&] { second->start("", {0}, 10, 1'000'000, false, {}, false, ""); }), busy);

    first->end();
    EXPECT_TRUE(eventually([&] {
        try {
            // Each successful try takes the lease and gives it back at the end of the block.
            CaptureLease3 again(false, std::nullopt, folder.path());
            return true;
        } catch (const Failure&) {
            return false;
        }
    }));
}

TEST_F(SessionTest, AnEndedSessionNeverStarts) {
    auto s = session();
    s->end();
    try {
        s->start("", {0}, 10, 1'000'000, false, {}, false, "");
        ADD_FAILURE() << "started";
    } catch (const Failure& e) {
        // A start after end() counts as cancelled, not as a device error; failure() would give
        // only the message and lose that difference.
        EXPECT_TRUE(e.isCancelled());
    }
    EXPECT_TRUE(fake->inputs().empty());
    EXPECT_NO_THROW(CaptureLease3(false, true, folder.path())) << "no lease taken";
}

TEST_F(SessionTest, TheLastOwnerMayLetGoOnTheSessionsOwnWorker) {
    auto s = std::shared_ptr<Session3>(session());
    std::atomic<bool> ran{false};
    // Fetched before the move below, after which s is empty and can no longer be asked for its
    // queue.
    auto* queue = &s->queue();
    // The task becomes the only owner. It is mutable so that it can reset its captured pointer,
    // and it refers to ran, which is why the test waits before returning.
    queue->async([s = std::move(s), &ran]() mutable {
        s->start("", {0}, 10, 1'000'000, false, {}, false, "");
        s.reset();  // the session goes inside a task of its own queue
        ran = true;
    });
    s.reset();
    // ran is set after the reset, so this shows that the destructor returned on its own worker
    // instead of waiting for itself.
    EXPECT_TRUE(eventually([&] { return ran.load(); }));
    EXPECT_TRUE(eventually([&] { return fake->inputs().empty(); }));
}

}  // namespace
}  // namespace quillmar::devices
