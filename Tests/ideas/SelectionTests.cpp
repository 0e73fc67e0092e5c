/*
 * Checks Selection3, a run of bars and a set of tracks taken from a project. The constructor tests
 * show which choices are refused and which beats are derived from the accepted ones. Others cover
 * equality, which notes count as complete, and where a bar falls within the audio window that
 * begins up to two seconds ahead of the phrase. The last two examine context(), which takes a
 * project again, checks the bars against it and writes the selected tracks as JSON.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/Catalogue.h"
#include "core/Failure.h"
#include "ideas/Selection3.h"
#include "IdeasFixture.h"

namespace quillmar::ideas {
namespace {

using namespace fixture;

// Turns the outcome into a string, so that a call that wrongly succeeds shows up as "(accepted)"
// in the comparison. Exceptions of other types pass through and fail the test.
std::string refusal(const std::function<void()>& make) {
    try {
        make();
    } catch (const OpusError& e) {
        return e.message();
    }
    return "(accepted)";
}

TEST(Selection3Test, RefusesWhatTheProjectDoesNotHaveWithOneMessageInTheLanguageOfTheMoment) {
    const Project f;
    const Uuid stranger = Uuid::make();
    struct Case {
        const char* name;
        std::string base;
        // Bars count from 0 and the project has four, so first may be 0 to 3 and first + count at
        // most 4. The row with 3 and 2 reaches 5 and is refused.
        std::int64_t first, count;
        std::set<Uuid> tracks;
    };
    for (const Case& c : std::vector<Case>{
             {"empty base", "", 0, 1, {f.piano}},
             {"negative first", "b", -1, 1, {f.piano}},
             {"first at the bar count", "b", 4, 1, {f.piano}},
             {"count 0", "b", 0, 0, {f.piano}},
             {"past the last bar", "b", 3, 2, {f.piano}},
             {"no track", "b", 0, 1, {}},
             {"a voice track", "b", 0, 1, {f.piano, f.voice}},
             {"no such track", "b", 0, 1, {stranger}},
         }) {
        for (bool english : {false, true}) {
            Language language(english);
            // The constructor itself refuses, so no invalid selection comes into being. One
            // unsuitable track is enough, even next to a good one.
            EXPECT_EQ(refusal([&] { Selection3(f.opus, c.base, c.first, c.count, c.tracks); }),
                      english ? "Select existing bars and instrument tracks." : "请选择有效的小节和乐器轨。")
                << c.name;
        }
    }
}

TEST(Selection3Test, TheLastBarEndsAtTheProjectsEndAndEqualityIgnoresTheDerivedBeats) {
    const Project f;
    // With four beats to a bar, bar 3 starts at 3 * 4 = 12 and ends at 16.
    const Selection3 last(f.opus, "b", 3, 1, {f.piano});
    EXPECT_EQ(last.start, 12);
    EXPECT_EQ(last.end, 16);
    EXPECT_EQ(last.clock.beats().back(), 16);

    Selection3 same = last;
    same.start = 99;
    EXPECT_EQ(same, last);
    EXPECT_NE(Selection3(f.opus, "c", 3, 1, {f.piano}), last);
    EXPECT_NE(Selection3(f.opus, "b", 2, 2, {f.piano}), last);
    EXPECT_NE(Selection3(f.opus, "b", 3, 1, {f.piano, f.bass}), last);
    Opus faster = f.opus;
    // Beats 12 and 16 stay the same at 121 BPM, and so do base, bars and tracks; the selections
    // still differ because the tempo takes part in equality.
    faster.bars.edit()[0].bpm = 121;
    EXPECT_NE(Selection3(faster, "b", 3, 1, {f.piano}), last);
}

TEST(Selection3Test, CompleteNotesLieWhollyInsideThePhraseLagIncluded) {
    const Project f;
    const Selection3 s = f.phrase(1, 1);  // beats 4 … 8, seconds 2 … 4
    struct Case {
        const char* name;
        // Start and duration are in beats, lag is in seconds. At 120 BPM a beat lasts 0.5 s, so a
        // note on beat 7 lasting one beat ends at 4 s, exactly the end; a lag of 0.01 s takes it
        // to 4.01 s and out of the phrase.
        double start, duration, lag;
        bool complete;
    };
    for (const Case& c : std::vector<Case>{
             {"inside", 5, 1, 0, true},
             {"ends exactly at the end", 7, 1, 0, true},
             {"ends at the end with lag 0.01 s", 7, 1, 0.01, false},
             {"ends 0.001 beat late", 7, 1.001, 0, false},
             {"zero duration", 5, 0, 0, false},
             {"negative duration", 5, -1, 0, false},
             {"starts a beat before", 3, 2, 0, false},
             {"starts at the start", 4, 1, 0, true},
             {"starts at the end", 8, 0.5, 0, false},
             {"NaN start", std::nan(""), 1, 0, false},
             {"lag within the tolerance", 7, 1, 1e-10, true},
         }) {
        Tone3 t = tone(c.start, 60, c.duration);
        t.lag = c.lag;
        EXPECT_EQ(s.complete(t), c.complete) << c.name;
    }
}

TEST(Selection3Test, OffsetsCountWholeFramesFromTwoSecondsBeforeThePhrase) {
    const Project f;
    // offset() takes a bar number of the project, not a position within the phrase. Bars 1 and 2
    // are selected, so 0 and 3 give nothing, although bar 3 starts where the phrase ends.
    const Selection3 s = f.phrase(1, 2);  // starts at 2 s: the window starts at 0
    EXPECT_EQ(s.offset(0), std::nullopt);
    EXPECT_EQ(s.offset(3), std::nullopt);
    EXPECT_EQ(s.offset(1), 2.0);
    EXPECT_EQ(s.offset(2), 4.0);
    EXPECT_EQ(f.phrase(2, 2).offset(2), 2.0);  // starts at 4 s: the window at 2 s

    // A phrase 1.5 s into the project: the origin is floored at 0.
    Opus odd = f.opus;
    auto& bars = odd.bars.edit();
    bars[0].n = 3;  // 3 beats at 120 BPM: 1.5 s
    // Two seconds before 1.5 s would be -0.5 s. With the origin held at 0, bar 1 lies 1.5 s into
    // the window rather than 2 s.
    const Selection3 late(odd, "b", 1, 1, {f.piano});
    EXPECT_EQ(late.offset(1), 1.5);

    // A tempo whose bar starts fall between frames rounds both ends to whole frames.
    Opus slow = f.opus;
    // Both tempos are set, so the bar keeps 97 BPM throughout and the plain formula below holds.
    for (auto& bar : slow.bars.edit()) bar.bpm = bar.endBPM = 97;
    const Selection3 s97(slow, "b", 2, 1, {f.piano});
    const double start = 8 * 60.0 / 97;
    // Bar 2 starts on beat 8, at about 4.948 s or frame 218226.8, and the window at frame
    // 130026.8. They round to 218227 and 130027, which are 88200 frames or 2 s apart.
    const double expected =
        static_cast<double>(std::llround(start * 44100) - std::llround((start - 2) * 44100)) / 44100;
    EXPECT_EQ(s97.offset(2), expected);
}

TEST(Selection3Test, ContextDescribesTheSelectedTracksInProjectOrderWithTheirCompleteNotes) {
    const Project f;
    Opus project = f.opus;
    project.parts.edit()[1].notes.set({});  // the bass has nothing to show
    // The tracks form a set ordered by id, so the order in which they are listed here has no
    // effect; the piano comes first below because it does so in the project.
    const Selection3 s(project, "rev", 1, 1, {f.bass, f.piano});
    const json::Value context = s.context(project);
    const std::string text = json::write(context);
    const json::Value read = json::parse(text);
    EXPECT_EQ(read.find("v")->integer(), 1);
    EXPECT_EQ(read.find("base")->string(), "rev");
    EXPECT_EQ(read.find("firstBar")->integer(), 1);
    EXPECT_EQ(read.find("start")->number(), 4);
    EXPECT_EQ(read.find("end")->number(), 8);
    ASSERT_EQ(read.find("bars")->items().size(), 1U);
    const json::Value& bar = read.find("bars")->items()[0];
    EXPECT_EQ(bar.find("n")->number(), 4);
    EXPECT_EQ(bar.find("d")->number(), 4);
    EXPECT_EQ(bar.find("bpm")->number(), 120);
    EXPECT_EQ(bar.find("endBPM")->number(), 120);

    const auto& tracks = read.find("tracks")->items();
    ASSERT_EQ(tracks.size(), 2U);
    EXPECT_EQ(tracks[0].find("trackId")->string(), f.piano.text());
    EXPECT_EQ(tracks[0].find("instrument")->integer(), 0);
    EXPECT_EQ(tracks[0].find("range")->items()[0].integer(), low()[0]);
    EXPECT_EQ(tracks[0].find("range")->items()[1].integer(), high()[0]);
    const auto& notes = tracks[0].find("notes")->items();
    ASSERT_EQ(notes.size(), 4U);  // beats 4, 5, 6, 7
    EXPECT_EQ(notes[0].members().size(), 8U);
    EXPECT_EQ(Tone3::fromJson(json::In(notes[0])), f.part(f.piano).notes->at(4));
    EXPECT_EQ(tracks[1].find("trackId")->string(), f.bass.text());
    EXPECT_EQ(tracks[1].find("instrument")->integer(), 2);
    EXPECT_TRUE(tracks[1].find("notes")->items().empty());
    // A selected track without notes is still listed, with an empty array rather than null or a
    // missing key.
    EXPECT_NE(text.find("\"notes\":[]"), std::string::npos);
}

TEST(Selection3Test, ContextTakesAtMost4096NotesAndAProjectThatStillHasTheBars) {
    Project f;
    Opus project = f.opus;
    auto fill = [&](std::size_t piano, std::size_t bass) {
        std::vector<Tone3> p, b;
        // Starts repeat from 0 to 3.75 in quarter beats. The latest note ends at 3.75 + 0.25 = 4,
        // the end of bar 0, so all of them are complete and count towards the limit.
        for (std::size_t i = 0; i < piano; ++i) p.push_back(tone(static_cast<double>(i % 16) / 4, 60, 0.25));
        for (std::size_t i = 0; i < bass; ++i) b.push_back(tone(static_cast<double>(i % 16) / 4, 40, 0.25));
        project.parts.edit()[0].notes.set(p);
        project.parts.edit()[1].notes.set(b);
    };
    const Selection3 s(f.opus, "b", 0, 1, {f.piano, f.bass});
    // The limit applies to the tracks together: 4000 + 96 = 4096 passes, and one more bass note is
    // refused.
    fill(4000, 96);
    EXPECT_NO_THROW(s.context(project));
    fill(4000, 97);
    for (bool english : {false, true}) {
        Language language(english);
        // This message is English in both languages, unlike the one for bars and tracks.
        EXPECT_EQ(refusal([&] { s.context(project); }), "Select a shorter phrase.");
    }

    Opus shorter = f.opus;
    // Bars 0 and 1 remain, while the selection made from the full project covers 2 and 3. It was
    // valid when built, so context() has to check the bars again.
    shorter.bars.edit().resize(2);
    const Selection3 late(f.opus, "b", 2, 2, {f.piano});
    Language english(true);
    EXPECT_EQ(refusal([&] { late.context(shorter); }), "Select existing bars and instrument tracks.");
}

}  // namespace
}  // namespace quillmar::ideas
