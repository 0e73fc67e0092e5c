/*
 * Checks the edits that change a song: toggle switches an extra track on or off with its mixer and
 * scene data, splice removes and inserts bars, and cut works out what becomes of a single note
 * when steps are closed up or opened. A bar is 16 steps and has one chord entry, so the number of
 * chords is the number of bars. Notes, section markers, the loop range and the hall and rig scenes
 * all have to move along with the bars. Requests that must be refused are checked by comparing the
 * song with a copy taken beforehand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/Catalogue.h"
#include "core/SongHalls.h"
#include "stage/SongEdits.h"

namespace quillmar::stage {
namespace {

constexpr auto N = static_cast<std::size_t>(catalogueSize);

Note make(std::int64_t t, std::int64_t n, std::int64_t s, std::int64_t d, double lag = 0,
          std::optional<double> sourceOffset = std::nullopt) {
    Note e;
    e.t = t;
    e.n = n;
    e.s = s;
    e.d = d;
    e.v = 90;
    e.lag = lag;
    e.sourceOffset = sourceOffset;
    return e;
}

// Each bar gets its own label, so the chords show afterwards which bars moved, were repeated or
// came in empty.
Song bars(std::size_t count) {
    Song song;
    song.chords.assign(count, "");
    for (std::size_t i = 0; i < count; ++i) song.chords[i] = "C" + std::to_string(i);
    return song;
}

TEST(SongToggle, SwitchesExtraTracksOnAndOff) {
    Song song;
    EXPECT_EQ(song.tracks(), (std::vector<std::int64_t>{0, 1, 2, 3, 4}));
    toggle(song, 9);
    toggle(song, 11);
    EXPECT_EQ(song.tracks(), (std::vector<std::int64_t>{0, 1, 2, 3, 4, 9, 11}));
    // With an extra track on, the mixer lists cover the whole catalogue, so a track number such as
    // 11 can index them directly.
    EXPECT_EQ(song.volume.size(), N);
    EXPECT_EQ(song.mute.size(), N);
    EXPECT_EQ(song.solo.size(), N);
    EXPECT_TRUE(std::all_of(song.volume.begin(), song.volume.end(), [](double v) { return v == 0.86; }));
}

TEST(SongToggle, IndexesOutsideTheExtrasChangeNothing) {
    // -1 and catalogueSize lie just outside the catalogue, while 0, 3 and 4 belong to the five
    // tracks a song starts with and cannot be switched.
    for (std::int64_t index : {-1LL, 0LL, 3LL, 4LL, static_cast<long long>(catalogueSize), 1000LL}) {
        Song song;
        const Song before = song;
        toggle(song, index);
        EXPECT_EQ(song, before) << index;
    }
}

TEST(SongToggle, SwitchingBackOffDropsTheTracksData) {
    Song song;
    song.events.push_back(make(0, 60, 0, 4));
    const Song before = song;

    toggle(song, 9);
    song.events.push_back(make(9, 70, 0, 4));
    song.tones[9] = {0.1, 0.2, 0.3, 0.4};
    song.pan[9] = -0.5;
    song.volume[9] = 0.3;
    song.mute[9] = true;
    song.solo[9] = true;
    HallScene scene;
    scene.bar = 1;
    // Sends are kept per track, so switching track 9 off must take out its entry and leave both
    // the scene and the send of track 0.
    scene.sends = {{0, 0.5}, {9, 0.7}};
    song.halls.push_back(scene);

    toggle(song, 9);
    EXPECT_TRUE(song.extraTracks.empty());
    EXPECT_EQ(song.events, before.events);
    EXPECT_FALSE(song.tones.contains(9));
    EXPECT_FALSE(song.pan.contains(9));
    ASSERT_EQ(song.halls.size(), 1u);
    EXPECT_EQ(song.halls[0].sends, (std::map<int, double>{{0, 0.5}}));
    // Comparing the whole lists checks their length as well as their values, so the mixer has to
    // be exactly as it was before the track came on.
    EXPECT_EQ(song.volume, before.volume);
    EXPECT_EQ(song.mute, before.mute);
    EXPECT_EQ(song.solo, before.solo);
}

TEST(SongToggle, SwitchingOffOneOfTwoKeepsTheFullMixer) {
    Song song;
    toggle(song, 9);
    toggle(song, 11);
    song.volume[9] = 0.2;
    song.mute[9] = true;
    song.solo[9] = true;
    song.volume[11] = 0.4;
    // Track 11 is still on, so the lists cannot shrink. The entries of track 9 go back to their
    // defaults instead, and switching it on again would not bring back the old volume, mute or
    // solo.
    toggle(song, 9);
    EXPECT_EQ(song.extraTracks, (std::vector<std::int64_t>{11}));
    ASSERT_EQ(song.volume.size(), N);
    EXPECT_EQ(song.volume[9], 0.86);
    EXPECT_FALSE(song.mute[9]);
    EXPECT_FALSE(song.solo[9]);
    EXPECT_EQ(song.volume[11], 0.4);
}

TEST(SongToggle, SoloOfAnExtraTrackSilencesTheOthers) {
    Song song;
    toggle(song, 9);
    song.solo[2] = true;
    song.solo[9] = true;
    EXPECT_TRUE(song.audible(2));
    EXPECT_TRUE(song.audible(9));
    EXPECT_FALSE(song.audible(0));
    // Mute wins over solo on the same track.
    song.mute[9] = true;
    EXPECT_FALSE(song.audible(9));
}

// One note and the steps from `from` up to `to` that are taken out; with both equal nothing is
// removed and the shift only opens a gap. The shift moves whatever lies at or after `to`.
struct CutCase {
    const char* name;
    Note note;
    std::int64_t from, to, shift;
    // Expected (s, d) of each resulting note; `sameId` for the first; the tail's source offset if any.
    std::vector<std::pair<std::int64_t, std::int64_t>> parts;
    bool firstKeepsId;
    std::optional<double> tailOffset = std::nullopt;
};

TEST(SongCut, Rules) {
    // A step is a quarter of a beat: 60 / 120 / 4 = 0.125 s.
    const double step = 15.0 / 120;  // the song below plays at 120 BPM
    // When a gap closes, an ordinary note from 8 to 40 loses steps 16 to 32 and stays whole at 8 +
    // 8 = 16 steps. A voice is split, since its recording has to skip ahead: the tail starts 32 -
    // 8 = 24 steps in, so its offset is 1.0 + 24 × 0.125 - 0.01 = 3.99 s. With a lag of 0.3 and
    // only 2 steps skipped, 0.25 - 0.3 falls below zero and is held at 0.
    const std::vector<CutCase> cases{
        {"ends before the cut", make(0, 60, 0, 8), 8, 16, -8, {{0, 8}}, true},
        {"starts after the cut", make(0, 60, 20, 4), 8, 16, -8, {{12, 4}}, true},
        {"starts at the cut's end", make(0, 60, 16, 4), 8, 16, 5, {{21, 4}}, true},
        {"spans a closed gap", make(0, 60, 8, 32), 16, 32, -16, {{8, 16}}, true},
        {"drum spanning a gap keeps its head", make(3, 0, 8, 32), 16, 32, -16, {{8, 8}}, true},
        {"voice spanning a gap is split", make(4, 0, 8, 32, 0.01, 1.0), 16, 32, -16, {{8, 8}, {16, 8}}, true,
         1.0 + step * 24 - 0.01},
        {"voice tail without an offset", make(4, 0, 8, 32), 16, 32, -16, {{8, 8}, {16, 8}}, true, step * 24},
        {"voice lag beyond the skipped audio", make(4, 0, 8, 16, 0.3), 9, 10, -1, {{8, 1}, {9, 14}}, true, 0.0},
        {"insertion splits a spanning note", make(0, 60, 24, 16), 32, 32, 16, {{24, 8}, {48, 8}}, true},
        {"head only", make(0, 60, 4, 8), 8, 16, -8, {{4, 4}}, true},
        {"tail only", make(0, 60, 10, 10), 8, 16, -8, {{8, 4}}, false},
        {"wholly inside", make(0, 60, 9, 4), 8, 16, -8, {}, false},
        {"drum tail is dropped", make(3, 0, 10, 10), 8, 16, -8, {}, false},
    };
    Song song;
    song.bpm = 120;
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Note> out = cut(song, c.note, c.from, c.to, c.shift);
        ASSERT_EQ(out.size(), c.parts.size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].s, c.parts[i].first);
            EXPECT_EQ(out[i].d, c.parts[i].second);
            EXPECT_EQ(out[i].n, c.note.n);
        }
        if (!out.empty()) {
            // A note that keeps its head keeps its id; a part that starts after the cut gets a new
            // one, so the two halves never share an id.
            EXPECT_EQ(out[0].id == c.note.id, c.firstKeepsId);
        }
        if (out.size() == 2) {
            EXPECT_NE(out[1].id, c.note.id);
            // The lag has already gone into the tail's source offset, so keeping it here would
            // count it twice.
            EXPECT_EQ(out[1].lag, 0);
            ASSERT_EQ(out[1].sourceOffset.has_value(), c.tailOffset.has_value());
            if (c.tailOffset) {
                EXPECT_NEAR(*out[1].sourceOffset, *c.tailOffset, 1e-12);
            }
        }
    }
}

TEST(SongCut, VoiceTailPastTheRecordingIsDropped) {
    Song song;
    song.bpm = 60;  // a step lasts 0.25 s
    // 615.5 + 0.25 × 4 = 616.5: past the end of the longest recording.
    const auto out = cut(song, make(4, 0, 0, 8, 0, 615.5), 0, 4, 0);
    EXPECT_TRUE(out.empty());
    const auto kept = cut(song, make(4, 0, 0, 8, 0, 615.0), 0, 4, 0);
    // One second into the recording from 615.0 gives 616.0, which is still within the limit.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_DOUBLE_EQ(*kept[0].sourceOffset, 616.0);
}

TEST(SongSplice, InsertingABarSplitsASpanningNote) {
    Song song = bars(4);
    song.events.push_back(make(0, 60, 24, 16));
    // The arguments are the bar, the bars removed, the bars inserted and whether the new bars
    // repeat those before them. Bar 2 starts at step 32, so the note from 24 to 40 is divided
    // there and its tail moves to 32 + 16 = 48.
    splice(song, 2, 0, 1, false);
    ASSERT_EQ(song.chords.size(), 5u);
    EXPECT_EQ(song.chords, (std::vector<std::string>{"C0", "C1", "", "C2", "C3"}));
    ASSERT_EQ(song.events.size(), 2u);
    EXPECT_EQ(song.events[0].s, 24);
    EXPECT_EQ(song.events[0].s + song.events[0].d, 32);
    EXPECT_EQ(song.events[1].s, 48);
    EXPECT_EQ(song.events[1].d, 8);
}

TEST(SongSplice, RefusedRequestsChangeNothing) {
    struct Case {
        const char* name;
        std::size_t bars;
        std::int64_t at, removed, inserted;
    };
    // A song holds 1 to 128 bars. Bar 5 of 4 is refused, though bar 4, right after the last, is a
    // valid place to insert. Adding INT64_MAX to the bar count would overflow, so the last case
    // also guards the way the limit is checked.
    const Case cases[] = {
        {"no bars left", 4, 0, 4, 0},
        {"129 bars", 128, 5, 0, 1},
        {"negative bar", 4, -1, 0, 1},
        {"removing past the end", 4, 3, 2, 0},
        {"starting past the end", 4, 5, 0, 1},
        {"negative removal", 4, 1, -1, 0},
        {"negative insertion", 4, 1, 0, -1},
        {"huge insertion", 4, 0, 0, INT64_MAX},
    };
    for (const Case& c : cases) {
        Song song = bars(c.bars);
        song.events.push_back(make(0, 60, 0, 4));
        const Song before = song;
        splice(song, c.at, c.removed, c.inserted, false);
        EXPECT_EQ(song, before) << c.name;
    }
}

TEST(SongSplice, MoreThanTheEventCapChangesNothing) {
    Song song = bars(4);
    // Every note spans bar 1's start, so inserting a bar there splits each into two.
    for (std::size_t i = 0; i < 8'200; ++i) song.events.push_back(make(0, 60, 8, 16));
    const Song before = song;
    splice(song, 1, 0, 1, false);
    EXPECT_EQ(song, before);

    // The refused splice left the notes as they were, so trimming them gives the exact limit: 8192
    // notes split in two make 16'384, which is still allowed.
    song.events.resize(8'192);
    splice(song, 1, 0, 1, false);
    EXPECT_EQ(song.events.size(), maxEvents);
    EXPECT_EQ(song.chords.size(), 5u);
}

TEST(SongSplice, DuplicatingTheLastBarRepeatsIt) {
    Song song = bars(4);
    song.sections = {"Intro", "Verse"};
    song.markers = {0, 2};
    song.events.push_back(make(0, 60, 48, 4));   // bar 3
    song.events.push_back(make(0, 64, 56, 8));   // bar 3, reaches its end
    song.events.push_back(make(1, 50, 16, 4));   // bar 1 stays
    // Inserting at bar 4 with repetition copies bar 3, so the copies start 16 steps later, at 48 +
    // 16 = 64 and 56 + 16 = 72. They come after the existing notes and carry ids of their own.
    splice(song, 4, 0, 1, true);
    ASSERT_EQ(song.chords.size(), 5u);
    EXPECT_EQ(song.chords[4], "C3");
    EXPECT_EQ(song.markers, (std::vector<std::int64_t>{0, 2}));
    EXPECT_EQ(song.sections, (std::vector<std::string>{"Intro", "Verse"}));
    ASSERT_EQ(song.events.size(), 5u);
    EXPECT_EQ(song.events[3].s, 64);
    EXPECT_EQ(song.events[3].d, 4);
    EXPECT_EQ(song.events[4].s, 72);
    EXPECT_EQ(song.events[4].d, 8);
    EXPECT_NE(song.events[3].id, song.events[0].id);
}

TEST(SongSplice, DuplicatedNotesAreClippedToTheNewBar) {
    Song song = bars(4);
    song.events.push_back(make(0, 60, 20, 30));  // bar 1 into bar 3
    // The new bar 2 covers steps 32 to 48. The original becomes 20 to 32 and 48 to 66, and the
    // copy runs from 20 + 16 = 36 to 48, which makes 12 steps.
    splice(song, 2, 0, 1, true);
    // The original is split at the inserted bar; the copy starts 16 steps later and ends with bar 2.
    ASSERT_EQ(song.events.size(), 3u);
    const Note& copy = song.events[2];
    EXPECT_EQ(copy.s, 36);
    EXPECT_EQ(copy.d, 12);
    EXPECT_EQ(song.chords[2], "C1");
}

TEST(SongSplice, DeletingAWholeSectionRemovesItsMarker) {
    Song song = bars(8);
    song.sections = {"A", "B", "C"};
    song.markers = {0, 2, 5};
    // Bars 2 to 4 are all of section B, so its name goes with its marker, and C moves from 5 to 2.
    // Names and markers are parallel lists and must stay the same length.
    splice(song, 2, 3, 0, false);
    EXPECT_EQ(song.chords.size(), 5u);
    EXPECT_EQ(song.markers, (std::vector<std::int64_t>{0, 2}));
    EXPECT_EQ(song.sections, (std::vector<std::string>{"A", "C"}));
}

TEST(SongSplice, InsertedBarsJoinTheSectionBeforeThem) {
    Song song = bars(4);
    song.sections = {"A", "B"};
    song.markers = {0, 2};
    // Section B starts at the very bar of the insertion, so its marker moves from 2 to 4 and the
    // new bars fall to A.
    splice(song, 2, 0, 2, false);
    EXPECT_EQ(song.markers, (std::vector<std::int64_t>{0, 4}));
    // At bar 0 no section comes before the new bar, so the first marker stays at 0 and only B
    // moves on.
    splice(song, 0, 0, 1, false);
    EXPECT_EQ(song.markers, (std::vector<std::int64_t>{0, 5}));
    EXPECT_EQ(song.sections, (std::vector<std::string>{"A", "B"}));
}

TEST(SongSplice, LoopRange) {
    struct Case {
        const char* name;
        std::int64_t lo, hi;
        std::int64_t at, removed, inserted;
        std::int64_t newLo, newHi;
        bool loop;
    };
    // The range includes both ends. Deleting bars 3 to 5 from the range 1 to 4 leaves 1 to 2;
    // deleting bars 2 and 3 from 3 to 6 leaves 2 to 4. Looping is switched off when no bar of the
    // range survives, and the range must still name an existing bar: with 4 bars left, that is 3
    // at most.
    const Case cases[] = {
        {"whole range deleted", 2, 3, 2, 2, 0, 2, 2, false},
        {"range after an insertion moves", 4, 6, 1, 0, 2, 6, 8, true},
        {"range before the splice stays", 0, 1, 4, 2, 0, 0, 1, true},
        {"end inside the deleted bars", 1, 4, 3, 3, 0, 1, 2, true},
        {"start inside the deleted bars", 3, 6, 2, 2, 0, 2, 4, true},
        {"deleting the tail clamps to the last bar", 6, 7, 4, 4, 0, 3, 3, false},
        {"range spanning an insertion grows", 1, 5, 3, 0, 1, 1, 6, true},
    };
    for (const Case& c : cases) {
        Song song = bars(8);
        song.lo = c.lo;
        song.hi = c.hi;
        song.loop = true;
        splice(song, c.at, c.removed, c.inserted, false);
        EXPECT_EQ(song.lo, c.newLo) << c.name;
        EXPECT_EQ(song.hi, c.newHi) << c.name;
        EXPECT_EQ(song.loop, c.loop) << c.name;
    }
}

TEST(SongSplice, ScenesMoveWithTheirBars) {
    Song song = bars(4);
    HallScene hall;
    hall.id = Uuid::make();
    hall.bar = 2;
    song.halls.push_back(hall);
    RigScene rig;
    // Step 40 is 8 steps into bar 2. Two bars inserted before it add 32 steps, so the scene lands
    // on 72, again 8 steps into its bar, now bar 4 like the hall.
    rig.step = 40;
    rig.rig = GuitarRig::nylon();
    song.scenes.push_back(rig);
    splice(song, 1, 0, 2, false);
    ASSERT_EQ(song.halls.size(), 1u);
    EXPECT_EQ(song.halls[0].bar, 4);
    ASSERT_EQ(song.scenes.size(), 1u);
    EXPECT_EQ(song.scenes[0].step, 72);
    EXPECT_TRUE(validHalls(song));
}

}  // namespace
}  // namespace quillmar::stage
