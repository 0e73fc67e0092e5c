/*
 * Checks a song's defaults, its equality, the order in which it lists its tracks and which of them
 * are heard. A track's number is also its index in the mute and solo lists, so the audibility
 * tests depend on how long those lists are. A default song has five entries, for tracks 0 to 4,
 * while withExtras gives songs long enough for higher numbers. Each test builds its own songs and
 * shares nothing with the others.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/Song.h"

using namespace quillmar;

namespace {

using Tracks = std::vector<std::int64_t>;

// A song with extra tracks switched on the way the stage does it: the mixer lists grow to one entry per
// catalogue index.
Song withExtras(Tracks extras) {
    Song song;
    song.extraTracks = std::move(extras);
    // The audibility cases write to entries such as solo[50] directly. On the five entries of a
    // default song those writes would land outside the list.
    song.volume.assign(static_cast<std::size_t>(catalogueSize), 0.86);
    song.mute.assign(static_cast<std::size_t>(catalogueSize), false);
    song.solo.assign(static_cast<std::size_t>(catalogueSize), false);
    return song;
}

}  // namespace

TEST(Song, DefaultSong) {
    Song song;
    EXPECT_TRUE(song.pan.empty());
    EXPECT_EQ(song.reverb, (Hall{true, 0.58, 0.36, 0.49, 0.0, true}));
    EXPECT_TRUE(song.reverbAutomation);
    EXPECT_TRUE(song.halls.empty());
    EXPECT_TRUE(song.scenes.empty());
    EXPECT_TRUE(song.automation);
    EXPECT_EQ(song.piano, PianoVoice::concert);
    EXPECT_EQ(song.genre, Genre::rock);
    EXPECT_EQ(song.rig, GuitarRig::crunch());
    EXPECT_EQ(song.title, "Untitled");
    EXPECT_EQ(song.bpm, 96);
    EXPECT_EQ(song.chords, (std::vector<std::string>{"", "", "", ""}));
    EXPECT_EQ(song.sections, (std::vector<std::string>{"Intro"}));
    EXPECT_EQ(song.markers, (Tracks{0}));
    EXPECT_TRUE(song.extraTracks.empty());
    EXPECT_TRUE(song.events.empty());
    EXPECT_EQ(song.volume, (std::vector<double>(5, 0.86)));
    EXPECT_EQ(song.mute, (std::vector<bool>(5, false)));
    EXPECT_EQ(song.solo, (std::vector<bool>(5, false)));
    EXPECT_TRUE(song.tones.empty());
    EXPECT_FALSE(song.voice.has_value());
    EXPECT_EQ(song.lo, 0);
    EXPECT_EQ(song.hi, 3);
    EXPECT_FALSE(song.loop);
}

TEST(Song, DefaultSongsAreEqualAndEveryFieldCounts) {
    EXPECT_EQ(Song(), Song());
    Song a;
    a.voice = Bytes(std::string("RIFF"));
    Song b = a;
    EXPECT_EQ(a, b);
    b.voice = Bytes(std::string("RIFX"));
    EXPECT_NE(a, b);
    // Starting again from a before each change leaves one differing field, so each inequality
    // shows that this field is compared.
    b = a;
    b.solo[4] = true;
    EXPECT_NE(a, b);
    b = a;
    b.tones[2] = {0.75, 0.5, 0.5, 0.2};
    EXPECT_NE(a, b);
    b = a;
    b.rig = GuitarRig::nylon();
    EXPECT_NE(a, b);
}

TEST(Song, NotesCompareEveryField) {
    Note a{.t = 1, .n = 60, .s = 0, .d = 4, .v = 94};
    // A copy takes the note's id along, which is why it is equal where a note built anew from the
    // same values is not.
    Note b = a;
    EXPECT_EQ(a, b);
    EXPECT_NE(a, (Note{.t = 1, .n = 60, .s = 0, .d = 4, .v = 94}));  // a fresh id is another note
    b.fret = 3;
    EXPECT_NE(a, b);
    b = a;
    b.sourceOffset = 0.0;  // present and zero differs from absent
    EXPECT_NE(a, b);
    b = a;
    b.lag = 0.01;
    EXPECT_NE(a, b);
}

TEST(Song, TracksListFixedTracksThenExtrasInSwitchOnOrder) {
    EXPECT_EQ(Song().tracks(), (Tracks{0, 1, 2, 3, 4}));
    EXPECT_EQ(withExtras({9, 11}).tracks(), (Tracks{0, 1, 2, 3, 4, 9, 11}));
    // Numeric order would put 5 and 22 before 106, so this case tells switch-on order from
    // sorting; 9 and 11 above cannot.
    EXPECT_EQ(withExtras({106, 5, 22}).tracks(), (Tracks{0, 1, 2, 3, 4, 106, 5, 22}));
}

// A track is heard when it is not muted and either no track in use is soloed or it is soloed
// itself. Mute wins over solo, yet a muted solo still silences the rest: with track 2 both muted
// and soloed, nothing is heard.
TEST(Song, AudibleFollowsMuteAndSolo) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> muted, soloed;
        std::vector<std::int64_t> heard, silent;
    };
    const Case cases[] = {
        {"nothing set", {}, {}, {0, 1, 2, 3, 4, 9, 11}, {}},
        {"mute", {1}, {}, {0, 2, 9}, {1}},
        {"solo a fixed and an extra", {}, {2, 9}, {2, 9}, {0, 1, 3, 4, 11}},
        {"a muted soloed track", {2}, {2, 9}, {9}, {0, 2, 11}},
        {"only a muted track soloed", {2}, {2}, {}, {0, 1, 2, 9}},
        // An extra that is not switched on does not count as soloed.
        {"solo on a track not in use", {}, {50}, {0, 2, 9, 11}, {}},
    };
    for (const Case& c : cases) {
        Song song = withExtras({9, 11});
        for (auto t : c.muted) song.mute[static_cast<std::size_t>(t)] = true;
        for (auto t : c.soloed) song.solo[static_cast<std::size_t>(t)] = true;
        for (auto t : c.heard) EXPECT_TRUE(song.audible(t)) << c.name << ", track " << t;
        for (auto t : c.silent) EXPECT_FALSE(song.audible(t)) << c.name << ", track " << t;
    }
}

TEST(Song, TracksOutsideTheMixerListsAreNotHeard) {
    Song song;  // five entries only
    // Track 5 is the first past the end. Cast to an unsigned index, -1 becomes huge, and 1 << 40
    // cut to 32 bits would become track 0, which is heard.
    for (std::int64_t t : {std::int64_t{-1}, std::int64_t{5}, std::int64_t{9}, std::int64_t{106},
                           std::int64_t{1} << 40})
        EXPECT_FALSE(song.audible(t)) << t;

    // Lists of unequal length, and an extra listed beyond them: nothing is read past either end.
    Song ragged;
    // Mute covers tracks 0 to 9 and solo only 0 to 2, so 9 lies inside one list and 200 inside
    // neither.
    ragged.extraTracks = {9, 200};
    ragged.mute = {false, false, false, false, false, false, false, false, false, false};
    ragged.solo = {false, false, false};
    EXPECT_TRUE(ragged.audible(0));
    EXPECT_FALSE(ragged.audible(3));  // inside mute, outside solo
    EXPECT_FALSE(ragged.audible(9));
    // Looking for soloed tracks now also meets 9 and 200, which have no solo entry and must count
    // as not soloed.
    ragged.solo[1] = true;
    EXPECT_TRUE(ragged.audible(1));
    EXPECT_FALSE(ragged.audible(0));

    // Without any entries even a fixed track is silent; a missing entry does not mean "not muted".
    Song empty;
    empty.mute.clear();
    empty.solo.clear();
    EXPECT_FALSE(empty.audible(0));
}
