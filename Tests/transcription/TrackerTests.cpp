/*
 * Checks pitch tracking at two levels. The Tracker tests feed synthesised samples through the
 * whole analysis, or query its rate plan and window sizes directly, while the Segmenter tests skip
 * the signal work and hand over frame lists built by hand, so that a failure there points at the
 * note-forming rules alone. Expected pitches, onsets and durations follow from how each input is
 * built. Refused input, a reached stop request and too many notes all show up the same way, as an
 * empty list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <stop_token>
#include <thread>
#include <vector>

#include "transcription/AudioTranscription3.h"

using quillmar::transcription::AudioTranscription3;
using Event = AudioTranscription3::Event;
using Frame = AudioTranscription3::Frame;

namespace {

// Equal temperament around A4: 69 gives 440 Hz, 81 gives 880 Hz, and 60 gives about 261.63 Hz.
double hz(double midi) { return 440 * std::pow(2.0, (midi - 69) / 12); }

std::vector<float> sine(double frequency, double seconds, double rate = 12000, float amplitude = 0.5f) {
    // Rounding instead of truncating keeps the count exact when the product lands just under a
    // whole number: 0.05 s at 12000 Hz is 600 samples.
    std::vector<float> x(static_cast<std::size_t>(std::llround(seconds * rate)));
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * frequency * i / rate));
    return x;
}

// The defaults are the ordinary case: 12 kHz input, pitches 28 to 100 and a limit of 16384 notes,
// so a test spells out only what it varies.
std::vector<Event> analyze(const std::vector<float>& x, double rate = 12000, int lo = 28, int hi = 100,
                           std::int64_t notes = 16384) {
    return AudioTranscription3::analyze(x, rate, lo, hi, notes);
}

}  // namespace

TEST(Tracker, RatePlans) {
    struct Case { double rate; int factor; double analysis; int hop; };
    // The input rate is divided by a whole factor, and the hop is about a hundredth of a second at
    // the reduced rate. 44100 / 4 = 11025 Hz, where 110.25 samples become a hop of 110; 384000 /
    // 32 = 12000 Hz gives 120.
    for (const Case& c : {Case{8000, 1, 8000, 80}, Case{12000, 1, 12000, 120}, Case{44100, 4, 11025, 110},
                          Case{48000, 4, 12000, 120}, Case{384000, 32, 12000, 120}}) {
        const auto p = AudioTranscription3::plan(c.rate);
        EXPECT_EQ(p.factor, c.factor) << c.rate;
        EXPECT_DOUBLE_EQ(p.rate, c.analysis) << c.rate;
        EXPECT_EQ(p.hop, c.hop) << c.rate;
    }
}

TEST(Tracker, WindowOfTheSystemsOwnCall) {
    const auto w = AudioTranscription3::window(12000, 120, 28, 12000);
    // Pitch 28 is about 41.20 Hz, and two semitones lower is 36.71 Hz. One period of that at 12000
    // Hz is 326.9 samples, hence the lag of 327 and a window of two such periods, 654.
    EXPECT_NEAR(w.fmin, 36.71, 0.005);
    EXPECT_EQ(w.maxLag0, 327);
    EXPECT_EQ(w.length, 654);
    EXPECT_EQ(w.longestLag, 327);
    // Never below 25 Hz, and never longer than the signal.
    EXPECT_DOUBLE_EQ(AudioTranscription3::window(12000, 120, 0, 12000).fmin, 25);
    // With only 500 samples the window shrinks to the whole signal, and the longest lag to half of
    // it, so two periods still fit.
    EXPECT_EQ(AudioTranscription3::window(12000, 120, 28, 500).length, 500);
    EXPECT_EQ(AudioTranscription3::window(12000, 120, 28, 500).longestLag, 250);
}

TEST(Tracker, RefusalsAndBoundaries) {
    const auto tone = sine(440, 1);
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    // Works on a copy, so each case spoils a single sample in the middle of an otherwise
    // detectable tone and the shared one stays intact for the other rows.
    auto with = [&](float value) {
        auto x = tone;
        x[5000] = value;
        return x;
    };
    struct Case { const char* name; std::vector<float> x; double rate; int lo, hi; std::int64_t notes; bool found; };
    // Most limits are tested in pairs, just inside and just outside. The accepted ends are
    // inclusive: 8000 and 384000 Hz, pitches 0 and 127, and a sample of exactly 64. A note limit
    // of 20000 is accepted, while 0 yields nothing.
    const std::vector<Case> cases = {
        {"7,999 Hz", sine(440, 1, 7999), 7999, 28, 100, 10, false},
        {"8,000 Hz", sine(440, 1, 8000), 8000, 28, 100, 10, true},
        {"384,001 Hz", sine(440, 0.2, 384001), 384001, 28, 100, 10, false},
        {"384,000 Hz", sine(440, 0.5, 384000), 384000, 28, 100, 10, true},
        {"NaN rate", tone, std::nan(""), 28, 100, 10, false},
        {"no notes wanted", tone, 12000, 28, 100, 0, false},
        {"20,000 notes wanted", tone, 12000, 28, 100, 20000, true},
        {"upper bound 128", tone, 12000, 28, 128, 10, false},
        {"lower bound -1", tone, 12000, -1, 100, 10, false},
        {"bounds 0 and 127", tone, 12000, 0, 127, 10, true},
        {"0.049 s", std::vector<float>(588, 0.5f), 12000, 28, 100, 10, false},
        {"one NaN", with(nan), 12000, 28, 100, 10, false},
        {"one infinity", with(std::numeric_limits<float>::infinity()), 12000, 28, 100, 10, false},
        {"one sample of 64.5", with(64.5f), 12000, 28, 100, 10, false},
        {"one sample of exactly 64", with(64.0f), 12000, 28, 100, 10, true},
        {"all zeros", std::vector<float>(12000, 0.0f), 12000, 28, 100, 10, false},
        {"a range that excludes the tone", tone, 12000, 28, 60, 10, false},
    };
    for (const Case& c : cases) {
        const auto events = AudioTranscription3::analyze(c.x, c.rate, c.lo, c.hi, c.notes);
        EXPECT_EQ(!events.empty(), c.found) << c.name;
        // The second condition keeps front() from being called on an empty list when the
        // expectation above has already failed, since EXPECT lets the loop continue.
        if (c.found && !events.empty()) {
            EXPECT_EQ(events.front().pitch, 69) << c.name;
        }
    }
    // Exactly 0.05 s is long enough to be looked at (and too short for a note of five frames after the
    // filter's delay, so it must merely not be refused: no crash, a list).
    EXPECT_NO_FATAL_FAILURE(analyze(sine(440, 0.05)));
}

TEST(Tracker, CleanSineIsOneNote) {
    const auto events = analyze(sine(440, 1));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].pitch, 69);
    EXPECT_LT(events[0].start, 0.04);
    EXPECT_LE(events[0].start + events[0].duration, 1.0);
    EXPECT_GE(events[0].confidence, 0.73);
    EXPECT_GE(events[0].velocity, 1);
    EXPECT_LE(events[0].velocity, 127);
}

// Covers both ends of the default range, from about 41.2 Hz at 28 to about 2637 Hz at 100, with
// neither end lost to the bounds.
TEST(Tracker, EverySystemPitchIsFound) {
    for (int midi = 28; midi <= 100; ++midi) {
        const auto events = analyze(sine(hz(midi), 1));
        ASSERT_EQ(events.size(), 1u) << midi;
        EXPECT_EQ(events[0].pitch, midi);
    }
}

TEST(Tracker, HarmonicRichTonesKeepTheirOctave) {
    const double rate = 12000;
    for (int midi : {40, 52, 57, 64, 69, 76}) {
        const double f = hz(midi);
        std::vector<float> square(12000), saw(12000);
        for (std::size_t i = 0; i < square.size(); ++i) {
            // The fractional part of the cycle count, from 0 up to 1. The square wave takes its
            // sign from the half it falls in, and the sawtooth rises from -0.4 to 0.4 over the
            // cycle. The square has odd harmonics only, the sawtooth has even ones too; an octave
            // error would show as a pitch 12 away.
            const double phase = std::fmod(f * i / rate, 1.0);
            square[i] = phase < 0.5 ? 0.4f : -0.4f;
            saw[i] = static_cast<float>(0.8 * phase - 0.4);
        }
        for (const auto* x : {&square, &saw}) {
            const auto events = analyze(*x);
            ASSERT_EQ(events.size(), 1u) << midi;
            EXPECT_EQ(events[0].pitch, midi);
        }
    }
}

TEST(Tracker, OnsetsOfASequenceWithGaps) {
    const double rate = 12000;
    // Onsets are 0.5 s apart and tones last 0.35 s, leaving 0.15 s of silence between them. The
    // last ends at 1.95 s, inside the 2.2 s buffer, as the unchecked copy below requires.
    const std::vector<std::pair<int, double>> notes = {{60, 0.1}, {64, 0.6}, {67, 1.1}, {72, 1.6}};
    std::vector<float> x(static_cast<std::size_t>(2.2 * rate), 0.0f);
    for (auto [midi, at] : notes) {
        const auto tone = sine(hz(midi), 0.35);
        std::copy(tone.begin(), tone.end(), x.begin() + static_cast<std::ptrdiff_t>(at * rate));
    }
    const auto events = analyze(x);
    ASSERT_EQ(events.size(), notes.size());
    for (std::size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(events[i].pitch, notes[i].first);
        EXPECT_NEAR(events[i].start, notes[i].second, 0.02) << i;  // two frames
        if (i > 0) {
            EXPECT_GE(events[i].start, events[i - 1].start + events[i - 1].duration);
        }
    }
}

TEST(Tracker, CancelledAnalysisIsEmpty) {
    std::stop_source source;
    // The stop is requested before the call, so a tone that would otherwise give one note must
    // give none.
    source.request_stop();
    EXPECT_TRUE(AudioTranscription3::analyze(sine(440, 1), 12000, 28, 100, 10, source.get_token()).empty());
}

TEST(Tracker, MoreNotesThanTheLimitGiveNone) {
    // Twelve separate tones; a limit of eleven refuses them all.
    const double rate = 12000;
    // Each 0.3 s slot holds a 0.2 s tone and 0.1 s of silence, so the twelve slots fill 3.6 s
    // exactly and every copy stays within the buffer.
    std::vector<float> x(static_cast<std::size_t>(12 * 0.3 * rate), 0.0f);
    for (int k = 0; k < 12; ++k) {
        const auto tone = sine(hz(60 + k), 0.2);
        std::copy(tone.begin(), tone.end(), x.begin() + static_cast<std::ptrdiff_t>(k * 0.3 * rate));
    }
    EXPECT_EQ(analyze(x, rate, 28, 100, 12).size(), 12u);
    EXPECT_TRUE(analyze(x, rate, 28, 100, 11).empty());
}

// The segmenter on frames made by hand: what counts is which frames make a note.
namespace {
// Fields run rms, pitch, clarity, attack flag. A pitch of 0 marks an unpitched frame, as in
// quiet(), whose level also lies below the gate used here.
Frame pitched(double pitch, double rms = 0.3, double clarity = 0.95) { return {rms, pitch, clarity, false}; }
Frame quiet() { return {0.0001, 0, 0, false}; }
constexpr double gate = 0.01, period = 0.01;
std::vector<Event> segment(const std::vector<Frame>& f, std::int64_t limit = 16384) {
    // The signal length passed on is that of the frames themselves, so a note may run up to the
    // last frame.
    return AudioTranscription3::segment(f, gate, period, f.size() * period, limit);
}
}  // namespace

TEST(Segmenter, NoteLengthsAndConfidence) {
    struct Case { int frames; double clarity; bool kept; };
    // Four frames are too few even at full clarity. Notes of five to nine frames need a clarity
    // somewhere between 0.77 and 0.79; from ten frames on, a bar between 0.72 and 0.74 is enough.
    for (const Case& c : {Case{4, 1.0, false}, Case{5, 0.79, true}, Case{5, 0.77, false}, Case{9, 0.77, false},
                          Case{10, 0.74, true}, Case{10, 0.72, false}}) {
        std::vector<Frame> f{quiet(), quiet()};
        for (int k = 0; k < c.frames; ++k) f.push_back(pitched(62, 0.3, c.clarity));
        f.push_back(quiet());
        f.push_back(quiet());
        const auto events = segment(f);
        ASSERT_EQ(events.size(), c.kept ? 1u : 0u) << c.frames << " frames at " << c.clarity;
        if (c.kept) {
            EXPECT_EQ(events[0].pitch, 62);
            // Two quiet frames of 0.01 s come first. They are below the gate, so the onset is not
            // moved back into them.
            EXPECT_DOUBLE_EQ(events[0].start, 0.02);
            EXPECT_NEAR(events[0].duration, c.frames * period, 1e-12);
            EXPECT_NEAR(events[0].confidence, c.clarity, 1e-12);
            EXPECT_EQ(events[0].velocity, 108);
        }
    }
}

TEST(Segmenter, HarmonicJumpKeepsTheNote) {
    const double loud = 0.3;
    std::vector<Frame> f;
    for (int k = 0; k < 10; ++k) f.push_back(pitched(57, loud));
    // An octave above the note at 0.4 of its level is taken for a harmonic of it, so all 10 + 8 +
    // 5 frames count as one note of 0.23 s.
    for (int k = 0; k < 8; ++k) f.push_back(pitched(69, 0.4 * loud));
    for (int k = 0; k < 5; ++k) f.push_back(pitched(57, 0.7 * loud));
    const auto events = segment(f);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].pitch, 57);
    EXPECT_NEAR(events[0].duration, 23 * period, 1e-12);

    // Louder octave frames are no harmonic slip: the note ends after seven passed-over frames and the
    // octave is too short a note of its own to be kept whole.
    std::vector<Frame> g;
    for (int k = 0; k < 10; ++k) g.push_back(pitched(57, loud));
    for (int k = 0; k < 8; ++k) g.push_back(pitched(69, 0.6 * loud));
    for (int k = 0; k < 5; ++k) g.push_back(pitched(57, 0.7 * loud));
    const auto split = segment(g);
    ASSERT_FALSE(split.empty());
    EXPECT_NEAR(split[0].duration, 10 * period, 1e-12);
}

TEST(Segmenter, BelowGateFrames) {
    std::vector<Frame> one, two;
    // One frame below the gate is bridged and two in a row end the note, even though the same
    // pitch resumes.
    for (int k = 0; k < 8; ++k) one.push_back(pitched(64)), two.push_back(pitched(64));
    one.push_back(quiet());
    two.push_back(quiet());
    two.push_back(quiet());
    for (int k = 0; k < 8; ++k) one.push_back(pitched(64)), two.push_back(pitched(64));
    EXPECT_EQ(segment(one).size(), 1u);
    EXPECT_EQ(segment(two).size(), 2u);
}

TEST(Segmenter, AttackSplitsAndOnsetBacksOff) {
    std::vector<Frame> f;
    for (int k = 0; k < 3; ++k) f.push_back({0.05, 0, 0, false});  // loud enough, unpitched lead-in
    for (int k = 0; k < 12; ++k) f.push_back(pitched(60));
    // The pitch does not change here, so the flag alone must cause the split. It sits at index 3 +
    // 12 = 15, which is 0.15 s, and the first note has to end exactly there.
    Frame hit = pitched(60);
    hit.attack = true;
    f.push_back(hit);
    for (int k = 0; k < 11; ++k) f.push_back(pitched(60));
    const auto events = segment(f);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_DOUBLE_EQ(events[0].start, 0.0);  // three frames back
    EXPECT_NEAR(events[1].start, 0.15, 1e-12);  // the attack frame stays the onset
    EXPECT_NEAR(events[0].start + events[0].duration, events[1].start, 1e-12);
}

TEST(Segmenter, LimitAndVelocityRounding) {
    std::vector<Frame> f;
    for (int n = 0; n < 3; ++n) {
        // Each tenfold drop in rms takes 30 off the velocity: 0.3 gives 108 in the test above,
        // 0.03 gives 78 and 0.003 gives 48. At 1e-9 the result would be far below zero, so it is
        // held at 1.
        for (int k = 0; k < 10; ++k) f.push_back(pitched(60 + n, n == 0 ? 0.03 : n == 1 ? 0.003 : 1e-9));
        f.push_back(quiet());
        f.push_back(quiet());
    }
    // The gate is lowered to 1e-10 so that even the 1e-9 frames count as sounding. The quiet()
    // separators then lie above it too and divide the notes by having no pitch.
    auto events = AudioTranscription3::segment(f, 1e-10, period, 10, 3);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].velocity, 78);
    EXPECT_EQ(events[1].velocity, 48);
    EXPECT_EQ(events[2].velocity, 1);
    EXPECT_TRUE(AudioTranscription3::segment(f, 1e-10, period, 10, 2).empty());
}

TEST(Segmenter, SixteenThousandThreeHundredEightyFiveNotesGiveNone) {
    std::vector<Frame> f;
    f.reserve(16385 * 12);
    for (int n = 0; n < 16385; ++n) {
        for (int k = 0; k < 10; ++k) f.push_back(pitched(60));
        f.push_back(quiet());
        f.push_back(quiet());
    }
    EXPECT_TRUE(AudioTranscription3::segment(f, gate, period, 1e9, 16384).empty());
    // Drops one whole group of ten pitched and two quiet frames, leaving exactly the 16384 notes
    // the limit allows.
    f.resize(f.size() - 12);
    EXPECT_EQ(AudioTranscription3::segment(f, gate, period, 1e9, 16384).size(), 16384u);
}

TEST(Tracker, CancelledDuringTheFrameLoop) {
    // A long passage, stopped from another thread while the analysis runs.
    const auto x = sine(440, 600);
    std::stop_source source;
    // Starts with one entry, so an empty list at the end proves that the worker stored its result.
    std::vector<Event> events{Event{}};
    // The worker refers to the samples, the stop source and the list, which are declared before it
    // and so outlive it. The token comes from the separate source, not from the thread's own.
    std::jthread worker([&] { events = AudioTranscription3::analyze(x, 12000, 28, 100, 10, source.get_token()); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    source.request_stop();
    // Joining first makes the worker's write to the list complete and visible before it is read.
    worker.join();
    EXPECT_TRUE(events.empty());
}
