#include <gtest/gtest.h>

#include <QObject>

#include <algorithm>


#include <atomic>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <thread>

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
    explicit MonitorTap(const std::string& sink) : samples_(48000 * 20), times_(20000) {
        stream_ = platform::audioSystem().input(
            {.name = "quillmar-test-phrase-tap", .captureSink = true},
            [this](platform::AudioBlock& b) {
                if (b.count == 0 || !b.planes[0].data || b.time == 0) return;
                const std::size_t at = written_.load(), block = blocks_.load();
                if (at + b.frames > samples_.size() || block >= times_.size()) return;
                // Each block is dated by its own first frame: a lost cycle must not shift the later ones.
                times_[block] = {at, b.time};
                std::copy(b.planes[0].data, b.planes[0].data + b.frames, samples_.begin() + std::ptrdiff_t(at));
                blocks_.store(block + 1);
                written_.store(at + b.frames);
            },
            {});
        stream_->setTarget(sink);
        EXPECT_TRUE(stream_->start(3000ms));
        EXPECT_TRUE(eventually([&] { return written_.load() > 4800; }, 20'000ms));
    }

    // Host times of the onsets: a sample above `level` after at least `gap` seconds below it.
    std::vector<std::int64_t> onsets(double rate, float level = 0.3f, double gap = 0.01) {
        stream_->stop();
        std::vector<std::int64_t> out;
        std::size_t quiet = 100000000, block = 0;
        const std::size_t blocks = blocks_.load();
        for (std::size_t i = 0; i < written_.load(); ++i) {
            while (block + 1 < blocks && times_[block + 1].first <= i) ++block;
            if (std::abs(samples_[i]) > level) {
                if (quiet > std::size_t(rate * gap))
                    out.push_back(times_[block].second + std::llround(double(i - times_[block].first) * 1e9 / rate));
                quiet = 0;
            } else {
                ++quiet;
            }
        }
        return out;
    }
    double rate() const { return stream_->format() ? stream_->format()->rate : 48000; }
    float loudest() const {
        float m = 0;
        for (std::size_t i = 0; i < written_.load(); ++i) m = std::max(m, std::abs(samples_[i]));
        return m;
    }

private:
    std::vector<float> samples_;
    std::vector<std::pair<std::size_t, std::int64_t>> times_;
    std::atomic<std::size_t> written_{0};
    std::atomic<std::size_t> blocks_{0};
    std::unique_ptr<platform::InputStream> stream_;
};

// An output of the phrase player's kind on `sink`, as the player makes it.
std::unique_ptr<platform::OutputStream> output(engine::Mixer& mix, const std::string& sink) {
    auto stream = engine::Audio::attachSource(platform::audioSystem(), mix);
    devices::AudioPort3::route(*stream, sink);
    EXPECT_TRUE(stream->running());
    return stream;
}

// Forces the graph's quantum while it lives. With the fixture's default quantum (1,024 frames) the
// monitor's capture and the output's presentation estimate differ by exactly one quantum (21.3 ms), which a
// 3 ms check cannot tell from a fault; at 256 frames they agree within the check, and 64 frames underrun
// over a ten-second pass on a loaded machine.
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
    ForcedQuantum quantum(256);
    TestNode sink("quillmar-test-phrase-sink");
    MonitorTap tap(sink.name());
    engine::Mixer a, b;
    auto first = output(a, sink.name()), second = output(b, sink.name());
    std::atomic<int> played{0};
    const std::uint64_t t0 = hostTime() + 300'000'000;
    first->schedule(burst(), t0, [&] { ++played; });
    second->schedule(burst(), t0 + 100'000'000, [&] { ++played; });
    ASSERT_TRUE(eventually([&] { return played.load() == 2; }, 20'000ms));
    // The monitor's capture reaches the tap after the output has played it.
    std::vector<std::int64_t> onsets;
    EXPECT_TRUE(eventually([&] { return (onsets = tap.onsets(tap.rate())).size() >= 2; }, 20'000ms));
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
    ASSERT_TRUE(eventually([&] { return ended.load() != 0; }, 20'000ms));
    const double after = double(ended.load() - std::int64_t(start + 500'000'000)) / 1e6;
    EXPECT_GE(after, 0) << "ms after the last frame's time";

    // Ten seconds of burst, cut by the sink's end once it is playing: reported before the burst could
    // have ended by itself.
    std::atomic<std::int64_t> cut{0};
    const std::uint64_t burstStart = hostTime() + 150'000'000;
    stream->schedule(burst(441000), burstStart, [&] { cut.store(std::int64_t(hostTime())); });
    ASSERT_TRUE(eventually([&] { return std::int64_t(hostTime()) > std::int64_t(burstStart) + 100'000'000; }));
    sink.destroy();
    ASSERT_TRUE(eventually([&] { return cut.load() != 0; }, 20'000ms));
    EXPECT_LT(cut.load(), std::int64_t(burstStart + 10'000'000'000)) << "the end waited for the burst";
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
    // The end is reported from the stream's thread once the last frame is due, and a busy machine may
    // leave the main thread to take it up late: so it is checked by order, queued before a mark that a
    // thread of the test queues 100 ms after that frame's time.
    const std::uint64_t due = *started + std::uint64_t(double(backing->frames()) / 44100 * 1e9);
    QObject markContext;  // destroyed after the marker thread: a mark it queues never outlives the test
    std::optional<bool> finishedAtMark;
    std::jthread marker([&markContext, &finishedAtMark, &finished, due] {
        std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(due + 100'000'000)));
        QMetaObject::invokeMethod(&markContext, [&] { finishedAtMark = finished; }, Qt::QueuedConnection);
    });
    ASSERT_TRUE(quillmar::testing::spin([&] { return finished; }, std::chrono::milliseconds(15000)));
    EXPECT_GE(hostTime(), due) << "the end was reported before the last frame";
    ASSERT_TRUE(quillmar::testing::spin([&] { return finishedAtMark.has_value(); }, std::chrono::milliseconds(5000)));
    EXPECT_TRUE(*finishedAtMark) << "the end was not reported within 100 ms of the last frame";
    record.stop(SIGINT);

    const std::vector<double> times = quillmar::testing::aubioOnsets(wav);
    ASSERT_GE(times.size(), 4u) << ::testing::PrintToString(times);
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

#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "phrase/PhraseInsert3.h"
#include "phrase/PhraseSession3.h"

namespace quillmar::phrase {
namespace {

TEST(PhrasePlayback, TouchesAtTheHeardBeatsLandOnWholeBeatsAndTheHeardTakeIsInserted) {
    ForcedQuantum quantum(256);  // see ForcedQuantum: the capture is the reference
    TestNode sink("quillmar-test-phrase-e2e");
    document::Opus o;
    document::Bar3 bar;
    bar.bpm = bar.endBPM = 120;
    o.bars.set(std::vector<document::Bar3>(6, bar));
    document::Part3 drums;
    drums.id = Uuid::make();
    drums.name = "Drums";
    drums.instrument = 3;
    for (int b = 0; b < 24; ++b) {
        document::Tone3 t;
        t.id = Uuid::make();
        t.pitch = 2;  // closed hi-hat: short and sharp
        t.start = b;
        t.duration = 0.25;
        t.velocity = 127;
        drums.notes.edit().push_back(t);
    }
    o.parts.edit().push_back(drums);
    desk::testing::FakeDeskServices3 fakes;
    desk::Desk3 desk(o.checked(), fakes.services());
    desk.setDevice(sink.name());

    MonitorTap tap(sink.name());
    PhraseSession3 session;
    const PhraseSelection3 selection(desk);
    session.start(selection, desk, 0, false);
    ASSERT_TRUE(quillmar::testing::spin([&] { return session.recording() != nullptr || !session.active(); }, 20000ms))
        << session.message();
    ASSERT_TRUE(session.recording()) << session.message();
    const auto recording = session.recording();
    ASSERT_TRUE(quillmar::testing::spin([&] { return session.take().has_value() || !session.active(); }, 20000ms));
    ASSERT_FALSE(session.active());
    EXPECT_EQ(session.message(), "没有录到音符。预备拍后再弹奏。");  // nothing was touched during the pass

    // The hits as heard, after the count-in; touches at those times become the take of a recording made
    // over the same start.
    std::vector<std::int64_t> heard;
    const float loudest = tap.loudest();
    for (std::int64_t at : tap.onsets(tap.rate(), loudest * 0.2f, 0.2))
        if (at >= std::int64_t(recording->origin()) - 20'000'000 && at < std::int64_t(recording->end())) heard.push_back(at);
    ASSERT_GE(heard.size(), 8u) << "loudest " << loudest;
    const auto count = std::uint64_t(std::llround(double(recording->timing().countFrames()) / 44100 * 1e9));
    PhraseRecording3 replay(selection, 0, recording->origin() - count, {});
    int id = 0;
    for (std::int64_t at : heard) {
        replay.touch(++id, 60, std::uint64_t(at));
        replay.touch(id, std::nullopt, std::uint64_t(at) + 100'000'000);
    }
    const PhraseTake3 take = replay.finish(replay.end());
    // The monitor capture and the output disagree by one graph quantum in some runs (see ForcedQuantum),
    // and by two when the machine is busy, so the absolute check allows 3 ms plus two quanta. Every hit
    // must sit at the same offset within 1 ms, which is what keeps a take on the backing's clock; a capture
    // that loses a quantum midway hears the rest of the take one whole quantum later, so offsets are
    // compared within a quantum.
    const double beat = 0.5, cycle = 256.0 / 48000;
    double low = 1, high = -1;
    std::vector<double> offsets;
    for (const auto& note : *take.part.notes) {
        const double off = (note.start - std::round(note.start)) * beat;
        EXPECT_LE(std::abs(off), 0.003 + 2 * cycle) << note.start;
        low = std::min(low, off);
        high = std::max(high, off);
        offsets.push_back(off);
    }
    // The spread of the offsets folded onto one quantum, taken as the shortest arc that holds them all.
    std::vector<double> folded;
    for (double off : offsets) folded.push_back(std::fmod(std::fmod(off, cycle) + cycle, cycle));
    std::sort(folded.begin(), folded.end());
    double widest = folded.empty() ? cycle : folded.front() + cycle - folded.back();
    for (std::size_t i = 1; i < folded.size(); ++i) widest = std::max(widest, folded[i] - folded[i - 1]);
    EXPECT_LE(cycle - widest, 0.001) << "hits land " << low * 1000 << " to " << high * 1000 << " ms";
    std::cout << "hits land " << low * 1000 << " to " << high * 1000 << " ms from whole beats\n";

    // A full listen enables the insertion, which adds one undoable track.
    session.setTake(take);
    session.start(selection, desk, 0, true);
    ASSERT_TRUE(quillmar::testing::spin([&] { return !session.active(); }, 20000ms));
    ASSERT_EQ(session.auditioned(), std::optional<Uuid>(take.id)) << session.message();
    const auto tracks = desk.session().current().score.parts->size();
    insertPhrase(desk, take, session.auditioned());
    EXPECT_EQ(desk.session().current().score.parts->size(), tracks + 1);
    desk.history(false);
    EXPECT_EQ(desk.session().current().score.parts->size(), tracks);
}

}  // namespace
}  // namespace quillmar::phrase
