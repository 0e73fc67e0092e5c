/*
 * Checks which rig a song uses at a given step and what happens to its scenes when the timeline is
 * edited. With automation on, rigAt takes the last scene already begun; otherwise, or before the
 * first scene, it takes the song's own rig. spliceScenes replaces the steps from start up to end
 * with length new ones, so scenes inside are dropped, later ones shift, and the bar before may be
 * copied in.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/RigScene.h"
#include "core/Song.h"

using namespace quillmar;

namespace {

// Each call makes a new identifier, so scenes built from the same arguments can still be told
// apart.
RigScene scene(std::int64_t step, std::string name, GuitarRig rig = GuitarRig{}) {
    return RigScene{Uuid::make(), step, std::move(name), std::move(rig)};
}

// Keeps list order without sorting, so the comparisons also check the order spliceScenes leaves
// behind.
std::vector<std::int64_t> steps(const Song& s) {
    std::vector<std::int64_t> out;
    for (const RigScene& r : s.scenes) out.push_back(r.step);
    return out;
}

std::vector<std::string> names(const Song& s) {
    std::vector<std::string> out;
    for (const RigScene& r : s.scenes) out.push_back(r.name);
    return out;
}

}  // namespace

TEST(RigScene, RigAtAnswersTheLastSceneAtOrBeforeTheStep) {
    Song song;
    song.rig = GuitarRig::crunch();
    song.scenes = {scene(0, "verse", GuitarRig::nylon()), scene(32, "chorus", GuitarRig::parallel())};
    song.automation = true;
    EXPECT_EQ(song.rigAt(31), GuitarRig::nylon());
    EXPECT_EQ(song.rigAt(32), GuitarRig::parallel());
    EXPECT_EQ(song.rigAt(1'000), GuitarRig::parallel());
    EXPECT_EQ(song.rigAt(-1), GuitarRig::crunch()) << "before every scene";

    song.automation = false;
    EXPECT_EQ(song.rigAt(32), GuitarRig::crunch());

    Song empty;
    // Makes the result independent of whatever scenes a new Song starts with.
    empty.scenes.clear();
    empty.automation = true;
    EXPECT_EQ(empty.rigAt(0), empty.rig);
}

TEST(RigScene, SpliceMovesDropsAndCopiesScenes) {
    struct Case {
        const char* what;
        std::int64_t start, end, length;
        bool copy;
        std::vector<std::int64_t> before;
        std::vector<std::int64_t> after;
    };
    // A bar is 16 steps here. Scenes from start up to but not including end go, and those at end
    // or later move by length - (end - start). Replacing two bars by one drops 40, moves 64 by 16
    // - 32 to 48, and copies 16 to 32.
    const Case cases[] = {
        {"insert a bar at bar 2 with copy", 32, 32, 16, true, {20, 40}, {20, 36, 56}},
        {"insert without copy", 32, 32, 16, false, {20, 40}, {20, 56}},
        {"remove bar 2", 32, 48, 0, false, {40, 50}, {34}},
        {"remove bar 2 keeps earlier and boundary scenes", 32, 48, 0, false, {16, 31, 32, 47, 48}, {16, 31, 32}},
        {"copy takes only the bar before the splice", 32, 32, 16, true, {15, 16, 31, 32}, {15, 16, 31, 32, 47, 48}},
        {"replace two bars by one with copy", 32, 64, 16, true, {16, 40, 64}, {16, 32, 48}},
        {"copies at bar 0 see nothing before", 0, 0, 16, true, {0}, {16}},
    };
    for (const Case& c : cases) {
        Song song;
        song.scenes.clear();
        for (std::int64_t s : c.before) song.scenes.push_back(scene(s, std::to_string(s)));
        song.spliceScenes(c.start, c.end, c.length, c.copy);
        EXPECT_EQ(steps(song), c.after) << c.what;
    }
}

TEST(RigScene, SpliceCopiesKeepNameAndRigWithNewIdentifiersInStableOrder) {
    Song song;
    song.scenes = {scene(20, "a", GuitarRig::nylon()), scene(36, "b")};
    const Uuid original = song.scenes[0].id;
    song.spliceScenes(32, 32, 16, true);
    // The copy of "a" lands on 36, ahead of the moved "b" (now 52); an equal step keeps list order.
    ASSERT_EQ(steps(song), (std::vector<std::int64_t>{20, 36, 52}));
    EXPECT_EQ(names(song), (std::vector<std::string>{"a", "a", "b"}));
    EXPECT_EQ(song.scenes[1].rig, GuitarRig::nylon());
    EXPECT_NE(song.scenes[1].id, original);
    EXPECT_EQ(song.scenes[0].id, original);

    Song tie;
    tie.scenes = {scene(24, "copied"), scene(40, "kept")};
    tie.spliceScenes(32, 40, 8, true);  // "kept" stays at 40, the copy joins it at 40
    // The copy moves by a whole bar, not by the length of 8: 24 + 16 = 40. On the tie the scene
    // already there stays ahead of the copy.
    EXPECT_EQ(steps(tie), (std::vector<std::int64_t>{24, 40, 40}));
    EXPECT_EQ(names(tie), (std::vector<std::string>{"copied", "kept", "copied"}));
}

TEST(RigScene, SpliceCopiesOnlyWhileFewerThan128Scenes) {
    Song song;
    song.scenes.clear();
    // Steps 16, 17 and 18 lie in the bar to be copied; the rest start at 103. The first copy fills
    // the list to 128, leaving no room for the other two.
    for (int i = 0; i < 127; ++i) song.scenes.push_back(scene(i < 3 ? 16 + i : 100 + i, "s"));
    song.spliceScenes(32, 32, 16, true);
    EXPECT_EQ(song.scenes.size(), 128u) << "one of the three copies fits";
    int copies = 0;
    // No original is at 32 or moves there, so a scene on that step must be a copy.
    for (const RigScene& s : song.scenes) copies += s.step == 32;
    EXPECT_EQ(copies, 1);

    Song full;
    full.scenes.clear();
    // Steps 20 to 31 would qualify for copying, but the list is already full.
    for (int i = 0; i < 128; ++i) full.scenes.push_back(scene(20 + i, "s"));
    full.spliceScenes(32, 32, 16, true);
    EXPECT_EQ(full.scenes.size(), 128u);
}

TEST(RigScene, JsonRoundTripsAndRequiresEveryKey) {
    RigScene s = scene(48, "独奏 solo", GuitarRig::parallel());
    std::string text = json::write(s.toJson());
    json::Value root = json::parse(text);
    EXPECT_EQ(RigScene::fromJson(json::In(root)), s);
    EXPECT_NE(text.find(s.id.text()), std::string::npos);

    const char* rig = R"({"source":"electric","bypass":false,"output":0.5,"pedals":[]})";
    const std::string id = R"("id":"6B1F4C1E-9D5A-4C33-8E2A-0F6A1B2C3D4E")";
    // The first four lack id, step, name and rig in turn. The others have every key but a
    // fractional step, a malformed identifier or an unknown source inside the rig.
    const std::string bad[] = {
        "{" + std::string(R"("step":0,"name":"x","rig":)") + rig + "}",
        "{" + id + R"(,"name":"x","rig":)" + rig + "}",
        "{" + id + R"(,"step":0,"rig":)" + rig + "}",
        "{" + id + R"(,"step":0,"name":"x"})",
        "{" + id + R"(,"step":0.5,"name":"x","rig":)" + rig + "}",
        std::string(R"({"id":"x","step":0,"name":"x","rig":)") + rig + "}",
        "{" + id + R"(,"step":0,"name":"x","rig":{"source":"twelve-string","bypass":false,"output":0.5,"pedals":[]}})",
    };
    for (const std::string& t : bad) {
        json::Value v = json::parse(t);
        EXPECT_THROW(RigScene::fromJson(json::In(v)), Failure) << t;
    }
    // A negative step and an empty name decode without complaint.
    const std::string goodText = "{" + id + R"(,"step":-16,"name":"","rig":)" + rig + "}";
    json::Value good = json::parse(goodText);
    EXPECT_EQ(RigScene::fromJson(json::In(good)).step, -16);
}
