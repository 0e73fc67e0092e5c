/*
 * Checks how a song's hall scenes are resolved, validated and moved when bars are edited. The cue
 * tests pass a scene, or none, to hallCue and look at the hall and the per-track sends that come
 * back; the others change a default Song and check the verdict of stereo or validHalls, or the
 * scene list that spliceHalls leaves. The rules meet in the splice tests: moved and copied scenes
 * must still have unique ids and rising bars, as validHalls demands.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/SongHalls.h"

using namespace quillmar;

namespace {

// The first field is the on switch and the last the legacy flag, so this is an enabled modern
// hall. It is what scene() uses unless a test passes another.
const Hall concert{true, 0.46, 0.38, 0.46, 0.18, false};

// Each call makes a new id, so two scenes with equal arguments still differ; a test that needs a
// duplicate id has to copy it. Sends start out empty.
HallScene scene(std::int64_t bar, std::string name = {}, Hall hall = concert) {
    HallScene s;
    s.id = Uuid::make();
    s.bar = bar;
    s.name = std::move(name);
    s.hall = hall;
    return s;
}

// Bars come out in stored order, unsorted, so comparing the result also checks the order of the
// scenes.
std::vector<std::int64_t> bars(const Song& song) {
    std::vector<std::int64_t> out;
    for (const HallScene& s : song.halls) out.push_back(s.bar);
    return out;
}

std::vector<std::string> names(const Song& song) {
    std::vector<std::string> out;
    for (const HallScene& s : song.halls) out.push_back(s.name);
    return out;
}

}  // namespace

TEST(SongHalls, CueSendsFallBackFromSceneToToneToDefault) {
    Song song;
    song.tones[5] = {0.7, 0.5, 0.5, 0.3};
    song.tones[6] = {0.7, 0.5, 0.5, 0.6};
    song.tones[8] = {0.7, 0.5};  // too short to hold a send
    HallScene s = scene(2);
    // Track 6 has both a scene send and a tone send, track 7 only a scene send, which lets the
    // table below tell the levels of the fallback apart.
    s.sends = {{6, 0.9}, {7, 0.25}, {106, 1.0}};

    const HallCue withScene = hallCue(song, s, 12345);
    const HallCue base = hallCue(song, std::nullopt, 77);

    // A cue has one send for each catalogue index, not just for tracks that have a tone or a scene
    // send.
    ASSERT_EQ(withScene.sends.size(), static_cast<std::size_t>(catalogueSize));
    ASSERT_EQ(base.sends.size(), static_cast<std::size_t>(catalogueSize));
    EXPECT_EQ(withScene.frame, 12345);
    EXPECT_EQ(base.frame, 77);

    // Sends are compared exactly, and 0.3 as a double is not equal to 0.3f, so the columns are
    // float to match the rounded values in the cue.
    struct Case { std::size_t track; float scene; float base; };
    const Case cases[] = {
        {5, 0.3f, 0.3f},     // no scene send: the track's tone send
        {6, 0.9f, 0.6f},     // the scene's send wins over the tone
        {7, 0.25f, 0.15f},   // scene send; without a scene no tone, so the default
        {8, 0.15f, 0.15f},   // a tone list without a send element
        {0, 0.15f, 0.15f},   // nothing at all
        {106, 1.0f, 0.15f},  // the last catalogue index is covered
    };
    for (const Case& c : cases) {
        EXPECT_EQ(withScene.sends[c.track], c.scene) << "track " << c.track;
        EXPECT_EQ(base.sends[c.track], c.base) << "track " << c.track;
    }
}

// The cue's hall is enabled only when both the song and the scene are: a scene can silence the
// reverb but not start it.
TEST(SongHalls, CueHallComesFromSceneButCannotSwitchReverbOn) {
    struct Case { bool songOn; bool sceneOn; bool expected; };
    const Case cases[] = {{true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    for (const Case& c : cases) {
        Song song;
        song.reverb.enabled = c.songOn;
        Hall h = concert;
        h.enabled = c.sceneOn;
        const HallCue cue = hallCue(song, scene(0, "", h), 0);
        // Starting from the whole concert hall makes the comparison cover the levels too, so a cue
        // that took them from the song's default reverb would fail.
        Hall expected = concert;
        expected.enabled = c.expected;
        EXPECT_EQ(cue.hall, expected) << c.songOn << " " << c.sceneOn;
    }

    Song song;
    song.reverb = concert;
    song.reverb.legacy = true;
    HallScene legacy = scene(0, "", Hall{true, 0.1, 0.2, 0.3, 0.4, true});
    EXPECT_TRUE(hallCue(song, legacy, 0).hall.legacy);
    HallScene modern = scene(0, "", concert);
    EXPECT_FALSE(hallCue(song, modern, 0).hall.legacy) << "legacy comes from the scene, not the song";
    // Without a scene the song's own reverb comes through whole, legacy flag included.
    EXPECT_EQ(hallCue(song, std::nullopt, 0).hall, song.reverb);
}

TEST(SongHalls, StereoOnlyWhenPannedOrAModernHallIsInForce) {
    struct Case { const char* what; std::function<void(Song&)> change; bool expected; };
    // A default song has a legacy base hall and no pans, so each row shows the effect of its own
    // change alone. A pan entry counts by being present, whatever its value.
    const std::vector<Case> cases = {
        {"default song: centred, legacy room", [](Song&) {}, false},
        {"a pan entry, even centred", [](Song& s) { s.pan[2] = 0.0; }, true},
        {"modern base hall", [](Song& s) { s.reverb.legacy = false; }, true},
        {"modern scene under automation", [](Song& s) { s.halls = {scene(1)}; }, true},
        {"modern scene, automation off",
         [](Song& s) {
             // The scene is modern, but with automation off it is not in force, and the legacy
             // base hall decides.
             s.halls = {scene(1)};
             s.reverbAutomation = false;
         },
         false},
        {"only legacy scenes",
         [](Song& s) { s.halls = {scene(0, "", Hall{}), scene(1, "", Hall{})}; }, false},
    };
    for (const Case& c : cases) {
        Song song;
        c.change(song);
        EXPECT_EQ(stereo(song), c.expected) << c.what;
    }
}

TEST(SongHalls, ValidHallsRefusesEachBrokenRule) {
    // Every ordered comparison with NaN is false, so a check written as "below 0 or above 1" would
    // let it through. The NaN rows hold validHalls to a test that NaN fails.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { const char* what; std::function<void(Song&)> change; bool expected; };
    // Each row starts from a valid default song of four bars, so bar 3 is the last allowed and bar
    // 4 the first refused. Tracks run from 0 to 106, and the rows at both ends show that the
    // limits themselves are accepted.
    const std::vector<Case> cases = {
        {"default song", [](Song&) {}, true},
        {"pans at both ends, first and last track",
         [](Song& s) { s.pan = {{0, -1.0}, {106, 1.0}}; }, true},
        {"pan of track 107", [](Song& s) { s.pan[107] = 0; }, false},
        {"pan of track -1", [](Song& s) { s.pan[-1] = 0; }, false},
        {"pan beyond 1", [](Song& s) { s.pan[2] = 1.01; }, false},
        {"pan NaN", [nan](Song& s) { s.pan[2] = nan; }, false},
        {"base mix above 1", [](Song& s) { s.reverb.mix = 1.5; }, false},
        {"base decay negative", [](Song& s) { s.reverb.decay = -0.01; }, false},
        {"base damping NaN", [nan](Song& s) { s.reverb.damping = nan; }, false},
        {"base predelay above 1", [](Song& s) { s.reverb.predelay = 1.01; }, false},
        {"one scene per bar, all four bars",
         [](Song& s) { s.halls = {scene(0), scene(1), scene(2), scene(3)}; }, true},
        {"more scenes than bars",
         [](Song& s) {
             s.halls = {scene(0), scene(1), scene(2), scene(3)};
             // With three bars left, the scene on bar 3 is also out of range. Four scenes on
             // distinct bars cannot fit into three, so too many scenes always break another rule
             // as well.
             s.chords.resize(3);
         },
         false},
        {"duplicate id",
         [](Song& s) {
             s.halls = {scene(0), scene(2)};
             // The id is copied by hand because scene() gives each scene its own; the bars stay
             // distinct and in order, leaving the id as the only broken rule.
             s.halls[1].id = s.halls[0].id;
         },
         false},
        {"two scenes on one bar", [](Song& s) { s.halls = {scene(1), scene(1)}; }, false},
        {"out of bar order", [](Song& s) { s.halls = {scene(2), scene(1)}; }, false},
        {"bar equal to the bar count", [](Song& s) { s.halls = {scene(4)}; }, false},
        {"negative bar", [](Song& s) { s.halls = {scene(-1)}; }, false},
        {"scene mix above 1",
         [](Song& s) { s.halls = {scene(0, "", Hall{true, 1.2, 0.3, 0.3, 0.3, false})}; }, false},
        {"scene predelay NaN",
         [nan](Song& s) { s.halls = {scene(0, "", Hall{true, 0.2, 0.3, 0.3, nan, false})}; }, false},
        {"sends at the ends of their ranges",
         [](Song& s) {
             s.halls = {scene(0)};
             s.halls[0].sends = {{0, 0.0}, {106, 1.0}};
         },
         true},
        {"send of track 107",
         [](Song& s) {
             s.halls = {scene(0)};
             s.halls[0].sends = {{107, 0.5}};
         },
         false},
        {"send of track -1",
         [](Song& s) {
             s.halls = {scene(0)};
             s.halls[0].sends = {{-1, 0.5}};
         },
         false},
        {"send above 1",
         [](Song& s) {
             s.halls = {scene(0)};
             s.halls[0].sends = {{3, 1.0001}};
         },
         false},
        {"send NaN",
         [nan](Song& s) {
             s.halls = {scene(0)};
             s.halls[0].sends = {{3, nan}};
         },
         false},
    };
    for (const Case& c : cases) {
        Song song;
        c.change(song);
        EXPECT_EQ(validHalls(song), c.expected) << c.what;
    }
}

TEST(SongHalls, SpliceDropsRemovedBarsAndMovesLaterScenes) {
    Song song;
    song.chords.resize(10);
    song.halls = {scene(1, "a"), scene(4, "b"), scene(5, "c"), scene(6, "d"), scene(8, "e")};
    // Remembered to show that a scene which only moves keeps its identity.
    const Uuid kept = song.halls[4].id;

    // Scenes on bars 4 and 5 go with their bars. Two bars out and three in shift the rest by one:
    // 6 becomes 7 and 8 becomes 9, while bar 1 lies before the edit and stays.
    spliceHalls(song, 4, 2, 3, false);  // bars 4 ..< 6 become three new bars

    EXPECT_EQ(bars(song), (std::vector<std::int64_t>{1, 7, 9}));
    EXPECT_EQ(names(song), (std::vector<std::string>{"a", "d", "e"}));
    EXPECT_EQ(song.halls[2].id, kept);

    // Scene "a" on bar 1 is removed, and the others move back by two: 7 to 5 and 9 to 7.
    spliceHalls(song, 0, 2, 0, false);  // deleting bars 0 and 1 pulls the rest back
    EXPECT_EQ(bars(song), (std::vector<std::int64_t>{5, 7}));
    EXPECT_EQ(names(song), (std::vector<std::string>{"d", "e"}));
}

TEST(SongHalls, SpliceWithCopyRepeatsTheSceneOfTheBarBefore) {
    Song song;
    song.chords.resize(8);
    song.halls = {scene(0, "a"), scene(2, "b"), scene(3, "c")};
    song.halls[1].sends = {{5, 0.4}};
    // Taken by value, because the splice inserts into song.halls and a reference into the vector
    // might not survive that.
    const HallScene source = song.halls[1];

    // Nothing is removed and one bar is inserted at 3, so "c" moves from 3 to 4 and the copy of
    // "b" takes the free bar.
    spliceHalls(song, 3, 0, 1, true);  // duplicate bar 2

    ASSERT_EQ(bars(song), (std::vector<std::int64_t>{0, 2, 3, 4}));
    EXPECT_EQ(names(song), (std::vector<std::string>{"a", "b", "b", "c"}));
    const HallScene& copy = song.halls[2];
    // The copy needs an id of its own, since validHalls refuses duplicates; hall and sends are
    // carried over unchanged.
    EXPECT_NE(copy.id, source.id);
    EXPECT_EQ(copy.hall, source.hall);
    EXPECT_EQ(copy.sends, source.sends);
    EXPECT_EQ(song.halls[1], source);
    EXPECT_TRUE(validHalls(song));
}

TEST(SongHalls, SpliceWithCopyAndNoSceneOnTheBarBeforeAddsNone) {
    Song song;
    song.chords.resize(8);
    song.halls = {scene(0, "a"), scene(4, "b")};
    // Only a scene placed exactly on bar 1 would be copied. The one on bar 0 is earlier, not
    // directly before the insertion, so it is not repeated; "b" just moves from 4 to 5.
    spliceHalls(song, 2, 0, 1, true);
    EXPECT_EQ(bars(song), (std::vector<std::int64_t>{0, 5}));
    EXPECT_EQ(names(song), (std::vector<std::string>{"a", "b"}));

    // The copy flag must be harmless at bar 0, where there is no bar -1 to look up; both scenes
    // simply move on by one.
    spliceHalls(song, 0, 0, 1, true);  // no bar before the first one
    EXPECT_EQ(bars(song), (std::vector<std::int64_t>{1, 6}));
}
