#include <gtest/gtest.h>


#include <atomic>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "TestNode.h"
#include "support/EventLoop.h"
#include "Tools.h"
#include "core/HostTime.h"
#include "devices/AudioPort3.h"
#include "engine/Audio.h"
#include "engine/Mixer.h"
#include "phrase/PhrasePlayer3.h"
#include "platform/audio/InputStream.h"
#include "platform/defaults/Folders.h"

namespace quillmar::phrase {
namespace {

using namespace std::chrono_literals;
using pipewiretest::Background;
using pipewiretest::eventually;
using pipewiretest::TestNode;
using quillmar::testing::runTool;

// A 64-frame burst at frame 0, then silence.
PhraseBuffer burst(std::size_t frames = 4410) {
    auto b = std::make_shared<platform::ScheduledAudio>();
    b->planes.assign(2, std::vector<float>(frames));
    for (std::size_t i = 0; i < 64; ++i) b->planes[0][i] = b->planes[1][i] = 0.6f;
    return b;
}

// Records a sink's monitor through the program's own capture stream, keeping each block's first-frame time.
class MonitorTap {
public:
    explicit MonitorTap(const std::string& sink) : samples_(48000 * 6) {
        stream_ = platform::audioSystem().input(
            {.name = "quillmar-test-phrase-tap", .captureSink = true},
            [this](platform::AudioBlock& b) {
                if (b.count == 0 || !b.planes[0].data || b.time == 0) return;
                const std::size_t at = written_.load();
                if (at + b.frames > samples_.size()) return;
                if (at == 0) first_ = b.time - 0;
                // Blocks follow each other without gaps, so the first block's time dates every sample.
                if (at == 0) start_.store(b.time);
                std::copy(b.planes[0].data, b.planes[0].data + b.frames, samples_.begin() + std::ptrdiff_t(at));
                written_.store(at + b.frames);
            },
            {});
        stream_->setTarget(sink);
        EXPECT_TRUE(stream_->start(3000ms));
        EXPECT_TRUE(eventually([&] { return written_.load() > 4800; }, 5000ms));
    }

    // Host times of the onsets: a sample above 0.3 after at least 10 ms below it.
    std::vector<std::int64_t> onsets(double rate) {
        stream_->stop();
        std::vector<std::int64_t> out;
        std::size_t quiet = 100000;
        for (std::size_t i = 0; i < written_.load(); ++i) {
            if (std::abs(samples_[i]) > 0.3f) {
                if (quiet > std::size_t(rate / 100)) out.push_back(start_.load() + std::llround(double(i) * 1e9 / rate));
                quiet = 0;
            } else {
                ++quiet;
            }
        }
        return out;
    }
    double rate() const { return stream_->format() ? stream_->format()->rate : 48000; }

private:
    std::vector<float> samples_;
    std::atomic<std::size_t> written_{0};
    std::atomic<std::int64_t> start_{0};
    std::int64_t first_ = 0;
    std::unique_ptr<platform::InputStream> stream_;
};

// An output of the phrase player's kind on `sink`, as the player makes it.
std::unique_ptr<platform::OutputStream> output(engine::Mixer& mix, const std::string& sink) {
    auto stream = engine::Audio::attachSource(platform::audioSystem(), mix);
    devices::AudioPort3::route(*stream, sink);
    EXPECT_TRUE(stream->running());
    return stream;
}

// Forces the graph's quantum while it lives. With the default quantum (1,024 frames) the monitor's
// capture and the output's presentation estimate differ by exactly one quantum, which a 3 ms check cannot
// tell from a fault; at 64 frames that uncertainty is 1.3 ms.
class ForcedQuantum {
public:
    explicit ForcedQuantum(int frames) { set(frames); }
    ~ForcedQuantum() { set(0); }

private:
    static void set(int frames) {
        runTool({"pw-metadata", "-n", "settings", "0", "clock.force-quantum", std::to_string(frames)});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
};

TEST(PhrasePlayback, ScheduledBuffersSoundAtTheirHostTimes) {
    ForcedQuantum quantum(64);
    TestNode sink("quillmar-test-phrase-sink");
    MonitorTap tap(sink.name());
    engine::Mixer a, b;
    auto first = output(a, sink.name()), second = output(b, sink.name());
    std::atomic<int> played{0};
    const std::uint64_t t0 = hostTime() + 300'000'000;
    first->schedule(burst(), t0, [&] { ++played; });
    second->schedule(burst(), t0 + 100'000'000, [&] { ++played; });
    ASSERT_TRUE(eventually([&] { return played.load() == 2; }, 3000ms));
    std::this_thread::sleep_for(200ms);
    const auto onsets = tap.onsets(tap.rate());
    ASSERT_EQ(onsets.size(), 2u);
    const double lateness = double(onsets[0] - std::int64_t(t0)) / 1e6;
    const double apart = double(onsets[1] - onsets[0]) / 1e6;
    EXPECT_NEAR(lateness, 0, 3) << "first onset against the scheduled start, ms";
    EXPECT_NEAR(apart, 100, 1) << "ms";
    EXPECT_EQ(first->skippedFrames(), 0u);
    RecordProperty("onsetOffsetMs", std::to_string(lateness));
    std::cout << "first onset " << lateness << " ms from the start, the second " << apart << " ms later\n";
}

TEST(PhrasePlayback, TheEndIsReportedAfterTheLastFrameAndADestroyedSinkEndsItAtOnce) {
    TestNode sink("quillmar-test-phrase-end");
    engine::Mixer mix;
    auto stream = output(mix, sink.name());
    std::atomic<std::int64_t> ended{0};
    const std::uint64_t start = hostTime() + 150'000'000;
    stream->schedule(burst(22050), start, [&] { ended.store(std::int64_t(hostTime())); });
    ASSERT_TRUE(eventually([&] { return ended.load() != 0; }, 3000ms));
    const double after = double(ended.load() - std::int64_t(start + 500'000'000)) / 1e6;
    EXPECT_GE(after, 0);
    EXPECT_LT(after, 100);

    std::atomic<std::int64_t> cut{0};
    stream->schedule(burst(441000), hostTime() + 150'000'000, [&] { cut.store(std::int64_t(hostTime())); });
    std::this_thread::sleep_for(400ms);
    const auto gone = hostTime();
    sink.destroy();
    ASSERT_TRUE(eventually([&] { return cut.load() != 0; }, 3000ms));
    EXPECT_LT(double(cut.load() - std::int64_t(gone)) / 1e9, 2.0);
}

TEST(PhrasePlayback, ThePlayerCountsInOnTheSinkAndStaysSilentWhenStopped) {
    TestNode sink("quillmar-test-phrase-count");
    document::Opus o;
    document::Bar3 bar;
    bar.bpm = bar.endBPM = 120;
    o.bars.set(std::vector<document::Bar3>(4, bar));
    PhraseSelection3 s;
    s.score = o.checked();
    const PhraseTiming3 t = s.timing();
    const PhraseBuffer backing = PhrasePlayer3::render(s.score, t, true);

    platform::TemporaryFolder folder("quillmar-phrase");
    const auto wav = (folder.path() / "count.wav").string();
    Background record({"pw-record", "--target", std::string(sink.name()), "-P", "{ stream.capture.sink = true }", "--rate",
                       "48000", "--channels", "1", wav});
    ASSERT_TRUE(eventually([&] {
        std::error_code e;
        return std::filesystem::file_size(wav, e) > 48000u;
    }, 10000ms));

    auto player = PhrasePlayer3::make();
    std::optional<std::uint64_t> started;
    std::exception_ptr error;
    bool finished = false;
    player->play(backing, sink.name(), true, [&](auto at, auto e) { started = at, error = e; },
                 [&] { finished = true; });
    ASSERT_TRUE(quillmar::testing::spin([&] { return started || error; }, std::chrono::milliseconds(5000)));
    ASSERT_FALSE(error);
    ASSERT_TRUE(quillmar::testing::spin([&] { return finished; }, std::chrono::milliseconds(15000)));
    const auto at = hostTime();
    const double late = double(at - (*started + std::uint64_t(double(backing->frames()) / 44100 * 1e9))) / 1e6;
    EXPECT_GE(late, 0);
    EXPECT_LT(late, 100);
    record.stop(SIGINT);

    auto onsets = runTool({"aubioonset", "-H", "64", "-i", wav});
    ASSERT_EQ(onsets.status, 0) << onsets.output();
    std::vector<double> times;
    std::istringstream in(onsets.out);
    for (double x; in >> x;) times.push_back(x);
    ASSERT_GE(times.size(), 4u) << onsets.out;
    // The project is silent: the first four onsets are the clicks.
    for (int k = 1; k < 4; ++k) EXPECT_NEAR(times[std::size_t(k)] - times[std::size_t(k - 1)], 0.5, 0.002) << k;

    // A player stopped before it plays makes no stream and says nothing.
    auto quiet = PhrasePlayer3::make();
    int calls = 0;
    quiet->stop();
    quiet->play(backing, sink.name(), false, [&](auto, auto) { ++calls; }, [&] { ++calls; });
    quillmar::testing::spin({}, 300ms);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(quiet->stream(), nullptr);

    auto unknown = PhrasePlayer3::make();
    std::exception_ptr refused;
    unknown->play(backing, "quillmar-no-such-sink", false, [&](auto, auto e) { refused = e; }, [&] { ++calls; });
    ASSERT_TRUE(quillmar::testing::spin([&] { return refused != nullptr; }, std::chrono::milliseconds(5000)));
}

}  // namespace
}  // namespace quillmar::phrase
