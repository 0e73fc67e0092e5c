#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <regex>
#include <string>

#include "core/Bytes.h"
#include "editors/WaveEdit3.h"
#include "engine/Peaks3.h"
#include "support/Tools.h"

namespace quillmar::editors {
namespace {

using quillmar::testing::TempFolder;

struct Extremes {
    double lo = 0;
    double hi = 0;
};

// sox's minimum and maximum amplitude over `length` seconds from `start`.
Extremes soxStat(const std::string& file, double start, double length) {
    const auto run = quillmar::testing::runTool(
        {"sox", file, "-n", "trim", std::to_string(start), std::to_string(length), "stat"});
    EXPECT_TRUE(run.started) << run.err;
    const std::string text = run.output();
    std::smatch m;
    Extremes e;
    if (std::regex_search(text, m, std::regex("Maximum amplitude:\\s*(-?[0-9.]+)"))) e.hi = std::stod(m[1]);
    else ADD_FAILURE() << text;
    if (std::regex_search(text, m, std::regex("Minimum amplitude:\\s*(-?[0-9.]+)"))) e.lo = std::stod(m[1]);
    else ADD_FAILURE() << text;
    return e;
}

// The waveform drawn over a zoomed window shows the recording's extremes there, to within one bin at each
// edge, whatever the file's format.
TEST(WaveformAgainstSox, ZoomedExtremes) {
    TempFolder folder;
    struct Format {
        const char* name;
        std::vector<std::string> options;
    } formats[] = {{"s16.wav", {"-b", "16"}},
                   {"s24.wav", {"-b", "24"}},
                   {"f32.wav", {"-e", "floating-point", "-b", "32"}},
                   {"s16.flac", {"-b", "16"}}};
    constexpr double seconds = 10;
    for (const auto& f : formats) {
        const std::string file = folder.file(f.name);
        std::vector<std::string> make{"sox", "-n", "-r", "44100", "-c", "2"};
        make.insert(make.end(), f.options.begin(), f.options.end());
        // A swelling tone plus noise, so the extremes differ from window to window.
        make.insert(make.end(), {file, "synth", "10", "sine", "330", "brownnoise", "remix", "1", "2", "tremolo", "0.37", "80",
                                 "vol", "0.7"});
        ASSERT_TRUE(quillmar::testing::runToolOrFail(make)) << f.name;
        const Bytes bytes(quillmar::testing::readAll(file));
        const engine::Peaks3 peaks = engine::Peaks3::read(bytes.span());
        ASSERT_NEAR(peaks.duration, seconds, 1e-6) << f.name;
        const double bin = peaks.duration / static_cast<double>(peaks.lo.size());

        document::Clip3 clip;
        clip.offset = 1;
        clip.duration = 8;
        const double viewStart = 0.26;
        const double viewEnd = 0.53;  // the recording's 3.08 … 5.24 s
        const double h = 2e6;         // tall enough that the one-point floor of silent columns is negligible
        const auto columns = waveColumns(peaks, clip, viewStart, viewEnd, 300, h);
        ASSERT_FALSE(columns.empty());
        Extremes drawn{std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest()};
        for (const auto& c : columns) {
            drawn.hi = std::max(drawn.hi, (h / 2 - c.top) / (h / 2));
            drawn.lo = std::min(drawn.lo, (h / 2 - c.bottom) / (h / 2));
        }
        const double t0 = clip.offset + clip.duration * viewStart;
        const double t1 = clip.offset + clip.duration * viewEnd;
        const Extremes wide = soxStat(file, t0 - bin, t1 - t0 + 2 * bin);
        const Extremes narrow = soxStat(file, t0 + bin, t1 - t0 - 2 * bin);
        constexpr double eps = 1e-4;  // sox prints six digits
        EXPECT_LE(drawn.hi, wide.hi + eps) << f.name;
        EXPECT_GE(drawn.hi, narrow.hi - eps) << f.name;
        EXPECT_GE(drawn.lo, wide.lo - eps) << f.name;
        EXPECT_LE(drawn.lo, narrow.lo + eps) << f.name;
    }
}

}  // namespace
}  // namespace quillmar::editors

#include "document/BeatClock3.h"
#include "editors/Splice3.h"
#include "engine/Render3.h"
#include "engine/RenderProjects.h"

namespace quillmar::editors {
namespace {

std::vector<float> rawFloats(const std::string& path) {
    const std::string bytes = quillmar::testing::readAll(path);
    std::vector<float> out(bytes.size() / sizeof(float));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
    return out;
}

// Split a noise clip at 1.5 s and cut 2.0 … 2.5 s out of it, render the track dry and compare with the same
// pieces cut by sox: the boundaries agree to the sample and the rest is below −60 dB.
TEST(SpliceAgainstSox, SplitAndCutRenderLikeSoxPieces) {
    TempFolder folder;
    const std::string noise = folder.file("noise.wav");
    ASSERT_TRUE(quillmar::testing::runToolOrFail(
        {"sox", "-R", "-n", "-r", "44100", "-c", "1", "-b", "16", noise, "synth", "4", "whitenoise", "vol", "0.25"}));
    document::Clip3 clip = quillmar::testing::clipOf(Bytes(quillmar::testing::readAll(noise)), 0, 4, "noise");
    document::Part3 tape = quillmar::testing::track("tape", 4);
    document::Opus opus = quillmar::testing::project({tape}, 4);  // 8 s at 120 BPM
    const document::BeatClock3 clock(opus.bars);

    const auto halves = Splice3::remove(clip, 1.5, 1.5, clock);
    ASSERT_EQ(halves.size(), 2u);
    const auto right = Splice3::remove(halves[1], 0.5, 1.0, clock);  // 2.0 … 2.5 s of the recording
    ASSERT_EQ(right.size(), 2u);
    opus.parts.edit()[0].clips = std::vector<document::Clip3>{halves[0], right[0], right[1]};
    const engine::Bounce3 mix = engine::Render3::bounce(opus.checked());

    const std::string a = folder.file("a.wav"), b = folder.file("b.wav"), c = folder.file("c.wav");
    ASSERT_TRUE(quillmar::testing::runToolOrFail({"sox", noise, a, "trim", "0", "1.5", "fade", "t", "0", "1.5", "0.003"}));
    ASSERT_TRUE(quillmar::testing::runToolOrFail(
        {"sox", noise, b, "trim", "1.5", "0.5", "fade", "t", "0.003", "0.5", "0.003"}));
    ASSERT_TRUE(quillmar::testing::runToolOrFail({"sox", noise, c, "trim", "2.5", "1.5", "fade", "t", "0.003"}));
    const std::string joined = folder.file("joined.raw");
    ASSERT_TRUE(quillmar::testing::runToolOrFail(
        {"sox", a, b, c, "-t", "raw", "-e", "floating-point", "-b", "32", joined}));
    const std::vector<float> want = rawFloats(joined);
    ASSERT_EQ(want.size(), 44100u * 35 / 10);
    ASSERT_GE(mix.left.size(), want.size() + 100);

    // The track's level at the centre is whatever the pan law gives; fit it, then compare.
    double dot = 0, energy = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
        dot += static_cast<double>(mix.left[i]) * want[i];
        energy += static_cast<double>(want[i]) * want[i];
    }
    const double g = dot / energy;
    ASSERT_GT(g, 0.3);
    double residual = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
        const double d = mix.left[i] - g * want[i];
        residual += d * d;
    }
    EXPECT_LT(10 * std::log10(residual / (g * g * energy)), -60);
    // Nothing sounds after the last piece, and each cut lies on the same sample as sox's.
    for (std::size_t i = want.size(); i < want.size() + 100; ++i) EXPECT_EQ(mix.left[i], 0.0f) << i;
    // The two linear ramps may place their last step one sample apart (ours ends at 0, sox's one step
    // above), so the samples beside a cut agree to within a step of the 3-ms ramp over the noise's peak.
    // Sox rounds its ramp to whole samples and dithers its 16-bit pieces, so its last step can come out a
    // little larger than the exact one: half a step of room covers that without hiding a misplaced cut,
    // which would be off by the full noise level.
    const double step = 1.5 * g * 0.25 / (0.003 * 44100);
    for (std::size_t cut : {44100u * 15 / 10, 44100u * 2}) {
        EXPECT_NEAR(mix.left[cut], g * want[cut], 1e-4) << cut;
        EXPECT_NEAR(mix.left[cut - 1], g * want[cut - 1], step) << cut;
        EXPECT_NEAR(mix.left[cut + 1], g * want[cut + 1], step) << cut;
    }
}

}  // namespace
}  // namespace quillmar::editors

#include <QTest>

#include "core/FailureText.h"
#include "desk/Desk3.h"
#include "support/Patience.h"

namespace quillmar::editors {
namespace {

// What the real reader's refusal of these bytes reads as, or "" when it reads them.
std::string readerSays(const Bytes& bytes) {
    try {
        (void)engine::Peaks3::read(bytes.span());
    } catch (const std::exception& e) {
        return describeFailure(e, false);
    }
    return {};
}

// Bad recordings through the real reader: its own message, no waveform, and the tools still work on the
// clip; the preview then ends in the alert with the engine's message.
TEST(WaveEditBadAudio, TheReadersMessageShowsAndEveryToolStillWorks) {
    TempFolder folder;
    const auto made = [&](const std::string& name, std::vector<std::string> options, std::string synth) {
        const std::string file = folder.file(name);
        std::vector<std::string> make{"sox", "-n"};
        make.insert(make.end(), options.begin(), options.end());
        make.insert(make.end(), {file, "synth", synth, "sine", "440"});
        EXPECT_TRUE(quillmar::testing::runToolOrFail(make)) << name;
        return Bytes(quillmar::testing::readAll(file));
    };
    const Bytes good = made("good.wav", {"-r", "44100", "-c", "1", "-b", "16"}, "2");
    std::vector<float> wave(44100, 0.25f);
    wave[1000] = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        Bytes audio;
    };
    const std::vector<Case> cases{
        {"garbage", Bytes(std::string(4096, 'x'))},
        {"truncated", Bytes(std::string(good.view().substr(0, good.size() / 2)))},
        {"three channels", made("three.wav", {"-r", "8000", "-c", "3", "-b", "16"}, "1")},
        {"over 900 s", made("long.wav", {"-r", "1000", "-c", "1", "-b", "8"}, "901")},
        {"NaN samples", quillmar::testing::floatWavBytes(44100, {wave})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string expected = readerSays(c.audio);
        ASSERT_NE(expected, "") << "the reader accepted it";
        document::Clip3 clip;
        clip.id = Uuid::make();
        clip.name = "Take";
        clip.audio = c.audio;
        clip.duration = 1;
        document::Opus opus;
        document::Part3 voice;
        voice.id = Uuid::make();
        voice.name = "Voice";
        voice.instrument = 4;
        voice.clips.set({clip});
        opus.parts.edit().push_back(voice);
        auto desk = desk::Desk3::exercise(opus.checked());
        desk->setFocus(voice.id);
        const auto part = [&] { return (*desk->session().current().score.parts).back(); };
        WaveEdit3 editor(*desk, part(), document::BeatClock3(desk->session().current().score.bars), 0,
                         [&](const document::Part3& p) { desk->apply(p); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor.message() != "正在读取波形…"; }, quillmar::testing::patience));
        EXPECT_EQ(editor.message(), expected);
        EXPECT_FALSE(editor.peaks().has_value());
        EXPECT_EQ(editor.info(true), "0.000 – 1.000 s  ·  Selection 1.000 s");

        // The tools work on the clip as stored.
        editor.select(0.25, 0.5);
        editor.split();
        EXPECT_EQ(part().clips->size(), 2u);
        EXPECT_EQ(editor.errorText(), "");
        editor.setPart(part());
        editor.toggleMute();
        EXPECT_FALSE(part().clips->front().enabled);

        editor.preview();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.playing(); }, quillmar::testing::patience));
        EXPECT_NE(editor.errorText(), "");
    }

    // Past the size limit the reader refuses before decoding anything.
    const Bytes huge(std::string(engine::Peaks3::maxBytes + 1, '\0'));
    EXPECT_EQ(readerSays(huge), "录音大小超限");
}

}  // namespace
}  // namespace quillmar::editors
