/*
 * Checks how a part's notes turn into a time-ordered list of attacks, with starts and stops in
 * frames at 44,100 per second. Small builders make a constant-tempo clock, notes and parts; the
 * tests run these through `Attack3::list` and compare exact frame numbers. The expected values pin
 * the stages that shape an attack: splitting into strokes, length rules by instrument and style,
 * the sustain pedal, the cut at `until` and the final sort. Pedal releases are also checked
 * directly through `Attack3::releases`, in beats.
 */
#include "engine/Attack3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/Failure.h"

namespace quillmar::engine {
namespace {

using document::BeatClock3;
using document::Knot3;
using document::Part3;
using document::Tone3;

constexpr std::int64_t beatFrames = 22050;  // at 120 BPM
// Far beyond the 705,600 frames of the 32-beat song, so passing it as `until` cuts nothing off.
constexpr std::int64_t never = 1'000'000'000;

// Eight bars of 4/4 at 120 BPM: 32 beats, 16 s.
BeatClock3 clock120() {
    std::vector<document::Bar3> bars(8);
    // Equal start and end tempos keep each bar's speed constant, which lets the tests convert
    // beats to frames by plain multiplication.
    for (auto& bar : bars) bar.bpm = bar.endBPM = 120;
    return BeatClock3(bars);
}

Tone3 tone(double start, double duration, std::string style = "normal", std::int64_t velocity = 100) {
    Tone3 t;
    // A fresh id per note lets the sorting test tell apart strokes that start on the same frame.
    t.id = Uuid::make();
    t.start = start;
    t.duration = duration;
    t.style = std::move(style);
    t.velocity = velocity;
    return t;
}

Part3 part(std::int64_t instrument, std::vector<Tone3> notes) {
    Part3 p;
    p.name = "Track";
    p.instrument = instrument;
    p.notes = std::move(notes);
    return p;
}

// Hands each call a full budget of its own, because `Attack3::list` subtracts from the variable it
// is given.
std::vector<Attack3> list(const Part3& p, std::int64_t until = never) {
    std::int64_t budget = Attack3::budget;
    return Attack3::list(p, clock120(), budget, until);
}

TEST(Attack3List, OnsetAndStopFollowTheClockAndTheLag) {
    Tone3 late = tone(1, 1);
    // Lag is in seconds: 0.01 s is 441 frames, added to both the start and the stop.
    late.lag = 0.01;
    const auto attacks = list(part(0, {late, tone(2, 0.00001)}));
    ASSERT_EQ(attacks.size(), 2u);
    EXPECT_EQ(attacks[0].start, beatFrames + 441);
    EXPECT_EQ(attacks[0].stop, 2 * beatFrames + 441);
    EXPECT_EQ(attacks[0].note, late);
    // A note shorter than a frame still lasts one.
    EXPECT_EQ(attacks[1].start, 2 * beatFrames);
    EXPECT_EQ(attacks[1].stop, 2 * beatFrames + 1);
}

TEST(Attack3List, RollsRepeatWithTheAccentPatternAndShortStrokes) {
    // 0.5 s = 22,050 frames: (22,050 + 1,470) ÷ 2,940 = 8 strokes.
    const auto attacks = list(part(6, {tone(0, 1, "roll", 100)}));
    ASSERT_EQ(attacks.size(), 8u);
    // The accents repeat after five strokes, so strokes 5 and 6 take the values of strokes 0 and
    // 1.
    const std::int64_t velocities[8]{100, 77, 88, 80, 94, 100, 77, 88};
    for (std::int64_t k = 0; k < 8; ++k) {
        const Attack3& a = attacks[static_cast<std::size_t>(k)];
        EXPECT_EQ(a.start, 2940 * k) << k;
        EXPECT_EQ(a.note.velocity, velocities[k]) << k;
        // Each stroke but the last runs 500 frames into the next one (2,940 + 500). The last stops
        // with the note, leaving 22,050 - 20,580 = 1,470 frames.
        EXPECT_EQ(a.stop - a.start, k == 7 ? 22050 - 2940 * 7 : 3440) << k;
    }
}

TEST(Attack3List, StrokeCountsAndTheLowestVelocity) {
    struct Case {
        const char* what;
        std::string style;
        double beats;
        std::int64_t velocity;
        std::size_t strokes;
    };
    // The tremolo counts fit a 4,410-frame step with half a step added before dividing: (6,615 +
    // 2,205) ÷ 4,410 = 2, and one second gives 46,305 ÷ 4,410, cut to 10. A count of 0, as for
    // 2,000 frames, is raised to 1.
    const std::vector<Case> cases{
        {"tremolo under 2,205 frames", "tremolo", 2000.0 / beatFrames, 100, 1},
        {"tremolo at 2,205 frames", "tremolo", 2205.0 / beatFrames, 100, 1},
        {"tremolo of 6,615 frames", "tremolo", 6615.0 / beatFrames, 100, 2},
        {"one-second tremolo", "tremolo", 2, 100, 10},
        {"roll of one frame", "roll", 1.0 / beatFrames, 100, 1},
        {"plain note", "normal", 2, 100, 1},
        {"quiet roll", "roll", 1, 1, 8},
    };
    for (const Case& c : cases) {
        const auto attacks = list(part(6, {tone(0, c.beats, c.style, c.velocity)}));
        EXPECT_EQ(attacks.size(), c.strokes) << c.what;
        // The quiet roll needs this floor: an accent below full strength would scale velocity 1 to
        // less than 1.
        for (const auto& a : attacks) EXPECT_GE(a.note.velocity, 1) << c.what;
    }
}

TEST(Attack3List, TheBudgetIsSharedAndCountsEveryStroke) {
    const Part3 p = part(6, {tone(0, 1, "roll"), tone(4, 1)});  // 8 + 1 attacks
    const BeatClock3 clock = clock120();
    // Room for exactly two lists of nine. Reaching 0 is allowed; only the third call, which needs
    // more than is left, throws.
    std::int64_t budget = 18;
    EXPECT_EQ(Attack3::list(p, clock, budget, never).size(), 9u);
    EXPECT_EQ(budget, 9);
    EXPECT_EQ(Attack3::list(p, clock, budget, never).size(), 9u);
    EXPECT_EQ(budget, 0);
    try {
        Attack3::list(p, clock, budget, never);
        FAIL() << "no refusal";
    } catch (const OpusError& e) {
        EXPECT_EQ(e.message(), "轮指和震奏展开后音符过多");
    }
    // Strokes cut off by the end of the song still count.
    std::int64_t tight = 7;
    // Only the stroke at frame 0 starts before frame 100, yet all 8 are charged against the 7
    // left.
    EXPECT_THROW(Attack3::list(part(6, {tone(0, 1, "roll")}), clock, tight, 100), OpusError);
}

TEST(Attack3List, LengthRulesByInstrumentAndStyle) {
    struct Case {
        const char* what;
        std::int64_t instrument;
        std::string style;
        double beats;
        std::int64_t length;
    };
    // Drum lengths are raised to at least 176,400 frames before the style applies: legato then
    // adds 1,800, while staccato takes two fifths, capped at 7,800. Four beats of staccato piano
    // hit the same cap, since two fifths of 88,200 is 35,280. Pizzicato caps at 6,300 but leaves a
    // shorter note, such as 2,205 frames, as it is.
    const std::vector<Case> cases{
        {"drum hit", 3, "normal", 0.1, 176'400},
        {"staccato drum", 3, "staccato", 0.1, 7800},
        {"pizzicato timpani", 21, "pizzicato", 0.1, 6300},
        {"legato drum", 3, "legato", 0.1, 178'200},
        {"staccato piano", 0, "staccato", 0.1, 2205 * 2 / 5},
        {"long staccato piano", 0, "staccato", 4, 7800},
        {"pizzicato violin", 9, "pizzicato", 1, 6300},
        {"short pizzicato violin", 9, "pizzicato", 0.1, 2205},
        {"legato piano", 0, "legato", 1, 22050 + 1800},
        {"slide piano", 0, "slide", 1, 22050},
    };
    for (const Case& c : cases) {
        const auto attacks = list(part(c.instrument, {tone(1, c.beats, c.style)}));
        ASSERT_EQ(attacks.size(), 1u) << c.what;
        EXPECT_EQ(attacks[0].stop - attacks[0].start, c.length) << c.what;
    }
}

TEST(Attack3Pedal, ReleasesAreFoundBy25Halvings) {
    Part3 p = part(0, {});
    // The pedal counts as down from a value of 0.5 up. It falls through that between beats 0 and
    // 1, stays up through 0.2 at beat 2, and is down again before the 0.9 held from beat 3.
    p.curves.edit()["sustain"] = {Knot3{0, 1, "linear"}, Knot3{1, 0, "linear"}, Knot3{2, 0.2, "linear"},
                                  Knot3{3, 0.9, "hold"},  Knot3{5, 0, "linear"}};
    const auto ups = Attack3::releases(p);
    ASSERT_EQ(ups.size(), 2u);
    // Halfway is at 0.5 exactly, which still counts as down; the upper bound closes in from above.
    EXPECT_EQ(ups[0], 0.5 + std::ldexp(1.0, -25));
    // A held value drops only at the next point.
    EXPECT_EQ(ups[1], 5.0);
    EXPECT_TRUE(Attack3::releases(part(0, {})).empty());
}

TEST(Attack3Pedal, HeldNotesLastUntilTheNextReleaseOrTheEndOfTheSong) {
    struct Case {
        const char* what;
        std::vector<Knot3> sustain;
        std::int64_t instrument;
        std::int64_t stop;
    };
    // The note covers beats 0 to 2, and what matters is whether the pedal is down when it ends. A
    // release at beat 1 or a press at beat 3 therefore leaves the stop at beat 2. With no release
    // at all, the stop is the clock's end at beat 32, even though `until` lies much later.
    const std::vector<Case> cases{
        {"pedal never released", {Knot3{0, 1, "hold"}}, 0, 32 * beatFrames},
        {"released after the note", {Knot3{0, 1, "hold"}, Knot3{4, 0, "hold"}}, 0, 4 * beatFrames},
        {"released before the note ends", {Knot3{0, 1, "hold"}, Knot3{1, 0, "hold"}}, 0, 2 * beatFrames},
        {"drums ignore the pedal", {Knot3{0, 1, "hold"}}, 3, 176'400},
        {"pressed only after the note", {Knot3{0, 0, "hold"}, Knot3{3, 1, "hold"}}, 0, 2 * beatFrames},
    };
    for (const Case& c : cases) {
        Part3 p = part(c.instrument, {tone(0, 2)});
        p.curves.edit()["sustain"] = c.sustain;
        const auto attacks = list(p);
        ASSERT_EQ(attacks.size(), 1u) << c.what;
        EXPECT_EQ(attacks[0].stop, c.stop) << c.what;
    }
    // The lag moves the onset but not the pedal's end.
    Part3 p = part(0, {tone(0, 2)});
    (*p.notes.edit().begin()).lag = 0.1;
    p.curves.edit()["sustain"] = {Knot3{0, 1, "hold"}, Knot3{4, 0, "hold"}};
    const auto attacks = list(p);
    EXPECT_EQ(attacks[0].start, 4410);
    // The pedal's stop replaces the note's own, which the lag would have moved to 48,510.
    EXPECT_EQ(attacks[0].stop, 4 * beatFrames);
}

TEST(Attack3List, NothingStartsOrHoldsPastUntil) {
    const std::int64_t until = 4 * beatFrames;
    // The roll starts at frame 77,175 and would have 8 strokes; those at 0, 2,940, 5,880 and 8,820
    // frames after it begin before frame 88,200, so four remain beside the long note.
    const auto attacks = list(part(0, {tone(4, 1), tone(3, 2), tone(3.5, 1, "roll")}), until);
    // The note at `until` is gone; the long note stops there; the roll keeps the strokes before it.
    ASSERT_EQ(attacks.size(), 5u);
    EXPECT_EQ(attacks[0].start, 3 * beatFrames);
    EXPECT_EQ(attacks[0].stop, until);
    const std::int64_t rollStart = 3 * beatFrames + beatFrames / 2;
    for (std::size_t k = 1; k < 5; ++k) {
        EXPECT_EQ(attacks[k].start, rollStart + 2940 * static_cast<std::int64_t>(k - 1));
        EXPECT_LE(attacks[k].stop, until);
    }
    EXPECT_EQ(attacks[4].stop, until);  // its 3,440 frames would end past `until`
}

TEST(Attack3List, GuitarSourceOfTheRigInForceAtTheNoteStart) {
    // The part's own rig covers beats before the first cue, and each cue then holds until the
    // next: electric up to beat 2, nylon up to 5, steel from there.
    Part3 p = part(1, {tone(0, 1), tone(2, 1), tone(3, 1), tone(6, 1)});
    p.rig.source = GuitarSource::electric;
    document::RigCue3 nylon;
    nylon.beat = 2;
    nylon.rig.source = GuitarSource::nylon;
    document::RigCue3 steel;
    steel.beat = 5;
    steel.rig.source = GuitarSource::steel;
    p.rigCues = std::vector<document::RigCue3>{nylon, steel};
    const auto attacks = list(p);
    ASSERT_EQ(attacks.size(), 4u);
    EXPECT_EQ(attacks[0].source, GuitarSource::electric);
    EXPECT_EQ(attacks[1].source, GuitarSource::nylon);  // a cue at the note's own beat is in force
    EXPECT_EQ(attacks[2].source, GuitarSource::nylon);
    EXPECT_EQ(attacks[3].source, GuitarSource::steel);
}

TEST(Attack3List, SortedByStartKeepingNoteAndStrokeOrder) {
    Tone3 early = tone(1, 1);
    early.lag = -0.5;  // sounds at 0
    const Tone3 roll = tone(0, 0.5, "tremolo");  // 11,025 frames: 3 strokes at 0, 4,410, 8,820
    const Tone3 second = tone(0.2, 1);           // 4,410
    const Tone3 first = tone(0, 1);
    // The notes are passed out of time order on purpose. Equal starts keep the part's order, so
    // `early`, `roll`, `first` share frame 0 in that sequence, and at 4,410 `second` precedes the
    // roll's second stroke. An unstable sort could break this.
    const auto attacks = list(part(0, {second, early, roll, first}));
    ASSERT_EQ(attacks.size(), 6u);
    const std::vector<std::pair<Uuid, std::int64_t>> expected{
        {early.id, 0}, {roll.id, 0}, {first.id, 0}, {second.id, 4410}, {roll.id, 4410}, {roll.id, 8820}};
    for (std::size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(attacks[k].note.id, expected[k].first) << k;
        EXPECT_EQ(attacks[k].start, expected[k].second) << k;
    }
}

}  // namespace
}  // namespace quillmar::engine
