/*
 * Builds takes from pattern text over a project of constant tempo, then checks their length,
 * tracks, WAV bytes and loudness gains, and writes them into a desk. A take remembers the text,
 * bar, cycle count and project revision it was built from, and install compares these before it
 * touches the desk. Times follow from one cycle being four beats. ffmpeg and its stream probe
 * serve as outside measures of the audio, so both tools have to be installed where the tests run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>

#include "core/Failure.h"
#include "core/Lang.h"
#include "desk/Desk3.h"
#include "document/Opus.h"
#include "patterns/Strudel3.h"
#include "patterns/StrudelTake3.h"
#include "support/PatternDesk.h"
#include "support/Tools.h"

namespace {

using quillmar::Bytes;
using quillmar::Failure;
using quillmar::Uuid;
using quillmar::document::Bar3;
using quillmar::document::Opus;
using quillmar::patterns::Strudel3;
using quillmar::patterns::StrudelTake3;
using quillmar::testing::PatternDesk;
using quillmar::testing::runTool;
using quillmar::testing::TempFolder;

const std::string example = "stack(\n  note(\"d4 ~ [f#4 a4] <e4 g4>\").s(\"piano\"),\n  s(\"bd [hh hh] sd hh\")\n)";

// With bpm and endBPM equal in each bar the tempo never ramps, so seconds are simply beats * 60 /
// bpm. The bars keep their default length of four beats: eight of them hold 32 beats.
Opus steady(double bpm, std::size_t bars = 8) {
    Opus project;
    std::vector<Bar3> list(bars);
    for (Bar3& bar : list) bar.bpm = bar.endBPM = bpm;
    project.bars = std::move(list);
    return project.checked();
}

std::string failureOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const std::exception& failure) {
        return failure.what();
    }
    return "<none>";
}

std::string probe(const std::string& path) {
    const auto run = quillmar::testing::probeStreams(path);
    EXPECT_EQ(run.status, 0) << run.output();
    return run.out;
}

double measuredLoudness(const std::string& path) {
    const auto run = runTool({"ffmpeg", "-nostats", "-hide_banner", "-i", path, "-af", "ebur128", "-f", "null", "-"});
    EXPECT_EQ(run.status, 0) << run.output();
    // ffmpeg logs to stderr, and ebur128 prints running values there before its summary. Cutting
    // at the last "Summary:" makes the search below find the integrated loudness of the whole
    // file, not an early reading.
    const std::string summary = run.err.substr(run.err.rfind("Summary:"));
    std::smatch match;
    EXPECT_TRUE(std::regex_search(summary, match, std::regex(R"(I:\s+(-?[0-9.]+) LUFS)"))) << summary;
    return std::stod(match[1].str());
}

TEST(StrudelTake3, EightCyclesAt120LastSixteenSecondsOf24BitStereo) {
    const Opus project = steady(120);
    const StrudelTake3 take = StrudelTake3::build(example, project, Uuid::make(), 0, 8, false);
    EXPECT_EQ(take.duration, 16);
    EXPECT_EQ(take.start, 0);
    EXPECT_EQ(take.project.parts->size(), project.parts->size() + 4);
    EXPECT_EQ(take.original, project);
    // A 44-byte WAV header, then 6 bytes a frame: two channels of three bytes.
    const std::size_t frames = (take.audio.size() - 44) / 6;
    // 8 cycles are 32 beats, 16 s at 120 BPM, and 16 * 44,100 is 705,600 frames. The lower bound
    // lets the audio fall short by less than 5,600 frames, about 0.13 s.
    EXPECT_LE(frames, 705'600u);
    EXPECT_GT(frames, 700'000u);

    TempFolder folder;
    const std::string path = folder.file("take.wav");
    quillmar::testing::writeAll(path, take.audio.view());
    const std::string info = probe(path);
    EXPECT_NE(info.find("sample_rate=44100"), std::string::npos) << info;
    EXPECT_NE(info.find("channels=2"), std::string::npos) << info;
    EXPECT_NE(info.find("bits_per_raw_sample=24"), std::string::npos) << info;

    // The appended tracks, in order; the first of them is focused after a write.
    const auto affected = take.affected();
    ASSERT_EQ(affected.size(), 4u);
    EXPECT_EQ(affected[0].id, take.project.strudelBinding->partIDs[0]);
    EXPECT_EQ(take.firstPart(), project.parts->size());
}

TEST(StrudelTake3, NinetySecondsBuildAndLongerFailsAfterTheEvaluation) {
    // 15 cycles are 60 beats: 90 s at 40 BPM, a little more at 39.99 BPM.
    EXPECT_EQ(StrudelTake3::build("note(\"c4\")", steady(40, 16), Uuid::make(), 0, 15, false).duration, 90);
    // The limit itself is allowed: 60 beats at 39.99 BPM last about 90.02 s and are refused.
    // Sixteen bars hold 64 beats, so the pattern still fits the project.
    EXPECT_EQ(failureOf([] { StrudelTake3::build("note(\"c4\")", steady(39.99, 16), Uuid::make(), 0, 15, false); }),
              StrudelTake3::limitMessage);
    // An evaluation error is reported before the limit.
    EXPECT_EQ(failureOf([] { StrudelTake3::build("nope(\"c4\")", steady(39.99, 16), Uuid::make(), 0, 15, false); })
                  .find("Preview limit"),
              std::string::npos);
}

TEST(StrudelTake3, FirstPartFallsBackWhenTheBoundTrackIsGone) {
    const Opus project = steady(120);
    StrudelTake3 take = StrudelTake3::build("note(\"c4 e4\")", project, Uuid::make(), 1, 1, false);
    EXPECT_EQ(take.start, 4);
    // An id that no track carries: firstPart falls back to the index where the appended tracks
    // begin, while affected finds nothing.
    take.project.strudelBinding->partIDs = {Uuid::make()};
    EXPECT_EQ(take.firstPart(), project.parts->size());
    EXPECT_TRUE(take.affected().empty());
    // Having no binding is a separate case from a binding that matches nothing: affected then
    // reports one track instead of none.
    take.project.strudelBinding.reset();
    ASSERT_EQ(take.affected().size(), 1u);
}

TEST(StrudelTake3, InstallRefusesStaleTakesAndOneUndoRemovesTheWrite) {
    quillmar::Lang::setEnglish(true);
    PatternDesk on(steady(120));
    auto& desk = on.desk;
    const Opus before = on.project();
    const StrudelTake3 take = on.take(example, 2, 2);

    const std::string stale(StrudelTake3::staleMessage(true));
    // Each of these calls changes one thing the take was built from: the text by a single space,
    // then the bar, then the cycle count. The revision follows on a copy.
    EXPECT_EQ(failureOf([&] { take.install(*desk, example + " ", 2, 2); }), stale);
    EXPECT_EQ(failureOf([&] { take.install(*desk, example, 1, 2); }), stale);
    EXPECT_EQ(failureOf([&] { take.install(*desk, example, 2, 3); }), stale);
    StrudelTake3 old = take;
    old.revision = Uuid::make();
    EXPECT_EQ(failureOf([&] { old.install(*desk, example, 2, 2); }), stale);
    EXPECT_EQ(on.project(), before);

    // A text changed and put back byte for byte still matches.
    std::string text = example + "x";
    text.pop_back();
    take.install(*desk, text, 2, 2);
    EXPECT_EQ(on.project(), take.project);
    EXPECT_EQ(desk->session().current().focus, take.project.strudelBinding->partIDs[0]);
    // Bar 2 counted from zero, at four beats a bar.
    EXPECT_EQ(desk->cursor(), 8);
    // Written once: the same take is stale now.
    EXPECT_EQ(failureOf([&] { take.install(*desk, example, 2, 2); }), stale);

    desk->history(false);
    EXPECT_EQ(on.project().parts, before.parts);

    // A project the desk refuses: its error, and nothing changes.
    StrudelTake3 broken = on.take(example, 0, 1);
    // Pitches are MIDI numbers, which end at 127.
    broken.project.parts.edit().back().notes.edit().front().pitch = 500;
    const Opus kept = on.project();
    const std::string refused = failureOf([&] { broken.install(*desk, example, 0, 1); });
    EXPECT_NE(refused, stale);
    EXPECT_EQ(refused, desk->error());
    EXPECT_EQ(on.project(), kept);
    EXPECT_FALSE(on.project().strudelBinding);
    EXPECT_FALSE(on.project().strudelOriginal);
}

TEST(StrudelTake3, UpdateTakeKeepsTheTrackCountAndPreviewsOnlyThePattern) {
    PatternDesk on(steady(120));
    auto& desk = on.desk;
    const StrudelTake3 first = on.take("note(\"c4 e4\")", 0, 1);
    first.install(*desk, "note(\"c4 e4\")", 0, 1);
    const Opus written = on.project();
    const StrudelTake3 update = on.take("note(\"c4 g4\")", 0, 1, true);
    EXPECT_EQ(update.project.parts->size(), written.parts->size());
    // The update rewrites the bound track where it stands, so the index stays the same and no
    // track is added.
    EXPECT_EQ(update.firstPart(), first.firstPart());
    ASSERT_EQ(update.affected().size(), 1u);
    EXPECT_EQ((*update.affected()[0].notes)[1].pitch, 67);
    EXPECT_EQ(update.duration, 2);
    update.install(*desk, "note(\"c4 g4\")", 0, 1);
    // One undo goes back to the first write, not to the empty project before it.
    desk->history(false);
    EXPECT_EQ(on.project(), written);
}

TEST(StrudelTake3, ComparisonGainsMatchFfmpegsLoudness) {
    Opus project = steady(120);
    {
        // The inner block ends this reference before project is assigned again below. Eight
        // one-beat notes fill the two cycles that are compared, 4 s at 120 BPM.
        auto& notes = project.parts.edit()[0].notes.edit();
        for (int i = 0; i < 8; ++i) {
            quillmar::document::Tone3 tone;
            tone.id = Uuid::make();
            tone.pitch = 48;
            tone.start = i;
            tone.duration = 1;
            tone.velocity = 20;
            notes.push_back(tone);
        }
    }
    project = project.checked();
    // A loud pattern over a quiet project: the mix is louder and is turned down to the original.
    const StrudelTake3 take =
        StrudelTake3::build("note(\"c4 e4 g4 c5\").velocity(1)", project, Uuid::make(), 0, 2, false);
    const StrudelTake3::Comparison comparison = take.compare();
    EXPECT_FALSE(comparison.mix.blocked);
    EXPECT_EQ(comparison.mix.seconds, 4);

    TempFolder folder;
    const std::string a = folder.file("original.wav"), b = folder.file("mix.wav");
    quillmar::testing::writeAll(a, comparison.original.wav.view());
    quillmar::testing::writeAll(b, comparison.mix.wav.view());
    const double la = measuredLoudness(a), lb = measuredLoudness(b);
    // Both sides are brought down to the quieter one. With the original at -30 and the mix at -18
    // LUFS, lmin is -30 and the gains are 0 and -12 dB. A side at or below -70 counts as silent:
    // it keeps 0 dB and enters the minimum as 0.0, so the other side decides.
    auto expectedGain = [&](double l, double lmin) { return l <= -70 ? 0.0 : lmin - l; };
    const double lmin = std::min(la > -70 ? la : 0.0, lb > -70 ? lb : 0.0);
    // The gains are linear factors, hence the logarithm: -12 dB is a factor of about 0.25. The
    // tolerance matches the one decimal ffmpeg prints.
    EXPECT_NEAR(20 * std::log10(comparison.original.gain), expectedGain(la, lmin), 0.1) << la << " " << lb;
    EXPECT_NEAR(20 * std::log10(comparison.mix.gain), expectedGain(lb, lmin), 0.1) << la << " " << lb;
    EXPECT_LT(comparison.mix.gain, 1.0F);
}

}  // namespace
