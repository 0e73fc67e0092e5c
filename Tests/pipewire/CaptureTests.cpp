#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <fstream>
#include <functional>
#include <mutex>

#include <signal.h>
#include <time.h>

#include "AppAudioTests.h"
#include "TestNode.h"
#include "Tools.h"
#include "core/Failure.h"
#include "devices/AudioPort3.h"
#include "devices/CaptureLease3.h"
#include "devices/Session3.h"
#include "platform/audio/InputStream.h"
#include "platform/defaults/Folders.h"

namespace quillmar::devices {
namespace {

using namespace std::chrono_literals;
using pipewiretest::Background;
using pipewiretest::eventually;
using pipewiretest::statValue;
using pipewiretest::TestNode;
using quillmar::testing::runTool;

constexpr const char* inputGone = "输入通道不可用，请刷新声卡或减少通道数";

// 220, 330, 440 and 550 Hz at 0.4 on the four channels of the test input, for `seconds`.
struct Feed {
    platform::TemporaryFolder folder{"quillmar-feed"};
    std::string wav = (folder.path() / "tones.wav").string();
    std::unique_ptr<Background> player;

    explicit Feed(int seconds) {
        auto made = runTool({"sox", "-n", "-r", "48000", "-c", "4", "-b", "32", "-e", "floating-point", wav, "synth",
                             std::to_string(seconds), "sine", "220", "sine", "330", "sine", "440", "sine", "550",
                             "vol", "0.4"});
        EXPECT_EQ(made.status, 0) << made.output();
        player = std::make_unique<Background>(std::vector<std::string>{
            "pw-play", "--target", "quillmar-test-input-feed", "--channel-map", "AUX0,AUX1,AUX2,AUX3", wav});
    }
};

std::uint32_t nodeId(const std::string& name) {
    const platform::AudioGraph graph = platform::audioSystem().graph();
    const auto* n = graph.node(name);
    return n ? n->id : 0;
}

std::string failure(const std::function<void()>& f) {
    try {
        f();
    } catch (const Failure& e) {
        return e.message();
    }
    return "(no failure)";
}

TEST(InputStream, RecordsTheDeviceInItsOwnFormat) {
    std::atomic<int> blocks{0}, widest{0};
    auto stream = platform::audioSystem().input(
        {.name = "quillmar-test-capture"},
        [&](platform::AudioBlock& b) {
            ++blocks;
            widest = std::max<int>(widest, int(b.count));
        },
        {});
    stream->setTarget("quillmar-test-input");
    ASSERT_TRUE(stream->start(2000ms));
    EXPECT_EQ(stream->format(), (platform::InputFormat{48000, 4, true}));
    EXPECT_EQ(stream->reachedNode(2000ms), nodeId("quillmar-test-input"));
    EXPECT_TRUE(eventually([&] { return blocks > 5; }));
    EXPECT_EQ(widest.load(), 4) << "one plane per channel";
    EXPECT_EQ(stream->formatChanges(), 0);

    stream->stop();
    EXPECT_FALSE(stream->running());
    int seen = blocks;
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(blocks.load(), seen) << "no callback after stop";
}

std::int64_t monotonicNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

struct Stamped {
    std::int64_t time = 0, arrived = 0;
    std::uint32_t frames = 0;
};

// The first `N` blocks of a capture of the test input, with when each arrived; `during` runs once the
// first ten are in.
template <std::size_t N>
std::array<Stamped, N> captureStamps(const char* name, const std::function<void()>& during = {}) {
    std::array<Stamped, N> seen{};
    std::atomic<int> count{0};
    auto stream = platform::audioSystem().input(
        {.name = name},
        [&](platform::AudioBlock& b) {
            const int i = count.load();
            if (i >= int(N)) return;
            seen[std::size_t(i)] = {b.time, monotonicNow(), b.frames};
            count.store(i + 1);
        },
        {});
    stream->setTarget("quillmar-test-input");
    EXPECT_TRUE(stream->start(2000ms));
    EXPECT_TRUE(eventually([&] { return count.load() >= 10; }));
    if (during) during();
    EXPECT_TRUE(eventually([&] { return count.load() == int(N); }));
    stream->stop();
    EXPECT_EQ(stream->format()->rate, 48000);
    return seen;
}

// Blocks carry the graph's time of their first frame: a little before they arrive, and as steady as the
// device's clock, one block's length apart however the capture thread is scheduled. Where the server
// skipped cycles (a machine that gave it no time) the gap is whole cycles; which block takes it is
// checked with a stall of our own below.
TEST(InputStream, StampsEachBlockWithTheTimeOfItsFirstFrame) {
    constexpr std::size_t wanted = 40;
    const auto seen = captureStamps<wanted>("quillmar-test-stamps");
    for (std::size_t i = 0; i < wanted; ++i) {
        SCOPED_TRACE("block " + std::to_string(i));
        const auto& s = seen[i];
        ASSERT_GT(s.time, 0);
        EXPECT_LE(s.time, s.arrived);
        EXPECT_LT(s.arrived - s.time, 200'000'000);
        if (i == 0) continue;
        const auto& p = seen[i - 1];
        const double cycles = double(s.time - p.time) / 1e9 / (p.frames / 48000.0);
        EXPECT_GE(cycles, 1 - 0.001 * 48000.0 / p.frames) << "blocks overlap";
        EXPECT_LT(std::abs(cycles - std::round(cycles)) * p.frames / 48000.0, 0.001) << "stamps whole blocks apart";
    }
}

// Nothing is captured while the server stands still, so the first block after a stall starts after the
// stall began, at the time the server gives it, not where the block before the stall ended.
TEST(InputStream, StampsTheBlockAfterAStallWithItsOwnTime) {
    std::int64_t stopped = 0, released = 0;
    bool held = false;
    const auto seen = captureStamps<40>("quillmar-test-stall", [&] {
        stopped = monotonicNow();
        pipewiretest::HeldServer server;
        held = server.held();
        std::this_thread::sleep_for(300ms);
        released = monotonicNow();
    });
    ASSERT_TRUE(held) << "the test graph's server was not found";
    const auto after = std::find_if(seen.begin(), seen.end(), [&](const Stamped& s) { return s.arrived > released; });
    ASSERT_NE(after, seen.end());
    EXPECT_GE(after->time, stopped) << "block " << (after - seen.begin()) << " took the time of the block before the stall";
    // A callback the server held across the stall reads the cycle after it for the block it still had;
    // the next block, in that same cycle, shows it, and from there the timeline comes back in small steps,
    // at most a block ahead of the server meanwhile.
    for (auto s = seen.begin() + 1; s != seen.end(); ++s) {
        SCOPED_TRACE("block " + std::to_string(s - seen.begin()));
        EXPECT_LE(s->time, s->arrived + std::int64_t(s->frames) * 1'000'000'000 / 48000);
        EXPECT_GE(s->time - (s - 1)->time, std::int64_t((s - 1)->frames) * 1'000'000'000 / 48000 - 1'000'000)
            << "blocks overlap";
    }
}

TEST(InputStream, ReportsItsDeviceLeavingButNotItsOwnStop) {
    TestNode source("quillmar-test-capture-source", "Audio/Source/Virtual");
    std::atomic<int> notices{0};
    auto open = [&](const char* name) {
        auto stream = platform::audioSystem().input({.name = name}, [](platform::AudioBlock&) {}, [&] { ++notices; });
        stream->setTarget(source.name());
        EXPECT_TRUE(stream->start(2000ms));
        return stream;
    };

    // A capture stopped by its owner says nothing.
    auto quiet = open("quillmar-test-capture-quiet");
    EXPECT_EQ(quiet->format()->channels, 2);
    quiet->stop();
    quiet.reset();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(notices.load(), 0);

    auto stream = open("quillmar-test-capture-loud");
    source.destroy();
    EXPECT_TRUE(eventually([&] { return notices > 0; })) << "the device left";
    stream->stop();
}

TEST(Capture, RecordsTwoChannelsOfTheTestInputAsOneStereoFile) {
    platform::TemporaryFolder folder("quillmar-capture");
    Feed feed(6);
    std::this_thread::sleep_for(300ms);  // the feed links up

    auto session = std::make_unique<Session3>(platform::audioSystem(), folder.path() / "locks");
    auto monitored = (folder.path() / "monitor.wav").string();
    std::shared_ptr<Tape3> tape;
    {
        pipewiretest::Recording record("quillmar-test-sink", monitored);
        ASSERT_TRUE(record.hears()) << "the recorder never linked";
        tape = session->start("quillmar-test-input", {2, 3}, 30, 100'000'000, true, std::nullopt, true,
                              "quillmar-test-sink");
        EXPECT_EQ(tape->hz(), 48000);
        // Over a second of the tape's own clock, however long the machine takes to run it.
        EXPECT_TRUE(eventually([&] { return tape->status().seconds > 1.2; }, 30'000ms)) << tape->status().seconds;
        EXPECT_TRUE(record.takes(0.3));
        record.stop(SIGINT);
    }
    auto status = tape->status();
    EXPECT_GT(status.seconds, 1.0);
    EXPECT_FALSE(status.full);
    EXPECT_FALSE(tape->invalidated());
    auto files = tape->close();
    session->end();
    ASSERT_EQ(files.size(), 1u);

    auto wav = (folder.path() / "take.wav").string();
    quillmar::testing::writeAll(wav, files[0].view());
    auto info = runTool({"soxi", wav});
    ASSERT_EQ(info.status, 0) << info.output();
    EXPECT_NE(info.out.find("Channels       : 2"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Sample Rate    : 48000"), std::string::npos) << info.out;

    struct Case {
        const char* channel;
        double frequency;
    };
    for (auto c : {Case{"1", 440}, Case{"2", 550}}) {
        SCOPED_TRACE(c.channel);
        auto stat = runTool({"sox", wav, "-n", "trim", "0.2", "0.8", "remix", c.channel, "stat"});
        ASSERT_EQ(stat.status, 0) << stat.output();
        EXPECT_NEAR(pipewiretest::pitchOf(wav, {"trim", "0.2", "0.8", "remix", c.channel}), c.frequency, 3);
        EXPECT_NEAR(statValue(stat.output(), "Maximum amplitude").value_or(0), 0.4, 0.02) << stat.output();
    }
    auto peaks = tape->peakLevels();
    ASSERT_EQ(peaks.size(), 2u);
    for (float p : peaks) EXPECT_NEAR(p, 0.4, 0.02);

    // The monitor played the input on the chosen output while it recorded.
    auto heard = runTool({"sox", monitored, "-n", "remix", "1", "stat"});
    ASSERT_EQ(heard.status, 0) << heard.output();
    EXPECT_GT(statValue(heard.output(), "Maximum amplitude").value_or(0), 0.1) << heard.output();

    // The teardown released the capture lock.
    session.reset();
    EXPECT_NO_THROW(CaptureLease3(false, true, folder.path() / "locks"));
}

TEST(Capture, RefusesAnUnknownInputAndKeepsNoLease) {
    platform::TemporaryFolder folder("quillmar-capture");
    {
        Session3 session(platform::audioSystem(), folder.path());
        EXPECT_EQ(failure([&] { session.start("quillmar-no-such-input", {0}, 10, 1'000'000, false, {}, false, ""); }),
                  inputGone);
        // Four channels cannot hold channel 4.
        Session3 wide(platform::audioSystem(), folder.path() / "other");
        EXPECT_EQ(failure([&] { wide.start("quillmar-test-input", {4}, 10, 1'000'000, false, {}, false, ""); }),
                  inputGone);
    }
    EXPECT_NO_THROW(CaptureLease3(false, true, folder.path()));
}

TEST(Capture, ADeviceThatLeavesMidTakeInvalidatesTheTape) {
    platform::TemporaryFolder folder("quillmar-capture");
    TestNode source("quillmar-test-capture-gone", "Audio/Source/Virtual");
    Session3 session(platform::audioSystem(), folder.path());
    auto tape = session.start(source.name(), {0, 1}, 10, 10'000'000, false, {}, true, "");
    EXPECT_FALSE(tape->invalidated());
    source.destroy();
    EXPECT_TRUE(eventually([&] { return tape->invalidated(); }));
}

}  // namespace
}  // namespace quillmar::devices
