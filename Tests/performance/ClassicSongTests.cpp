/*
 * Calls the classic panel's song edits, note rules, roll geometry and timeline layout directly,
 * with no window, and compares the results with worked numbers. Small builders make the input
 * songs on a grid of sixteen steps to the bar, so step 96 is the start of bar 6. Edits leave their
 * argument alone and return the new song, which lets one song serve several checks. A refused edit
 * shows either as a result equal to the input or as an empty optional, depending on the function.
 * Tables of cases put accepted values beside the nearest refused ones.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Catalogue.h"
#include "performance/ClassicSong.h"
#include "stage/SongEdits.h"

namespace quillmar::performance::classic {
namespace {

Song bars(std::int64_t count, std::vector<Note> events = {}) {
    Song s;
    s.bpm = 120;
    s.chords = std::vector<std::string>(std::size_t(count), "C");
    s.events = std::move(events);
    s.lo = 0;
    // Held to the last bar index, so bars(1) gives 0 here and not 3.
    s.hi = std::min<std::int64_t>(3, count - 1);
    return s;
}

// Every call makes a new id, so two calls with equal arguments give different notes. A test that
// needs the same note twice has to copy the variable.
Note note(std::int64_t t, std::int64_t n, std::int64_t s, std::int64_t d) {
    return Note{.id = Uuid::make(), .t = t, .n = n, .s = s, .d = d, .v = 96, .lag = 0};
}

// Gives each marker a name made from its index, so the two lists start at equal length and a
// failed check shows which entry was touched.
Song sections(std::vector<std::int64_t> markers, std::int64_t count = 12) {
    Song s = bars(count);
    s.markers = markers;
    s.sections.clear();
    for (std::size_t i = 0; i < markers.size(); ++i) s.sections.push_back("S" + std::to_string(i));
    return s;
}

// Only exact text matches. The empty word alone gives none, while a capital letter or a trailing
// space is enough to send a word to load with the unknown ones.
TEST(ClassicPanel, SheetWordsChooseTheFaceByExactText) {
    struct Case {
        const char* word;
        PanelMode mode;
    } cases[] = {{"", PanelMode::none},         {"script", PanelMode::script}, {"library", PanelMode::library},
                 {"note", PanelMode::note},     {"bpm", PanelMode::bpm},       {"Loop", PanelMode::load},
                 {"demo", PanelMode::load},     {"banana", PanelMode::load},   {"bars ", PanelMode::load}};
    for (const auto& c : cases) EXPECT_EQ(panelMode(c.word), c.mode) << c.word;
    // The flag picks English when true and Chinese when false. An unknown word asks about the same
    // song as demo.
    EXPECT_EQ(loadQuestion("banana", true), "Load Dawn Highway?");
    EXPECT_EQ(loadQuestion("demo", false), "载入《破晓公路》？");
    EXPECT_EQ(loadQuestion("jade", false), "载入《玉阶听泉 · D 大调卡农》？");
    EXPECT_EQ(loadQuestion("new", true), "Create a blank project?");
}

// The text is parsed first and the result is then held to 50 … 210. So -5 is a valid number that
// becomes 50, while text that does not parse, including a number too large for 64 bits, keeps the
// current tempo and is not pushed to 210.
TEST(ClassicPanel, TypedTempoTakesOnlyASignAndAsciiDigits) {
    struct Case {
        const char* text;
        std::int64_t current, want;
    } cases[] = {{"300", 120, 210},
                 {"40", 120, 50},
                 {"+120", 96, 120},
                 {"-5", 96, 50},
                 {" 120", 96, 96},
                 {"120 ", 96, 96},
                 {"", 96, 96},
                 {"abc", 96, 96},
                 {"+", 96, 96},
                 {"١٢٠", 96, 96},
                 {"99999999999999999999", 96, 96},
                 {"12a", 96, 96},
                 // A stored tempo outside the range is pulled in by any confirm.
                 {"", 300, 210},
                 {"x", 20, 50}};
    for (const auto& c : cases) EXPECT_EQ(typedTempo(c.text, c.current), c.want) << c.text;
}

TEST(ClassicPanel, BarCountRemovesFromTheEndOrAppends) {
    // The first note starts at step 96, in bar 6, and the second in bar 0. Cutting to five bars
    // therefore loses the first and keeps pitch 62.
    Song song = bars(8, {note(0, 60, 16 * 6, 4), note(0, 62, 0, 4)});
    Song fewer = withBarCount(song, 5);
    EXPECT_EQ(fewer.chords.size(), 5u);
    ASSERT_EQ(fewer.events.size(), 1u);
    EXPECT_EQ(fewer.events[0].n, 62);
    Song more = withBarCount(song, 10);
    EXPECT_EQ(more.chords.size(), 10u);
    // Appended bars have an empty chord and do not copy the last one.
    EXPECT_EQ(more.chords[9], "");
    EXPECT_EQ(more.events.size(), 2u);
    EXPECT_EQ(withBarCount(song, 8), song);
    // A refused splice leaves the song as it was.
    EXPECT_EQ(withBarCount(song, 129), song);
}

TEST(ClassicPanel, SectionAndChordEditsNameTheRightEntry) {
    // The sections cover bars 0 … 3, 4 … 7 and 8 … 11. Bar 6 falls in the second, bar 8 already
    // belongs to the third, and a negative bar counts as the first.
    Song song = sections({0, 4, 8});
    EXPECT_EQ(renamedSection(song, 6, "Verse").sections, (std::vector<std::string>{"S0", "Verse", "S2"}));
    EXPECT_EQ(renamedSection(song, 8, "Out").sections, (std::vector<std::string>{"S0", "S1", "Out"}));
    EXPECT_EQ(renamedSection(song, -3, "A").sections[0], "A");
    // A song that lost its names, or a bar past the chords, changes nothing.
    Song nameless = song;
    // Three markers but one name: bar 9 belongs to the third section, which has no entry to
    // rename.
    nameless.sections = {"S0"};
    EXPECT_EQ(renamedSection(nameless, 9, "X"), nameless);
    EXPECT_EQ(markedChord(song, 2, "Am").chords[2], "Am");
    // Twelve chords end at index 11, so 12 is the first bar refused.
    EXPECT_EQ(markedChord(song, 12, "Am"), song);
    EXPECT_EQ(markedChord(song, -1, "Am"), song);
}

// On track 3 the number selects a drum piece from 0 … 10, and a number outside that is shown as it
// is. Other tracks read it as a pitch, with 60 as C4.
TEST(ClassicNoteDetails, LabelsNameDrumPiecesAndPitches) {
    EXPECT_EQ(labelNote(3, 0), "Kick");
    EXPECT_EQ(labelNote(3, 1), "Snare");
    EXPECT_EQ(labelNote(3, 10), "Pedal");
    EXPECT_EQ(labelNote(3, 11), "11");
    EXPECT_EQ(labelNote(3, -1), "-1");
    EXPECT_EQ(labelNote(0, 60), "C4");
    EXPECT_EQ(labelNote(1, 61), "C♯4");
    Note drum = note(3, 1, 0, 1);
    EXPECT_EQ(noteTitle(drum, true), "Drums  ·  Snare");
    // The language flag changes the track name but not the piece name. A track without a name,
    // such as 999 below, shows its number.
    EXPECT_EQ(noteTitle(drum, false), "鼓组  ·  Snare");
    EXPECT_EQ(noteTitle(note(999, 60, 0, 1), true), "999  ·  C4");
}

TEST(ClassicNoteDetails, RangesFollowTheTrackAndTheStart) {
    const auto drums = noteBounds(note(3, 4, 0, 1), 64);
    EXPECT_EQ(drums.pitch, (Bounds{0, 10}));
    // The second argument is the song's length in steps, 64 for four bars. A start at 60 leaves 64
    // - 60 = 4 steps for the duration, and the start at 10 further down leaves 54.
    const auto piano = noteBounds(note(0, 60, 60, 4), 64);
    EXPECT_EQ(piano.pitch, (Bounds{21, 108}));
    EXPECT_EQ(piano.start, (Bounds{0, 63}));
    // The duration's top follows the start but never falls below the current duration.
    EXPECT_EQ(piano.duration, (Bounds{1, 4}));
    EXPECT_EQ(noteBounds(note(0, 60, 10, 2), 64).duration, (Bounds{1, 54}));
    EXPECT_EQ(piano.velocity, (Bounds{1, 127}));
    // A track outside the tables still has a range to hold.
    EXPECT_EQ(noteBounds(note(500, 60, 0, 1), 64).pitch, (Bounds{0, 127}));
}

TEST(ClassicNoteDetails, ApplyRefusesOverlapsAndLimits) {
    // Takes up steps 0 … 15 of the song's 64. The end is exclusive: a note of the same pitch may
    // start at 16 but not at 15, and 60 + 4 = 64 still fits where 60 + 5 does not. Only notes with
    // both the same track and the same pitch can collide.
    const Note first = note(0, 60, 0, 16);
    Song song = bars(4, {first});
    struct Case {
        const char* what;
        Note edit;
        bool accepted;
    } cases[] = {
        {"ends at the song's end", note(0, 50, 60, 4), true},
        {"one step past the end", note(0, 50, 60, 5), false},
        {"starts where the other ends", note(0, 60, 16, 4), true},
        {"one step of overlap", note(0, 60, 15, 4), false},
        {"same place on another track", note(1, 60, 0, 16), true},
        {"same track, another pitch", note(0, 61, 0, 16), true},
    };
    for (const auto& c : cases) EXPECT_EQ(withNote(song, c.edit).has_value(), c.accepted) << c.what;

    // An unchanged note moves to the end of the list.
    Song two = bars(4, {first, note(1, 40, 0, 4)});
    // The stored note with this id is taken out before the check, so a note never collides with
    // itself. Putting it back at the end turns the order into track 1, then track 0.
    auto moved = withNote(two, first);
    ASSERT_TRUE(moved);
    ASSERT_EQ(moved->events.size(), 2u);
    EXPECT_EQ(moved->events.back(), first);

    Song full = bars(128);
    // Forty pitches share each start and the starts are four steps apart, so no two of these notes
    // overlap. The last start is 409 * 4 = 1636, inside the 2048 steps of 128 bars. Track 0 stays
    // empty, which leaves the event limit as the only ground for refusing the next note.
    for (std::size_t i = 0; i < stage::maxEvents; ++i) full.events.push_back(note(1, 40 + std::int64_t(i % 40), std::int64_t(i / 40) * 4, 1));
    EXPECT_FALSE(withNote(full, note(0, 60, 0, 1)));
    // Changing one of the full song's own notes leaves 16,383 others, which is allowed.
    Note own = full.events[5];
    own.v = 50;
    EXPECT_TRUE(withNote(full, own));
}

TEST(ClassicNoteDetails, DeleteRemovesEveryCopyOfTheIdInOrder) {
    Note a = note(0, 60, 0, 4), b = note(0, 62, 4, 4), c = note(0, 64, 8, 4);
    // The copy keeps the id and differs only in its start, so deleting by a's id must take both.
    Note twin = a;
    twin.s = 12;
    Song song = bars(4, {a, b, twin, c});
    EXPECT_EQ(withoutNote(song, a.id).events, (std::vector<Note>{b, c}));
    EXPECT_TRUE(holdsNote(song, b.id));
    EXPECT_FALSE(holdsNote(song, Uuid::make()));
}

TEST(ClassicNoteDetails, ListenLengthIsFifteenOverTempoPerStep) {
    Song song = bars(4);
    song.bpm = 120;
    // A step lasts 15 / 120 = 0.125 s, so four make 0.5 s, or 22,050 frames at 44,100 a second.
    // One step is 5512.5 frames, so rounding must come after the multiplication: four rounded
    // steps would give 22,052.
    EXPECT_EQ(noteFrames(song, 4), 22'050);
    song.bpm = 97;
    EXPECT_EQ(noteFrames(song, 1), 6'820);  // 6819.587… rounds up
}

TEST(ClassicRoll, StepWidthAndZoom) {
    // The width less 65 is shared by sixteen steps. At 400 that is only about 20.9, so the minimum
    // of 30 applies, and zoom multiplies after the minimum: 30 * 1.5 = 45.
    EXPECT_DOUBLE_EQ(rollStep(65 + 16 * 50, 1), 50);
    EXPECT_DOUBLE_EQ(rollStep(400, 1), 30);
    EXPECT_DOUBLE_EQ(rollStep(400, 1.5), 45);
    double z = 1;
    // Six steps are enough to reach the limit in either direction, so the result is exactly 2 and
    // then exactly 1.
    for (int i = 0; i < 6; ++i) z = zoomedIn(z);
    EXPECT_DOUBLE_EQ(z, 2.0);
    for (int i = 0; i < 6; ++i) z = zoomedOut(z);
    EXPECT_DOUBLE_EQ(z, 1.0);
    // Eleven drum rows of 40 under a 32-high header.
    EXPECT_DOUBLE_EQ(gridHeight(3), 11 * 40 + 32);
}

TEST(ClassicRoll, TapsPickABarAnExistingNoteOrANewOne) {
    const Note held = note(0, 60, 18, 4);  // bar 1, steps 2 … 5
    Song song = bars(4, {held});
    const double u = 30;
    // Pitch 108 is the top row, so 60 lies 48 rows down. The extra 5 puts the tap inside the row
    // and off its edge.
    const double rowOf60 = 32 + double(108 - 60) * 40 + 5;

    // The header ends at 32, so 31.9 still counts as a tap on the bar itself.
    EXPECT_TRUE(rollTap(song, 0, 1, u, 10, 31.9, 96).selectsBar);

    // 3.5 step widths into bar 1 is step 16 + 3 = 19, within the held note's 18 … 21. The tap
    // returns that note with its id and its own velocity.
    auto onNote = rollTap(song, 0, 1, u, u * 3.5, rowOf60, 96);
    EXPECT_FALSE(onNote.selectsBar);
    EXPECT_EQ(onNote.note, held);

    struct Case {
        std::int64_t track, bar;
        double x;
        std::int64_t wantS, wantD;
    } cases[] = {
        {0, 0, u * 2.5, 2, 4},      // a free cell: length 4
        {3, 0, u * 2.5, 2, 1},      // drums: length 1
        {0, 3, u * 13.5, 61, 3},    // shortened at the song's end
        {0, 3, u * 15.5, 63, 1},    // the last column
        {0, 3, u * 40, 63, 1},      // past the last column is held to it
    };
    // A free cell yields a new note whose start counts from the song's beginning. In bar 3, column
    // 13 is 48 + 13 = 61, which leaves 64 - 61 = 3 of the usual four steps.
    for (const auto& c : cases) {
        // The drum grid has only eleven rows, so a drum tap uses the top one instead of the piano
        // row for 60.
        const double y = c.track == 3 ? 32 + 5 : rowOf60;
        auto tap = rollTap(song, c.track, c.bar, u, c.x, y, 77);
        EXPECT_FALSE(tap.selectsBar);
        EXPECT_EQ(tap.note.s, c.wantS) << c.x;
        EXPECT_EQ(tap.note.d, c.wantD) << c.x;
        EXPECT_EQ(tap.note.v, 77);
        EXPECT_NE(tap.note.id, held.id);
        EXPECT_EQ(tap.note.t, c.track);
    }
    // Below the lowest row the pitch holds at the track's lowest.
    EXPECT_EQ(rollTap(song, 3, 0, u, 5, 32 + 40 * 30, 96).note.n, 0);
}

TEST(ClassicRoll, NotesCrossingBarsArePiecesInEach) {
    const Note across = note(0, 60, 12, 8);  // bar 0 step 12 … bar 1 step 4
    Song song = bars(4, {across, note(1, 60, 0, 4)});
    // The track 1 note also sits in bar 0 and must not be counted for track 0.
    ASSERT_EQ(notesInBar(song, 0, 0).size(), 1u);
    ASSERT_EQ(notesInBar(song, 0, 1).size(), 1u);
    EXPECT_TRUE(notesInBar(song, 0, 2).empty());
    // The box is measured from the left edge of the given bar. The head starts at 12 * 30 = 360
    // and is cut at the bar's end, 480, less a gap of 1.
    const Box head = noteBox(across, 0, 30, 108);
    EXPECT_DOUBLE_EQ(head.x, 360);
    EXPECT_DOUBLE_EQ(head.width, 480 - 1 - 360);
    EXPECT_DOUBLE_EQ(head.y, (108 - 60) * 40 + 33);
    const Box tail = noteBox(across, 1, 30, 108);
    EXPECT_DOUBLE_EQ(tail.x, 0);
    // Four steps remain in bar 1: 4 * 30 - 1 = 119.
    EXPECT_DOUBLE_EQ(tail.width, 119);
}

TEST(ClassicRoll, FirstCentreIsTheBarsFirstNoteOrMiddleC) {
    Song song = bars(4, {note(0, 72, 20, 2), note(0, 50, 17, 2)});
    // The note at 72 comes first in the list although the one at 50 starts earlier, so the start
    // does not decide.
    EXPECT_EQ(centrePitch(song, 0, 1), 72);
    EXPECT_EQ(centrePitch(song, 0, 0), 60);
    // An empty bar falls back to 60, which is then held to the track's own range.
    EXPECT_EQ(centrePitch(song, 20, 0), 58);  // tuba 28 … 58
    EXPECT_EQ(centrePitch(song, 3, 0), 10);   // drums 0 … 10
    EXPECT_EQ(centrePitch(song, 8, 0), 62);   // erhu 62 … 93
}

TEST(ClassicTimeline, Geometry) {
    EXPECT_DOUBLE_EQ(barWidth(1000, false, 4, 1), 176);
    EXPECT_DOUBLE_EQ(barWidth(800, false, 40, 1), 58);
    // Zooming 58 by 0.7 would give 40.6, but the width does not go below 44.
    EXPECT_DOUBLE_EQ(barWidth(800, false, 40, 0.7), 44);
    // With the flag set, the head of 125 and a margin of 8 come off, and the sixteen bars share
    // the remaining 1600.
    EXPECT_DOUBLE_EQ(barWidth(125 + 8 + 16 * 100, true, 16, 1), 100);
    EXPECT_DOUBLE_EQ(headWidth(true), 125);
    EXPECT_DOUBLE_EQ(laneHeight(true, true, 0, 1), 39);
    // The lowest case. Each of the next three lines changes a single argument, and any of those
    // changes alone gives 41.
    EXPECT_DOUBLE_EQ(laneHeight(false, true, 0, 1), 34);
    EXPECT_DOUBLE_EQ(laneHeight(false, true, 0, 2), 41);
    EXPECT_DOUBLE_EQ(laneHeight(false, false, 0, 1), 41);
    EXPECT_DOUBLE_EQ(laneHeight(false, true, 1, 1), 41);

    // Chunks hold six bars, so 13 bars make two full ones and a last one with a single bar. Unlike
    // the note ranges, these bounds exclude their upper end.
    EXPECT_EQ(chunkCount(13), 3);
    EXPECT_EQ(chunkBars(0, 13), (Bounds{0, 6}));
    EXPECT_EQ(chunkBars(2, 13), (Bounds{12, 13}));
    EXPECT_EQ(chunkCount(1), 1);
    EXPECT_EQ(chunkBar(2, 13, 58, 1000), 12);
    EXPECT_EQ(chunkBar(1, 13, 58, 59), 7);

    EXPECT_DOUBLE_EQ(zoomAt(0), 0.7);
    EXPECT_DOUBLE_EQ(zoomAt(1), 2.75);
    // The scale is linear: 0.7 + 0.5 * 2.05 = 1.725.
    EXPECT_DOUBLE_EQ(zoomAt(0.5), 1.725);
    EXPECT_DOUBLE_EQ(zoomPosition(2.75), 1);
    // The fraction is dropped, not rounded: 55.5 shows as 55.
    EXPECT_EQ(percent(0.555), "55%");
    EXPECT_EQ(percent(0.8), "80%");
}

TEST(ClassicTimeline, VisibleTracksNeverRunPastTheLast) {
    Song song = bars(4);
    song.extraTracks = {9, 13};
    ASSERT_EQ(song.tracks().size(), 7u);
    // With seven tracks and five rows the first row can be at most 7 - 5 = 2. An offset of 4 is
    // pulled back to that, so the page stays full.
    EXPECT_EQ(visibleTracks(song, 5, 4), (std::vector<std::int64_t>{2, 3, 4, 9, 13}));
    EXPECT_EQ(visibleTracks(song, 5, 0), (std::vector<std::int64_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(visibleTracks(song, 9, 3).size(), 7u);
    EXPECT_EQ(pageDown(pageDown(0, 7, 5), 7, 5), 2);
    EXPECT_EQ(pageDown(2, 7, 5), 2);
    EXPECT_EQ(pageUp(0), 0);
    EXPECT_EQ(firstRow(7, 5, 9), 2);
}

TEST(ClassicTimeline, MixerEditsStayInsideTheLists) {
    Song song = bars(4);
    // An index past the list reads as 0, and writing to it returns the song unchanged without
    // growing the list.
    EXPECT_DOUBLE_EQ(volumeOf(song, 9), 0);
    EXPECT_EQ(withVolume(song, 9, 0.5), song);
    EXPECT_DOUBLE_EQ(volumeOf(withVolume(song, 2, 0.5), 2), 0.5);
    EXPECT_EQ(flippedMute(flippedMute(song, 1), 1), song);
    EXPECT_TRUE(flippedSolo(song, 0).solo[0]);
    EXPECT_EQ(flippedSolo(song, -1), song);
}

TEST(ClassicControls, SplitAndMergeChangeBothListsTogether) {
    Song song = sections({0, 4, 8});
    EXPECT_FALSE(merges(song, 6));
    Song split = splitOrMerged(song, 6);
    EXPECT_EQ(split.markers, (std::vector<std::int64_t>{0, 4, 6, 8}));
    // The new marker is third in order, which gives the name Part 3. Marker and name go in at the
    // same index, or every later section would carry the wrong name.
    EXPECT_EQ(split.sections, (std::vector<std::string>{"S0", "S1", "Part 3", "S2"}));
    EXPECT_TRUE(merges(split, 6));
    // The same call on a bar that is already a marker removes it with its name, so a second call
    // undoes the split.
    EXPECT_EQ(splitOrMerged(split, 6), song);

    Song two = sections({0, 4});
    EXPECT_TRUE(merges(two, 4));
    EXPECT_EQ(splitOrMerged(two, 4).markers, (std::vector<std::int64_t>{0}));
    EXPECT_EQ(splitOrMerged(two, 4).sections, (std::vector<std::string>{"S0"}));
    // Bar 0, or a bar outside the song, is left alone.
    EXPECT_EQ(splitOrMerged(two, 0), two);
    EXPECT_EQ(splitOrMerged(two, 40), two);
}

TEST(ClassicControls, DuplicateCopiesTheBarAfterIt) {
    // The notes start bars 2 and 3. Duplicating bar 2 puts a copy of pitch 60 at step 48 and moves
    // pitch 62 one bar on, from 48 to 64.
    Song song = bars(8, {note(0, 60, 32, 4), note(0, 62, 48, 4)});
    song.chords[2] = "Am";
    Song out = duplicatedBar(song, 2);
    ASSERT_EQ(out.chords.size(), 9u);
    EXPECT_EQ(out.chords[3], "Am");
    ASSERT_EQ(out.events.size(), 3u);
    // Counted by place and pitch, so the check does not depend on the order of the events.
    int inBar3 = 0, inBar4 = 0;
    for (const Note& n : out.events) {
        if (n.s == 48 && n.n == 60) ++inBar3;
        if (n.s == 64 && n.n == 62) ++inBar4;
    }
    EXPECT_EQ(inBar3, 1);
    EXPECT_EQ(inBar4, 1);
    // At 128 bars there is no room for another, so the length stays.
    EXPECT_EQ(duplicatedBar(bars(128), 2).chords.size(), 128u);
}

TEST(ClassicControls, ClearCellCutsOnlyTheSelectedTrack) {
    const Note inside = note(0, 60, 16 + 4, 8);
    const Note spanning = note(0, 64, 8, 32);  // bar 0 step 8 … bar 2 step 8
    const Note other = note(1, 60, 16, 16);
    Song song = bars(4, {inside, spanning, other});
    // Bar 1 is steps 16 … 31. The inner note disappears, and the spanning one, 8 … 39, is left as
    // two pieces on either side of the gap.
    auto out = clearedCell(song, 0, 1);
    ASSERT_TRUE(out);
    std::vector<std::pair<std::int64_t, std::int64_t>> piano;
    for (const Note& n : out->events)
        if (n.t == 0) piano.push_back({n.s, n.s + n.d});
    EXPECT_EQ(piano, (std::vector<std::pair<std::int64_t, std::int64_t>>{{8, 16}, {32, 40}}));
    EXPECT_TRUE(holdsNote(*out, other.id));

    Song drums = bars(4, {note(3, 1, 8, 32)});
    auto cleared = clearedCell(drums, 3, 1);
    ASSERT_TRUE(cleared);
    ASSERT_EQ(cleared->events.size(), 1u);
    // A drum note keeps only the part before the cleared bar, 8 up to 16, and gets no second piece
    // after it.
    EXPECT_EQ(cleared->events[0].s + cleared->events[0].d, 16);

    Song full = bars(128);
    // Every note crosses bar 1 and would become two, taking the song to twice the event limit, so
    // the whole edit is refused. Many of them lie on top of each other, which is possible because
    // they are pushed straight into the list without withNote.
    for (std::size_t i = 0; i < stage::maxEvents; ++i) full.events.push_back(note(0, 21 + std::int64_t(i % 80), 8, 32));
    EXPECT_FALSE(clearedCell(full, 0, 1));
}

}  // namespace
}  // namespace quillmar::performance::classic
