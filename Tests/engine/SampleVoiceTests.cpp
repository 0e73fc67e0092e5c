/*
 * Checks a sample voice from the choice of its sample zone, through the factors computed for a
 * note, to the frames it renders. The tests of key and make compare results with tables and
 * formulas, using zone sets loaded from a temporary fixture folder or an index written in the
 * test. Most render tests bypass make and fill the voice's fields by hand over a known ramp, so
 * the expected output follows from the read position. Rendering adds to the buffers and advances
 * the voice, so tests that need a fresh start build a new voice, and tests of continuity reuse
 * one. The last test renders a voice obtained from make and counts allocations.
 */
#include "engine/SampleVoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "support/AllocationCounter.h"
#include "SampleSetFixture.h"

namespace quillmar::engine {
namespace {

using testing::rampSample;

// The default velocity of 96 is the neutral one for level, since the expected gain uses (v / 96)
// to the power 1.25, which is then 1.
Note note(std::int64_t t, std::int64_t n, std::int64_t v = 96) {
    Note x;
    x.t = t;
    x.n = n;
    x.v = v;
    return x;
}

// Level, brightness and length settings that leave a sound unchanged: level counts relative to
// 0.75, and brightness 0 and length 0.5 both give a factor of 1.
const std::vector<double> unity{0.75, 0, 0.5};

TEST(SampleVoiceKey, BankByInstrumentVoiceAndSource) {
    struct Case {
        std::int64_t t, n;
        GuitarSource source;
        PianoVoice piano;
        std::optional<std::int64_t> key;
    };
    using G = GuitarSource;
    using P = PianoVoice;
    // A key is bank * 128 + pitch, so 16572 is bank 129, pitch 60, and 2996 is bank 23, pitch 52.
    // The guitar source matters in the rows for instrument 1 and the piano voice in those for
    // instrument 0. Instruments 22 and 106 land ten banks higher, at 32 and 116, and the drums of
    // instrument 3 take pieces 0 to 10.
    const std::vector<Case> cases{
        {0, 60, G::electric, P::concert, 60},
        {0, 60, G::electric, P::bright, 16572},
        {0, 21, G::nylon, P::clav, 137 * 128 + 21},
        {0, 60, G::electric, P::honky, 133 * 128 + 60},
        {1, 52, G::nylon, P::bright, 2996},
        {1, 52, G::electric, P::concert, 128 + 52},
        {1, 52, G::muted, P::concert, 25 * 128 + 52},
        {1, 52, G::steel, P::concert, 24 * 128 + 52},
        {2, 40, G::nylon, P::bright, 2 * 128 + 40},
        {3, 0, G::electric, P::concert, 384},
        {3, 10, G::electric, P::concert, 394},
        {3, 11, G::electric, P::concert, std::nullopt},
        {21, 50, G::electric, P::concert, 21 * 128 + 50},
        {22, 60, G::electric, P::concert, 4156},
        {106, 60, G::electric, P::concert, 116 * 128 + 60},
        {4, 0, G::electric, P::concert, std::nullopt},
        {107, 60, G::electric, P::concert, std::nullopt},
        {-1, 1, G::electric, P::concert, std::nullopt},
        // A pitch outside 0 … 127 would land in a neighbouring bank.
        {2, 128, G::electric, P::concert, std::nullopt},
        {5, -1, G::electric, P::concert, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SampleVoice::key(c.t, c.n, c.source, c.piano), c.key) << "t " << c.t << " n " << c.n;
}

TEST(SampleVoiceMake, PicksTheZoneOfTheKeyOrNone) {
    const testing::SampleSetFolder folder;
    const Ensemble set = Ensemble::load(folder.resources());
    // The fixture gives its zones distinct start values, so region.start tells which zone was
    // picked.
    for (std::int64_t piece = 0; piece <= 10; ++piece) {
        const auto v = SampleVoice::make(note(3, piece), unity, 0, GuitarSource::electric, PianoVoice::concert, set);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->region.start, 100 + piece);
        // The voice points into the set's sample data rather than holding a copy, so the set must
        // outlive the voice.
        EXPECT_EQ(v->samples, set.data().data());
    }
    EXPECT_EQ(SampleVoice::make(note(0, 60), unity, 0, GuitarSource::electric, PianoVoice::bright, set)->region.start, 2);
    EXPECT_EQ(SampleVoice::make(note(1, 52), unity, 0, GuitarSource::nylon, PianoVoice::concert, set)->region.start, 3);
    EXPECT_EQ(SampleVoice::make(note(22, 60), unity, 0, GuitarSource::electric, PianoVoice::concert, set)->region.start, 4);
    EXPECT_FALSE(SampleVoice::make(note(0, 61), unity, 0, GuitarSource::electric, PianoVoice::concert, set));
    EXPECT_FALSE(SampleVoice::make(note(1, 52), unity, 0, GuitarSource::steel, PianoVoice::concert, set));
    EXPECT_FALSE(SampleVoice::make(note(0, 60), unity, 0, GuitarSource::electric, PianoVoice::concert, Ensemble()));
}

// Exact expectations at the unity tone settings, per sound class.
TEST(SampleVoiceMake, FactorsAtUnityToneSettings) {
    // The expected values of one sound class: base is the cut-off in Hz before velocity and
    // brightness, attack the gain gained per frame, and release a length in frames.
    struct Case {
        const char* what;
        std::int64_t t, n;
        PianoVoice piano;
        double level, brightness, base;
        float attack;
        std::int64_t release;
        double decaySeconds, vibrato;
        float buzz;
    };
    using P = PianoVoice;
    // Sustained sounds share a 530-frame attack, a 10,500-frame release and a 60-second decay,
    // while struck and plucked ones start within 36 frames, drums within 9. Sums such as 0.65 + 2
    // * 0.12 keep the stepwise rule for the Chinese instruments visible; that one comes to 0.89.
    const std::vector<Case> cases{
        {"concert piano", 0, 60, P::concert, 0.27, 1.0, 1000, 1.0f / 36, 5700, 3.8, 0, 0},
        {"bright piano", 0, 60, P::bright, 0.27, 1.85, 1000, 1.0f / 36, 5700, 3.8, 0, 0},
        {"felt piano", 0, 60, P::felt, 0.27, 0.25, 1000, 1.0f / 36, 5700, 1.45, 0, 0},
        {"upright piano", 0, 60, P::upright, 0.27, 0.8, 1000, 1.0f / 36, 5700, 2.1, 0, 0},
        {"guitar", 1, 60, P::concert, 0.31, 1.0, 1000, 1.0f / 36, 2100, 4.3, 0, 0},
        {"bass", 2, 40, P::concert, 0.43, 1.0, 1000, 1.0f / 36, 1700, 2.7, 0, 0},
        {"kick drum", 3, 0, P::concert, 0.79, 1.0, 2600, 1.0f / 9, 5700, 4.0, 0, 0},
        {"pedal hi-hat", 3, 10, P::concert, 0.30, 1.0, 2600, 1.0f / 9, 5700, 4.0, 0, 0},
        {"organ", 5, 60, P::concert, 0.25, 1.0, 1000, 1.0f / 530, 10500, 60, 0, 0},
        {"harp", 6, 60, P::concert, 0.25, 1.0, 1000, 1.0f / 36, 5700, 2.7, 0, 0},
        {"guzheng", 7, 60, P::concert, 0.25, 0.65, 1000, 1.0f / 36, 5700, 1.1, 0, 0.154f},
        {"erhu", 8, 70, P::concert, 0.25, 0.77, 1000, 1.0f / 530, 10500, 60, 0.0048, 0},
        {"violin", 9, 70, P::concert, 0.29, 1.0, 1000, 1.0f / 530, 10500, 60, 0, 0},
        {"double bass", 12, 40, P::concert, 0.29, 1.0, 1000, 1.0f / 530, 10500, 60, 0, 0},
        {"tuba", 20, 40, P::concert, 0.25, 1.0, 1000, 1.0f / 530, 10500, 60, 0, 0},
        {"timpani", 21, 45, P::concert, 0.25, 1.0, 1000, 1.0f / 36, 5700, 2.7, 0, 0},
        {"accordion (GM 21)", 22, 60, P::concert, 0.25, 1.0, 1000, 1.0f / 530, 10500, 60, 0, 0},
        {"harpsichord extra (GM 6)", 26, 60, P::concert, 0.25, 1.0, 1000, 1.0f / 36, 5700, 2.7, 0, 0},
        {"bagpipes (GM 109)", 58, 60, P::concert, 0.25, 1.0, 1000, 1.0f / 530, 10500, 60, 0, 0},
        {"guqin (Chinese, GM 25)", 79, 60, P::concert, 0.25, 0.65 + 2 * 0.12, 1000, 1.0f / 36, 5700, 0.8 + 1 * 0.3, 0,
         0.06f + 4 * 0.047f},
        {"gaohu (Chinese, GM 40)", 88, 70, P::concert, 0.25, 0.65 + 4 * 0.12, 1000, 1.0f / 530, 10500, 60,
         0.002 + 4 * 0.0014, 0},
    };
    for (const Case& c : cases) {
        for (std::int64_t v : {40, 96, 127}) {
            // One zone at exactly the key the note needs.
            const auto key = SampleVoice::key(c.t, c.n, GuitarSource::electric, c.piano);
            ASSERT_TRUE(key) << c.what;
            // The key comes from key() itself, whose values have their own test, so this test
            // depends only on the factors. A loopEnd of 0 means the zone has no loop.
            const std::string index = "{\"" + std::to_string(*key) +
                                      "\":{\"start\":0,\"count\":100,\"loopStart\":0,\"loopEnd\":0,\"speed\":1.5,"
                                      "\"gain\":0.625}}";
            const testing::SampleSetFolder folder(testing::rampData(), index);
            const Ensemble set = Ensemble::load(folder.resources());
            const auto voice = SampleVoice::make(note(c.t, c.n, v), unity, 0, GuitarSource::electric, c.piano, set);
            ASSERT_TRUE(voice) << c.what;
            SCOPED_TRACE(std::string(c.what) + " velocity " + std::to_string(v));
            const double vel = static_cast<double>(v);
            EXPECT_EQ(voice->speed, 1.5);
            // Dividing by 32768 brings 16-bit samples to a range of about -1 to 1.
            EXPECT_FLOAT_EQ(voice->scale, static_cast<float>(0.625 * c.level * std::pow(vel / 96, 1.25) / 32768));
            // At velocity 127 a concert piano gets 1.64 * 1000 = 1640 Hz. The next line turns the
            // frequency into the coefficient of a one-pole low-pass at 44,100 frames per second.
            const double fc = static_cast<float>(c.brightness) * std::min((vel / 127 + 0.64) * c.base, 20000.0);
            EXPECT_FLOAT_EQ(voice->filter, static_cast<float>(1 - std::exp(-2 * std::numbers::pi * fc / 44100)));
            EXPECT_EQ(voice->attack, c.attack);
            EXPECT_EQ(voice->release, c.release);
            // The envelope is multiplied by this once per frame, so after decaySeconds it has
            // fallen to 1/e, about 37 %.
            EXPECT_FLOAT_EQ(voice->decay, static_cast<float>(std::exp(-1 / (c.decaySeconds * 44100))));
            EXPECT_NEAR(voice->vibrato, c.vibrato, 1e-12);
            EXPECT_FLOAT_EQ(voice->buzz, c.buzz);
            // The resonance frequency depends on the instrument number alone and stays within 265
            // to 1294 Hz. Instrument 7 gives 497 + 265 = 762 Hz; for instrument 88 the product
            // 6248 wraps to 68, giving 333 Hz.
            const double hz = (71 * c.t) % 1030 + 265;
            EXPECT_FLOAT_EQ(voice->body, static_cast<float>(2 * std::numbers::pi * hz / 44100));
            EXPECT_EQ(voice->phase, 0);
            EXPECT_EQ(voice->envelope, 1.0f);
            EXPECT_EQ(voice->lp, 0.0f);
            EXPECT_EQ(voice->state1, 0.0f);
            EXPECT_EQ(voice->state2, 0.0f);
        }
    }
}

TEST(SampleVoiceMake, ToneSettingsScaleLevelCutOffAndLength) {
    const std::string index =
        R"({"640":{"start":0,"count":100,"loopStart":0,"loopEnd":0,"speed":1,"gain":1}})";  // organ, pitch 0
    const testing::SampleSetFolder folder(testing::rampData(), index);
    const Ensemble set = Ensemble::load(folder.resources());
    const auto base = SampleVoice::make(note(5, 0), unity, 0, GuitarSource::electric, PianoVoice::concert, set);
    // Level 1.5 is twice the neutral 0.75, so the scale doubles. Half a unit of brightness raises
    // the cut-off by 2.1 octaves, and half a unit of length multiplies the times by 2 to the power
    // 1.3.
    const std::vector<double> tone{1.5, 0.5, 1.0};
    const auto shaped = SampleVoice::make(note(5, 0), tone, 0, GuitarSource::electric, PianoVoice::concert, set);
    ASSERT_TRUE(base && shaped);
    EXPECT_FLOAT_EQ(shaped->scale, 2 * base->scale);
    // Velocity 96 gives about 1396 Hz, and the factor of about 4.29 lifts it to about 5984 Hz,
    // still below the 20 kHz limit.
    const double fc = (96 / 127.0 + 0.64) * 1000 * std::exp2(2.1);
    EXPECT_FLOAT_EQ(shaped->filter, static_cast<float>(1 - std::exp(-2 * std::numbers::pi * fc / 44100)));
    // About 2.46, applied to release and decay alike. The release is cut to whole frames, here
    // 25,854.
    const double length = std::exp2(1.3);
    EXPECT_EQ(shaped->release, static_cast<std::int64_t>(10500 * length));
    EXPECT_FLOAT_EQ(shaped->decay, static_cast<float>(std::exp(-1 / (length * 60 * 44100))));

    // The cut-off stops at 20 kHz however bright the tone.
    const std::vector<double> bright{0.75, 3, 0.5};
    const auto top = SampleVoice::make(note(5, 0, 127), bright, 0, GuitarSource::electric, PianoVoice::concert, set);
    EXPECT_FLOAT_EQ(top->filter, static_cast<float>(1 - std::exp(-2 * std::numbers::pi * 20000 / 44100)));

    // Settings that give no finite sound give no voice rather than a voice that plays NaN.
    const std::vector<double> broken{std::nan(""), 0, 0.5};
    EXPECT_FALSE(SampleVoice::make(note(5, 0), broken, 0, GuitarSource::electric, PianoVoice::concert, set));
    // Unlike the NaN above, this is a finite setting whose derived length is not finite, so
    // checking the inputs alone would not catch it.
    const std::vector<double> endless{0.75, 0, 1e6};
    EXPECT_FALSE(SampleVoice::make(note(5, 0), endless, 0, GuitarSource::electric, PianoVoice::concert, set));
}

TEST(SampleVoiceMake, DrumHitsVaryByTheRunningCounter) {
    const testing::SampleSetFolder folder;
    const Ensemble set = Ensemble::load(folder.resources());
    // The speed factor repeats every four hits, so counter 7 acts like 3 and 4001 like 1. The
    // large counter shows that the pattern does not depend on small values.
    const std::vector<std::pair<std::int64_t, double>> cases{{0, 1.0}, {1, 1.004}, {2, 0.996}, {3, 1.009},
                                                             {4, 1.0}, {7, 1.009}, {4001, 1.004}};
    for (const auto& [counter, factor] : cases) {
        const auto v = SampleVoice::make(note(3, 2), unity, counter, GuitarSource::electric, PianoVoice::concert, set);
        EXPECT_EQ(v->speed, 1.0 * factor) << counter;
    }
    // Other instruments keep the zone's speed whatever the counter.
    EXPECT_EQ(SampleVoice::make(note(22, 60), unity, 3, GuitarSource::electric, PianoVoice::concert, set)->speed, 1.5);
}

// A voice over the fixture ramp with a transparent filter and no attack, decay or release shaping, so
// that its output is the interpolated sample itself.
SampleVoice plainVoice(SampleZone zone, double speed) {
    // A filter of 1 makes the low-pass follow its input exactly, and an attack of 1 gives gain 0
    // at age 0 and full gain from age 1. The zone's own speed and gain are not applied here, and
    // the caller must set samples before rendering.
    SampleVoice v;
    v.region = zone;
    v.speed = speed;
    v.scale = 1;
    v.filter = 1;
    v.attack = 1;
    v.decay = 1;
    v.release = 1000;
    return v;
}

struct Buffers {
    // The vectors start at zero, which matters because render adds to what it finds.
    explicit Buffers(std::size_t n) : left(n), right(n), send(n) {}
    std::vector<float> left, right, send;
};

class SampleVoiceRender : public ::testing::Test {
protected:
    // The fixture owns the samples that its voices point to, so they stay valid for the whole
    // test.
    std::vector<std::int16_t> data = [] {
        std::vector<std::int16_t> d;
        for (std::int64_t k = 0; k < testing::rampSamples; ++k) d.push_back(rampSample(k));
        return d;
    }();
    SampleVoice voice(SampleZone zone, double speed) {
        SampleVoice v = plainVoice(zone, speed);
        v.samples = data.data();
        return v;
    }
    // Mono render of `frames` frames from the note-on at 0, released far later.
    std::vector<float> mono(SampleVoice& v, std::size_t frames, bool* sounding = nullptr) {
        Buffers b(frames);
        // The empty right span selects mono, where the pan has no effect. The voice is passed by
        // reference, so callers can inspect the phase it has reached.
        const bool result = v.render(b.left, b.send, 0, 0, 1'000'000, 0, {}, 0, 1, 0);
        if (sounding) *sounding = result;
        return b.left;
    }
};

TEST_F(SampleVoiceRender, FirstFrameIsSilentThenInterpolates) {
    SampleVoice v = voice({10, 50, 0, 0, 0.5, 1}, 0.5);
    const auto out = mono(v, 6);
    EXPECT_EQ(out[0], 0.0f);  // attack gain 0 at age 0
    // Frame i reads position i / 2 of the zone.
    for (std::size_t i = 1; i < out.size(); ++i) {
        const double pos = 0.5 * static_cast<double>(i);
        const auto k = static_cast<std::int64_t>(pos);
        const float a = rampSample(10 + k), b = rampSample(11 + k);
        EXPECT_FLOAT_EQ(out[i], a + (b - a) * static_cast<float>(pos - static_cast<double>(k))) << i;
    }
    // Six frames at 0.5 each; the phase already stands at the position the next frame would read.
    EXPECT_DOUBLE_EQ(v.phase, 3.0);
}

TEST_F(SampleVoiceRender, LoopInterpolatesFromItsLastSampleToItsStart) {
    // Loop 20 ..< 30 of a zone at 40; start reading half a sample before the loop end.
    SampleVoice v = voice({40, 60, 20, 30, 1, 1}, 1);
    v.phase = 29.5;
    const auto out = mono(v, 4);
    // Frame 1 reads 30.5 → wrapped to 20.5; frame 2 → 21.5. Frame 0 is silent by the attack.
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[1], rampSample(60) + (rampSample(61) - rampSample(60)) * 0.5f);
    // Directly check the wrap: a voice with a full attack, read at 29.5.
    SampleVoice w = voice({40, 60, 20, 30, 1, 1}, 1);
    w.phase = 29.5;
    Buffers b(2);
    // The buffer starts at frame 100 of the note, so even its first frame has full gain and the
    // blend at 29.5 becomes audible.
    w.render(b.left, b.send, 100, 0, 1'000'000, 0, {}, 0, 1, 0);  // age ≥ 100: attack complete
    // Position 29.5 lies between zone sample 29, which is data index 69, and the loop start at
    // index 60. The plain neighbour at index 70 would be outside the loop.
    EXPECT_FLOAT_EQ(b.left[0], rampSample(69) + (rampSample(60) - rampSample(69)) * 0.5f);
    EXPECT_FLOAT_EQ(b.left[1], rampSample(60) + (rampSample(61) - rampSample(60)) * 0.5f);
}

TEST_F(SampleVoiceRender, ZoneWithoutLoopEndsAtItsLastSample) {
    SampleVoice v = voice({10, 10, 0, 0, 1, 1}, 1);
    bool sounding = true;
    const auto out = mono(v, 20, &sounding);
    EXPECT_FALSE(sounding);
    // Positions 0 … 8 are read (frame 0 silent); position 9 = count − 1 ends the voice.
    for (std::size_t i = 1; i < 9; ++i) EXPECT_EQ(out[i], rampSample(10 + static_cast<std::int64_t>(i))) << i;
    for (std::size_t i = 9; i < 20; ++i) EXPECT_EQ(out[i], 0.0f) << i;
}

TEST_F(SampleVoiceRender, LoopEndingOnTheLastSampleKeepsLooping) {
    // loopEnd = count: the last sample is inside the loop, and the voice must not end there.
    SampleVoice v = voice({30, 20, 10, 20, 1, 1}, 1);
    bool sounding = false;
    const auto out = mono(v, 200, &sounding);
    EXPECT_TRUE(sounding);
    // Frame 20 is the first to wrap, back to position 10, and frame 25 reads 10 + 15 % 10 = 15.
    for (std::size_t i = 20; i < 200; ++i) {
        const std::int64_t pos = 10 + (static_cast<std::int64_t>(i) - 10) % 10;
        EXPECT_EQ(out[i], rampSample(30 + pos)) << i;
    }
    EXPECT_GE(v.phase, 10.0);
    // The upper bound is inclusive because wrapping waits until the next read: frame 199 reads
    // position 19 and leaves the phase at 20.
    EXPECT_LE(v.phase, 20.0);
}

TEST_F(SampleVoiceRender, WildPositionsNeverReadOutsideTheZone) {
    struct Case {
        const char* what;
        SampleZone zone;
        double speedScale, speedStep;
        bool sounding;
    };
    // On a loop, a step of 1e300 is folded back by the remainder and the voice goes on. An
    // infinite phase has no remainder and becomes NaN, which ends the voice as a negative phase
    // does. In the last case the phase runs 0, 1, 1.5, 1.5, 1, 0, -1.5 and the voice ends at frame
    // 6.
    const std::vector<Case> cases{
        {"huge speed on a loop", {40, 30, 5, 25, 1e300, 1}, 1, 0, true},
        {"huge speed without a loop", {40, 30, 0, 0, 1e300, 1}, 1, 0, false},
        {"infinite pitch factor", {40, 30, 5, 25, 1, 1}, INFINITY, 0, false},
        {"NaN pitch factor", {40, 30, 5, 25, 1, 1}, NAN, 0, false},
        {"negative pitch factor", {40, 30, 5, 25, 1, 1}, -3, 0, false},
        {"ramp into negative", {40, 30, 5, 25, 1, 1}, 1, -0.5, false},
    };
    for (const Case& c : cases) {
        SampleVoice v = voice(c.zone, c.zone.speed);
        Buffers b(64);
        const bool sounding = v.render(b.left, b.send, 0, 0, 1'000'000, 0, {}, 0, c.speedScale, c.speedStep);
        const auto& out = b.left;
        EXPECT_EQ(sounding, c.sounding) << c.what;
        // Interpolating between two samples of the rising ramp stays between their values, so
        // anything outside lo to hi, apart from silence, must have been read from beyond the zone.
        const float lo = rampSample(c.zone.start), hi = rampSample(c.zone.start + c.zone.count - 1);
        for (float x : out) {
            EXPECT_TRUE(std::isfinite(x)) << c.what;
            EXPECT_TRUE(x == 0 || (x >= lo && x <= hi)) << c.what << ": " << x;
        }
    }
}

TEST_F(SampleVoiceRender, RangeReleaseAndResult) {
    const SampleZone zone{0, 200, 100, 190, 1, 1};
    // A note from frame 10 to 20 with a release of 8, rendered in a 64-frame buffer starting at 0.
    SampleVoice v = voice(zone, 1);
    v.release = 8;
    Buffers b(64);
    // False because the buffer reaches the end of the release at frame 20 + 8 = 28.
    EXPECT_FALSE(v.render(b.left, b.send, 0, 10, 20, 0, {}, 0, 1, 0));
    for (std::size_t i = 0; i <= 10; ++i) EXPECT_EQ(b.left[i], 0.0f) << i;  // before and at the note-on
    for (std::size_t i = 28; i < 64; ++i) EXPECT_EQ(b.left[i], 0.0f) << i;  // after the release
    for (std::size_t i = 11; i < 28; ++i) {
        // The fade is squared: frame 20 still has full gain, frame 24 has (4/8)² = 1/4, and frame
        // 27, the last one, has 1/64.
        const float r = std::min(static_cast<float>(28 - static_cast<std::int64_t>(i)) / 8.0f, 1.0f);
        EXPECT_FLOAT_EQ(b.left[i], r * r * rampSample(static_cast<std::int64_t>(i) - 10)) << i;
    }

    // Split across buffers the voice keeps sounding until the buffer that reaches the release's end.
    SampleVoice w = voice(zone, 1);
    w.release = 8;
    Buffers first(16), second(16);
    // The first buffer ends at frame 16, before 28, so the voice goes on; the second one contains
    // frame 28. The same voice object must be used for both calls, since it carries phase and
    // envelope across.
    EXPECT_TRUE(w.render(first.left, first.send, 0, 10, 20, 0, {}, 0, 1, 0));
    EXPECT_FALSE(w.render(second.left, second.send, 16, 10, 20, 0, {}, 0, 1, 0));
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(first.left[i], b.left[i]) << i;
        EXPECT_EQ(second.left[i], b.left[16 + i]) << i;
    }

    // A voice whose envelope has died away reports false even before the release.
    SampleVoice quiet = voice(zone, 1);
    // Halving per frame takes the envelope below the 0.00001 threshold after 17 frames, while the
    // release would last until frame 2000, so the envelope alone causes the false result.
    quiet.decay = 0.5f;
    Buffers c(32);
    EXPECT_FALSE(quiet.render(c.left, c.send, 0, 0, 1000, 0, {}, 0, 1, 0));
}

TEST_F(SampleVoiceRender, PanRightAndSend) {
    const SampleZone zone{0, 200, 100, 190, 1, 1};
    SampleVoice mono = voice(zone, 1), stereo = voice(zone, 1);
    Buffers m(32), s(32);
    mono.render(m.left, m.send, 0, 0, 1000, 0.25f, {}, 0.5f, 1, 0);
    stereo.render(s.left, s.send, 0, 0, 1000, 0.25f, s.right, 0.5f, 1, 0);
    // Starts at 1 because the attack leaves frame 0 silent. The send takes the signal before
    // panning, so it is the same for mono and stereo, and the squares of the two pan gains, 0.5
    // and 1.5, add up to 2.
    for (std::size_t i = 1; i < 32; ++i) {
        const float out = rampSample(static_cast<std::int64_t>(i));
        EXPECT_FLOAT_EQ(m.left[i], out) << "mono ignores the pan";
        EXPECT_FLOAT_EQ(s.left[i], out * std::sqrt(0.5f));
        EXPECT_FLOAT_EQ(s.right[i], out * std::sqrt(1.5f));
        EXPECT_FLOAT_EQ(m.send[i], out * 0.25f);
        EXPECT_FLOAT_EQ(s.send[i], out * 0.25f);
        EXPECT_EQ(m.right[i], 0.0f);
    }

    // Output adds to what the buffers hold.
    SampleVoice again = voice(zone, 1);
    again.render(m.left, m.send, 0, 0, 1000, 0.25f, {}, 0, 1, 0);
    EXPECT_FLOAT_EQ(m.left[5], 2 * rampSample(5));
}

TEST_F(SampleVoiceRender, PitchRampStartsAtTheFirstRenderedFrame) {
    const SampleZone zone{0, 200, 0, 0, 0.5, 1};
    SampleVoice v = voice(zone, 0.5);
    Buffers b(40);
    // Note-on at frame 10: the ramp starts there with factor 1.2 and grows 0.01 per frame.
    v.render(b.left, b.send, 0, 10, 1000, 0, {}, 0, 1.2, 0.01);
    // Thirty of the forty frames are rendered, giving (36 + 4.35) * 0.5 = 20.175. Counting the
    // ramp from the start of the buffer would begin at factor 1.3 instead.
    double expected = 0;
    for (int j = 0; j < 30; ++j) expected += (1.2 + 0.01 * j) * 0.5;
    EXPECT_NEAR(v.phase, expected, 1e-9);
}

TEST_F(SampleVoiceRender, VibratoScoopsThePitchAtTheStart) {
    const SampleZone zone{0, 200, 0, 0, 0.01, 1};
    SampleVoice v = voice(zone, 0.01);
    v.vibrato = 0.005;
    Buffers b(100);
    v.render(b.left, b.send, 0, 0, 1000, 0, {}, 0, 1, 0);
    // The formula can omit the limits on dip and swell, since ages below 100 stay far from both
    // 2,800 and 13,000.
    double expected = 0;
    for (int age = 0; age < 100; ++age)
        expected += 0.01 * (1 + std::sin(age * 0.00076) * (age / 13000.0) * 0.005 - 0.014 * (1 - age / 2800.0));
    EXPECT_NEAR(v.phase, expected, 1e-12);
    // Without the dip, 100 frames at 0.01 would bring the phase to about 1.
    EXPECT_LT(v.phase, 1.0);  // about 1.4 % flat at first
}

TEST_F(SampleVoiceRender, RenderingAllocatesNothing) {
    const testing::SampleSetFolder folder;
    const Ensemble set = Ensemble::load(folder.resources());
    auto v = SampleVoice::make(note(8, 60), unity, 0, GuitarSource::electric, PianoVoice::concert, set);
    ASSERT_FALSE(v);  // no erhu zone in the fixture
    auto u = SampleVoice::make(note(22, 60), unity, 0, GuitarSource::electric, PianoVoice::concert, set);
    ASSERT_TRUE(u);
    // A vibrato above 0 switches on the resonance as well, so one field covers both paths.
    u->vibrato = 0.004;  // exercise the resonance and vibrato paths too
    // The set, the voice and the buffers are created before the counter, so that their own
    // allocations stay out of the count.
    Buffers b(512);
    testing::AllocationCounter counter;
    // Eight blocks cover 4,096 frames, so the note's end at 3,000 falls inside the sixth block and
    // the release is rendered as well.
    for (int block = 0; block < 8; ++block)
        u->render(b.left, b.send, block * 512, 0, 3000, 0.2f, b.right, -0.3f, 1, 0.0001);
    EXPECT_EQ(counter.allocations(), 0u);
}

}  // namespace
}  // namespace quillmar::engine
