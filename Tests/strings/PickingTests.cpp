/*
 * Checks how touches become plucks and plucks become ringing voices, from plain geometry up to a
 * whole studio. The stateless tests cross zones with a drag, measure the force of a pluck, place a
 * note on a wire and choose between fingerings. The StringPlay tests feed plucks to one
 * StageStrings3 under a clock set by hand, which makes start and damping times exact. The
 * StagePicking tests select a track in a studio, attach strings to it, and then follow each
 * contact through the held notes, the voices and the recording.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "stage/SongEdits.h"
#include "stage/StageFixture.h"
#include "strings/StageStrings3.h"
#include "strings/ZitherBoard3.h"

namespace quillmar::strings {
namespace {

constexpr double twoPi = 2 * std::numbers::pi;

// The height is fixed at y 0 to 10, so a drag along y 5 runs through the middle and x alone
// decides what it meets.
Zone stringZone(double x0, double x1, std::int64_t n, std::int64_t wire, double stop = 0) {
    return Zone{.rect = QRectF(x0, 0, x1 - x0, 10), .n = n, .wire = wire, .stop = stop};
}

TEST(StringPicking, CrossingsFollowTheDrag) {
    // The zones are listed with left edges 70, 10 and 40, so the expected order 1, 2, 3 has to
    // come from the drag. Each point is the middle of the stretch inside the zone: 10 to 20 gives
    // 15.
    const StringPath3 path{{stringZone(70, 80, 3, 2), stringZone(10, 20, 1, 0), stringZone(40, 50, 2, 1)}, {}};
    const auto crossed = path.crossings({0, 5}, {100, 5});
    ASSERT_EQ(crossed.size(), 3u);
    const std::pair<std::int64_t, QPointF> expected[] = {{1, {15, 5}}, {2, {45, 5}}, {3, {75, 5}}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(crossed[i].first.n, expected[i].first);
        EXPECT_EQ(crossed[i].second, expected[i].second);
    }
    // Ending exactly on a zone's left edge: clipping gives no length there, the end zone is appended.
    const auto edge = path.crossings({0, 5}, {40, 5});
    // The zone from 10 to 20 is crossed whole, while the one at 40 is just touched, so its point
    // is the end of the drag.
    ASSERT_EQ(edge.size(), 2u);
    EXPECT_EQ(edge.back().first.n, 2);
    EXPECT_EQ(edge.back().second, QPointF(40, 5));
    // A zero component keeps the half-open rule: y 10 is outside zones spanning 0 … 10.
    EXPECT_TRUE(path.crossings({0, 10}, {100, 10}).empty());
    // A click on overlapping zones picks only the last.
    const StringPath3 overlap{{stringZone(0, 50, 1, 0), stringZone(20, 60, 2, 1)}, {}};
    // Equal ends make a click. x 30 lies both in 0 to 50 and in 20 to 60, and the later entry
    // wins.
    const auto click = overlap.crossings({30, 5}, {30, 5});
    ASSERT_EQ(click.size(), 1u);
    EXPECT_EQ(click[0].first.n, 2);
}

TEST(StringPicking, ForceFollowsTheSpeedAcrossTheWire) {
    const StringWire3 wire{.id = 4, .a = {50, 0}, .b = {50, 100}};
    const Zone zone = stringZone(40, 60, 60, 4);
    struct Case {
        QPointF d;
        double dt, force, direction;
    };
    // The wire is vertical, so only the x part of the drag crosses it. 13 in 0.01 s is a speed of
    // 1300 and gives full force, 6.5 is half of that and gives 0.26 + 0.74 × 0.5 = 0.63, and 26 is
    // capped at 1. A drag along the wire has no crossing speed and gets 0.62 with direction 1, not
    // the 0.26 that the sloping part would start from.
    for (const auto& c : {Case{{13, 0}, 0.01, 1, -1}, Case{{-26, 0}, 0.01, 1, 1}, Case{{0, 30}, 0.01, 0.62, 1},
                          Case{{6.5, 0}, 0.01, 0.26 + 0.74 * 0.5, -1}}) {
        const StringPick3 pick = pickAt(wire, zone, {50, 30}, c.d, c.dt);
        EXPECT_NEAR(pick.force, c.force, 1e-12);
        EXPECT_EQ(pick.direction, c.direction);
        EXPECT_NEAR(pick.position, 0.3, 1e-12);
        EXPECT_EQ(pick.wire, 4);
    }
    // The position along the wire is kept within 0.04 to 0.96: 99.9 of 100 would be 0.999, and -5
    // would fall off the end.
    EXPECT_EQ(pickAt(wire, zone, {50, 99.9}, {}, 1).position, 0.96);
    EXPECT_EQ(pickAt(wire, zone, {50, -5}, {}, 1).position, 0.04);
}

TEST(StringPicking, LocateFindsTheBestShowingPluck) {
    StringPath3 path;
    path.wires = {StringWire3{.id = 0, .note = 40, .fullLength = true}, StringWire3{.id = 1, .note = 45, .fullLength = true}};
    // Both zones sound 50, but the stop at 0.1 leaves more of its wire free than the one at 0.3,
    // and it is the one chosen.
    path.zones = {stringZone(0, 10, 50, 0, 0.3), stringZone(10, 20, 50, 1, 0.1)};
    const auto fretted = path.locate(Note{.n = 50, .v = 127});
    ASSERT_TRUE(fretted);
    EXPECT_EQ(fretted->wire, 1);
    // The plucking point lies 0.65 along the part beyond the stop: 0.1 + 0.65 × 0.9 = 0.685.
    EXPECT_NEAR(fretted->position, 0.685, 1e-12);
    EXPECT_EQ(fretted->force, 1);

    // No zone sounds 43, so the open wires decide. Wire 1 is tuned above it at 45, which leaves
    // wire 0, three semitones below; the pick then carries stop 1 and the plain 0.65 position.
    const auto open = path.locate(Note{.n = 43, .v = 64});
    ASSERT_TRUE(open);
    EXPECT_EQ(open->wire, 0);
    EXPECT_EQ(open->stop, 1);
    EXPECT_EQ(open->position, 0.65);
    // 70 is 25 semitones above the higher open wire and 30 above the lower one, and neither takes
    // it.
    EXPECT_EQ(path.locate(Note{.n = 45 + 25}), std::nullopt);
    EXPECT_EQ(path.locate(Note{.n = 40, .string = 1})->stop, 0);
}

class StringPlay : public ::testing::Test {
public:
    StageStrings3 strings;
    double now = 100;

    // The clock reads the member each time it is called, so a test moves time by changing now.
    void SetUp() override { strings.clock = [this] { return now; }; }

    // Plucks once and hands back the voice on that wire. The result is dereferenced unchecked, so
    // use this for plucks that do start a voice; the tests of rejected input call strings.play
    // themselves.
    const StringVoice3& play(std::int64_t track, std::int64_t pitch, std::int64_t wire, std::int64_t v = 127,
                             double position = 0.5, double stop = 0) {
        // The track has to be attached first, since plucks for another track are dropped. An empty
        // path is enough because the pick already names its wire.
        strings.attach(Uuid::make(), track, {});
        strings.play(Note{.t = track, .n = pitch, .v = v},
                     StringPick3{.wire = wire, .position = position, .direction = 1, .stop = stop}, true, now);
        return *strings.motion().voice(wire);
    }
};

TEST_F(StringPlay, HeavinessSpeedAndDecay) {
    // On track 1 the wire sets the heaviness: going from wire 0 to wire 5 lowers the loss by 0.85,
    // from 6.75 to 5.9. On track 6 the pitch does so, with the same wire giving 5.65 at 108 and
    // 4.8 at 24.
    EXPECT_DOUBLE_EQ(play(1, 54, 0).loss, 6.75);
    EXPECT_DOUBLE_EQ(play(1, 54, 0).frequency, twoPi * 4.7);
    EXPECT_DOUBLE_EQ(play(1, 54, 5).loss, 5.9);
    EXPECT_DOUBLE_EQ(play(6, 108, 0).loss, 4.8 + 0.85);  // C = 0
    EXPECT_DOUBLE_EQ(play(6, 24, 0).loss, 4.8);          // C = 1
    EXPECT_DOUBLE_EQ(play(7, 0, 0).frequency, twoPi * 3.1);  // the floor
    EXPECT_DOUBLE_EQ(play(1, 127, 0).frequency, twoPi * 6.8);  // the ceiling
    EXPECT_DOUBLE_EQ(play(1, 500, 0).frequency, twoPi * 6.8);  // clamped into the table
}

TEST_F(StringPlay, VelocitySetsTheStrengthAndWhatARepluckCarries) {
    const StringVoice3 hard = play(1, 54, 0, 127);
    EXPECT_DOUBLE_EQ(hard.amplitude, 1);
    const Modes3 shape = StringVoice3::profile(0.5);
    for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(hard.open[k], shape[k], 1e-12);

    // A re-pluck of the ringing string at the same instant adds carry × its frame: 0.105 at full force.
    strings.play(Note{.t = 1, .n = 54, .v = 127}, StringPick3{.wire = 0, .position = 0.5, .direction = 1}, true, now);
    const StringVoice3& again = *strings.motion().voice(0);
    // The absolute modes of the shape add up to 1, so with the carried part they reach 1.105 and
    // are scaled back to 1. Here that returns the first mode to 0.9, as in a fresh pluck.
    const double scale = 1 / std::max(1.0, 1.105);
    EXPECT_NEAR(again.open[0], (shape[0] + 0.105 * shape[0]) * scale, 1e-12);

    // Kept as a copy, so that the last amplitude check compares against the value from before the
    // late pluck.
    const StringVoice3 soft = play(1, 54, 1, 32);
    const double F = std::sqrt(32.0 / 127);
    EXPECT_NEAR(F, 0.502, 1e-3);
    // The share carried over shrinks as force grows. The same formula at F = 1 gives the 0.105
    // used above.
    EXPECT_NEAR(0.3 * (1 - 0.65 * F), 0.202, 1e-3);
    EXPECT_NEAR(soft.amplitude, F, 1e-12);
    // A late re-pluck (scheduled before the voice's start) is ignored, with its bookkeeping kept.
    const Uuid late = Uuid::make();
    // Velocity 90 would give an amplitude of about 0.84 instead of 0.50, so an unchanged value
    // shows that the voice was left alone.
    strings.play(Note{.id = late, .t = 1, .n = 54, .v = 90}, StringPick3{.wire = 1, .position = 0.5}, true, now - 1);
    EXPECT_EQ(strings.motion().voice(1)->amplitude, soft.amplitude);
    EXPECT_EQ(strings.active().at(1), late);
}

TEST_F(StringPlay, StoppedPicksUseTheirRelativePoint) {
    // The point is measured from the stop to the far end: (0.75 - 0.5) / (1 - 0.5) = 0.5. A pluck
    // at 0.3 lies behind the stop at 0.5, which would come out negative, and 0.16 is used instead.
    EXPECT_EQ(play(1, 60, 0, 127, 0.75, 0.5).stopped, StringVoice3::profile(0.5));
    EXPECT_EQ(play(1, 60, 1, 127, 0.3, 0.5).stopped, StringVoice3::profile(0.16));
    EXPECT_EQ(play(1, 60, 2, 127, 0.3, 0.5).start, 0.5);
}

TEST_F(StringPlay, BadInputKeepsTheBookkeepingOnly) {
    strings.attach(Uuid::make(), 1, {});
    const Note silent{.t = 1, .n = 60, .v = 0};
    // Zero velocity, a position that is not a number and an infinite start time each make no
    // voice, yet wires 3, 4 and 5 still record their note. The silent one also counts as a finger
    // because it has a stop.
    strings.play(silent, StringPick3{.wire = 3, .position = 0.5, .stop = 0.2}, true, now);
    strings.play(Note{.t = 1, .n = 60}, StringPick3{.wire = 4, .position = std::nan("")}, true, now);
    strings.play(Note{.t = 1, .n = 60}, StringPick3{.wire = 5}, true, std::numeric_limits<double>::infinity());
    strings.play(Note{.t = 2, .n = 60}, StringPick3{.wire = 6}, true, now);  // another track
    EXPECT_TRUE(strings.motion().voices().empty());
    EXPECT_EQ(strings.active().size(), 3u);
    EXPECT_EQ(strings.fingers().count(silent.id), 1u);
    EXPECT_FALSE(strings.wire(Uuid::make()));
}

TEST_F(StringPlay, ReleasingAnOlderNoteLeavesTheNewerVoice) {
    strings.attach(Uuid::make(), 1, {});
    const Note a{.t = 1, .n = 60}, b{.t = 1, .n = 62};
    strings.play(a, StringPick3{.wire = 2, .position = 0.5}, true, now);
    now += 0.1;
    strings.play(b, StringPick3{.wire = 2, .position = 0.5}, true, now);
    now += 0.1;
    // Wire 2 belongs to b by now, so letting go of a must not damp it.
    strings.release(a.id, false);
    EXPECT_FALSE(strings.motion().voice(2)->damped);
    strings.release(b.id, false);
    EXPECT_EQ(strings.motion().voice(2)->damped, now);
    strings.release(b.id, false);  // unknown now: nothing
}

// ---- Through the stage ----------------------------------------------------------------------------------

class StagePicking : public stage::testing::StageTest {
public:
    std::unique_ptr<stage::Studio> stage(std::int64_t track) {
        auto studio = make();
        Song s = song();
        if (track == guqinIndex3) stage::toggle(s, guqinIndex3);
        studio->setSong(s);
        studio->setProducing(false);
        advance(*studio, 100'000);
        studio->select(track, 0);
        return studio;
    }
};

TEST_F(StagePicking, ABrushSoundsTheDeepestFingeringAndCutsIt) {
    auto studio = stage(1);
    StringPath3 path = stage::testing::guitarPath();
    studio->stageStrings().attach(Uuid::make(), 1, path);
    studio->start(true, false, false);
    // Moves past the origin so that the fingered notes get a recorded start, which the check on s
    // below relies on.
    advance(*studio, studio->origin() + 20'000);
    const Zone at2{.rect = QRectF(0, 0, 10, 10), .n = 52, .string = 3, .wire = 2, .stop = 0.2};
    const Zone at4{.rect = QRectF(10, 0, 10, 10), .n = 55, .string = 3, .wire = 2, .stop = 0.4};
    studio->pickString(1, at2, StringPick3{.wire = 2, .position = 0.5, .direction = 1, .stop = 0.2, .force = 0.6});
    studio->pickString(2, at4, StringPick3{.wire = 2, .position = 0.5, .direction = 1, .stop = 0.4, .force = 0.6});
    // A copy taken before the brush, which resets s to -1 on the held note.
    const Note fingered = studio->held().at(2);
    ASSERT_GE(fingered.s, 0);
    advance(*studio, studio->origin() + 30'000);

    const Zone brush{.rect = QRectF(0, 20, 300, 10), .n = 50, .string = 3, .wire = 2, .brush = true};
    studio->pickString(3, brush, StringPick3{.wire = 2, .position = 0.7, .direction = -1, .force = 0.9, .brush = true});
    ASSERT_TRUE(studio->held().contains(3));
    const Note brushed = studio->held().at(3);
    // The brush zone itself says 50. The pitch and the start of the voice both come from contact
    // 2, whose stop of 0.4 is deeper than the 0.2 of contact 1.
    EXPECT_EQ(brushed.n, 55);
    EXPECT_EQ(brushed.string, 3);
    EXPECT_TRUE(studio->stageStrings().brushed(brushed.id));
    EXPECT_EQ(studio->stageStrings().motion().voice(2)->start, 0.4);
    // The finger's own sound stops now (read under the mixer's lock), its recording is finished.
    auto heard = sound(*studio, fingered.id);
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->stop, counter(*studio));
    EXPECT_EQ(studio->held().at(2).s, -1);
    // Contact 1 was not the one taken over, so its recording is still running.
    EXPECT_GE(studio->held().at(1).s, 0);
    EXPECT_TRUE(std::any_of(studio->recorded().begin(), studio->recorded().end(),
                            [&](const Note& n) { return n.id == fingered.id; }));
}

TEST_F(StagePicking, ABrushWithoutAFingerIsAPlainPluck) {
    auto studio = stage(1);
    studio->stageStrings().attach(Uuid::make(), 1, stage::testing::guitarPath());
    const Zone brush{.rect = QRectF(0, 20, 300, 10), .n = 50, .string = 3, .wire = 2, .brush = true};
    studio->pickString(3, brush, StringPick3{.wire = 2, .position = 0.7, .direction = 1, .force = 0.5, .brush = true});
    EXPECT_EQ(studio->held().at(3).n, 50);
}

TEST_F(StagePicking, TheGuqinsOpenStringSoundsTheFingeredPitch) {
    auto studio = stage(guqinIndex3);
    const ZitherBoard3 board({1000, 400}, true, {});
    ASSERT_EQ(board.zones.size(), 28u);
    studio->stageStrings().attach(Uuid::make(), guqinIndex3, StringPath3{board.zones, board.wires});
    const Zone& open = board.zones[3];
    ASSERT_EQ(open.n, 36);
    const auto pluck = [&](std::int64_t contact, const Zone& zone) {
        studio->pickString(contact, zone,
                           StringPick3{.wire = 0, .position = 0.8, .direction = 1, .stop = zone.stop, .force = 0.62});
    };
    pluck(2, open);
    EXPECT_EQ(studio->held().at(2).n, 36);  // no finger: the open string
    // Contact 2 plucks again below, so its first note has to end here.
    studio->release(2);
    pluck(1, board.zones[0]);  // a finger at 1/4
    // A stop at 1/4 leaves 3/4 of the string, which raises the pitch by 12 × log2(4/3), about 5
    // semitones: 36 + 5 = 41.
    EXPECT_EQ(studio->held().at(1).n, 41);
    pluck(2, open);
    EXPECT_EQ(studio->held().at(2).n, 41);
}

}  // namespace
}  // namespace quillmar::strings

namespace quillmar::strings {
namespace {

TEST(StringPicking, ABrushTakesTheDeepestFingeringOfOtherContactsOnItsWire) {
    const Note low{.n = 52}, deep{.n = 55}, elsewhere{.n = 60}, mine{.n = 64};
    const std::map<std::int64_t, Note> held{{1, low}, {2, deep}, {3, elsewhere}, {4, mine}};
    // The two deepest stops must both lose: 0.9 is on wire 3, and 0.8 belongs to contact 4, the
    // one asking. Of the rest, 0.4 beats 0.2.
    const std::map<Uuid, StringPick3> fingers{{low.id, {.wire = 2, .stop = 0.2}},
                                              {deep.id, {.wire = 2, .stop = 0.4}},
                                              {elsewhere.id, {.wire = 3, .stop = 0.9}},
                                              {mine.id, {.wire = 2, .stop = 0.8}}};
    const auto best = strongestFingering(held, fingers, 4, 2);
    ASSERT_TRUE(best);
    EXPECT_EQ(best->contact, 2);
    EXPECT_EQ(best->note.id, deep.id);
    EXPECT_EQ(best->stop, 0.4);
    EXPECT_FALSE(strongestFingering(held, fingers, 4, 5));
    EXPECT_FALSE(strongestFingering({{4, mine}}, fingers, 4, 2));  // only its own
    EXPECT_FALSE(strongestFingering(held, {}, 4, 2));               // held but not fingering
}

}  // namespace
}  // namespace quillmar::strings
