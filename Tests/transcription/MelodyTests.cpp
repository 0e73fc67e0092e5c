/*
 * Feeds synthesized 16 kHz samples to detect, which names the pitch of one window, and to melody,
 * which gathers the windows of equal time steps into notes. Note starts and lengths are counted in
 * steps, and a start includes the step number handed to melody. The tone helper writes into a
 * buffer that the test has already sized, so whatever a test leaves unwritten is silence.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "transcription/Melody.h"

using quillmar::transcription::detect;
using quillmar::transcription::melody;

namespace {
// Neither detect nor melody is told a rate; the expected pitches hold for samples made at this
// one.
constexpr double rate = 16000;
double hz(double midi) { return 440 * std::pow(2.0, (midi - 69) / 12); }
// Overwrites the samples from one time to another and begins a new cycle at the first of them. The
// end is clamped to the buffer, which is not enlarged; from must not be negative, as it becomes an
// unsigned index.
void tone(std::vector<float>& x, double f, double from, double to, float amplitude = 0.5f) {
    const auto a = static_cast<std::size_t>(from * rate), b = std::min(x.size(), static_cast<std::size_t>(to * rate));
    for (std::size_t i = a; i < b; ++i)
        x[i] = amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * f * (i - a) / rate));
}
}  // namespace

TEST(Melody, ToneOf440HzIsPitch69InEveryStep) {
    std::vector<float> x(static_cast<std::size_t>(2 * rate));
    tone(x, 440, 0, 2);
    const double step = 0.125;  // 120 BPM sixteenths
    // Every window votes 69 except those with fewer than 640 samples left; the whole take is one note.
    const auto notes = melody(x, 32, step, 16);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].n, 69);
    // The start is the step number passed in, and 16 steps of 0.125 s cover the 2 s take.
    EXPECT_EQ(notes[0].s, 32);
    EXPECT_EQ(notes[0].d, 16);
    EXPECT_EQ(notes[0].t, 0);
    EXPECT_EQ(notes[0].v, 96);
    // The bound keeps a full window of 640 samples, 40 ms, after each position; positions move on
    // by 15 ms.
    for (std::size_t p = 0; p + 640 <= x.size(); p += 240) EXPECT_EQ(detect(x, p), 69) << p;
}

TEST(Melody, EdgesOfTheInput) {
    std::vector<float> x(static_cast<std::size_t>(rate));
    tone(x, 440, 0, 1);
    EXPECT_TRUE(melody(x, 0, 0.125, 0).empty());
    // One sample less than a window, so no step can get a vote.
    EXPECT_TRUE(melody(std::vector<float>(x.begin(), x.begin() + 639), 0, 0.125, 4).empty());
    // The two calls sit on either side of the limit: with 639 samples left there is no answer,
    // with exactly 640 there is.
    EXPECT_FALSE(detect(x, x.size() - 639).has_value());
    EXPECT_TRUE(detect(x, x.size() - 640).has_value());
    // Audio ending mid-way stops at the first step it no longer reaches: eight steps of 1 s audio out of
    // twenty asked for.
    const auto notes = melody(x, 0, 0.125, 20);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].d, 8);
    // Too quiet to vote.
    std::vector<float> soft(x.size());
    tone(soft, 440, 0, 1, 0.005f);
    EXPECT_TRUE(melody(soft, 0, 0.125, 8).empty());
    // A requested stop gives nothing.
    std::stop_source stopped;
    stopped.request_stop();
    // Without the token this call would find the tone, so the empty result comes from the stop.
    EXPECT_TRUE(melody(x, 0, 0.125, 8, stopped.get_token()).empty());
}

TEST(Melody, MergesAndSplits) {
    const double step = 0.25;
    // second is the peak of the second tone, against 0.3 for the first; notes holds the expected
    // start and length in steps. A jump from 0.3 to 0.76 at the same pitch counts as a new attack
    // and splits the note.
    struct Case { const char* name; float second; bool gap; std::vector<std::pair<std::int64_t, std::int64_t>> notes; };
    const std::vector<Case> cases = {
        {"equal pitch, same level: one note", 0.3f, false, {{0, 2}}},
        {"equal pitch, 2.5 times the peak: two notes", 0.76f, false, {{0, 1}, {1, 1}}},
        {"a silent step between: two notes", 0.3f, true, {{0, 1}, {2, 1}}},
    };
    for (const Case& c : cases) {
        std::vector<float> x(static_cast<std::size_t>(3 * step * rate));
        tone(x, hz(64), 0, step, 0.3f);
        // With a gap the second tone moves to step 2 and step 1 stays silent, so the second note
        // is expected to start at 2.
        if (c.gap) tone(x, hz(64), 2 * step, 3 * step, c.second);
        else tone(x, hz(64), step, 2 * step, c.second);
        const auto notes = melody(x, 0, step, c.gap ? 3 : 2);
        ASSERT_EQ(notes.size(), c.notes.size()) << c.name;
        for (std::size_t i = 0; i < notes.size(); ++i) {
            EXPECT_EQ(notes[i].n, 64) << c.name;
            EXPECT_EQ(notes[i].s, c.notes[i].first) << c.name;
            EXPECT_EQ(notes[i].d, c.notes[i].second) << c.name;
        }
    }
}

TEST(Melody, StepWhoseWindowsDisagreeHasNoNote) {
    const double step = 0.25;
    std::vector<float> x(static_cast<std::size_t>(3 * step * rate));
    tone(x, hz(60), 0, step);
    // The middle step: less than half its windows hear one pitch.
    std::mt19937 random(7);
    // The noise peaks at 0.5 like the tones, so the step fails for want of agreement and not for
    // being quiet. The fixed seed repeats it from run to run.
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    for (std::size_t i = static_cast<std::size_t>(step * rate); i < static_cast<std::size_t>(2 * step * rate); ++i)
        x[i] = noise(random);
    tone(x, hz(60), 2 * step, 3 * step);
    const auto notes = melody(x, 0, step, 3);
    // The outer steps hold the same pitch and still must not be joined across the empty one.
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].s, 0);
    EXPECT_EQ(notes[1].s, 2);
}

TEST(Melody, PitchesOutsideThePianoDoNotVote) {
    // MIDI 20 and 109 lie one semitone outside the piano's range of 21 to 108.
    std::vector<float> low(static_cast<std::size_t>(rate)), high(static_cast<std::size_t>(rate));
    tone(low, hz(20), 0, 1);
    tone(high, hz(109), 0, 1);
    EXPECT_FALSE(detect(low, 0).has_value());
    // Above the piano the first dip lies at a longer lag, never a vote for 109.
    EXPECT_NE(detect(high, 0), 109);
    for (const auto& note : melody(high, 0, 0.125, 8)) EXPECT_LE(note.n, 108);
    std::vector<float> edge(static_cast<std::size_t>(rate));
    tone(edge, hz(108), 0, 1);
    // The highest key still counts. At 4186 Hz its period is about 3.82 samples; a lag of 4 whole
    // samples would mean 4000 Hz, which rounds to 107, so the period has to be resolved more
    // finely than one sample.
    EXPECT_EQ(detect(edge, 0), 108);
}
