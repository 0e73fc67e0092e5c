#include <gtest/gtest.h>

#include <cmath>

#include "Fixture.h"

namespace quillmar::editors {
namespace {

using document::Tone3;
using testing::Editing;
using testing::project;
using testing::tone;

// Piano (21 … 108): nine rows; an empty track centres on 60, so rows 56 … 64 are visible.
TEST(NoteEdit3, DerivedValuesFollowTheInstrumentAndThePlayhead) {
    Editing piano(project(0, {}));
    EXPECT_EQ(piano.editor->rows(), 9);
    EXPECT_EQ(piano.editor->bottom(), 56);
    EXPECT_EQ(piano.editor->first(), 56);
    EXPECT_EQ(piano.editor->total(), 32);

    Editing drums(project(3, {}));
    EXPECT_EQ(drums.editor->rows(), 11);
    EXPECT_EQ(drums.editor->first(), 0);
    EXPECT_EQ(drums.editor->label(0), "底鼓");
    EXPECT_EQ(drums.editor->label(10), "踏镲");
    EXPECT_EQ(drums.editor->label(14), "14");  // imported drum notes outside the kit show their number
    EXPECT_EQ(drums.editor->geometry(500).keys, 57);
    drums.editor->setEnglish(true);
    EXPECT_EQ(drums.editor->label(6), "Hi tom");

    // Timpani spans 38 … 57: narrower ranges than nine rows are not a problem, wider are clamped.
    Editing timpani(project(21, {}));
    EXPECT_EQ(timpani.editor->rows(), 9);
    EXPECT_EQ(timpani.editor->first(), 49);  // 60 − 4 clamped to 57 − 9 + 1
    EXPECT_EQ(piano.editor->label(60), "C4");
}

TEST(NoteEdit3, TheViewFollowsThePlayheadInWholeWindowsFromItsBar) {
    struct Case { double at; double start; };
    for (const Case& c : {Case{0, 0}, Case{3.9, 0}, Case{9.5, 8}, Case{31, 28}, Case{99, 28}}) {
        Editing e(project(0, {}));
        e.desk->seek(c.at);
        EXPECT_DOUBLE_EQ(e.editor->start(), c.start) << c.at;
    }
    // After a 3/8 bar, the windows count from the playhead's own bar.
    Editing odd(project(0, {}, {testing::bar(3, 8), testing::bar(4, 4), testing::bar(4, 4)}));
    odd.desk->seek(5.0);  // bar 2 starts at 1.5: 1.5 + floor(3.5 / 4) × 4
    EXPECT_DOUBLE_EQ(odd.editor->start(), 1.5);
    odd.editor->setPage(1.0);
    EXPECT_DOUBLE_EQ(odd.editor->start(), 1.0);
}

TEST(NoteEdit3, SnapCountsStepsFromTheBarStartWithATolerance) {
    Editing e(project(0, {}, {testing::bar(3, 8), testing::bar(4, 4), testing::bar(4, 4)}));
    e.editor->setGrid(4);
    struct Case { double x; bool nearest; double expected; };
    const double step = 0.25;
    for (const Case& c : {Case{1.9999999 * step, false, 2 * step}, Case{1.99 * step, false, 1 * step},
                          Case{1.5 * step, true, 2 * step}, Case{1.4 * step, true, 1 * step},
                          // Bar 2 starts at 1.5, off the grid counted from 0: steps count from 1.5.
                          Case{1.5 + 0.3, false, 1.75}, Case{1.5 + 0.1, false, 1.5},
                          // The latest position is one step before the end.
                          Case{9.5, false, 9.25}, Case{-3, false, 0}})
        EXPECT_DOUBLE_EQ(e.editor->snap(c.x, c.nearest), c.expected) << c.x << " " << c.nearest;
}

TEST(NoteEdit3, ATapOnEmptySpaceAddsOneFlooredNoteOfTheDrawLength) {
    Editing e(project(0, {}));
    e.tap(e.x(1.3), e.y(60));
    ASSERT_EQ(e.notes().size(), 1u);
    const Tone3& note = e.notes().front();
    EXPECT_EQ(note.pitch, 60);
    EXPECT_DOUBLE_EQ(note.start, 1.25);
    EXPECT_DOUBLE_EQ(note.duration, 0.5);  // two steps of 1/16
    EXPECT_EQ(note.velocity, 88);
    EXPECT_EQ(note.style, "normal");
    EXPECT_EQ(e.undos(), 1u);
    EXPECT_EQ(e.editor->chosen(), note.id);
    EXPECT_FALSE(e.editor->drag());
    EXPECT_FALSE(e.editor->ghost());
}

TEST(NoteEdit3, ATapAtTheEndIsShortenedToTheRoomLeft) {
    Editing e(project(0, {}));
    e.editor->setPage(28);
    e.editor->setDrawLength(8);  // two beats
    e.tap(e.x(31.1), e.y(60));
    ASSERT_EQ(e.notes().size(), 1u);
    EXPECT_DOUBLE_EQ(e.notes().front().start, 31.0);
    EXPECT_DOUBLE_EQ(e.notes().front().duration, 1.0);
}

TEST(NoteEdit3, ADrawDragPastTheStillZoneSpansGridPositionsEitherWay) {
    struct Case { double from; double dx; double start; double duration; };
    // 100 points per beat: 3 points is the still zone, 4 points is a drag.
    for (const Case& c : {Case{1.0, 3, 1.0, 0.5}, Case{1.0, 4, 1.0, 0.25}, Case{1.0, 130, 1.0, 1.5},
                          Case{2.0, -60, 1.25, 1.0}}) {
        Editing e(project(0, {}));
        e.drag(e.x(c.from), e.y(60), e.x(c.from) + c.dx, e.y(60) + 40);  // the pitch never changes while drawing
        ASSERT_EQ(e.notes().size(), 1u) << c.dx;
        EXPECT_DOUBLE_EQ(e.notes().front().start, c.start) << c.dx;
        EXPECT_DOUBLE_EQ(e.notes().front().duration, c.duration) << c.dx;
        EXPECT_EQ(e.notes().front().pitch, 60);
        EXPECT_EQ(e.undos(), 1u);
    }
}

TEST(NoteEdit3, AMoveSnapsTheDisplacementAndClampsStartAndPitch) {
    Tone3 off = tone(60, 1.1, 0.5);
    Editing e(project(0, {off}));
    e.drag(e.x(1.2), e.y(60), e.x(1.2) + 52, e.y(60) - 40);  // +0.52 beats → 2 steps; two rows up
    ASSERT_EQ(e.notes().size(), 1u);
    EXPECT_NEAR(e.notes().front().start, 1.6, 1e-12);  // keeps its offset from the grid
    EXPECT_EQ(e.notes().front().pitch, 62);
    EXPECT_EQ(e.undos(), 1u);

    e.drag(e.x(1.7), e.y(62), e.x(1.7) - 900, e.y(62) + 4000);
    EXPECT_DOUBLE_EQ(e.notes().front().start, 0);
    EXPECT_EQ(e.notes().front().pitch, 21);  // the piano's lowest key
    EXPECT_EQ(e.undos(), 2u);
}

TEST(NoteEdit3, AResizeKeepsOneStepAndNeverPassesTheEnd) {
    Tone3 note = tone(60, 1.0, 1.0);
    Editing e(project(0, {note}));
    // The handle is the last min(9, 0.28 × 100 × 1) = 9 points.
    e.drag(e.x(2.0) - 5, e.y(60), e.x(2.0) - 5 - 500, e.y(60));
    EXPECT_DOUBLE_EQ(e.notes().front().duration, 0.25);
    EXPECT_EQ(e.notes().front().start, 1.0);
    e.editor->setPage(28);
    Tone3 late = tone(62, 30.0, 1.0);
    Editing f(project(0, {late}));
    f.editor->setPage(28);
    f.editor->center(62);
    f.drag(f.x(31.0) - 4, f.y(62), f.x(31.0) - 4 + 700, f.y(62));
    EXPECT_DOUBLE_EQ(f.notes().front().duration, 2.0);
}

TEST(NoteEdit3, HitTestingTakesTheLastNoteAndGivesShortNotesFourPoints) {
    Tone3 below = tone(60, 1.0, 1.0);
    Tone3 above = tone(60, 1.5, 1.0);
    Tone3 tiny = tone(62, 3.0, 0.01);  // one point wide: touchable over four
    Editing e(project(0, {below, above, tiny}));
    e.tap(e.x(1.6), e.y(60));
    EXPECT_EQ(e.editor->chosen(), above.id);
    e.tap(e.x(3.0) + 3.5, e.y(62));
    EXPECT_EQ(e.editor->chosen(), tiny.id);
    EXPECT_EQ(e.notes().size(), 3u);
    EXPECT_EQ(e.undos(), 0u);  // choosing is no edit
    // Just inside the resize zone versus just outside it.
    e.drag(e.x(2.5) - 8.9, e.y(60), e.x(2.5) - 8.9 + 25, e.y(60));
    EXPECT_DOUBLE_EQ(e.notes()[1].duration, 1.25);
    EXPECT_DOUBLE_EQ(e.notes()[1].start, 1.5);
    e.drag(e.x(2.75) - 9.5, e.y(60), e.x(2.75) - 9.5 + 25, e.y(60));
    EXPECT_DOUBLE_EQ(e.notes()[1].start, 1.75);
    EXPECT_DOUBLE_EQ(e.notes()[1].duration, 1.25);
}

TEST(NoteEdit3, EraseModeHeaderBandAndKeyColumn) {
    Tone3 note = tone(60, 1.0, 1.0);
    Editing e(project(0, {note}));
    e.editor->setEraser(true);
    e.tap(e.x(3.0), e.y(60));  // empty space: nothing
    EXPECT_EQ(e.notes().size(), 1u);
    e.editor->gesture({e.x(1.5), e.y(60), e.x(1.5), e.y(60)}, Editing::width, false);
    EXPECT_EQ(e.editor->chosen(), note.id);
    EXPECT_EQ(e.notes().size(), 1u);  // deleted on release only
    e.editor->gesture({e.x(1.5), e.y(60), e.x(1.5), e.y(60)}, Editing::width, true);
    EXPECT_TRUE(e.notes().empty());
    EXPECT_FALSE(e.editor->chosen());
    EXPECT_EQ(e.undos(), 1u);

    e.editor->setEraser(false);
    e.tap(e.x(1.5), 10);  // the header band
    EXPECT_TRUE(e.notes().empty());
    // The key column auditions even with audition off, and edits nothing.
    e.fakes.renderer->setImmediate(engine::Bounce3{});
    e.tap(20, e.y(62));
    ASSERT_TRUE(e.fakes.renderer->waitForCalls(1));
    const auto call = e.fakes.renderer->call(0);
    const auto& sounded = call.opus.parts->front().notes->front();
    EXPECT_EQ(sounded.pitch, 62);
    EXPECT_DOUBLE_EQ(sounded.duration, 0.6);
    EXPECT_EQ(e.undos(), 1u);
}

TEST(NoteEdit3, ACommitOfAnUnchangedNoteOrAnUnknownRemovalRecordsNothing) {
    Tone3 note = tone(60, 1.0, 1.0);
    Editing e(project(0, {note}));
    e.editor->commit(note, false);
    e.editor->remove(Uuid::make());
    EXPECT_EQ(e.undos(), 0u);
    EXPECT_EQ(e.editor->chosen(), note.id);
}

TEST(NoteEdit3, TheTrackAtTheNoteLimitRefusesTheNextNoteButStillEdits) {
    std::vector<Tone3> many;
    many.reserve(100000);
    // 32 pitches (40 … 71), each a run of 3,200 notes that never overlap.
    for (int i = 0; i < 100000; ++i) many.push_back(tone(40 + i / 3200, (i % 3200) * 0.01, 0.01));
    Editing e(project(0, many));
    ASSERT_EQ(e.notes().size(), 100000u);
    e.editor->setPage(28);
    e.editor->center(80);
    e.tap(e.x(30.5), e.y(80));
    EXPECT_EQ(e.notes().size(), 100000u);
    EXPECT_EQ(e.editor->info(), "已达音符上限");
    EXPECT_FALSE(e.editor->chosen());
    Tone3 moved = many.front();
    moved.velocity = 40;
    e.editor->commit(moved, false);
    EXPECT_EQ(e.notes().front().velocity, 40);
    EXPECT_EQ(e.undos(), 1u);
}

TEST(NoteEdit3, UndoRestoresTheTrackAndANewFocusResetsTheEditor) {
    Editing e(project(0, {}));
    e.tap(e.x(1.0), e.y(60));
    e.editor->zoomOut();
    ASSERT_TRUE(e.editor->page());
    e.desk->history(false);
    EXPECT_TRUE(e.notes().empty());
    EXPECT_TRUE(e.editor->part().notes->empty());

    // Another track focused: the editor starts afresh on it.
    document::Opus two = e.desk->session().current().score;
    document::Part3 other;
    other.id = Uuid::make();
    other.name = "Two";
    two.parts.edit().push_back(other);
    e.desk->install(two);
    e.desk->setFocus(other.id);
    EXPECT_EQ(e.editor->part().id, other.id);
    EXPECT_FALSE(e.editor->page());
    EXPECT_FALSE(e.editor->chosen());
}

TEST(NoteEdit3, PinAndCenterKeepTheNoteInView) {
    Editing e(project(0, {}));
    e.editor->pin(tone(80, 13.0, 1));
    EXPECT_EQ(e.editor->first(), 76);
    EXPECT_DOUBLE_EQ(e.editor->start(), 13.0);
    e.editor->rowsUp();
    EXPECT_EQ(e.editor->first(), 82);
    e.editor->center(200);
    EXPECT_EQ(e.editor->first(), 100);  // 108 − 9 + 1
    e.editor->rowsDown();
    EXPECT_EQ(e.editor->first(), 94);
}

TEST(NoteEdit3, DegenerateGeometryIsIgnored) {
    Editing e(project(0, {}));
    e.editor->gesture({10, 50, 10, 50}, 46, false);
    e.editor->gesture({10, 50, 10, 50}, 46, true);
    e.editor->setPianoHeight(2);
    e.tap(e.x(1), 30);
    EXPECT_LE(e.notes().size(), 1u);  // a tiny canvas still maps every row to at least a point
    EXPECT_FALSE(e.editor->drag());
}

}  // namespace
}  // namespace quillmar::editors
