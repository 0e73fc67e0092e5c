#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>

#include <linux/capability.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "AppAudioTests.h"
#include "TestNode.h"
#include "Tools.h"
#include "core/Failure.h"
#include "devices/AudioPort3.h"
#include "platform/audio/Audio.h"
#include "platform/defaults/Folders.h"

namespace quillmar::platform {
namespace {

using namespace std::chrono_literals;
using pipewiretest::eventually;
using pipewiretest::statValue;
using pipewiretest::TestNode;
using quillmar::testing::runTool;

// Two sines, one per plane, continuous across blocks; counts the blocks it rendered.
struct Tones {
    double left = 440, right = 660, amplitude = 0.5, rate = 44100;
    std::uint64_t frame = 0;
    std::atomic<int> blocks{0};

    void render(AudioBlock& block) {
        ++blocks;
        if (block.count < 2 || block.frames == 0) return;
        for (std::size_t c = 0; c < 2; ++c)
            if (!block.planes[c].data || block.planes[c].capacity < block.frames * sizeof(float)) return;
        for (std::uint32_t i = 0; i < block.frames; ++i) {
            double t = double(frame + i) / rate;
            block.planes[0].data[i] = float(amplitude * std::sin(2 * std::numbers::pi * left * t));
            block.planes[1].data[i] = float(amplitude * std::sin(2 * std::numbers::pi * right * t));
        }
        frame += block.frames;
        block.planes[0].size = block.planes[1].size = block.frames * sizeof(float);
    }
};

// Whether a thread started from this one may run at real-time priority (root, or a real-time limit
// above zero).
bool mayRunRealtime() {
    bool allowed = false;
    std::thread probe([&] {
        sched_param param{};
        param.sched_priority = 1;
        allowed = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
    });
    probe.join();
    return allowed;
}

// For the object's life, threads started from this one may not take real-time priority, as on a desktop
// without rtkit: no CAP_SYS_NICE in this thread's effective set (threads inherit it) and a real-time
// limit of zero.
class NoRealtime {
public:
    NoRealtime() {
        syscall(SYS_capget, &header_, saved_);
        __user_cap_data_struct dropped[2] = {saved_[0], saved_[1]};
        dropped[CAP_SYS_NICE / 32].effective &= ~(1u << (CAP_SYS_NICE % 32));
        syscall(SYS_capset, &header_, dropped);
        getrlimit(RLIMIT_RTPRIO, &limit_);
        const rlimit none{0, limit_.rlim_max};
        setrlimit(RLIMIT_RTPRIO, &none);
    }
    ~NoRealtime() {
        setrlimit(RLIMIT_RTPRIO, &limit_);
        syscall(SYS_capset, &header_, saved_);
    }
    NoRealtime(const NoRealtime&) = delete;
    NoRealtime& operator=(const NoRealtime&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    rlimit limit_{};
};

// The scheduling policy of the rendering thread, and how many blocks it rendered.
struct Renders {
    std::atomic<int> policy{-1};
    std::atomic<int> blocks{0};
    std::unique_ptr<OutputStream> play(const char* name) {
        auto stream = audioSystem().output(StreamRequest{.name = name}, [this](AudioBlock& b) {
            policy.store(sched_getscheduler(0) & ~SCHED_RESET_ON_FORK);
            ++blocks;
            silence(b);
        });
        devices::AudioPort3::route(*stream, "quillmar-test-sink");
        return stream;
    }
};

// A stream's cycles run at real-time priority where the process may have it: at normal priority a busy
// machine delays them past the graph's deadline and the sound drops out. The thread that started the
// stream keeps its own.
TEST(OutputStream, RendersOnARealtimeThread) {
    if (!mayRunRealtime()) GTEST_SKIP() << "this process may not run real-time threads";
    Renders renders;
    auto stream = renders.play("quillmar-test-priority");
    ASSERT_TRUE(eventually([&] { return renders.blocks.load() > 0; })) << "the stream never rendered";
    EXPECT_EQ(renders.policy.load(), SCHED_FIFO);
    EXPECT_EQ(sched_getscheduler(0) & ~SCHED_RESET_ON_FORK, SCHED_OTHER) << "the starting thread";
}

// Where real-time priority is refused the stream renders all the same, at normal priority.
TEST(OutputStream, RendersAtNormalPriorityWhereRealtimeIsRefused) {
    Renders renders;
    std::unique_ptr<OutputStream> stream;
    {
        NoRealtime refused;
        ASSERT_FALSE(mayRunRealtime()) << "real-time priority is still allowed";
        stream = renders.play("quillmar-test-no-priority");
    }
    ASSERT_TRUE(stream->running());
    ASSERT_TRUE(eventually([&] { return renders.blocks.load() > 20; })) << renders.blocks.load();
    EXPECT_EQ(renders.policy.load(), SCHED_OTHER);
}

TEST(OutputStream, PlaysPlanarFloatOnTheChosenSink) {
    Tones tones;
    auto stream = audioSystem().output(StreamRequest{.name = "quillmar-test-tones"},
                                       [&](AudioBlock& b) { tones.render(b); });
    devices::AudioPort3::route(*stream, "quillmar-test-sink");
    ASSERT_TRUE(stream->running());
    auto graph = audioSystem().graph();
    const auto* sink = graph.node("quillmar-test-sink");
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(stream->reachedNode(1000ms), sink->id);
    EXPECT_EQ(stream->target(), "quillmar-test-sink");

    TemporaryFolder folder("quillmar-pw");
    auto wav = (folder.path() / "out.wav").string();
    {
        pipewiretest::Recording record("quillmar-test-sink", wav);
        ASSERT_TRUE(record.hears()) << "the recorder never linked";
        // The part that is measured: 1.2 s by the sink's clock, past where the recorder was still linking.
        ASSERT_TRUE(record.takes(1.2));
        record.stop(SIGINT);
    }
    int rendered = tones.blocks.load();
    EXPECT_GT(rendered, 20);

    // One channel at a time: sox misreads the frequency of a stereo file. Only the end is measured: the
    // start is where the recorder may still be linking.
    struct Case {
        const char* channel;
        double frequency;
    };
    for (auto c : {Case{"1", 440}, Case{"2", 660}}) {
        SCOPED_TRACE(c.channel);
        auto stat = runTool({"sox", wav, "-n", "trim", "-1.0", "0.8", "remix", c.channel, "stat"});
        ASSERT_EQ(stat.status, 0) << stat.output();
        EXPECT_NEAR(pipewiretest::pitchOf(wav, {"trim", "-1.0", "0.8", "remix", c.channel}), c.frequency, 3);
        EXPECT_NEAR(statValue(stat.output(), "Maximum amplitude").value_or(0), 0.5, 0.01) << stat.output();
        EXPECT_NEAR(statValue(stat.output(), "RMS     amplitude").value_or(0), 0.5 / std::sqrt(2.0), 0.01)
            << stat.output();
    }

    stream->stop();
    EXPECT_FALSE(stream->running());
    int after = tones.blocks.load();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(tones.blocks.load(), after) << "a callback ran after stop";
}

TEST(OutputStream, StaysOffWhenItsDeviceVanishes) {
    std::atomic<int> blocks{0};
    auto stream = audioSystem().output(StreamRequest{.name = "quillmar-test-vanish"}, [&](AudioBlock& b) {
        ++blocks;
        for (std::size_t c = 0; c < b.count; ++c) {
            std::size_t bytes = std::min<std::size_t>(b.planes[c].capacity, b.frames * sizeof(float));
            if (b.planes[c].data) std::fill_n(b.planes[c].data, bytes / sizeof(float), 0.0f);
            b.planes[c].size = bytes;
        }
    });
    TestNode device("quillmar-test-vanishing-sink");
    devices::AudioPort3::route(*stream, device.name());
    ASSERT_TRUE(eventually([&] { return blocks.load() > 5; }));

    device.destroy();
    // Not moved to the default sink: the callback stops for good.
    std::this_thread::sleep_for(300ms);
    int settled = blocks.load();
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(blocks.load(), settled);
    auto graph = audioSystem().graph();
    const auto* sink = graph.node("quillmar-test-sink");
    ASSERT_NE(sink, nullptr);
    EXPECT_NE(stream->reachedNode(200ms), std::optional<std::uint32_t>(sink->id));
}

TEST(OutputStream, ASlowStartIsWaitedForNotRepeated) {
    std::atomic<int> blocks{0};
    auto stream = audioSystem().output(StreamRequest{.name = "quillmar-test-slow"}, [&](AudioBlock&) { ++blocks; });
    stream->start(0ms);  // too short to come up
    ASSERT_TRUE(eventually([&] { return stream->node().has_value(); }));
    auto first = stream->node();
    EXPECT_TRUE(stream->start(2000ms));
    EXPECT_EQ(stream->node(), first);
    EXPECT_TRUE(stream->start(0ms));
    EXPECT_TRUE(eventually([&] { return blocks.load() > 0; }));
    // Without a target it plays on the default device.
    auto graph = audioSystem().graph();
    EXPECT_EQ(stream->reachedNode(1000ms), graph.node("quillmar-test-sink")->id);
}

TEST(OutputStream, RoutingToAMissingDeviceFails) {
    auto stream = audioSystem().output(StreamRequest{.name = "quillmar-test-missing"}, [](AudioBlock&) {});
    try {
        devices::AudioPort3::route(*stream, "quillmar-test-no-such-sink");
        FAIL() << "routed";
    } catch (const OpusError& e) {
        EXPECT_EQ(e.message(), "所选设备不可用，请在母带面板重新选择");
    }
    EXPECT_FALSE(stream->running());
}

}  // namespace
}  // namespace quillmar::platform
