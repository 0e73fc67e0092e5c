/*
 * Checks the rules behind the performance desk: clock and tempo texts, when focus mode is allowed,
 * how the track menu pages, the activity level, the needle's geometry and which controls fit the
 * bar at each width. The functions are called with plain values or a Song built in the test, so no
 * window or studio takes part. Width thresholds are tested on both sides of the boundary, so a
 * changed comparison fails at an exact number.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

#include "performance/RackRules3.h"

namespace quillmar::performance {
namespace {

// A bar has 16 steps in four beats of four, and the fraction is dropped: 37.6 becomes 37, which is
// two whole bars, one beat and one step, so "03.2.2". While recording before queueStart the text
// counts the beats still to come, rounded up: at −12.5 there are 12.5 steps left and it shows 4,
// at −12 exactly three beats are left and it shows 3.
TEST(RackClock, BarBeatStepAndCountIn) {
    struct Case {
        double pos;
        bool rec;
        std::int64_t queueStart;
        const char* text;
    } cases[] = {
        {0, false, 0, "01.1.1"},       {37.6, false, 0, "03.2.2"},     {1600, false, 0, "101.1.1"},
        {-3, false, 0, "01.1.1"},      // a negative position at rest is the first step
        {64, false, 4, "05.1.1"},      // rewound to the loop's first bar 4
        // A one-bar count-in before bar 0: p runs from −16 up to 0.
        {-16, true, 0, "\u2212 4"},    {-12.5, true, 0, "\u2212 4"},  {-12, true, 0, "\u2212 3"},
        {-8, true, 0, "\u2212 2"},     {-0.5, true, 0, "\u2212 1"},   {0, true, 0, "01.1.1"},
        // Counting in before bar 2 (p from 16 to 32).
        {16, true, 2, "\u2212 4"},     {31, true, 2, "\u2212 1"},     {32, true, 2, "03.1.1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clockText(c.pos, c.rec, c.queueStart), c.text) << c.pos << " rec " << c.rec;
}

TEST(RackClock, TempoAndLoopTexts) {
    EXPECT_EQ(tempoText(50), "50 BPM");
    EXPECT_EQ(tempoText(210), "210 BPM");
    // The arguments are zero-based and inclusive and the text is one-based, so 0 to 3 reads as
    // bars 1 to 4.
    EXPECT_EQ(loopText(0, 3), "1 \u2013 4");
    EXPECT_EQ(loopText(4, 11), "5 \u2013 12");
    EXPECT_TRUE(undoPairShown(true, 38));
    EXPECT_FALSE(undoPairShown(true, 44));  // the compact strip keeps the pair in its menu
    EXPECT_FALSE(undoPairShown(false, 38));
}

TEST(RackFocus, ConditionsAndTheTwoFlags) {
    // The starting state permits focus, and the cases below copy it and change one field, so a
    // failure points at a single condition.
    FocusState3 piano{true, 0, 0, false, false, false};
    EXPECT_TRUE(canFocus(piano));
    for (std::int64_t track : {1, 2, 3, 4}) {
        auto s = piano;
        s.track = track;
        EXPECT_FALSE(canFocus(s)) << track;
    }
    auto extra = piano;
    extra.track = 5;
    EXPECT_TRUE(canFocus(extra));
    // Each condition on its own turns focus off.
    auto notFull = piano;
    notFull.full = false;
    auto roll = piano;
    roll.mode = 1;
    auto practice = piano;
    practice.practice = true;
    auto running = piano;
    running.running = true;
    auto rec = piano;
    rec.rec = true;
    // Each copy differs from the permitted state in one field, so dropping any one of these
    // conditions from canFocus fails here.
    for (const auto& s : {notFull, roll, practice, running, rec}) EXPECT_FALSE(canFocus(s));

    // keysOnly for the piano, stringsOnly for the harp (track 6): independent.
    auto harp = piano;
    harp.track = 6;
    // The second argument is the keys flag and the third the strings flag. Each counts only for
    // its own kind of track, so swapping the two makes these four lines fail.
    EXPECT_TRUE(focusEnabled(piano, true, false));
    EXPECT_FALSE(focusEnabled(harp, true, false));
    EXPECT_TRUE(focusEnabled(harp, false, true));
    EXPECT_FALSE(focusEnabled(piano, false, true));
    // Playback hides focus mode without touching the flag; it comes back when playback stops.
    EXPECT_FALSE(focusEnabled(running, true, false));
}

// The page is the index of the first visible row, moved only as far as needed to show the chosen
// track. Position 7 with 5 rows gives 7 − 5 + 1 = 3, and position 8 with 7 rows gives 2. A track
// that already fits, or is not listed, gives 0.
TEST(RackTrackMenu, PageKeepsTheChosenTrackAmongTheRows) {
    const std::vector<std::int64_t> tracks{0, 1, 2, 3, 4, 7, 9, 12, 20};
    EXPECT_EQ(trackPage(tracks, 4, 5), 0);   // position 4
    EXPECT_EQ(trackPage(tracks, 12, 5), 3);  // position 7
    for (std::int64_t k : {0, 1, 2, 3, 4, 7, 9}) EXPECT_EQ(trackPage(tracks, k, 7), 0) << k;
    EXPECT_EQ(trackPage(tracks, 20, 7), 2);
    EXPECT_EQ(trackPage(tracks, 55, 5), 0);  // not listed
}

// Fields not set here keep their defaults. The argument order differs from the helper of the same
// name in the classic desk's tests, so calls can't be copied between them.
Note note(std::int64_t t, std::int64_t s, std::int64_t d, std::int64_t v) {
    Note n;
    n.t = t;
    n.s = s;
    n.d = d;
    n.v = v;
    return n;
}

TEST(RackActivity, LiveAndPlaybackParts) {
    Song song;
    std::map<std::int64_t, Note> held;
    EXPECT_EQ(activityLevel(held, false, 0, song), 0);
    held[-1] = note(0, 0, 1, 127);
    // One note at 127 adds 1 to the sum, which is divided by 5.2 and raised to 0.62, giving about
    // 0.360. Two notes give about 0.553, less than double.
    EXPECT_NEAR(activityLevel(held, false, 0, song), std::pow(1 / 5.2, 0.62), 1e-9);
    EXPECT_NEAR(activityLevel(held, false, 0, song), 0.360, 5e-4);
    held[-2] = note(0, 0, 1, 127);
    EXPECT_NEAR(activityLevel(held, false, 0, song), 0.553, 5e-4);
    // Nine more make eleven held notes. 11 / 5.2 is above 1, so the level must be clamped to
    // exactly 1.
    for (int k = 3; k < 12; ++k) held[-k] = note(0, 0, 1, 127);
    EXPECT_EQ(activityLevel(held, false, 0, song), 1);

    // A note from step 16 for 4 steps counts from 16 up to, not including, 20; never while stopped.
    held.clear();
    song.volume.assign(5, 1.0);
    song.events = {note(1, 16, 4, 127)};
    EXPECT_EQ(activityLevel(held, false, 17, song), 0);
    EXPECT_EQ(activityLevel(held, true, 15.9, song), 0);
    EXPECT_NEAR(activityLevel(held, true, 16, song), std::pow(1 / 5.2, 0.62), 1e-9);
    EXPECT_GT(activityLevel(held, true, 19.99, song), 0);
    EXPECT_EQ(activityLevel(held, true, 20, song), 0);

    // Volume weighs each track; 0 contributes nothing.
    song.volume[1] = 0;
    EXPECT_EQ(activityLevel(held, true, 17, song), 0);
}

TEST(RackActivity, MuteSoloAndTracksWithoutEntries) {
    Song song;
    // Five mixer entries cover tracks 0 to 4, so the note on track 40 looks up an index past the
    // end and has to be skipped.
    song.volume.assign(5, 1.0);
    song.events = {note(0, 0, 16, 127), note(1, 0, 16, 127), note(40, 0, 16, 127)};
    const std::map<std::int64_t, Note> none;
    const double one = std::pow(1 / 5.2, 0.62);
    const double two = std::pow(2 / 5.2, 0.62);
    // Track 40 has no mixer entry: it is left out.
    EXPECT_NEAR(activityLevel(none, true, 4, song), two, 1e-9);
    song.mute[1] = true;
    EXPECT_NEAR(activityLevel(none, true, 4, song), one, 1e-9);
    // A solo elsewhere silences the rest, muted or not.
    song.mute[1] = false;
    song.solo[2] = true;
    // The soloed track 2 has no note here, so nothing is left to sound. Soloing track 0 as well
    // brings back just its own note.
    EXPECT_EQ(activityLevel(none, true, 4, song), 0);
    song.solo[0] = true;
    EXPECT_NEAR(activityLevel(none, true, 4, song), one, 1e-9);
}

TEST(RackActivity, ASongAtTheEventCapStillMeters) {
    Song song;
    song.volume.assign(5, 1.0);
    // A note starts on every step and lasts two, so each probed position has at least one
    // sounding: at 100.5 those from steps 99 and 100 overlap. The tracks cycle through 0 to 2,
    // which all have mixer entries.
    for (std::int64_t i = 0; i < 16'384; ++i) song.events.push_back(note(i % 3, i, 2, 64));
    const std::map<std::int64_t, Note> none;
    for (double pos : {0.0, 100.5, 16'383.0}) EXPECT_GT(activityLevel(none, true, pos, song), 0) << pos;
}

TEST(VintageMeter, Geometry) {
    // A flat meter keeps the pivot at least 14 points below its bottom edge.
    EXPECT_DOUBLE_EQ(meterGeometry(20, 0).pivot, 14);
    // For this size the pivot is 102, the swing atan2(90, 81), about 48 degrees to either side,
    // and the radius 94.
    const auto g = meterGeometry(200, 44);
    EXPECT_DOUBLE_EQ(g.pivot, 44 + 58);
    EXPECT_DOUBLE_EQ(g.swing, std::atan2(90, g.pivot - 21));
    EXPECT_DOUBLE_EQ(g.radius, g.pivot - 8);
    EXPECT_DOUBLE_EQ(g.needle(0.5), 0);
    // The needle's full travel ends on the first and last ticks, so level 0 points at −20 and
    // level 1 at +3. Changing the swing for one and not the other would part them.
    EXPECT_DOUBLE_EQ(g.needle(1), g.tick(48));  // on the "+3" tick
    EXPECT_DOUBLE_EQ(g.needle(0), g.tick(0));
    EXPECT_FALSE(meterGeometry(160, 44).labels);
    EXPECT_FALSE(meterGeometry(161, 44).labels);
    EXPECT_TRUE(meterGeometry(162, 44).labels);
    EXPECT_EQ(meterLabel(0), "\u221220");
    EXPECT_EQ(meterLabel(40), "0");
    EXPECT_EQ(meterLabel(48), "+3");
    EXPECT_EQ(meterLabel(7), "");
}

TEST(RackTopBar, Thresholds) {
    // The last flag moves the threshold up by 100, from above 1130 to above 1230.
    EXPECT_FALSE(demoCardShown(1130, false, false, false));
    EXPECT_TRUE(demoCardShown(1131, false, false, false));
    EXPECT_FALSE(demoCardShown(1230, false, false, true));
    EXPECT_TRUE(demoCardShown(1231, false, false, true));
    EXPECT_TRUE(demoCardShown(900, true, false, true));   // the tight header's first row
    EXPECT_FALSE(demoCardShown(600, true, true, false));  // never when narrow
    EXPECT_TRUE(transportStacked(810));
    EXPECT_FALSE(transportStacked(811));
    EXPECT_FALSE(meterShown(945));
    EXPECT_TRUE(meterShown(946));
}

TEST(RackCompact, EveryControlExactlyOnceAtEveryWidth) {
    const std::set<std::string> all{"stage.studio",    "stage.showTracks", "stage.track",    "stage.library",
                                    "stage.language",  "stage.skin",       "stage.rewind",   "stage.play",
                                    "stage.record",    "stage.loop",       "stage.metronome", "stage.undo",
                                    "stage.redo",      "stage.rock",       "stage.classical", "stage.allNotesOff"};
    for (double width : {500.0, 619.0, 620.0, 799.0, 800.0, 869.0, 870.0, 899.0, 900.0, 959.0, 960.0, 1099.0}) {
        for (bool focus : {false, true}) {
            const auto c = compactControls(width, focus, false);
            // A multiset keeps repeats, so a control placed on both the strip and the menu is
            // counted twice and fails.
            std::multiset<std::string> seen(c.strip.begin(), c.strip.end());
            seen.insert(c.menu.begin(), c.menu.end());
            // The clock is a readout that comes and goes with the width, so it is taken out before
            // the controls are counted.
            seen.erase("stage.clock");
            auto expected = all;
            if (focus) expected.insert("stage.focus");
            // The size check catches names that nobody expected, and the count of each name
            // catches missing or doubled ones.
            EXPECT_EQ(seen.size(), expected.size()) << width;
            for (const auto& name : expected) EXPECT_EQ(seen.count(name), 1u) << name << " at " << width;
        }
    }
    auto has = [](const std::vector<std::string>& list, const char* name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    EXPECT_FALSE(compactControls(619, false, false).clock);
    EXPECT_TRUE(compactControls(620, false, false).clock);
    EXPECT_TRUE(has(compactControls(799, false, false).menu, "stage.rewind"));
    EXPECT_TRUE(has(compactControls(800, false, false).strip, "stage.rewind"));
    EXPECT_TRUE(has(compactControls(869, false, false).menu, "stage.skin"));
    EXPECT_TRUE(has(compactControls(870, false, false).strip, "stage.skin"));
    EXPECT_EQ(compactControls(899, false, false).trackMenuWidth, 95);
    EXPECT_EQ(compactControls(900, false, false).trackMenuWidth, 125);
    EXPECT_TRUE(compactControls(899, true, false).focusIcon);
    EXPECT_TRUE(has(compactControls(959, false, false).menu, "stage.language"));
    EXPECT_TRUE(has(compactControls(960, false, false).strip, "stage.language"));
    // Focus mode: the way back, the way out of focus and all notes off, nothing else.
    const auto focused = compactControls(1000, true, true);
    EXPECT_EQ(focused.strip, (std::vector<std::string>{"stage.studio", "stage.focus", "stage.allNotesOff"}));
    EXPECT_TRUE(focused.menu.empty());
}

}  // namespace
}  // namespace quillmar::performance
