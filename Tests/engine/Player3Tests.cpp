/*
 * Checks how a Player3 voice is set up from a note, a track and either recorded layers or the
 * built-in sample set, and then what it renders block by block. Constant and ramp audio make the
 * output readable: a constant shows the envelope, while a ramp shows the read position. The voice
 * carries its position from one render call to the next, so several tests render the same note in
 * different block sizes and demand identical samples. The built-in tests load an Ensemble from a
 * fixture folder and compare with the sampled voice underneath.
 */
#include "engine/Player3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "support/AllocationCounter.h"
#include "SampleSetFixture.h"
#include "core/Catalogue.h"
#include "core/Failure.h"

namespace quillmar::engine {
namespace {

using document::BeatClock3;
using document::Knot3;
using document::Part3;
using document::Tone3;

// A stop frame far beyond anything rendered here, so the note is never released during a test.
constexpr std::int64_t never = 1'000'000'000;

BeatClock3 clock120() {
    std::vector<document::Bar3> bars(8);
    // Equal start and end tempo keeps the clock linear: one beat lasts 0.5 s, or 22,050 frames at
    // 44,100 per second.
    for (auto& bar : bars) bar.bpm = bar.endBPM = 120;
    return BeatClock3(bars);
}

Attack3 attack(std::int64_t pitch, std::int64_t velocity, std::int64_t start = 0, std::int64_t stop = never,
               std::string style = "normal", double bend = 0) {
    Attack3 a;
    a.note.pitch = pitch;
    a.note.velocity = velocity;
    a.note.style = std::move(style);
    a.note.bend = bend;
    a.start = start;
    a.stop = stop;
    return a;
}

Part3 track(std::int64_t instrument = 0) {
    Part3 p;
    p.name = "Keys";
    p.instrument = instrument;
    p.tone = {0.8, 0.5, 0.5, 0.15};
    return p;
}

// Audio of `frames` frames whose left channel holds `left` everywhere and right `right`.
PCM3 flat(std::size_t frames, float left, float right) {
    PCM3 pcm;
    pcm.channels = 2;
    pcm.l = Samples(std::vector<float>(frames, left));
    pcm.r = Samples(std::vector<float>(frames, right));
    return pcm;
}

// Audio whose sample k is k (both channels), so the read position shows in the output.
PCM3 ramp(std::size_t frames) {
    std::vector<float> v(frames);
    for (std::size_t k = 0; k < frames; ++k) v[k] = static_cast<float>(k);
    PCM3 pcm;
    pcm.channels = 1;
    pcm.l = Samples(std::move(v));
    pcm.r = pcm.l;
    return pcm;
}

// Owns the three buffers of one render call; their length decides how many frames are rendered.
// They start at zero, so whatever differs afterwards came from the voice.
struct Block {
    explicit Block(std::size_t n) : left(n), right(n), scratch(n) {}
    std::vector<float> left, right, scratch;
    bool render(Player3& voice, std::int64_t from, const Part3& p, const BeatClock3& clock) {
        return voice.render(left, right, scratch, from, p, clock);
    }
};

// The velocity picks the lowest threshold that is not below it, or the highest threshold when all
// are below. Among the layers with that threshold the nearest root wins, and the earlier one on a
// tie. Pitch 54 at velocity 70 selects threshold 80, where roots 48 and 60 are both 6 away, so
// layer 1 is used.
TEST(Player3Layers, ChoiceByVelocityThresholdThenNearestRoot) {
    const std::vector<Layer3> layers{{60, 40, flat(10, 1, 1)},
                                     {48, 80, flat(10, 2, 2)},
                                     {60, 80, flat(10, 3, 3)},
                                     {72, 100, flat(10, 4, 4)}};
    struct Case {
        std::int64_t pitch, velocity;
        std::size_t layer;
    };
    const std::vector<Case> cases{
        {54, 70, 1},   // equal distance: the earlier layer
        {58, 70, 2},   // nearer to 60
        {40, 40, 0},   // exactly the threshold
        {54, 41, 1},   // the next layer up
        {60, 101, 3},  // above every layer: the loudest one
        {30, 127, 3},
    };
    for (const Case& c : cases) {
        const Player3 voice(attack(c.pitch, c.velocity), track(), layers, 0);
        ASSERT_TRUE(voice.pcm);
        // Comparing storage rather than values also shows that the voice shares the layer's audio
        // instead of duplicating it.
        EXPECT_TRUE(voice.pcm->l.shares(layers[c.layer].pcm.l)) << c.pitch << " " << c.velocity;
        EXPECT_FALSE(voice.synth);
        // Playback speed follows the distance from the chosen root: pitch 54 on root 48 gives
        // 2^(6/12), about 1.414.
        EXPECT_DOUBLE_EQ(voice.tuning, std::exp2(static_cast<double>(c.pitch - layers[c.layer].root) / 12));
    }
    // The two-layer case: velocity 90 with nothing above 80 uses the 80 layers, root 48 on a tie.
    const std::vector<Layer3> two{{48, 80, flat(10, 2, 2)}, {60, 80, flat(10, 3, 3)}};
    for (std::int64_t velocity : {70, 90})
        EXPECT_TRUE(Player3(attack(54, velocity), track(), two, 0).pcm->l.shares(two[0].pcm.l)) << velocity;
}

TEST(Player3Layers, GainAndReleaseFromToneAndStyle) {
    const std::vector<Layer3> layers{{60, 127, flat(10, 1, 1)}};
    Part3 p = track();
    p.tone = {0.6, 0.5, 0.2, 0.15};
    struct Case {
        std::string style;
        std::int64_t release;
    };
    // The short styles get 1,150 frames here with 0.2 as the third tone value, and staccato gets
    // the same 1,150 in the render test below, where that value is 0.5.
    for (const Case& c : std::vector<Case>{{"normal", 2500}, {"legato", 2500}, {"slide", 2500}, {"staccato", 1150},
                                           {"pizzicato", 1150}, {"tremolo", 1150}, {"roll", 1150}}) {
        const Player3 voice(attack(60, 90, 0, never, c.style), p, layers, 0);
        EXPECT_EQ(voice.release, c.release) << c.style;
        // For velocity 90 this is 0.6 · 0.7087^1.2, about 0.397.
        EXPECT_FLOAT_EQ(voice.gain, static_cast<float>(0.6 * std::pow(90.0 / 127, 1.2))) << c.style;
        EXPECT_EQ(voice.stop, never);
        EXPECT_EQ(voice.phase, 0);
    }
}

TEST(Player3, MovingWhenThePitchCanChange) {
    const std::vector<Layer3> layers{{60, 127, flat(10, 1, 1)}};
    Part3 curved = track();
    // One knot of value 0 changes no pitch, yet it makes the voice moving: what counts is that the
    // curve has a knot. The empty curve below doesn't count.
    curved.curves.edit()["pitch"] = {Knot3{0, 0, "linear"}};
    Part3 emptyCurve = track();
    emptyCurve.curves.edit()["pitch"] = {};
    struct Case {
        const char* what;
        Part3 part;
        std::string style;
        double bend;
        bool moving;
    };
    const std::vector<Case> cases{
        {"plain", track(), "normal", 0, false},    {"legato", track(), "legato", 0, false},
        {"bent", track(), "normal", 1, true},      {"slide", track(), "slide", 0, true},
        {"vibrato", track(), "vibrato", 0, true},  {"bend style", track(), "bend", 0, true},
        {"pitch curve", curved, "normal", 0, true}, {"empty curve", emptyCurve, "normal", 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Player3(attack(60, 100, 0, never, c.style, c.bend), c.part, layers, 0).moving, c.moving) << c.what;
}

// The ratio is 2^(semitones / 12). A slide starts 3 semitones low, or at the negated bend if one
// is given, and closes in quadratically over 0.24 s, which is 10,584 frames. The bend style rises
// to 2 semitones between 10 % and 60 % of the note. A curve is read at the song position, not the
// time since the note began, and adds to the bend: 12 + 1 = 13.
TEST(Player3Ratio, SlideVibratoBendAndPitchCurve) {
    const std::vector<Layer3> layers{{60, 127, flat(10, 1, 1)}};
    const BeatClock3 clock = clock120();
    Part3 curved = track();
    curved.curves.edit()["pitch"] = {Knot3{0, 0, "linear"}, Knot3{4, 12, "linear"}};  // 12 semitones over 2 s
    // Notes from frame 1,000 to 45,100 (one second).
    const std::int64_t start = 1000, stop = 45100;
    struct Case {
        const char* what;
        Part3 part;
        std::string style;
        double bend;
        std::int64_t frame;
        double semitones;
    };
    const double s01 = 0.1;  // seconds after the start at frame 5,410
    const std::vector<Case> cases{
        {"slide starts 3 low", track(), "slide", 0, start, -3},
        {"slide before the start", track(), "slide", 0, 0, -3},
        {"slide at 0.1 s", track(), "slide", 0, start + 4410, -3 * std::pow(1 - s01 / 0.24, 2)},
        {"slide with its own bend", track(), "slide", -2, start, 2},
        {"slide done", track(), "slide", 0, start + 10584, 0},
        {"vibrato at 0.1 s", track(), "vibrato", 0, start + 4410, std::sin(0.1 * 34.56) * 0.5 * 0.25},
        {"wide vibrato at 1 s", track(), "vibrato", 1, start + 44100, std::sin(34.56)},
        {"bend at 10 %", track(), "bend", 0, start + 4410, 0},
        {"bend at 35 %", track(), "bend", 0, start + 15435, 1},
        {"bend at 60 %", track(), "bend", 0, start + 26460, 2},
        {"bent normal note at the end", track(), "normal", -1, stop, -1},
        {"bent normal note past the end", track(), "normal", 0.5, stop + 10000, 0.5},
        {"pitch curve at 1 s", curved, "normal", 0, 44100, 6},
        {"pitch curve and bend", curved, "normal", 1, start + 44100 * 2, 13},
    };
    for (const Case& c : cases) {
        // Pitch 60 equals the layer's root, so no tuning interval can mix into the expected
        // values.
        const Player3 voice(attack(60, 100, start, stop, c.style, c.bend), c.part, layers, 0);
        EXPECT_NEAR(voice.ratio(c.frame, c.part, clock), std::exp2(c.semitones / 12), 1e-12) << c.what;
    }
    // A choke shortens `stop` but not the note's own span.
    Player3 choked(attack(60, 100, start, stop, "bend", 0), track(), layers, 0);
    // Frame start + 15,435 is 35 % of the original 44,100, hence one semitone. Measured against
    // the shortened stop, the bend would already be at its full 2 semitones.
    choked.stop = start + 100;
    EXPECT_NEAR(choked.ratio(start + 15435, track(), clock), std::exp2(1.0 / 12), 1e-12);
}

// The attack rises linearly over 32 frames from frame 100, so frame 116 is at 16/32. The release
// runs from 1,100 to 2,250 and its level is the square of the remaining share: at 1,650 that is (1
// - 550/1150)², about 0.272.
TEST(Player3LayerRender, AttackSustainAndSquaredRelease) {
    const std::vector<Layer3> layers{{60, 127, flat(10'000, 1.0f, 0.5f)}};
    const BeatClock3 clock = clock120();
    const Part3 p = track();
    Player3 voice(attack(60, 127, 100, 1100, "staccato"), p, layers, 0);  // release 1,150
    ASSERT_EQ(voice.release, 1150);
    const float g = voice.gain;
    Block block(4096);
    const bool sounding = block.render(voice, 0, p, clock);
    EXPECT_FALSE(sounding);  // 2,250 frames of sound end inside the block
    for (std::size_t i = 0; i < 100; ++i) EXPECT_EQ(block.left[i], 0.0f) << i;
    struct Case {
        std::size_t frame;
        float level;
    };
    const float tail = 1 - 550.0f / 1150;  // halfway into the release, squared below
    for (const Case& c : std::vector<Case>{{100, 0}, {116, 0.5f}, {131, 31.0f / 32}, {132, 1}, {1099, 1},
                                           {1650, tail * tail}, {2249, (1.0f / 1150) * (1.0f / 1150)}, {2250, 0}}) {
        EXPECT_NEAR(block.left[c.frame], c.level * g, 1e-6f) << c.frame;
        EXPECT_NEAR(block.right[c.frame], c.level * g * 0.5f, 1e-6f) << c.frame;
    }
    // Scratch must come back filled with zeros, the state in which it was handed in.
    for (const float x : block.scratch) EXPECT_EQ(x, 0.0f);
    // Nothing more once ended.
    Block later(64);
    // Rendering an ended voice again is allowed: it reports false and leaves the buffers
    // untouched.
    EXPECT_FALSE(later.render(voice, 4096, p, clock));
    for (const float x : later.left) EXPECT_EQ(x, 0.0f);
}

TEST(Player3LayerRender, EndsOnReachingTheLastFrameOfItsAudio) {
    const std::vector<Layer3> layers{{60, 127, ramp(100)}};
    const BeatClock3 clock = clock120();
    Part3 p = track();
    // A first tone value of 1 and velocity 127 make the gain exactly 1. With the pitch on the
    // root, every sample after the attack then equals its read position.
    p.tone = {1, 0.5, 0.5, 0.15};
    Player3 voice(attack(60, 127, 0, never), p, layers, 0);
    Block block(256);
    EXPECT_FALSE(block.render(voice, 0, p, clock));
    // Positions 0 … 98 are played (the attack ramps the first 32), position 99 ends the voice.
    EXPECT_FLOAT_EQ(block.left[50], 50.0f);
    EXPECT_FLOAT_EQ(block.left[98], 98.0f);
    for (std::size_t i = 99; i < 256; ++i) EXPECT_EQ(block.left[i], 0.0f) << i;
}

TEST(Player3LayerRender, InterpolatesAtTheTunedRateAndIsStillAcrossBlocks) {
    const std::vector<Layer3> layers{{60, 127, ramp(50'000)}};
    const BeatClock3 clock = clock120();
    Part3 p = track();
    p.tone = {1, 0.5, 0.5, 0.15};
    // A fifth up: 2^(7/12) positions per frame.
    Player3 whole(attack(67, 127, 10, never), p, layers, 0);
    Player3 split(attack(67, 127, 10, never), p, layers, 0);
    Block one(2048);
    EXPECT_TRUE(one.render(whole, 0, p, clock));
    const double rate = std::exp2(7.0 / 12);
    // Frame 1,000 is 990 frames into the note, and 990 · 1.4983 is about 1,483.3. The tolerance
    // leaves room for float rounding at that size.
    EXPECT_NEAR(one.left[1000], (1000 - 10) * rate, 1e-2);
    std::vector<float> joined;
    // 300 doesn't divide 2,048, so the last block has 248 frames. The block edges fall at
    // arbitrary points of the note, including 290 frames in.
    for (std::int64_t b = 0; b < 2048; b += 300) {
        Block part(static_cast<std::size_t>(std::min<std::int64_t>(300, 2048 - b)));
        EXPECT_TRUE(part.render(split, b, p, clock));
        joined.insert(joined.end(), part.left.begin(), part.left.end());
    }
    // Exact equality is intended: position and envelope have to continue at a block edge without
    // even a rounding difference.
    EXPECT_EQ(joined, one.left);
    EXPECT_EQ(split.phase, whole.phase);
}

TEST(Player3LayerRender, MovingVoiceRampsItsFactorOverSegments) {
    const std::vector<Layer3> layers{{60, 127, ramp(50'000)}};
    const BeatClock3 clock = clock120();
    const Part3 p = track();
    Player3 voice(attack(60, 127, 0, 44100, "slide"), p, layers, 0);
    ASSERT_TRUE(voice.moving);
    Block block(64);
    block.render(voice, 0, p, clock);
    // One segment: the factor moves linearly from ratio(0) towards ratio(64).
    const double r0 = voice.ratio(0, p, clock), r1 = voice.ratio(64, p, clock);
    // Frame i advances by r0 + (r1 - r0) · i / 64. The values of i from 0 to 63 add up to 2,016,
    // and 2,016 / 64 is 63/2, which gives the second term.
    EXPECT_NEAR(voice.phase, 64 * r0 + (r1 - r0) * 63.0 / 2, 1e-9);
    // Segments restart at every 64 frames whatever the block size, so blocks of 64 and 2,048 agree.
    Player3 a(attack(60, 127, 0, 44100, "slide"), p, layers, 0);
    Player3 b(attack(60, 127, 0, 44100, "slide"), p, layers, 0);
    Block big(2048);
    big.render(a, 0, p, clock);
    std::vector<float> joined;
    // Each small block starts on a multiple of 64, so it covers exactly one segment of the large
    // block.
    for (std::int64_t from = 0; from < 2048; from += 64) {
        Block small(64);
        small.render(b, from, p, clock);
        joined.insert(joined.end(), small.left.begin(), small.left.end());
    }
    EXPECT_EQ(joined, big.left);
}

// The built-in voices over the fixture sample set.
class Player3BuiltIn : public ::testing::Test {
protected:
    // Members are built in declaration order, so the folder has to stand before the set that is
    // loaded from it.
    testing::SampleSetFolder folder;
    Ensemble set = Ensemble::load(folder.resources());
    BeatClock3 clock = clock120();
};

TEST_F(Player3BuiltIn, LoopEndingOnTheLastSampleKeepsSounding) {
    // Key 10: a 20-sample zone looping 10 ..< 20, its loop ending on its last sample.
    const Part3 p = track(0);
    Player3 voice(attack(10, 100, 0, never), p, {}, 0, set);
    ASSERT_TRUE(voice.synth);
    // Here the loop end equals the sample count, the boundary case where wrapping has no spare
    // sample behind the loop.
    EXPECT_EQ(voice.synth->region.loopEnd, voice.synth->region.count);
    Block block(2048);
    EXPECT_TRUE(block.render(voice, 0, p, clock));
    float late = 0;
    // Only the second half of the block is examined, long after the start of a 20-sample zone, so
    // the sound found there comes from the loop.
    for (std::size_t i = 1024; i < 2048; ++i) late = std::max(late, std::fabs(block.left[i]));
    EXPECT_GT(late, 0.0f);
    EXPECT_EQ(block.left, block.right);
}

TEST_F(Player3BuiltIn, SameSamplesAsTheSampledVoice) {
    const Part3 p = track(0);
    Player3 voice(attack(17, 100, 30, 1500), p, {}, 3, set);
    ASSERT_TRUE(voice.synth);
    // Tuning and gain stay neutral because the sampled voice handles pitch and level itself; other
    // values would apply them twice.
    EXPECT_EQ(voice.tuning, 1);
    EXPECT_EQ(voice.gain, 1);
    EXPECT_FALSE(voice.pcm);
    // Copied before the first render, so both voices start from the same state. Taken later, the
    // copy would already have moved on.
    SampleVoice direct = *voice.synth;
    EXPECT_EQ(voice.release, direct.release);
    Block mine(2048), theirs(2048);
    const bool sounding = mine.render(voice, 0, p, clock);
    direct.render(theirs.left, theirs.scratch, 0, 30, 1500, 0, theirs.right, 0, 1, 0);
    EXPECT_EQ(mine.left, theirs.left);
    EXPECT_EQ(mine.right, theirs.right);
    EXPECT_FALSE(sounding);  // zone 17 has 200 samples and no loop
    for (const float x : mine.scratch) EXPECT_EQ(x, 0.0f);
}

TEST_F(Player3BuiltIn, MissingSampleNamesTrackAndPitch) {
    try {
        Player3 voice(attack(61, 100), track(0), {}, 0, set);
        FAIL() << "no refusal";
    } catch (const OpusError& e) {
        // The message carries the track's name and the pitch, so both must reach the error.
        EXPECT_EQ(e.message(), "内置音色缺少采样：Keys · 61");
    }
    // A default-constructed set holds no samples and is refused at construction too, before
    // anything is rendered.
    EXPECT_THROW((void)Player3(attack(60, 100), track(0), {}, 0, Ensemble()), OpusError);
}

// Instruments 9 and 12 switch to the pizzicato extra for that style, but only for pitches 36 to
// 91. Pitches 35 and 92 lie just outside and keep the instrument's own zone, as does instrument 13
// at any rate for pitch 36.
TEST(Player3Pizzicato, BowedStringsBorrowThePizzicatoExtra) {
    std::int64_t pizzicato = -1;
    // Extras are numbered from 22 in list order, so the instrument number is found by searching
    // for program 45. If none matches, -1 remains and the assertion below stops the test.
    for (std::size_t k = 0; k < extras().size(); ++k)
        if (extras()[k].program == 45) pizzicato = 22 + static_cast<std::int64_t>(k);
    ASSERT_GE(pizzicato, 22);
    // One zone per (instrument, pitch), told apart by its start.
    std::string index = "{";
    std::int64_t start = 0;
    std::map<std::pair<std::int64_t, std::int64_t>, std::int64_t> starts;
    for (std::int64_t t : {std::int64_t{9}, std::int64_t{12}, std::int64_t{13}, pizzicato})
        for (std::int64_t n : {35, 36, 91, 92}) {
            const auto key = SampleVoice::key(t, n, GuitarSource::electric, PianoVoice::concert);
            ASSERT_TRUE(key);
            // Only the first zone starts at 0, so this leaves out the comma before the first entry
            // alone.
            if (start) index += ",";
            index += "\"" + std::to_string(*key) + "\":{\"start\":" + std::to_string(start) +
                     ",\"count\":10,\"loopStart\":0,\"loopEnd\":0,\"speed\":1,\"gain\":1}";
            starts[{t, n}] = start;
            // Zones are ten samples long and lie end to end, which makes each start unique and
            // enough to identify the zone a voice chose.
            start += 10;
        }
    index += "}";
    const testing::SampleSetFolder folder(testing::rampData(), index);
    const Ensemble set = Ensemble::load(folder.resources());
    struct Case {
        std::int64_t instrument, pitch;
        std::string style;
        std::int64_t sounds;
    };
    const std::vector<Case> cases{
        {9, 36, "pizzicato", pizzicato},  {9, 91, "pizzicato", pizzicato}, {12, 60 - 24, "pizzicato", pizzicato},
        {9, 35, "pizzicato", 9},          {9, 92, "pizzicato", 9},         {9, 36, "normal", 9},
        {13, 36, "pizzicato", 13},
    };
    for (const Case& c : cases) {
        const Player3 voice(attack(c.pitch, 100, 0, never, c.style), track(c.instrument), {}, 0, set);
        // Looking up a missing pair would insert 0, which is also the real start of instrument 9
        // at pitch 35. New cases therefore need a pair from the loops above.
        EXPECT_EQ(voice.synth->region.start, (starts[{c.sounds, c.pitch}])) << c.instrument << " " << c.pitch;
    }
}

TEST_F(Player3BuiltIn, ShortStylesCapTheRelease) {
    const Part3 p = track(0);
    const std::int64_t full = Player3(attack(17, 100), p, {}, 0, set).release;
    // The zone's own release must exceed the largest cap, otherwise the 1,500 cases would pass
    // without any cap being applied.
    ASSERT_GT(full, 1500);
    struct Case {
        std::string style;
        std::int64_t release;
    };
    for (const Case& c : std::vector<Case>{{"roll", 700}, {"tremolo", 1500}, {"staccato", 1500}, {"pizzicato", 1500},
                                           {"legato", full}, {"vibrato", full}}) {
        const Player3 voice(attack(17, 100, 0, never, c.style), p, {}, 0, set);
        EXPECT_EQ(voice.release, c.release) << c.style;
        // The cap has to reach the inner voice as well, since both hold a release length and the
        // two must agree.
        EXPECT_EQ(voice.synth->release, c.release) << c.style;
    }
}

TEST_F(Player3BuiltIn, RenderingAllocatesNothing) {
    Part3 p = track(0);
    // All three voices render with this part, so the pitch curve is evaluated during the measured
    // calls too.
    p.curves.edit()["pitch"] = {Knot3{0, 0, "smooth"}, Knot3{8, 2, "linear"}};
    const std::vector<Layer3> layers{{60, 127, ramp(200'000)}};
    // The stops at 100,000 lie far beyond the 8,192 frames rendered, so no release is entered
    // during the measurement.
    Player3 sampled(attack(17, 100, 10, 100'000, "vibrato"), p, {}, 0, set);
    Player3 looped(attack(10, 100, 10, 100'000), p, {}, 0, set);
    Player3 layered(attack(62, 100, 10, 100'000, "slide"), p, layers, 0);
    Block block(2048);
    // Created after the voices and buffers, whose construction does allocate; only the render
    // calls should be counted.
    testing::AllocationCounter counter;
    for (std::int64_t from = 0; from < 8192; from += 2048) {
        sampled.render(block.left, block.right, block.scratch, from, p, clock);
        looped.render(block.left, block.right, block.scratch, from, p, clock);
        layered.render(block.left, block.right, block.scratch, from, p, clock);
    }
    EXPECT_EQ(counter.allocations(), 0u);
}

}  // namespace
}  // namespace quillmar::engine
