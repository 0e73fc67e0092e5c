/*
 * Exercises the mixer by feeding it songs and notes, rendering blocks of samples and comparing
 * them with a formula, a single voice's own render or a second mixer set up slightly differently.
 * A typical test configures the room, guitar bus or scenes from a Song, adds notes at absolute
 * frames, then calls fill, which also moves the mixer's clock on by the frames it rendered. Voice
 * lists and scheduling state are read under the mixer's lock, in a scope that ends before the next
 * fill on that mixer. Many comparisons are bit exact, so the order in which notes are added
 * matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

#include "support/AllocationCounter.h"
#include "SampleSetFixture.h"
#include "engine/Mixer.h"
#include "engine/FastTanh.h"

namespace quillmar::engine {
namespace {

// Every note sounds as the mixer's own tone voice.
const Ensemble& noSamples() {
    // Static, so the reference and its address stay valid after the call; the hi-hat test keeps a
    // pointer to this set and compares it with another one.
    static const Ensemble set;
    return set;
}

// The default velocity of 96 is the one at which a note sounds at full gain: the tone test expects
// 48 to halve it.
Note note(std::int64_t t, std::int64_t n, std::int64_t v = 96) {
    Note x;
    x.t = t;
    x.n = n;
    x.v = v;
    return x;
}

// Renders through the one-buffer form of fill. Each call continues where the last one ended, since
// the clock moves on by the given number of frames.
std::vector<float> mono(Mixer& m, std::size_t frames) {
    std::vector<float> out(frames);
    m.fill(out);
    return out;
}

struct Stereo {
    std::vector<float> left, right;
};

Stereo stereo(Mixer& m, std::size_t frames) {
    Stereo out{std::vector<float>(frames), std::vector<float>(frames)};
    m.fill(out.left, std::span<float>(out.right));
    return out;
}

// A take holds one sample per frame, so the length here is also the number of frames it can sound.
Take constant(std::size_t length, float value) { return std::make_shared<const std::vector<float>>(length, value); }

// The fixed default seed gives two calls with the same arguments the same samples, so a failure
// can be repeated.
Take noise(std::size_t length, float level, unsigned seed = 7) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> u(-level, level);
    std::vector<float> v(length);
    for (float& x : v) x = u(random);
    return std::make_shared<const std::vector<float>>(std::move(v));
}

// A rig without pedals: the bus only applies its output level.
GuitarRig plain(double output) {
    GuitarRig rig;
    rig.output = output;
    return rig;
}

// A step is a sixteenth note, 15 / bpm seconds long, and a bar has 16 of them. At 96 bpm that is
// 0.15625 s * 16 = 2.5 s, or 110,250 frames.
std::int64_t barFrames(const Song& song) { return std::llround(15.0 / static_cast<double>(song.bpm) * 16 * 44'100); }

// Returns the ids in list order, oldest voice first. It takes the mixer's lock itself, so callers
// must not hold it.
std::vector<Uuid> ids(const Mixer& m) {
    std::lock_guard guard(m.lock);
    std::vector<Uuid> out;
    for (const auto& s : m.sounds()) out.push_back(s->id);
    return out;
}

// The reference is a sine read from a 2,048-step table, with exponential decay, passed through
// tanh. It has no room part although the default room is enabled, so tone voices on these tracks
// must not feed the room. The small tolerance leaves space for the mixer's fast tanh; left and
// right must still match bit for bit.
TEST(Mixer, ToneVoicesFollowTheirPitchDecayAndGain) {
    struct Case {
        const char* name;
        std::int64_t t, n, v;
        float level;
        std::vector<double> tone;  // empty: the default tone settings
        double frequency, tau, gain;
    };
    // Each row carries its own expected gain. In the fourth, a tone level of 1.5 against the
    // default 0.75 doubles the gain and velocity 48 against 96 halves it, so the product is 0.105
    // again; applying only one of the two would give 0.21 or 0.0525. Pitches 57, 69 and 81 are an
    // octave apart, hence 220, 440 and 880 Hz.
    const std::vector<Case> cases{
        {"pitch 69 at half level", 0, 69, 96, 0.5f, {}, 440, 15'360, 0.105 * 0.5},
        {"accented click", -1, 1, 96, 1, {}, 1'700, 795, 0.105},
        {"plain click", -1, 0, 96, 1, {}, 1'120, 795, 0.105},
        {"tone level and velocity", 5, 81, 48, 1, {1.5, 0.5, 0.5, 0.15}, 880, 15'360, 0.105 * 1.5 * 0.5 / 0.75},
        {"extra instrument", 106, 57, 96, 1, {}, 220, 15'360, 0.105},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Song song;
        if (!c.tone.empty()) song.tones[c.t] = c.tone;
        song.pan[c.t] = 0.8;  // tone voices ignore pans
        Mixer m(noSamples());
        m.setRoom(song, 0, 0, false);
        m.add(note(c.t, c.n, c.v), 0, 44'100, song, {}, c.level);
        const Stereo out = stereo(m, 4'096);
        for (std::size_t i = 0; i < out.left.size(); ++i) {
            const double a = static_cast<double>(i);
            // The phase is cut down to a whole table step, not interpolated. For 440 Hz at frame
            // 10, 440 * 10 * 2,048 / 44,100 = 204.3, so step 204 is used; a smooth sine would miss
            // the tolerance.
            const auto j = static_cast<std::int64_t>(c.frequency * a * 2'048 / 44'100) % 2'048;
            const double d =
                std::sin(static_cast<double>(j) * std::numbers::pi / 1'024) * std::exp(-a / c.tau) * c.gain;
            ASSERT_NEAR(out.left[i], std::tanh(d), 2e-6) << i;
            ASSERT_EQ(out.left[i], out.right[i]) << i;
        }
    }
}

// A rejected note must leave no voice behind, and a bad level must not reach the output, where a
// single NaN would spread through the sums.
TEST(Mixer, NotesOnTracksOutsideTheTableOrWithoutAFiniteSoundAreDropped) {
    struct Case {
        std::int64_t t;
        std::int64_t frames;
        float level;
        bool kept;
    };
    // Tracks -1 to 106 are accepted, and the rows test both ends and the first value beyond each.
    // A negative length and a level that is NaN or infinite are refused even on a valid track.
    const std::vector<Case> cases{
        {-2, 100, 1, false}, {107, 100, 1, false}, {1'000, 100, 1, false},
        {0, -5, 1, false},   {0, 100, NAN, false}, {0, 100, INFINITY, false},
        {-1, 100, 1, true},  {106, 100, 1, true},  {4, 100, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        Mixer m(noSamples());
        m.add(note(c.t, 60), 0, c.frames, Song{}, {}, c.level);
        EXPECT_EQ(ids(m).size(), c.kept ? 1u : 0u);
        const std::vector<float> out = mono(m, 256);
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float x) { return std::isfinite(x); }));
    }
}

// Four seconds are 176,400 frames, counted from the start at frame 1,000. Tracks 3 and 21 get that
// stop in place of the 10 frames asked for, while the other tracks stop at 1,000 + 10.
TEST(Mixer, DrumsAndTimpaniRingForFourSecondsWhateverTheirLength) {
    struct Case {
        std::int64_t t;
        std::int64_t stop;
    };
    for (const Case& c :
         std::vector<Case>{{3, 1'000 + 176'400}, {21, 1'000 + 176'400}, {0, 1'010}, {-1, 1'010}, {4, 1'010}}) {
        SCOPED_TRACE(c.t);
        Mixer m(noSamples());
        m.add(note(c.t, 2), 1'000, 10, Song{}, constant(10, 0.1f), 1);
        std::lock_guard guard(m.lock);
        ASSERT_EQ(m.sounds().size(), 1u);
        EXPECT_EQ(m.sounds()[0]->stop, c.stop);
    }
}

// The choke moves the ringing voice's stop back so that its release ends 500 frames after the
// closing hit. A tone voice lasts 4,000 frames beyond its stop, so with the hit at 10,000 the stop
// becomes 6,500 and the voice is gone at 10,500.
TEST(Mixer, ClosingHiHatEndsTheOpenHiHatFiveHundredFramesAfterItsStart) {
    struct Case {
        const char* name;
        std::int64_t closing;  // drum piece of the second hit
        bool choked;
    };
    const testing::SampleSetFolder folder;
    const Ensemble samples = Ensemble::load(folder.resources());
    const std::int64_t hit = 10'000;
    for (const Ensemble* set : {&noSamples(), &samples}) {
        for (const Case& c : std::vector<Case>{{"closed", 2, true}, {"pedal", 10, true}, {"snare", 1, false}}) {
            SCOPED_TRACE(std::string(c.name) + (set == &samples ? " sampled" : " tone"));
            Mixer m(*set);
            m.add(note(3, 5), 0, 100, Song{}, {}, 1);      // open hi-hat, ringing
            m.add(note(0, 5), 0, 200'000, Song{}, {}, 1);  // pitch 5 on another track is no hi-hat
            m.add(note(3, c.closing), hit, 100, Song{}, {}, 1);
            {
                std::lock_guard guard(m.lock);
                // The voices stand in the order they were added, so index 0 is the open hi-hat and
                // index 1 the note with the same pitch on track 0.
                const Sound& open = *m.sounds()[0];
                EXPECT_EQ(open.sampleVoice.has_value(), set == &samples);
                if (c.choked)
                    EXPECT_EQ(open.stop + open.release(), hit + 500);
                else
                    EXPECT_EQ(open.stop, 176'400);
                EXPECT_EQ(m.sounds()[1]->stop, 200'000);
            }
            if (set == &samples) continue;  // the fixture's short drum zones run out long before the hit
            // Stops one frame short of the expected end, at 10,499, where all three voices must
            // still be listed. The single frame rendered next reaches 10,500 and removes the
            // choked one, which pins the end to the exact frame.
            std::vector<float> out(hit + 499);
            m.fill(out);
            EXPECT_EQ(ids(m).size(), 3u);
            out.resize(1);
            m.fill(out);
            EXPECT_EQ(ids(m).size(), c.choked ? 2u : 3u);
        }
    }
}

// The second mixer never receives the first note. Equal output sample for sample shows that the
// dropped voice leaves at once, without a fade, and that the other 64 keep their order in the sum.
TEST(Mixer, TheSixtyFifthVoiceDropsTheOldestAtOnce) {
    Song song;
    std::vector<Note> notes;
    for (int k = 0; k < 65; ++k) notes.push_back(note(0, 40 + k % 40));
    Mixer full(noSamples()), rest(noSamples());
    for (int k = 0; k < 65; ++k) {
        // Both mixers get the same Note objects, so the ids are shared and the two voice lists
        // hold the same 64 notes.
        full.add(notes[static_cast<std::size_t>(k)], 0, 20'000, song, {}, 1);
        if (k > 0) rest.add(notes[static_cast<std::size_t>(k)], 0, 20'000, song, {}, 1);
    }
    const std::vector<Uuid> kept = ids(full);
    ASSERT_EQ(kept.size(), 64u);
    EXPECT_EQ(kept.front(), notes[1].id);
    EXPECT_EQ(kept.back(), notes[64].id);
    EXPECT_EQ(mono(full, 2'048), mono(rest, 2'048));
}

// Drives everything far past full scale: takes with samples up to 40, note level 50, full sends,
// hard pans and the guitar boosted. Only the output curve can bring such sums back into range.
TEST(Mixer, OutputNeverLeavesPlusMinusOne) {
    for (bool legacy : {true, false}) {
        SCOPED_TRACE(legacy ? "legacy room" : "hall");
        Song song;
        song.reverb.legacy = legacy;
        song.reverb.mix = 1;
        song.reverb.decay = 1;
        song.volume.assign(static_cast<std::size_t>(catalogueSize), 1);
        song.mute.assign(static_cast<std::size_t>(catalogueSize), false);
        song.solo.assign(static_cast<std::size_t>(catalogueSize), false);
        for (std::int64_t t = 0; t < 8; ++t) {
            song.tones[t] = {1, 1, 1, 1};
            song.pan[t] = t % 2 ? 1.0 : -1.0;
        }
        song.rig = plain(1);  // +12 dB on the guitar
        const Take loud = noise(50'000, 40);
        for (bool two : {true, false}) {
            Mixer m(noSamples());
            m.sequence(song, 0, 0, true);
            // 64 notes fill the voice limit without pushing any out. The track runs from -1 to 7:
            // k = 0 gives 0 - 1 = -1, the click track, and k = 7 gives 7.
            for (int k = 0; k < 64; ++k)
                m.add(note(k % 8 - (k % 9 == 0 ? 1 : 0), 30 + k, 127), k * 10, 40'000, song, k % 8 == 4 ? loud : Take{},
                      50);
            // Six blocks make 49,152 frames. The last note starts at 630, stops at 40,630 and, as
            // a tone voice, is gone 4,000 frames later, so the tails are covered as well.
            for (int block = 0; block < 6; ++block) {
                // In the mono case the right channel stays empty and the loop below passes over
                // it. The range check is written so that NaN fails it too.
                const Stereo out = two ? stereo(m, 8'192) : Stereo{mono(m, 8'192), {}};
                for (const auto* channel : {&out.left, &out.right})
                    for (float x : *channel) ASSERT_TRUE(x >= -1 && x <= 1) << x;
            }
        }
    }
}

// The average is taken before the output curve, so each output is first turned back with atanh.
// Averaging the finished left and right samples would give a slightly different value, because
// tanh is not linear.
TEST(Mixer, MonoOutputAveragesTheReverbChannels) {
    Song song;
    song.reverb.legacy = false;
    song.reverb.mix = 1;
    // A quiet take keeps the outputs away from 1, where atanh grows steeply and would blow up
    // rounding errors.
    const Take take = noise(20'000, 0.05f);
    Mixer one(noSamples()), two(noSamples());
    for (Mixer* m : {&one, &two}) {
        m->setRoom(song, 0, 0, false);
        m->add(note(4, 0), 0, 20'000, song, take, 1);
    }
    const std::vector<float> mixed = mono(one, 16'384);
    const Stereo split = stereo(two, 16'384);
    float widest = 0;
    for (std::size_t i = 0; i < mixed.size(); ++i) {
        const double l = std::atanh(split.left[i]), r = std::atanh(split.right[i]);
        ASSERT_NEAR(std::atanh(mixed[i]), (l + r) / 2, 2e-5) << i;
        widest = std::max(widest, std::abs(split.left[i] - split.right[i]));
    }
    EXPECT_GT(widest, 0.001f);  // the hall really is stereo
}

// Channel gains follow the square roots of 1 + pan and 1 - pan, so their squares always add up to
// the same power. For pan 0.5 the ratio of right to left is sqrt(1.5 / 0.5) = sqrt(3), about 1.73.
TEST(Mixer, SampledVoicesArePannedWithConstantPower) {
    const testing::SampleSetFolder folder;
    const Ensemble samples = Ensemble::load(folder.resources());
    Song song;
    // The room adds its own signal to both channels, which would disturb the ratio measured below.
    song.reverb.enabled = false;
    song.pan[0] = 0.5;
    Mixer m(samples);
    m.setRoom(song, 0, 0, false);
    m.add(note(0, 60), 0, 1'000, song, {}, 1);
    {
        std::lock_guard guard(m.lock);
        ASSERT_TRUE(m.sounds()[0]->sampleVoice);
    }
    const Stereo out = stereo(m, 512);
    int compared = 0;
    for (std::size_t i = 0; i < out.left.size(); ++i) {
        // Near zero the quotient of two tiny samples is mostly rounding error. The count after the
        // loop makes sure that enough frames were left to compare.
        if (std::abs(out.left[i]) < 1e-4f) continue;
        EXPECT_NEAR(std::atanh(out.right[i]) / std::atanh(out.left[i]), std::sqrt(3.0), 1e-3) << i;
        ++compared;
    }
    EXPECT_GT(compared, 50);
}

// Both parts place a change at frame 3,000 within a single request of 4,096 frames. The output
// must follow the old settings up to frame 2,999 and the new ones from 3,000 on, with no blend
// between them.
TEST(Mixer, ABlockSplitsExactlyAtACueOrARigChangeInsideOneRequest) {
    const std::int64_t at = 3'000;
    Song song;
    song.rig = plain(0.5);
    const std::int64_t bar = barFrames(song);

    // A hall cue that switches the room off: from its frame the output is the dry signal exactly.
    {
        Song cued = song;
        HallScene off;
        // Bars count from zero, so bar 1 begins one bar length after the song's start. Starting
        // the song at 3,000 minus one bar puts the cue exactly on frame 3,000.
        off.bar = 1;
        off.hall.enabled = false;
        cued.halls = {off};
        Song dry = song;
        dry.reverb.enabled = false;
        Mixer m(noSamples()), reference(noSamples());
        m.sequence(cued, at - bar, 0, false);
        reference.sequence(dry, 0, 0, false);
        for (Mixer* x : {&m, &reference}) x->add(note(1, 57), 0, 8'192, song, {}, 1);
        {
            std::lock_guard guard(m.lock);
            EXPECT_EQ(m.cueCount(), 1u);
        }
        const std::vector<float> out = mono(m, 4'096), expected = mono(reference, 4'096);
        // Guards against a test that proves nothing: if the room had never sounded before the cue,
        // the exact match after it would hold even with the cue ignored. The room's answer takes
        // about 1,300 frames to arrive.
        EXPECT_FALSE(std::equal(out.begin() + 1'300, out.begin() + at, expected.begin() + 1'300));  // the room rang
        for (std::int64_t i = at; i < 4'096; ++i)
            ASSERT_EQ(out[static_cast<std::size_t>(i)], expected[static_cast<std::size_t>(i)]) << i;
        std::lock_guard guard(m.lock);
        EXPECT_FALSE(m.hall().enabled);
        // The only cue has been taken, so the index of the next one has moved past it.
        EXPECT_EQ(m.nextCue(), 1u);
    }

    // A rig change from +12 dB to unity.
    {
        Song loud = song;
        loud.reverb.enabled = false;
        loud.rig = plain(1);
        Song quiet = loud;
        quiet.rig = plain(0.5);
        Song changing = loud;
        RigScene scene;
        // Step 16 is the first step of bar 1, the same frame 3,000 as in the part above.
        scene.step = 16;
        scene.rig = quiet.rig;
        changing.scenes = {scene};
        Mixer m(noSamples()), before(noSamples()), after(noSamples());
        m.sequence(changing, at - bar, 0, false);
        before.sequence(loud, 0, 0, false);
        after.sequence(quiet, 0, 0, false);
        {
            std::lock_guard guard(m.lock);
            // The change is close enough that sequence itself has already built it, so nothing is
            // left for a later prime call.
            EXPECT_EQ(m.builtChanges(), 1u);
            EXPECT_EQ(m.pendingChanges(), 0u);
        }
        for (Mixer* x : {&m, &before, &after}) x->add(note(1, 57), 0, 8'192, song, {}, 1);
        // The two references play the same note with one rig throughout. Plain rigs only scale the
        // signal, so after the change the output can equal a mixer that had the quiet rig from the
        // start.
        const std::vector<float> out = mono(m, 4'096), a = mono(before, 4'096), b = mono(after, 4'096);
        for (std::int64_t i = 0; i < 4'096; ++i) {
            const auto k = static_cast<std::size_t>(i);
            ASSERT_EQ(out[k], i < at ? a[k] : b[k]) << i;
        }
        // Shows that the two rigs are told apart by the comparison; with equal references the loop
        // above would accept a change at any frame.
        EXPECT_NE(a[at + 20], b[at + 20]);
        std::lock_guard guard(m.lock);
        EXPECT_EQ(m.builtChanges(), 0u);
        EXPECT_EQ(m.bus().config(), quiet.rig);
    }
}

// A change moves from pending to built once it lies no more than primeHorizon frames ahead of the
// clock. The first change, about 6,891 frames in, is built by sequence; the far one must wait
// until the clock is exactly primeHorizon before it, and not one frame earlier.
TEST(Mixer, PrimeBuildsOnlyTheRigChangesDueWithinItsHorizon) {
    Song song;
    RigScene near, far;
    near.step = 1;
    near.rig = plain(0.6);
    far.step = 64;
    far.rig = plain(0.7);
    song.scenes = {near, far};
    const std::int64_t farFrame = std::llround(15.0 / 96 * 64 * 44'100);  // 441,000
    Mixer m(noSamples());
    m.sequence(song, 0, 0, false);
    // Reads both counts under one lock and returns them as pending, then built.
    auto counts = [&] {
        std::lock_guard guard(m.lock);
        return std::pair(m.pendingChanges(), m.builtChanges());
    };
    EXPECT_EQ(counts(), std::pair(std::size_t{1}, std::size_t{1}));
    // Advancing does not apply a change, not even one whose frame has passed: the near one stays
    // among the built ones until a block is rendered.
    m.advance(farFrame - Mixer::primeHorizon - 1);
    m.prime();
    EXPECT_EQ(counts(), std::pair(std::size_t{1}, std::size_t{1}));
    m.advance(farFrame - Mixer::primeHorizon);
    m.prime();
    EXPECT_EQ(counts(), std::pair(std::size_t{0}, std::size_t{2}));
    m.advance(farFrame);
    mono(m, 64);  // both are due: the last one wins
    std::lock_guard guard(m.lock);
    EXPECT_EQ(m.bus().config(), far.rig);

    // Without rig automation nothing is scheduled.
    Mixer off(noSamples());
    song.automation = false;
    off.sequence(song, 0, 0, false);
    std::lock_guard offGuard(off.lock);
    EXPECT_EQ(off.pendingChanges() + off.builtChanges(), 0u);
}

// Scenes count only when automation is on and the call asks for sequencing. Then the scene in
// force at the given step replaces the song's own room, and later scenes are queued as cues.
TEST(Mixer, SetRoomSchedulesHallScenesOnlyWithAutomation) {
    Song song;
    song.reverb.mix = 0.4;
    HallScene first, second;
    first.bar = 2;
    first.hall.legacy = false;
    first.hall.mix = 0.7;
    first.sends[0] = 0.9;
    second.bar = 3;
    second.hall.mix = 0.2;
    song.halls = {first, second};
    struct Case {
        const char* name;
        bool automation, sequence;
        std::int64_t step;
        double mix;
        float send0;
        std::size_t cues;
    };
    // Step 40 is in bar 40 / 16 = 2, so the first scene is in force and one cue is left. Step 48
    // is the first of bar 3, so the second scene already applies and none is left; as it sets no
    // send for track 0, the default 0.15 comes back in place of 0.9.
    const std::vector<Case> cases{
        {"automation off", false, true, 40, 0.4, 0.15f, 0},
        {"not sequencing", true, false, 40, 0.4, 0.15f, 0},
        {"before the scenes", true, true, 0, 0.4, 0.15f, 2},
        {"inside the first scene", true, true, 40, 0.7, 0.9f, 1},
        {"on the second scene's bar", true, true, 48, 0.2, 0.15f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        song.reverbAutomation = c.automation;
        Mixer m(noSamples());
        m.setRoom(song, 1'000, c.step, c.sequence);
        std::lock_guard guard(m.lock);
        EXPECT_EQ(m.hall().mix, c.mix);
        EXPECT_EQ(m.volumes()[0], c.send0);
        EXPECT_EQ(m.cueCount(), c.cues);
    }
}

// A stem is rendered at full volume whatever the mute says, so its level is 1 and not 0.6. Bypass
// silences only the space in use; baseSpace keeps the tone setting of 0.3, the fourth tone value.
TEST(Mixer, GuitarLevelsFollowStemMuteSoloAndBypass) {
    struct Case {
        const char* name;
        bool stem, mute, soloOther, bypass;
        float volume, space;
    };
    const std::vector<Case> cases{
        {"heard", false, false, false, false, 0.6f, 0.3f},
        {"muted", false, true, false, false, 0, 0.3f},
        {"another track soloed", false, false, true, false, 0, 0.3f},
        {"stem while muted", true, true, false, false, 1, 0.3f},
        {"bypassed", false, false, false, true, 0.6f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Song song;
        song.volume[1] = 0.6;
        song.mute[1] = c.mute;
        song.solo[2] = c.soloOther;
        song.tones[1] = {0.75, 0.5, 0.5, 0.3};
        song.rig.bypass = c.bypass;
        Mixer m(noSamples());
        m.setGuitar(song, c.stem);
        std::lock_guard guard(m.lock);
        EXPECT_FLOAT_EQ(m.guitarVolume(), c.volume);
        EXPECT_FLOAT_EQ(m.guitarSpace(), c.space);
        EXPECT_FLOAT_EQ(m.baseSpace(), 0.3f);
        EXPECT_EQ(m.bus().config(), song.rig);
    }
}

// Clear drops voices, cues, rig changes and the room's tail but leaves clock, pans, volumes and
// hall settings alone. The hall's settings can therefore still read as before while the hall
// itself gives nothing back.
TEST(Mixer, ClearKeepsTheClockAndLevelsAndSilencesTheHallUntilTheNextCue) {
    Song song;
    song.pan[0] = 0.5;
    song.reverb.legacy = false;
    song.reverb.mix = 1;
    song.volume[1] = 0.6;
    HallScene later;
    later.bar = 2;
    later.hall.legacy = false;
    song.halls = {later};
    RigScene rig;
    rig.step = 64;
    song.scenes = {rig};
    Mixer m(noSamples());
    m.sequence(song, 0, 0, false);
    m.add(note(0, 60), 0, 10'000, song, {}, 1);
    m.add(note(4, 0), 0, 10'000, song, constant(10'000, 0.1f), 1);
    mono(m, 3'000);

    // Copied by value under the lock, so that the state before the clear can be compared with the
    // state after it.
    std::int64_t counter;
    std::array<float, Mixer::tracks> pans, volumes;
    Hall hall;
    float guitarVolume, guitarSpace;
    {
        std::lock_guard guard(m.lock);
        counter = m.counter();
        pans = m.pans();
        volumes = m.volumes();
        hall = m.hall();
        guitarVolume = m.guitarVolume();
        guitarSpace = m.guitarSpace();
        EXPECT_EQ(m.cueCount(), 1u);
        EXPECT_EQ(m.pendingChanges(), 1u);
        EXPECT_GT(m.roomTail(), 0);
    }
    m.clear();
    {
        std::lock_guard guard(m.lock);
        EXPECT_EQ(m.counter(), counter);
        EXPECT_TRUE(m.sounds().empty());
        // None of the four counts can be negative, so a sum of zero means that each one is zero.
        EXPECT_EQ(m.cueCount() + m.nextCue() + m.pendingChanges() + m.builtChanges(), 0u);
        EXPECT_EQ(m.roomTail(), 0);
        EXPECT_EQ(m.pans(), pans);
        EXPECT_EQ(m.volumes(), volumes);
        EXPECT_EQ(m.hall(), hall);
        EXPECT_EQ(m.guitarVolume(), guitarVolume);
        EXPECT_EQ(m.guitarSpace(), guitarSpace);
    }

    // The voice track sends into the hall, which gives nothing back until a cue configures it again: the
    // output is exactly the dry signal through the mixer's output curve.
    const float dry = fastTanh(0.1f * 0.85f);
    ASSERT_NEAR(dry, std::tanh(0.1f * 0.85f), 5e-7f);
    // Starts at the kept clock value. With 20,000 frames the note outlasts both 8,192-frame
    // renders, so the dry level is the same constant in each.
    m.add(note(4, 0), counter, 20'000, song, constant(20'000, 0.1f), 1);
    const std::vector<float> silent = mono(m, 8'192);
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [&](float x) { return x == dry; }));
    // Configuring the room again brings the hall back without a new note: the voice still playing
    // feeds it, and the output leaves the dry value.
    m.setRoom(song, 0, 0, false);
    const std::vector<float> wet = mono(m, 8'192);
    EXPECT_TRUE(std::any_of(wet.begin(), wet.end(), [&](float x) { return std::abs(x - dry) > 1e-3f; }));
}

// The note before the clear feeds the room for 1,000 frames. If the clear left any of it behind,
// it could return within the first 1,297 frames compared here, which must equal a mixer without a
// room. Differences later on prove that the room still works.
TEST(Mixer, TheLegacyRoomStillAnswersAfterClear) {
    Song song;
    song.rig = plain(0.5);
    Song dry = song;
    dry.reverb.enabled = false;
    Mixer m(noSamples()), reference(noSamples());
    m.sequence(song, 0, 0, false);
    reference.sequence(dry, 0, 0, false);
    m.add(note(1, 50), 0, 1'000, song, {}, 1);
    mono(m, 1'000);
    m.clear();
    // Brings the reference to the same clock value, so the note at frame 1,000 starts on the first
    // rendered frame of both mixers.
    reference.advance(1'000);
    for (Mixer* x : {&m, &reference}) x->add(note(1, 57), 1'000, 8'192, song, {}, 1);
    const std::vector<float> out = mono(m, 4'096), expected = mono(reference, 4'096);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 1'297, expected.begin()));  // fresh room: silent at first
    EXPECT_FALSE(std::equal(out.begin(), out.end(), expected.begin()));
}

// The recording, not the note's 1,000 frames, decides when the voice ends, and the voice then
// leaves the list without a release.
TEST(Mixer, AVoiceTakeEndsWhenItsRecordingEnds) {
    struct Case {
        const char* name;
        std::optional<double> sourceOffset;
        std::size_t sounding;
    };
    // The offset is in seconds and is rounded to whole frames of a 100-frame take. An offset of
    // 39.5 frames becomes 40, leaving 60; one past the end leaves nothing; a negative one counts
    // as zero and plays all 100.
    const std::vector<Case> cases{
        {"from the start", std::nullopt, 100},
        {"from an offset", 40.0 / 44'100, 60},
        {"offset rounds half away from zero", 39.5 / 44'100, 60},
        {"offset past the end", 200.0 / 44'100, 0},
        {"offset before the start", -1.0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mixer m(noSamples());
        Note n = note(4, 0);
        n.sourceOffset = c.sourceOffset;
        m.add(n, 0, 1'000, Song{}, constant(100, 0.2f), 1);
        const std::vector<float> out = mono(m, 512);
        for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i] != 0, i < c.sounding) << i;
        EXPECT_TRUE(ids(m).empty());
    }
}

// The late mixer's clock already stands at 100 when it receives a note starting at 0. It must skip
// the first 100 frames and play what the other mixer plays from there, not start the note afresh.
TEST(Mixer, ANoteScheduledInThePastStartsPartwayIntoItsSound) {
    Song song;
    Mixer whole(noSamples()), late(noSamples());
    whole.add(note(0, 64), 0, 5'000, song, {}, 1);
    const std::vector<float> reference = mono(whole, 600);
    late.advance(100);
    late.add(note(0, 64), 0, 5'000, song, {}, 1);
    const std::vector<float> out = mono(late, 500);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), reference.begin() + 100));
}

TEST(Mixer, AdvanceMovesTheClockForwardOnlyAndDropsEndedVoices) {
    Mixer m(noSamples());
    Note shortNote = note(0, 60), longNote = note(0, 62), laterNote = note(0, 64);
    m.add(shortNote, 0, 1'000, Song{}, {}, 1);
    m.add(longNote, 0, 5'000, Song{}, {}, 1);
    m.add(laterNote, 0, 1'001, Song{}, {}, 1);
    // At 5,000 the first note, stopped at 1,000, has used up its 4,000 frames and goes. The one
    // stopped at 1,001 lasts one frame longer and stays, which fixes the limit exactly.
    m.advance(5'000);
    EXPECT_EQ(ids(m), (std::vector<Uuid>{longNote.id, laterNote.id}));
    // A target behind the clock is ignored, so the counter remains at 5,000.
    m.advance(3'000);
    EXPECT_EQ(m.counter(), 5'000);
    mono(m, 100);
    EXPECT_EQ(m.counter(), 5'100);
    // A tone voice is due 4,000 frames after its stop.
    EXPECT_EQ(ids(m), (std::vector<Uuid>{longNote.id}));
}

TEST(Mixer, AShortRightBufferRendersTheCommonLengthAndZeroesTheRest) {
    Mixer m(noSamples());
    m.add(note(0, 69), 0, 5'000, Song{}, {}, 1);
    // Prefilled with 7, which no rendered sample can reach, so frames the mixer left untouched
    // would show up. Only 200 frames are rendered and counted on the clock; the other 100 on the
    // left must be written as zeros.
    std::vector<float> left(300, 7.0f), right(200, 7.0f);
    m.fill(left, std::span<float>(right));
    EXPECT_EQ(m.counter(), 200);
    EXPECT_NE(left[100], 0);
    EXPECT_TRUE(std::all_of(left.begin() + 200, left.end(), [](float x) { return x == 0; }));
}

// The sampled voices are rendered in groups, chunk by chunk; every output sample must still be the sum of
// each voice rendered alone, added in list order (float sums depend on their order), for voices that start,
// stop and run out inside blocks and chunks.
TEST(Mixer, SampledVoicesAddUpInListOrderAsEachRendersAlone) {
    Song song;
    song.reverb.enabled = false;
    song.volume[1] = 0;  // nothing from the guitar bus
    // Spreads the tracks over five pan positions: -0.9, -0.45, 0, 0.45 and 0.9.
    for (std::int64_t t = 0; t < 30; ++t) song.pan[t] = static_cast<double>(t % 5) * 0.45 - 0.9;
    for (bool two : {true, false}) {
        SCOPED_TRACE(two ? "stereo" : "mono");
        Mixer m;
        m.setRoom(song, 0, 0, false);
        m.setGuitar(song, false);
        std::mt19937 random(5);
        const std::int64_t tracks[] = {0, 2, 5, 6, 7, 8, 9, 11, 13, 14, 16, 18, 20, 21, 3};
        // Block lengths cycle through short, odd and long sizes, so that voices start and end at
        // many different places within a block.
        const std::int64_t sizes[] = {512, 37, 1'000, 300, 4'000, 64};
        // Kept in step with the mixer's clock by hand, since the reference render needs the first
        // frame of each block.
        std::int64_t now = 0;
        int compared = 0;
        for (int b = 0; b < 24; ++b) {
            for (int v = 0; v < 5; ++v) {
                Note x = note(tracks[random() % std::size(tracks)], 0, 50 + static_cast<std::int64_t>(random() % 70));
                // A pitch the set holds a zone for (a set without any would keep this looking forever).
                int tries = 0;
                do {
                    // Track 3 takes drum pieces 0 to 10 as its pitch; the others draw from 30 to
                    // 89.
                    x.n = x.t == 3 ? static_cast<std::int64_t>(random() % 11) : 30 + static_cast<std::int64_t>(random() % 60);
                    ASSERT_LT(++tries, 10'000) << "the sample set holds no zone for track kind " << x.t;
                } while (!Ensemble::shared().zone(*SampleVoice::key(x.t, x.n, song.rig.source, song.piano)));
                // Starts range from 300 frames before the block to 1,199 after its beginning, so
                // some voices begin partway through their sound and others wait for a later block.
                m.add(x, now + static_cast<std::int64_t>(random() % 1'500) - 300,
                      static_cast<std::int64_t>(random() % 9'000), song, {}, 1);
            }
            const std::int64_t size = sizes[b % std::size(sizes)];
            const auto n = static_cast<std::size_t>(size);
            // The reference: each live voice's own render, in list order, then the output curve.
            std::vector<float> left(n), right(n), sends(n);
            {
                std::lock_guard guard(m.lock);
                for (const auto& s : m.sounds()) {
                    ASSERT_TRUE(s->sampleVoice) << "track " << s->t << " pitch " << s->n;
                    if (s->finished) continue;
                    // Works on a copy, because rendering moves a voice along. The mixer's own
                    // voice must still be at the start of the block when fill runs, so the
                    // reference has to be made first.
                    SampleVoice voice = *s->sampleVoice;
                    const auto track = static_cast<std::size_t>(s->t);
                    voice.render(left, sends, now, s->start, s->stop, m.volumes()[track],
                                 two ? std::span<float>(right) : std::span<float>(), m.pans()[track], 1.0, 0.0);
                }
            }
            std::vector<float> outLeft(n), outRight(n);
            if (two)
                m.fill(outLeft, std::span<float>(outRight));
            else
                m.fill(outLeft);
            for (std::size_t i = 0; i < n; ++i) {
                ASSERT_EQ(outLeft[i], fastTanh(0.0f + left[i])) << "block " << b << " frame " << i;
                if (two) {
                    ASSERT_EQ(outRight[i], fastTanh(0.0f + right[i])) << "block " << b << " frame " << i;
                }
                // Counts the frames that really had sound; silence on both sides would also pass
                // the exact comparison. The 24 blocks hold 23,652 frames, of which more than
                // 20,000 must count.
                compared += left[i] != 0 ? 1 : 0;
            }
            now += size;
        }
        EXPECT_GT(compared, 20'000);
    }
}

// One request covers a cue, a rig change, a hi-hat choke and voices that end, which are the
// moments where memory might be taken or given back. Neither may happen inside fill, even for
// voices it removes and the rig it replaces.
TEST(Mixer, FillAllocatesAndFreesNothing) {
    const testing::SampleSetFolder folder;
    const Ensemble samples = Ensemble::load(folder.resources());
    Song song;
    song.pan[0] = -0.3;
    const std::int64_t bar = barFrames(song);
    HallScene hall;
    hall.bar = 1;
    hall.hall.legacy = false;
    song.halls = {hall};
    RigScene rig;
    rig.step = 16;
    rig.rig = GuitarRig::crunch();
    rig.rig.output = 0.7;
    song.scenes = {rig};
    for (bool two : {true, false}) {
        SCOPED_TRACE(two ? "stereo" : "mono");
        Mixer m(samples);
        m.sequence(song, 5'000 - bar, 0, false);    // cue and rig change at frame 5,000
        m.add(note(0, 60), 0, 1'000, song, {}, 1);  // sampled, runs out of samples
        m.add(note(22, 60), 100, 20'000, song, {}, 1);
        m.add(note(1, 52), 0, 2'000, song, {}, 1);  // tone on the guitar bus
        m.add(note(-1, 1), 300, 10, song, {}, 1);   // click, over within the request
        m.add(note(4, 0), 0, 30'000, song, noise(9'000, 0.3f), 1);
        m.add(note(3, 5), 0, 100, song, {}, 1);
        m.add(note(3, 2), 4'000, 100, song, {}, 1);
        std::vector<float> left(20'000), right(20'000);
        // Created after the notes, scenes and output buffers are in place, so that only the fill
        // is measured.
        testing::AllocationCounter counter;
        if (two)
            m.fill(left, std::span<float>(right));
        else
            m.fill(left);
        EXPECT_EQ(counter.allocations(), 0u);
        EXPECT_EQ(counter.deallocations(), 0u);
        std::lock_guard guard(m.lock);
        EXPECT_EQ(m.builtChanges(), 0u);
        EXPECT_FALSE(m.hall().legacy);
        // Seven notes were added, so fewer than seven here shows that voices did end during the
        // measured call.
        EXPECT_LT(m.sounds().size(), 7u);
    }
}

// Runs add, sequence, clear, advance and prime against a render loop on another thread. The final
// values depend on timing, so only what must hold under any interleaving is checked: samples
// within range and no more than maxVoices voices.
TEST(Mixer, MainThreadCallsWhileTheRenderThreadFills) {
    Song song;
    song.reverb.legacy = false;
    RigScene a, b;
    a.step = 2;
    a.rig = plain(0.6);
    b.step = 6;
    b.rig = GuitarRig::crunch();
    song.scenes = {a, b};
    HallScene hall;
    hall.bar = 0;
    hall.hall.legacy = false;
    song.halls = {hall};
    const Take take = noise(4'000, 0.2f);
    Mixer m(noSamples());
    std::atomic<bool> done{false};
    std::atomic<bool> bounded{true};
    std::thread render([&] {
        std::vector<float> left(256), right(256);
        while (!done) {
            m.fill(left, std::span<float>(right));
            // Failures are noted in a flag and checked after the join. The negated comparison also
            // catches NaN.
            for (std::size_t i = 0; i < left.size(); ++i)
                if (!(std::abs(left[i]) <= 1 && std::abs(right[i]) <= 1)) bounded = false;
        }
    });
    // No fatal assertion may be used while the thread runs: it would return from the test and
    // destroy a std::thread that has not been joined, which ends the program.
    for (int round = 0; round < 300; ++round) {
        const std::int64_t now = m.counter();
        m.add(note(round % 6 - 1, 50 + round % 20), now + 100, 2'000, song, round % 6 == 5 ? take : Take{}, 1);
        if (round % 20 == 0) m.sequence(song, now - 1'000, 0, round % 40 == 0);
        if (round % 50 == 49) m.clear();
        if (round % 7 == 0) m.advance(now + 50);
        m.prime();
        // Gives the render thread room to run between rounds, so that calls and blocks really mix.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    done = true;
    render.join();
    EXPECT_TRUE(bounded);
    std::lock_guard guard(m.lock);
    EXPECT_LE(m.sounds().size(), Mixer::maxVoices);
}

TEST(PriorityMutex, ExcludesOtherThreadsWhileHeld) {
    PriorityMutex mutex;
    // Starts as the opposite of the first expected result, so the check also fails if the thread
    // never stores its answer.
    std::atomic<bool> taken{true};
    {
        std::lock_guard guard(mutex);
        // The attempt has to come from another thread, since exclusion is between threads. Joining
        // at once keeps it inside the guard's scope.
        std::thread([&] { taken = mutex.try_lock(); }).join();
        EXPECT_FALSE(taken);
    }
    std::thread([&] {
        taken = mutex.try_lock();
        // The thread that took the mutex must release it before it ends; otherwise the mutex would
        // be destroyed while locked.
        if (taken) mutex.unlock();
    }).join();
    EXPECT_TRUE(taken);
}

}  // namespace
}  // namespace quillmar::engine
