/*
 * Checks rendered phrase buffers sample by sample, then plays buffers through a fake sound server
 * whose stream is pulled by hand. The render tests build a small score, derive four-bar timing
 * from a playhead and compare the result with a trimmed bounce or a click formula. The output
 * tests run the Qt event loop until a callback arrives, and several then pull blocks at host times
 * counted from the reported start. Frames become nanoseconds at 44,100 a second.
 */
#include <gtest/gtest.h>

#include <QTest>

#include <cmath>
#include <complex>
#include <fstream>
#include <map>
#include <numbers>

#include "core/Failure.h"
#include "core/AtomicFile.h"
#include "core/Files3.h"
#include "core/HostTime.h"
#include "engine/Render3.h"
#include "phrase/PhrasePlayer3.h"
#include "platform/audio/fake/FakeAudio.h"
#include "support/Tools.h"

namespace quillmar::phrase {
namespace {

using document::Bar3;
using document::Opus;

// The tempo counts quarter notes whatever the meter: an eighth in 6/8 at 90 lasts 60 / 90 / 2 s,
// or 14,700 frames. No notes are added, so clicks can be checked against silence.
Opus meter(std::int64_t n, std::int64_t d, double bpm, int bars = 6) {
    Opus o;
    Bar3 bar;
    bar.n = n;
    bar.d = d;
    bar.bpm = bar.endBPM = bpm;
    o.bars.set(std::vector<Bar3>(std::size_t(bars), bar));
    return o.checked();
}

// The playhead is in quarter-note beats. With no loop set, the bar that holds it comes first,
// counting bars from 0: beat 4.5 in 4/4 gives bars 1 to 4.
PhraseTiming3 timing(const Opus& o, double at) {
    PhraseSelection3 s;
    s.score = o;
    s.at = at;
    return s.timing();
}

// A project that sounds: a chord on every beat of the piano track.
Opus sounding() {
    Opus o = meter(4, 4, 120);
    auto& notes = o.parts.edit()[0].notes.edit();
    // 24 beats fill the six default bars. The b % 5 shift makes beats a bar apart differ (beat 4
    // is up 4 semitones, beat 8 up 3), so a cut one bar off would not match.
    for (int b = 0; b < 24; ++b) {
        for (int p : {48, 55, 64}) {
            document::Tone3 t;
            t.id = Uuid::make();
            t.pitch = p + b % 5;
            t.start = b;
            t.duration = 0.5;
            notes.push_back(t);
        }
    }
    return o.checked();
}

TEST(PhrasePlayerRender, WithoutCountInItIsTheBounceCutToTheFourBars) {
    const Opus o = sounding();
    // A bar lasts 2 s, or 88,200 frames, so the phrase runs from frame 88,200 up to 441,000, which
    // is 352,800 frames.
    const PhraseTiming3 t = timing(o, 4.5);  // bars 1 to 4
    const PhraseBuffer buffer = PhrasePlayer3::render(o, t, false);
    ASSERT_EQ(buffer->frames(), std::uint64_t(t.frames()));

    quillmar::testing::TempFolder folder;
    const auto wav = folder.path() / "mix.wav", cut = folder.path() / "cut.f32";
    AtomicFile::write(wav, engine::Render3::bounce(o).wav(44100, 32).view());
    // atrim drops the sample that end_sample names, so the range is half-open and its length is
    // exactly frames().
    const std::string trim = "atrim=start_sample=" + std::to_string(t.startFrame()) +
                             ":end_sample=" + std::to_string(t.endFrame());
    auto run = quillmar::testing::runTool({"ffmpeg", "-v", "error", "-i", wav.string(), "-af", trim, "-f", "f32le",
                                           "-acodec", "pcm_f32le", cut.string()});
    ASSERT_EQ(run.status, 0) << run.output();
    const Bytes raw = Files3::read(cut);
    ASSERT_EQ(raw.size(), std::size_t(t.frames()) * 2 * sizeof(float));
    const auto* samples = reinterpret_cast<const float*>(raw.data());
    std::size_t differ = 0;
    double loudest = 0;
    for (std::size_t i = 0; i < std::size_t(t.frames()); ++i) {
        // The channels are interleaved in the file and separate in the buffer. The comparison has
        // no tolerance, and a frame counts once even if both channels differ.
        differ += samples[2 * i] != buffer->planes[0][i] || samples[2 * i + 1] != buffer->planes[1][i];
        loudest = std::max(loudest, double(std::abs(buffer->planes[0][i])));
    }
    EXPECT_EQ(differ, 0u);
    EXPECT_GT(loudest, 0.01);  // not a comparison of silences
}

// The strongest frequency of a click, from a DFT over 100 ... 3,000 Hz in 5 Hz steps.
double peak(const std::vector<float>& plane, std::size_t from, std::size_t frames) {
    // 1,600 frames resolve about 28 Hz, and the 5 Hz grid finds the top of that hump closely
    // enough for the caller's 20 Hz tolerance. Silence returns 0, because no sum exceeds the
    // initial best.
    double best = 0, at = 0;
    for (double f = 100; f <= 3000; f += 5) {
        std::complex<double> sum;
        for (std::size_t i = 0; i < frames; ++i)
            sum += double(plane[from + i]) * std::polar(1.0, -2 * std::numbers::pi * f * double(i) / 44100);
        if (std::abs(sum) > best) best = std::abs(sum), at = f;
    }
    return at;
}

TEST(PhrasePlayerRender, TheCountInIsOneClickABeatOverSilence) {
    // Spacing is 60 / bpm * 4 / d * 44,100 frames: 3/4 at 200 gives 0.3 s, or 13,230.
    struct Case {
        std::int64_t n, d;
        double bpm;
        std::int64_t spacing;
    } cases[] = {{4, 4, 120, 22'050}, {6, 8, 90, 14'700}, {3, 4, 200, 13'230}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.n) + "/" + std::to_string(c.d));
        const Opus o = meter(c.n, c.d, c.bpm);
        const PhraseTiming3 t = timing(o, 0);
        const PhraseBuffer b = PhrasePlayer3::render(o, t, true);
        const std::int64_t m = t.countFrames();
        ASSERT_EQ(b->frames(), std::uint64_t(m + t.frames()));
        const auto& left = b->planes[0];
        EXPECT_EQ(left, b->planes[1]);
        std::vector<std::int64_t> onsets;
        for (std::int64_t i = 0; i < m; ++i) {
            // A click is a sine from phase zero, so its first sample is 0 and its value can't mark
            // the onset. Onsets are taken from the beat grid instead, and the 1,600 frames from
            // each one are left out of the silence check.
            const bool inClick = !onsets.empty() && i < onsets.back() + 1600;
            if (!inClick && left[std::size_t(i)] == 0 && i % c.spacing == 0 && i / c.spacing < c.n) onsets.push_back(i);
            if (!inClick && i % c.spacing != 0) { EXPECT_EQ(left[std::size_t(i)], 0.0f) << i; }
        }
        ASSERT_EQ(onsets.size(), std::size_t(c.n));
        for (std::int64_t k = 0; k < c.n; ++k) {
            EXPECT_EQ(onsets[std::size_t(k)], k * c.spacing);
            const double f = peak(left, std::size_t(k * c.spacing), std::size_t(std::min<std::int64_t>(1600, m - k * c.spacing)));
            EXPECT_NEAR(f, k == 0 ? 1320 : 880, 20) << k;
            const double x = 37;
            // The envelope starts at 0.32 and falls by a factor of e every 240 frames, so at frame
            // 37 it is about 0.274. The value is worked out in double and rounded to float once,
            // then compared exactly.
            const double want = std::exp(-x / 240) * 0.32 * std::sin(2 * std::numbers::pi * (k == 0 ? 1320 : 880) * x / 44100);
            EXPECT_EQ(left[std::size_t(k * c.spacing + 37)], float(want));
        }
        // Short beats: no click runs past the count-in.
        for (std::int64_t i = m; i < m + 10; ++i) EXPECT_EQ(left[std::size_t(i)], 0.0f);
    }
}

TEST(PhrasePlayerRender, RefusesAMixTooShortForTheFourBars) {
    Opus o = meter(4, 4, 120, 4);
    // A timing carries its own clock, so it can be paired with another score. This phrase runs
    // from 8 s to 16 s, while the project's four bars end at 8 s.
    const PhraseTiming3 t = timing(meter(4, 4, 120, 8), 4 * 4);  // bars 4 to 7 of a longer project
    EXPECT_THROW(PhrasePlayer3::render(o, t, false), Failure);
}

// Gives each test a fresh server with one stereo sink, which is also the default and so serves
// plays with an empty device name.
struct FakeOutput : ::testing::Test {
    std::shared_ptr<platform::FakeAudio> fake = [] {
        platform::AudioGraph graph;
        graph.nodes.push_back({1, "sink-a", "Sink A", "Audio/Sink", 2, {"FL", "FR"}, 48000});
        graph.defaultSink = "sink-a";
        return std::make_shared<platform::FakeAudio>(graph);
    }();

    // Stores the frame number plus one, so a pulled sample tells which frame it is and 0 is left
    // to mean silence.
    static PhraseBuffer ramp(std::size_t frames) {
        auto b = std::make_shared<platform::ScheduledAudio>();
        b->planes.assign(2, std::vector<float>(frames));
        for (std::size_t i = 0; i < frames; ++i) b->planes[0][i] = b->planes[1][i] = float(i + 1);
        return b;
    }
};

TEST_F(FakeOutput, TheBufferStartsAtItsHostTimeAndReportsItsEnd) {
    auto player = PhrasePlayer3::make(*fake);
    std::optional<std::uint64_t> started;
    bool finished = false;
    const std::uint64_t before = hostTime();
    player->play(ramp(300), "", false, [&](auto start, auto) { started = start; }, [&] { finished = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.has_value(); }, 5000));
    // The start is bracketed by two clock readings, one before play() and one now, both shifted by
    // the lead.
    EXPECT_GE(*started, before + PhrasePlayer3::lead);
    EXPECT_LT(*started, hostTime() + PhrasePlayer3::lead);
    ASSERT_EQ(fake->streams().size(), 1u);
    auto* stream = fake->streams().front();

    const auto ns = [](double frames) { return std::int64_t(std::llround(frames * 1e9 / 44100)); };
    const auto s = std::int64_t(*started);
    // This block covers frames -228 to -101 relative to the start. The next begins at -100, so
    // frame 0 lands at offset 100 and offset 127 holds frame 27, whose value is 28.
    auto early = stream->pullAt(128, 2, 128 * 4, s - ns(228), s - ns(228));  // not due yet
    EXPECT_EQ(early[0], std::vector<float>(128, 0.0f));
    auto first = stream->pullAt(128, 2, 128 * 4, s - ns(100), s - ns(100));  // frame 0 at offset 100
    EXPECT_EQ(first[0][99], 0.0f);
    EXPECT_EQ(first[0][100], 1.0f);
    EXPECT_EQ(first[1][127], 28.0f);
    // Continuous from there, whatever the clock says.
    auto second = stream->pullAt(128, 2, 128 * 4, s + ns(5000), s + ns(28));
    // 28 frames have gone out, so frame 28 comes next, and the block after it opens with frame 28
    // + 128 = 156.
    EXPECT_EQ(second[0][0], 29.0f);
    auto third = stream->pullAt(128, 2, 128 * 4, s + ns(156), s + ns(156));
    EXPECT_EQ(third[0][0], 157.0f);
    EXPECT_EQ(stream->skippedFrames(), 0u);
    // Running the event loop gives a premature finish callback the chance to arrive before the
    // check.
    QTest::qWait(20);
    EXPECT_FALSE(finished);  // written, but its time has not come
    // Frames 284 to 299, the last 16 of the ramp, go out here. The last time argument is 299
    // frames past the start now and 301 in the next pull, either side of the 300-frame end.
    stream->pullAt(128, 2, 128 * 4, s + ns(284), s + ns(299));  // the last frame is not heard yet
    QTest::qWait(20);
    EXPECT_FALSE(finished);
    stream->pullAt(128, 2, 128 * 4, s + ns(412), s + ns(301));
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 5000));
}

TEST_F(FakeOutput, ALateStartSkipsThePastFrames) {
    auto player = PhrasePlayer3::make(*fake);
    std::optional<std::uint64_t> started;
    player->play(ramp(300), "", false, [&](auto start, auto) { started = start; }, [] {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.has_value(); }, 5000));
    auto* stream = fake->streams().front();
    // Being 40 frames late drops frames 0 to 39, so playback keeps to the clock instead of
    // shifting.
    const auto late = std::int64_t(*started) + std::int64_t(std::llround(40 * 1e9 / 44100));
    auto block = stream->pullAt(64, 2, 64 * 4, late, late);
    EXPECT_EQ(block[0][0], 41.0f);
    EXPECT_EQ(stream->skippedFrames(), 40u);
}

TEST_F(FakeOutput, StopBeforePlayMakesNothingAndAnUnknownDeviceIsAnError) {
    auto player = PhrasePlayer3::make(*fake);
    int calls = 0;
    // After stop(), a play() on the same player opens no stream and calls neither callback, so the
    // unknown device needs a second player.
    player->stop();
    player->play(ramp(10), "", false, [&](auto, auto) { ++calls; }, [&] { ++calls; });
    QTest::qWait(100);
    EXPECT_TRUE(fake->streams().empty());
    EXPECT_EQ(calls, 0);

    auto other = PhrasePlayer3::make(*fake);
    std::exception_ptr error;
    other->play(ramp(10), "no-such-device", false, [&](auto, auto e) { error = e; }, [&] { ++calls; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return error != nullptr; }, 5000));
    EXPECT_THROW(std::rethrow_exception(error), OpusError);
}

TEST_F(FakeOutput, WithoutASoundServerThePlaySaysNoOutputIsReady) {
    fake->setAvailable(false);
    auto player = PhrasePlayer3::make(*fake);
    std::exception_ptr error;
    bool finished = false;
    player->play(ramp(10), "", true, [&](auto, auto e) { error = e; }, [&] { finished = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return error != nullptr; }, 5000));
    try {
        std::rethrow_exception(error);
    } catch (const Failure& f) {
        EXPECT_EQ(f.message(), "音频输出未就绪");
    }
    EXPECT_TRUE(fake->streams().empty());
    EXPECT_FALSE(finished);
}

TEST_F(FakeOutput, AVanishedDeviceEndsThePlayAtOnce) {
    auto player = PhrasePlayer3::make(*fake);
    std::optional<std::uint64_t> started;
    bool finished = false;
    // No block is pulled, so the end can't come from playing out this second of audio.
    player->play(ramp(44100), "", false, [&](auto start, auto) { started = start; }, [&] { finished = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.has_value(); }, 5000));
    fake->streams().front()->vanish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 5000));
}

TEST_F(FakeOutput, MonitorCutsAPianoAndLetsADrumRing) {
    auto player = PhrasePlayer3::make(*fake);
    Note piano, drum;
    piano.t = 0;
    piano.n = 60;
    drum.t = 3;
    drum.n = 1;
    player->monitor({piano});
    player->monitor({drum});
    auto& mix = player->mix();
    // Copies the stop frames out under the mix's lock, so the checks run without holding it. An
    // unexpected sound is filed as "other" and upsets the size check.
    auto stops = [&] {
        std::lock_guard guard(mix.lock);
        std::map<std::string, std::int64_t> out;
        for (const auto& s : mix.sounds()) out[s->id == piano.id ? "piano" : s->id == drum.id ? "drum" : "other"] = s->stop;
        return out;
    };
    const auto before = stops();
    ASSERT_EQ(before.size(), 2u);
    // A pressed piano note gets an end heldFrames ahead, and its release moves that end to the
    // current counter. The drum's release leaves its stop as it was.
    EXPECT_EQ(before.at("piano"), mix.counter() + PhrasePlayer3::heldFrames);
    player->monitor({piano.id});
    player->monitor({drum.id});
    const auto after = stops();
    EXPECT_EQ(after.at("piano"), mix.counter());
    EXPECT_EQ(after.at("drum"), before.at("drum"));
}

}  // namespace
}  // namespace quillmar::phrase
