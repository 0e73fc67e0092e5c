/*
 * Exercises the two bar-range edits, editBars for repeating or quantizing notes and tempoRamp for
 * spreading a tempo change, on a small three-track project. Both change the Opus they are given in
 * place; editBars also returns how many notes it added or moved. A refused edit throws,
 * PhraseError3 from editBars and OpusError from tempoRamp, and must leave the project equal to the
 * copy taken before the call. Bars and tracks count from 0 and note starts are in beats from the
 * beginning of the project, so in 4/4 bar 2 starts at beat 8.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "document/PhraseEdit3.h"

using namespace quillmar;
using namespace quillmar::document;

namespace {

using Case = PhraseError3::Case;
// The largest bar or copy count, where adding or multiplying before a range check would overflow.
constexpr std::int64_t huge = std::numeric_limits<std::int64_t>::max();

// Each call makes a fresh id, so notes with equal timing and pitch still differ; fields not set
// here keep their defaults.
Tone3 note(double start, double duration = 0.5, std::int64_t pitch = 60) {
    Tone3 t;
    t.id = Uuid::make();
    t.start = start;
    t.duration = duration;
    t.pitch = pitch;
    return t;
}

// Eight bars of 4/4; track 0 piano, track 1 strings, track 2 a voice track.
Opus project(std::vector<Tone3> piano = {}, std::vector<Tone3> strings = {}) {
    // A new Opus already holds one part, which becomes track 0; the two added below are tracks 1
    // and 2.
    Opus o;
    o.parts.edit()[0].notes = std::move(piano);
    Part3 s;
    s.id = Uuid::make();
    s.name = "Strings";
    s.instrument = 9;
    s.notes = std::move(strings);
    o.parts.edit().push_back(s);
    Part3 v;
    v.id = Uuid::make();
    v.name = "Voice";
    v.instrument = 4;
    o.parts.edit().push_back(v);
    return o;
}

// Keeps the stored order, so comparing against a sorted list also checks that an edit leaves the
// notes ordered by start.
std::vector<double> starts(const Opus& o, std::size_t track) {
    std::vector<double> out;
    for (const Tone3& t : *o.parts.get()[track].notes) out.push_back(t.start);
    return out;
}

}  // namespace

TEST(PhraseEdit, RepeatCopiesWholeNotesOfTheRangeToEachCopy) {
    // Inside the two-bar range: 0 and 6.5; crossing its end: 7.5 + 1; after it: 9.
    Opus o = project({note(6.5), note(0), note(7.5, 1, 62), note(9)});
    // Two whole notes times two copies make 4. The copies start at bars 2 and 4, so 0 lands on 8
    // and 16, and 6.5 on 14.5 and 22.5. The note at 7.5 is left out because it ends at 8.5, past
    // the range.
    EXPECT_EQ(editBars(o, {0}, 0, 2, PhraseEdit3::repeatBars(2, 2)), 4);
    EXPECT_EQ(starts(o, 0), (std::vector<double>{0, 6.5, 7.5, 8, 9, 14.5, 16, 22.5}));
    std::set<Uuid> ids;
    for (const Tone3& t : *o.parts->front().notes) ids.insert(t.id);
    EXPECT_EQ(ids.size(), 8u);  // copies have fresh ids
    EXPECT_TRUE(o.checked() == o);

    // A destination before the source is fine when its copies end before the source starts.
    Opus before = project({note(16), note(17)});
    // The copies fill bars 0-1 and 2-3 and end where the source begins, at bar 4, so nothing
    // overlaps.
    EXPECT_EQ(editBars(before, {0}, 4, 2, PhraseEdit3::repeatBars(0, 2)), 4);
    EXPECT_EQ(starts(before, 0), (std::vector<double>{0, 1, 8, 9, 16, 17}));
}

TEST(PhraseEdit, QuantizeRoundsFromTheNotesOwnBarStart) {
    // A step is 0.25 beat. 4.12 lies 0.48 steps into its bar and falls back to 4.0, while 2.125 is
    // 8.5 steps and goes to 2.25; rounding halves to even would give 2.0. The note at 1.0 does not
    // move and is not counted.
    Opus o = project({note(0.13, 0.25), note(4.12, 0.25), note(8.375, 0.25), note(1.0, 0.25), note(2.125, 0.25)});
    // 0.125 is exactly half a step of grid 4: it rounds away from zero, to 0.25.
    EXPECT_EQ(editBars(o, {0}, 0, 3, PhraseEdit3::quantize(4)), 4);
    EXPECT_EQ(starts(o, 0), (std::vector<double>{0.25, 1.0, 2.25, 4.0, 8.5}));

    // The triplet grid counts from the bar too.
    Opus t = project({note(4.3, 0.25)});
    // 0.3 beat into the bar is 0.9 of a third-beat step, which rounds to one whole step.
    EXPECT_EQ(editBars(t, {0}, 1, 1, PhraseEdit3::quantize(3)), 1);
    EXPECT_DOUBLE_EQ(starts(t, 0)[0], 4 + 1.0 / 3);
}

TEST(PhraseEdit, NothingToChangeReturnsZeroAndLeavesTheDocumentAlone) {
    Opus o = project({note(0.25), note(1), note(2.5)});
    // The copy shares its part list with o, so any call to edit() on that list, even one writing
    // equal values, would detach it and change the address compared below.
    const Opus before = o;
    EXPECT_EQ(editBars(o, {0, 1}, 0, 4, PhraseEdit3::quantize(4)), 0);
    EXPECT_EQ(&o.parts.get(), &before.parts.get());  // not even rewritten with equal contents
    // The note at 20 lies outside the source bars, beats 0 to 8. A valid range without notes is no
    // error, just zero changes.
    Opus empty = project({note(20)});
    const Opus kept = empty;
    EXPECT_EQ(editBars(empty, {0}, 0, 2, PhraseEdit3::repeatBars(2, 1)), 0);
    EXPECT_EQ(&empty.parts.get(), &kept.parts.get());
}

TEST(PhraseEdit, RefusalsNameTheirCauseAndChangeNothing) {
    struct Refusal {
        const char* what;
        Opus opus;
        std::vector<std::int64_t> tracks;
        std::int64_t firstBar, count;
        PhraseEdit3 edit;
        Case expected;
    };
    Opus meters = project({note(0)});
    meters.bars.edit()[3].n = 3;  // bars 2-3 are 4/4 + 3/4: seven beats, not eight
    const PhraseEdit3 q = PhraseEdit3::quantize(4);
    const PhraseEdit3 rep = PhraseEdit3::repeatBars(2, 1);
    // The range and track rows, apart from the grid ones, use projects without notes, so bad
    // arguments must be refused even when there is nothing to edit. Among the target rows, "copies
    // past the last bar" needs bars 6 to 9 of 8, and the row that reaches back would fill bars 2
    // to 5 over a source at 4. In the outside row 7.9 rounds to 8, which already belongs to the
    // next bar.
    const std::vector<Refusal> cases{
        {"negative first bar", project(), {0}, -1, 1, q, Case::range},
        {"first bar past the end", project(), {0}, 8, 1, q, Case::range},
        {"count 0", project(), {0}, 0, 0, q, Case::range},
        {"negative count", project(), {0}, 0, -3, q, Case::range},
        {"range past the end", project(), {0}, 6, 3, q, Case::range},
        {"huge count", project(), {0}, 1, huge, q, Case::range},
        {"no tracks", project(), {}, 0, 1, q, Case::tracks},
        {"repeated track", project(), {0, 1, 0}, 0, 1, q, Case::tracks},
        {"missing track", project(), {0, 3}, 0, 1, q, Case::tracks},
        {"negative track", project(), {-1}, 0, 1, q, Case::tracks},
        {"voice track", project(), {1, 2}, 0, 1, q, Case::tracks},
        {"overlapping destination", project({note(0)}), {0}, 0, 2, PhraseEdit3::repeatBars(1, 1), Case::target},
        {"copies past the last bar", project({note(0)}), {0}, 0, 2, PhraseEdit3::repeatBars(6, 2), Case::target},
        {"copies reaching back into the source", project({note(16)}), {0}, 4, 2, PhraseEdit3::repeatBars(2, 2),
         Case::target},
        {"destination past the end", project({note(0)}), {0}, 0, 1, PhraseEdit3::repeatBars(8, 1), Case::target},
        {"negative destination", project({note(0)}), {0}, 2, 1, PhraseEdit3::repeatBars(-1, 1), Case::target},
        {"zero copies", project({note(0)}), {0}, 0, 1, PhraseEdit3::repeatBars(2, 0), Case::target},
        {"negative copies", project({note(0)}), {0}, 0, 1, PhraseEdit3::repeatBars(2, -5), Case::target},
        {"huge copies", project({note(0)}), {0}, 0, 2, PhraseEdit3::repeatBars(2, huge), Case::target},
        {"other meter at the destination", meters, {0}, 0, 2, rep, Case::length},
        {"grid 0", project({note(0.1)}), {0}, 0, 1, PhraseEdit3::quantize(0), Case::range},
        {"grid 5", project({note(0.1)}), {0}, 0, 1, PhraseEdit3::quantize(5), Case::range},
        {"rounds onto the range end", project({note(7.9, 0.1)}), {0}, 0, 2, q, Case::outside},
        {"same pitch at the destination", project({note(1)}, {}), {0}, 0, 1, PhraseEdit3::repeatBars(1, 1),
         Case::collision},
    };
    for (const Refusal& c : cases) {
        Opus o = c.opus;
        // The copy of the note at 1 lands on 5 to 5.5, and this added note of the same pitch
        // starts inside it.
        if (std::string(c.what) == "same pitch at the destination") o.parts.edit()[0].notes.edit().push_back(note(5.25));
        const Opus before = o;
        try {
            editBars(o, c.tracks, c.firstBar, c.count, c.edit);
            // Unlike FAIL, this records the failure and lets the remaining rows run.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const PhraseError3& e) {
            EXPECT_EQ(e.which(), c.expected) << c.what;
            EXPECT_TRUE(e.isInvalid());
        }
        EXPECT_EQ(o, before) << c.what;
    }
}

TEST(PhraseEdit, CollisionNamesTrackPitchAndBeatAndKeepsEarlierTracksUntouched) {
    // Track 0 would be fine; track 1 already holds pitch 64 where the copy of its note lands.
    Opus o = project({note(0, 0.5, 60)}, {note(1, 1, 64), note(9.5, 0.25, 64)});
    const Opus before = o;
    try {
        editBars(o, {0, 1}, 0, 2, PhraseEdit3::repeatBars(2, 1));
        FAIL() << "no collision";
    } catch (const PhraseError3& e) {
        EXPECT_EQ(e.which(), Case::collision);
        EXPECT_EQ(e.track(), 1);
        EXPECT_EQ(e.pitch(), 64);
        // The beat reported is the start of the existing note, not the 9 where the copy begins.
        EXPECT_EQ(e.beat(), 9.5);  // the untouched note that the copy (9 … 10) runs into
    }
    EXPECT_EQ(o, before);

    // Overlaps that were there before the edit are tolerated; touching notes do not collide.
    Opus old = project({note(20, 4, 62), note(21, 1, 62), note(0, 1, 60), note(1, 1, 60)});
    // The copies sit at 4 to 5 and 5 to 6, touching at beat 5, and the old overlap at 20 to 24 is
    // outside their bar.
    EXPECT_EQ(editBars(old, {0}, 0, 1, PhraseEdit3::repeatBars(1, 1)), 2);
}

TEST(PhraseEdit, RepeatStopsAtTheNoteLimit) {
    std::vector<Tone3> many;
    many.reserve(99'998);
    // Fills the strings track from beat 8 to 32 in quarter-beat slots. Its many overlaps do not
    // matter, because the edit touches track 0 and collisions are looked for within a track.
    for (int i = 0; i < 99'998; ++i) many.push_back(note(8 + (i % 96) * 0.25, 0.25, 21 + i % 80));
    Opus o = project({note(0)}, std::move(many));
    ASSERT_EQ(o.noteCount(), 99'999);
    const Opus before = o;
    try {
        // 99,999 notes plus two copies would make 100,001, one above the limit of 100,000. The
        // edit must be refused as a whole rather than adding the one copy that fits.
        editBars(o, {0}, 0, 1, PhraseEdit3::repeatBars(4, 2));
        FAIL() << "no error";
    } catch (const PhraseError3& e) {
        EXPECT_EQ(e.which(), Case::limit);
    }
    EXPECT_EQ(o, before);
    EXPECT_EQ(editBars(o, {0}, 0, 1, PhraseEdit3::repeatBars(4, 1)), 1);  // one copy still fits
    EXPECT_EQ(o.noteCount(), 100'000);
}

TEST(PhraseEdit, TempoRampSpreadsLinearlyInBeats) {
    Opus o = project();
    tempoRamp(o, 2, 4, 100, 140);
    // Each pair is a bar's starting and ending tempo. The rise of 40 over four equal bars is 10 a
    // bar, each bar starts where the one before it ended, and bars outside the range keep 96.
    const std::vector<std::pair<double, double>> expected{{96, 96}, {96, 96}, {100, 110}, {110, 120},
                                                          {120, 130}, {130, 140}, {96, 96}, {96, 96}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_DOUBLE_EQ(o.bars.get()[i].bpm, expected[i].first) << i;
        EXPECT_EQ(o.bars.get()[i].endBPM, expected[i].second) << i;  // the last bar ends exactly there
    }
    // Uneven bars: a 3/4 bar then a 5/8 bar from 60 to 80 over 5.5 beats.
    Opus u = project();
    u.bars.edit()[0].n = 3;
    u.bars.edit()[1].n = 5;
    u.bars.edit()[1].d = 8;
    tempoRamp(u, 0, 2, 60, 80);
    // The 3/4 bar covers 3 of the 5.5 beats, so it takes 3/5.5 of the rise and ends near 70.9, not
    // at the halfway 70 that an equal share per bar would give.
    EXPECT_DOUBLE_EQ(u.bars.get()[0].endBPM, 60 + 20 * 3 / 5.5);
    EXPECT_EQ(u.bars.get()[1].bpm, u.bars.get()[0].endBPM);
    EXPECT_EQ(u.bars.get()[1].endBPM, 80);
}

TEST(PhraseEdit, TempoRampRefusesUnsupportedInput) {
    Opus sevenTwelfths = project();
    sevenTwelfths.bars.edit()[1].n = 7;
    sevenTwelfths.bars.edit()[1].d = 12;
    struct Refusal {
        Opus opus;
        std::int64_t first, count;
        double bpm, end;
    };
    // Covers tempos outside 20 to 320, NaN, which slips through checks written as "too low or too
    // high", bad bar ranges, and a meter whose denominator is 12. Bad bar ranges carry the same
    // message as bad tempos.
    const std::vector<Refusal> cases{
        {project(), 0, 4, 100, 330},        {project(), 0, 4, 19.99, 100}, {project(), 0, 4, NAN, 100},
        {project(), 0, 4, 100, NAN},        {project(), -1, 2, 100, 120},  {project(), 0, 0, 100, 120},
        {project(), 6, 3, 100, 120},        {project(), 8, 1, 100, 120},   {project(), 1, huge, 100, 120},
        {sevenTwelfths, 0, 4, 100, 120},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Opus o = cases[i].opus;
        const Opus before = o;
        try {
            tempoRamp(o, cases[i].first, cases[i].count, cases[i].bpm, cases[i].end);
            ADD_FAILURE() << "case " << i << ": no error";
        } catch (const OpusError& e) {
            EXPECT_STREQ(e.what(), "拍号或速度超出支持范围") << i;
        }
        EXPECT_EQ(o, before) << i;
    }
    Opus edge = project();
    // Both tempo limits are inclusive, and a ramp may cover all eight bars.
    EXPECT_NO_THROW(tempoRamp(edge, 0, 8, 20, 320));
}
