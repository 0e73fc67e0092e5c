/*
 * Tests the mastering chain: equalizer, compressor with make-up gain, closing fade, look-ahead
 * limiter, and a last scaling to the true peak. Small builders make settings and signals, finish
 * works on the two channel vectors in place, and the tests then inspect the samples and the
 * returned loudness and peak. Simple signals have answers known in closed form; noisy ones are
 * compared with modelFinish, a slow second implementation in this file. The streaming tests use
 * finish as the reference: a MasterStream is advanced, measured and closed, in that order, and
 * must give the same bits.
 */
#include "engine/MasterChain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "core/Failure.h"
#include "engine/Equalizer3.h"
#include "engine/Meter3.h"

namespace quillmar::engine {
namespace {

constexpr double pi = std::numbers::pi;

Master3 plain() {
    Master3 m;  // a blank project's master: 0, −12, 2, −1, 0, 0, 0
    return m;
}

// Ratio 1 makes the compressor's exponent 1 / ratio - 1 zero, so its gain factor is 1 at any
// level. The limiter still works, against the given ceiling.
Master3 transparent(double gainDB, double ceiling = 0) {
    Master3 m;
    m.gainDB = gainDB;
    m.threshold = 0;
    m.ratio = 1;
    m.ceiling = ceiling;
    return m;
}

std::vector<float> sine(std::size_t n, double frequency, double peak, double phase = 0) {
    std::vector<float> out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<float>(peak * std::sin(2 * pi * frequency * static_cast<double>(i) / 44'100 + phase));
    return out;
}

// Covers the frames from `from` up to but not including `to`, cut to the signal's length; an empty
// range gives 0.
float peakOf(const std::vector<float>& x, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    float p = 0;
    for (std::size_t i = from; i < std::min(to, x.size()); ++i) p = std::max(p, std::fabs(x[i]));
    return p;
}

// A call that returns normally is recorded as a test failure, and Kind::message is returned
// because some value must be. Exceptions other than Failure pass through to the test framework.
Failure::Kind failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const Failure& f) {
        return f.kind();
    }
    ADD_FAILURE() << "no failure";
    return Failure::Kind::message;
}

TEST(MasterChain, RefusesBadSettingsAndBadArraysWithoutTouchingThem) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<Master3> invalid;
    // One NaN at a time, so that a check missing for a single field shows up.
    for (double Master3::*field : {&Master3::gainDB, &Master3::threshold, &Master3::ratio, &Master3::ceiling,
                                   &Master3::lowDB, &Master3::midDB, &Master3::highDB}) {
        Master3 m = plain();
        m.*field = nan;
        invalid.push_back(m);
    }
    Master3 lowRatio = plain();
    // Just under the limit: a ratio of exactly 1 is accepted, as is a ceiling of exactly 0 dB, and
    // other tests rely on both.
    lowRatio.ratio = 0.999;
    invalid.push_back(lowRatio);
    Master3 highCeiling = plain();
    highCeiling.ceiling = 0.1;
    invalid.push_back(highCeiling);

    const auto original = sine(3000, 440, 0.5);
    // Must still be 0 at the end: a refused call fails before its first progress report.
    int reported = 0;
    const auto progress = [&](double) { ++reported; };
    for (const Master3& m : invalid) {
        auto left = original, right = original;
        EXPECT_EQ(failureOf([&] { finish(m, left, right, progress); }), Failure::Kind::invalid);
        EXPECT_EQ(left, original);
        EXPECT_EQ(right, original);
    }
    std::vector<float> empty;
    EXPECT_EQ(failureOf([&] { finish(plain(), empty, empty, progress); }), Failure::Kind::invalid);
    auto left = original;
    auto shorter = std::vector<float>(original.begin(), original.end() - 1);
    const auto shorterCopy = shorter;
    EXPECT_EQ(failureOf([&] { finish(plain(), left, shorter, progress); }), Failure::Kind::invalid);
    EXPECT_EQ(left, original);
    EXPECT_EQ(shorter, shorterCopy);
    EXPECT_EQ(reported, 0);
}

TEST(MasterChain, RefusesAMixThatIsOrBecomesNonFinite) {
    // The last value is finite on input, but 24 dB multiplies it by about 15.8, which gives about
    // 4.8e39, beyond the largest float of about 3.4e38. So the check has to cover the processed
    // samples as well as the input.
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 3e38f}) {
        auto left = sine(5000, 440, 0.3), right = left;
        right[2000] = bad;
        EXPECT_EQ(failureOf([&] { finish(transparent(24), left, right); }), Failure::Kind::invalid) << bad;
    }
}

// With n = 1 the fade factor is min(0 / 220, 1) = 0, so the single frame is silenced. The reported
// peak is then the floor, 20 * log10(1e-8) = -160 dB.
TEST(MasterChain, AOneFrameMixIsFadedToSilence) {
    std::vector<float> left{0.8f}, right{-0.3f};
    const Mastered m = finish(plain(), left, right);
    EXPECT_EQ(left[0], 0.0f);
    EXPECT_EQ(right[0], 0.0f);
    EXPECT_EQ(m.lufs, -160);
    EXPECT_DOUBLE_EQ(m.peakDB, -160);
}

TEST(MasterChain, DigitalSilenceMeasuresMinus160) {
    std::vector<float> left(100'000, 0.0f), right(100'000, 0.0f);
    const Mastered m = finish(plain(), left, right);
    EXPECT_EQ(m.lufs, -160);
    EXPECT_DOUBLE_EQ(m.peakDB, -160);
    EXPECT_EQ(peakOf(left), 0.0f);
}

TEST(MasterChain, BelowThresholdAndCeilingOnlyGainAndFadeApply) {
    const std::size_t n = 20'000;
    const auto left = sine(n, 220, 0.3), right = sine(n, 330, 0.25, 1);
    for (const double gainDB : {0.0, 4.5, -20.0}) {
        auto l = left, r = right;
        Master3 m = plain();  // equalizer off: all bands exactly 0
        m.gainDB = gainDB;
        // The ratio is still 2 here, but the input peaks at 0.3 and the detector runs before the
        // gain, so its envelope stays below the threshold of 1.0. After the largest gain, 4.5 dB,
        // the peak is about 0.5, which the limiter leaves alone.
        m.threshold = 0;
        m.ceiling = 0;
        finish(m, l, r);
        const double g = std::pow(10.0, gainDB / 20);
        for (std::size_t i = 0; i < n; ++i) {
            // The last frame gets 0, the one before it 1/220, and frame n - 221 is the last at
            // full level: with 20,000 frames, 19,779 has factor 1 and 19,780 has 219/220.
            const double f = std::min(static_cast<double>(n - 1 - i) / 220, 1.0);
            // Compared exactly, which pins the arithmetic: gain before fade, both in double,
            // rounded to float once. Another order could differ in the last bit. The idle limiter
            // must multiply by exactly 1.
            ASSERT_EQ(l[i], static_cast<float>(static_cast<double>(left[i]) * g * f)) << gainDB << " at " << i;
            ASSERT_EQ(r[i], static_cast<float>(static_cast<double>(right[i]) * g * f)) << gainDB << " at " << i;
        }
        EXPECT_EQ(l[n - 1], 0.0f);
        EXPECT_NE(l[n - 2], 0.0f);
    }
}

TEST(MasterChain, TheEqualizerRunsWhenABandIsSet) {
    const std::size_t n = 44'100;
    const auto x = sine(n, 1200, 0.1);
    auto l = x, r = x;
    Master3 m = transparent(0);
    m.midDB = 6;
    finish(m, l, r);
    // 1,200 Hz is the peak's centre: +6 dB.
    EXPECT_NEAR(20 * std::log10(peakOf(l, n / 2, n - 300) / 0.1), 6, 0.05);
}

// Output peak of a steady 1 kHz sine in its last half second before the fade.
float settledPeak(const Master3& m, double amplitude) {
    const std::size_t n = 3 * 44'100;
    auto l = sine(n, 1000, amplitude), r = l;
    finish(m, l, r);
    // Ending at n - 300 keeps clear of the 220-frame fade, and the two and a half seconds before
    // the range give the detector time to settle.
    return peakOf(l, n - 22'050, n - 300);
}

TEST(MasterChain, ASteadySineSettlesOnTheCompressorCurve) {
    const double a = 0.3, thresholdDB = -30;
    const double thr = std::pow(10.0, thresholdDB / 20);
    const auto withRatio = [&](double ratio, double gainDB) {
        Master3 m = transparent(gainDB);
        m.threshold = thresholdDB;
        m.ratio = ratio;
        return m;
    };
    EXPECT_NEAR(settledPeak(withRatio(1, 0), a), a, 1e-4) << "ratio 1 does not compress";
    // Every ratio implies the same detector envelope: it sees the signal before the ratio and the gain.
    std::vector<double> envelopes;
    // Ratio 1 is checked apart, above, because its exponent e is 0 and 1 / e below would divide by
    // zero.
    for (const double ratio : {2.0, 4.0, 40.0}) {
        const double out = settledPeak(withRatio(ratio, 0), a);
        EXPECT_LT(out, a);
        const double e = 1 / ratio - 1;
        // Solves out = a * (env / thr)^e for env. With ratio 4, e is -0.75; if out / a were 0.2,
        // then 0.2^(-4/3) is about 8.55, and times thr = 0.0316 that is an envelope of about 0.27.
        envelopes.push_back(thr * std::pow(out / a, 1 / e));
    }
    for (double env : envelopes) {
        EXPECT_NEAR(env, envelopes[0], envelopes[0] * 2e-3);
        EXPECT_GT(env, a * 2 / pi);  // a peak follower settles between the mean and the peak of |x|
        EXPECT_LT(env, a);
    }
    // Make-up gain after the detector scales the output and nothing else.
    EXPECT_NEAR(settledPeak(withRatio(4, 6), a) / settledPeak(withRatio(4, 0), a), std::pow(10.0, 6.0 / 20), 1e-5);
}

// A plain model of the chain, written from its formulas alone: the detector, gain and fade frame by frame,
// then the look-ahead limiter with a double-ended queue and a window array, then the safety scale. The
// equalizer sections and the true-peak meter have tests of their own and are shared.
Mastered modelFinish(const Master3& m, std::vector<float>& left, std::vector<float>& right) {
    const std::size_t n = left.size();
    Equalizer3 eq(m.lowDB, m.midDB, m.highDB, 44'100);
    const double gain = std::pow(10.0, m.gainDB / 20), thr = std::pow(10.0, m.threshold / 20);
    const double e = 1 / m.ratio - 1;
    double env = 0;
    for (std::size_t i = 0; i < n; ++i) {
        double l = left[i], r = right[i];
        if (eq.enabled) eq.run(l, r);
        // The louder side drives one gain for both, so compression does not shift the stereo
        // balance.
        const double peak = std::max(std::fabs(l), std::fabs(r));
        // The envelope rises about fifteen times faster than it falls: it closes 0.283 % of the
        // gap per frame upwards and 0.0189 % downwards, time constants of roughly 8 ms and 120 ms.
        env = env + (peak - env) * (env < peak ? 0.00283 : 0.000189);
        // Above the threshold the gain shrinks by a power of the excess: at ratio 2, e is -0.5, so
        // an envelope four times the threshold halves the signal.
        const double g = thr < env && e < 0 ? gain * std::pow(env / thr, e) : gain;
        const double fade = std::min(static_cast<double>(n - 1 - i) / 220, 1.0);
        // Rounded to float here, before the limiter, because the limiter takes its peaks from the
        // stored samples.
        left[i] = static_cast<float>(l * g * fade);
        right[i] = static_cast<float>(r * g * fade);
    }

    const auto ceil = static_cast<float>(std::pow(10.0, m.ceiling / 20));
    std::deque<std::pair<double, long>> window;  // (target, frame), targets rising from the front
    // A ring of the last 220 values of D. S is their sum, so both must start out agreeing: 220
    // ones and 220.
    std::vector<double> smoothed(220, 1.0);
    double D = 1, S = 220;
    // Runs 219 steps past the end, with a target of 1, because frame k - 219 is written at step k.
    // A one-frame mix is written at k = 219, the last step.
    for (long k = 0; k <= static_cast<long>(n) + 218; ++k) {
        double t = 1;
        if (k < static_cast<long>(n)) {
            const float p = std::max(std::fabs(left[k]), std::fabs(right[k]));
            if (p > ceil) t = ceil / static_cast<double>(p);
        }
        // The window holds frames k - 219 to k. One removal per step is enough, since k grows by
        // one and each frame enters once. Older targets that are not below the new one are dropped
        // next, as they can no longer be the minimum, which leaves the minimum at the front.
        if (!window.empty() && window.front().second <= k - 220) window.pop_front();
        while (!window.empty() && window.back().first >= t) window.pop_back();
        window.emplace_back(t, k);
        // Drops to the window's minimum at once but recovers by 0.028 % of the distance to 1 per
        // frame: from 0.5 the next value is at most 0.50014.
        D = std::min(D + (1 - D) * 0.00028, window.front().first);
        // The oldest value has to leave the sum before the next line overwrites its slot.
        S = S + D - smoothed[k % 220];
        smoothed[k % 220] = D;
        // Frame k - 219 is scaled by the mean of D over itself and the 219 steps after it. Its own
        // target was in the window at all of those steps, so no D in the mean exceeds that target,
        // and neither does the mean. That is what holds the peak under the ceiling while the gain
        // ramps smoothly.
        if (k >= 219) {
            const auto scale = static_cast<float>(S / 220);
            left[k - 219] *= scale;
            right[k - 219] *= scale;
        }
    }

    // Measured after limiting, since the limiter looks at samples and the waveform between them
    // can still rise above the ceiling.
    const float tp = std::max(Meter3::truePeak(left), Meter3::truePeak(right));
    // The scaling covers the entire mix with one factor for both sides, so it changes the level
    // and not the shape.
    if (tp > ceil) {
        for (float& x : left) x *= ceil / tp;
        for (float& x : right) x *= ceil / tp;
    }
    // Loudness is taken from the samples after any scaling. The peak is not measured again: after
    // scaling it is the ceiling, hence min(tp, ceil).
    return {Meter3::integrated(left, right), 20 * std::log10(std::max(static_cast<double>(std::min(tp, ceil)), 1e-8))};
}

// The arguments are all doubles, so a swapped pair would compile; the case table below depends on
// this order.
Master3 master(double gainDB, double threshold, double ratio, double ceiling, double low, double mid, double high) {
    Master3 m;
    m.gainDB = gainDB;
    m.threshold = threshold;
    m.ratio = ratio;
    m.ceiling = ceiling;
    m.lowDB = low;
    m.midDB = mid;
    m.highDB = high;
    return m;
}

TEST(MasterChain, FollowsItsFormulasFrameByFrame) {
    struct Case {
        const char* name;
        Master3 settings;
        std::size_t frames;
    };
    const Case cases[] = {
        {"equalized, compressed and limited", master(6, -18, 4, -1, 3, -4, 5), 70'000},
        {"hard compression into a low ceiling", master(12, -40, 40, -30, 0, 0, 0), 30'000},
        {"ratio 1 and a 0 dB ceiling", master(-6, -80, 1, 0, -24, 24, -24), 30'000},
        {"shorter than the look-ahead", master(3, -12, 2, -1, 0, 0, 2), 150},
        {"one frame", master(0, -12, 2, -1, 0, 0, 0), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Seeded afresh for each case, so a case gives the same noise whichever others run before
        // it.
        std::mt19937 random(5);
        std::uniform_real_distribution<float> uniform(-0.7f, 0.7f);
        std::vector<float> left(c.frames), right(c.frames);
        for (std::size_t i = 0; i < c.frames; ++i) {
            // Noise with bursts that swing the detector and spikes that make the limiter work.
            const float burst = (i / 5'000) % 3 == 0 ? 1.6f : 0.4f;
            left[i] = burst * uniform(random) + (i % 7'919 == 100 ? 1.5f : 0.0f);
            right[i] = burst * uniform(random);
        }
        // Copied before finish runs, because it overwrites its input and the model must start from
        // the same samples.
        std::vector<float> wantLeft = left, wantRight = right;
        const Mastered got = finish(c.settings, left, right);
        const Mastered want = modelFinish(c.settings, wantLeft, wantRight);
        for (std::size_t i = 0; i < c.frames; ++i) {
            ASSERT_NEAR(left[i], wantLeft[i], 1e-6f) << "left at frame " << i;
            ASSERT_NEAR(right[i], wantRight[i], 1e-6f) << "right at frame " << i;
        }
        EXPECT_NEAR(got.lufs, want.lufs, 1e-6);
        EXPECT_NEAR(got.peakDB, want.peakDB, 1e-6);
    }
}

TEST(MasterChain, TheLimiterHoldsASpikeUnderTheCeilingAndStarts219FramesEarly) {
    const std::size_t n = 30'000, spike = 10'000;
    std::vector<float> left(n, 0.1f), right(n, 0.1f);
    left[spike] = 1.0f;
    // Only the left side has the spike; the checks on the right side show that both sides share
    // one limiter gain.
    Master3 m = transparent(0, -1);
    finish(m, left, right);
    const float ceil = static_cast<float>(std::pow(10.0, -1.0 / 20));
    EXPECT_LE(peakOf(left), ceil);
    EXPECT_LE(peakOf(right), ceil);
    // At the spike the 220 averaged values have all reached the spike's target, so it lands on the
    // ceiling and not somewhere below it.
    EXPECT_NEAR(left[spike], ceil, 1e-6);
    // Untouched up to 220 frames before the spike; reduced from 219 frames before it.
    for (std::size_t i = 0; i <= spike - 220; ++i) ASSERT_EQ(right[i], 0.1f) << i;
    EXPECT_LT(right[spike - 219], 0.1f);
    for (std::size_t i = spike - 218; i <= spike; ++i) ASSERT_LE(right[i], right[i - 1]) << i;
    // And recovers slowly afterwards.
    EXPECT_LT(right[spike + 1000], 0.1f);
    // Some 19,000 frames of recovery at 0.00028 per frame leave about 0.5 % of the original 0.109
    // reduction, which puts the sample near 0.09995.
    EXPECT_GT(right[n - 1000], 0.0999f);
}

TEST(MasterChain, LoudNoiseNeverPassesTheCeiling) {
    std::mt19937 random(21);
    std::normal_distribution<float> gauss(0, 0.3f);
    for (const double ceiling : {-1.0, -0.1, -12.0, -30.0}) {
        const std::size_t n = 3 * 44'100;
        std::vector<float> left(n), right(n);
        for (std::size_t i = 0; i < n; ++i) {
            left[i] = gauss(random);
            right[i] = gauss(random) * (i % 5000 == 0 ? 20.0f : 1.0f);  // with isolated spikes
        }
        Master3 m = transparent(12, ceiling);
        m.threshold = -10;
        m.ratio = 1.5;
        const Mastered result = finish(m, left, right);
        const float ceil = static_cast<float>(std::pow(10.0, ceiling / 20));
        EXPECT_LE(peakOf(left), ceil) << ceiling;
        EXPECT_LE(peakOf(right), ceil) << ceiling;
        // The small allowance is for float rounding when the samples are scaled and their true
        // peak is measured again.
        EXPECT_LE(std::max(Meter3::truePeak(left), Meter3::truePeak(right)), ceil * 1.000001f) << ceiling;
        EXPECT_NEAR(result.peakDB, ceiling, 1e-5) << "loud noise has inter-sample overs";
    }
}

TEST(MasterChain, InterSamplePeaksAboveTheCeilingAreScaledAndReportedAsTheCeiling) {
    for (const double ceiling : {-1.0, -6.0, 0.0}) {
        const std::size_t n = 44'100;
        // 11,025 Hz is a quarter of the sample rate, so with a 45° phase the samples all have
        // magnitude 1/√2 of the sine's peak. That peak is 0.95 * √2 = 1.34 times the ceiling while
        // the samples stay at 0.95 of it, so the limiter sees nothing to do.
        const double c = std::pow(10.0, ceiling / 20);
        // Every sample at 0.95 × ceiling, the waveform's peak 1/0.95·√2 times higher between them.
        auto left = sine(n, 11'025, 0.95 * c * std::sqrt(2.0), pi / 4), right = left;
        const Mastered m = finish(transparent(0, ceiling), left, right);
        EXPECT_NEAR(m.peakDB, ceiling, 1e-5);
        EXPECT_LE(Meter3::truePeak(left), static_cast<float>(c) * 1.000001f);
        // Scaling by about 1 / 1.34 brings the samples from 0.95 to about 0.71 of the ceiling,
        // under the 0.76 tested here.
        EXPECT_LT(peakOf(left), 0.95 * c * 0.8);
    }
    // Below the ceiling the true peak is reported as measured.
    auto left = sine(44'100, 1000, 0.2), right = left;
    const Mastered m = finish(transparent(0, 0), left, right);
    EXPECT_NEAR(m.peakDB, 20 * std::log10(0.2), 0.02);
}

TEST(MasterChain, ReportsProgressAndLoudnessOfTheFinalSamples) {
    const std::size_t n = 5 * 44'100;
    auto left = sine(n, 1000, 0.8), right = sine(n, 500, 0.6);
    std::vector<double> reported;
    Master3 m = plain();
    m.lowDB = 3;
    m.highDB = -2;
    const Mastered result = finish(m, left, right, [&](double f) { reported.push_back(f); });
    // Compared exactly: these three values in this order, with no report of 0 or 1 from the master
    // itself.
    EXPECT_EQ(reported, (std::vector<double>{0.91, 0.94, 0.97}));
    EXPECT_DOUBLE_EQ(result.lufs, Meter3::integrated(left, right));
    const float tp = std::max(Meter3::truePeak(left), Meter3::truePeak(right));
    // A looser tolerance than elsewhere, because the returned peak is the figure from before any
    // scaling, capped at the ceiling, while tp is measured on the finished samples.
    EXPECT_NEAR(result.peakDB, 20 * std::log10(tp), 0.01);
    EXPECT_LE(result.peakDB, -1 + 1e-6);
}

// The stop is requested before the call, so even a mix this short must notice it. The empty
// progress function is allowed.
TEST(MasterChain, StopsWhenCancelled) {
    std::stop_source source;
    source.request_stop();
    auto left = sine(1000, 440, 0.5), right = left;
    EXPECT_EQ(failureOf([&] { finish(plain(), left, right, {}, source.get_token()); }), Failure::Kind::cancelled);
}


// A render hands the mix to the master in stretches of any length while it is still being made; the
// result must be the master of the whole mix at once, sample for sample, with the same measures.
TEST(MasterChain, StreamedInAnyStretchesItEqualsTheWholeMaster) {
    std::mt19937 random(8);
    std::normal_distribution<float> gauss(0, 0.25f);
    // The odd 777 frames keep the length from being a multiple of a second or of most of the
    // stretches below.
    const std::size_t n = 6 * 44'100 + 777;
    std::vector<float> left(n), right(n);
    for (std::size_t i = 0; i < n; ++i) {
        left[i] = gauss(random) * (i % 9000 < 40 ? 6.0f : 1.0f);
        right[i] = gauss(random);
    }
    Master3 loud = transparent(9, -1);
    loud.threshold = -14;
    loud.ratio = 3;
    loud.lowDB = 3;
    struct Case {
        const char* name;
        Master3 master;
        std::vector<float> left, right;
    };
    // Every sample at 0.95 of the ceiling, the waveform between them higher: the peak scales the master.
    auto overs = sine(n, 11'025, 0.95 * std::sqrt(2.0), pi / 4);
    const std::vector<Case> cases{{"compressed, limited", loud, left, right},
                                  {"inter-sample overs", transparent(0, 0), overs, overs}};
    for (const Case& c : cases) {
        auto wholeL = c.left, wholeR = c.right;
        const Mastered whole = finish(c.master, wholeL, wholeR);
        EXPECT_EQ(whole.lufs, Meter3::integrated(wholeL, wholeR)) << c.name << ": the loudness of the master as it ends";
        // 219 and 220 sit on either side of the limiter's look-ahead. With a stretch of n the loop
        // below runs once, with ready = 0, so close has to do all the work.
        for (const std::size_t stretch : {1ul, 219ul, 220ul, 2048ul, 70'001ul, n}) {
            auto l = c.left, r = c.right;
            MasterStream stream(c.master, l, r);
            // What the chain calls final no later stretch changes, and measured as it becomes final it
            // gives the loudness of the whole.
            std::vector<float> finalL, finalR;
            // ready counts the frames handed over so far and stays below n, so there is a tail
            // left for close to finish.
            for (std::size_t ready = 0; ready < n; ready += stretch) {
                stream.advance(ready, {});
                const std::size_t final = stream.final();
                ASSERT_LE(final, ready) << c.name << " " << stretch;
                ASSERT_GE(final, finalL.size()) << c.name << " " << stretch;
                // Copies just the newly final frames, as they are at this moment, for comparison
                // after later stretches have run.
                finalL.insert(finalL.end(), l.begin() + static_cast<std::ptrdiff_t>(finalL.size()),
                              l.begin() + static_cast<std::ptrdiff_t>(final));
                finalR.insert(finalR.end(), r.begin() + static_cast<std::ptrdiff_t>(finalR.size()),
                              r.begin() + static_cast<std::ptrdiff_t>(final));
                // Measuring may lag behind advancing: with one-frame stretches it happens once in
                // 4096 steps, and the loudness must come out the same.
                if (stretch != 1 || ready % 4096 == 0) stream.measure(final, {});
            }
            if (stretch < n / 2) {
                ASSERT_GT(finalL.size(), n / 2) << c.name << " " << stretch;
            }
            // Has to come before close, which can still scale the whole mix once its true peak is
            // known; final means final up to that scaling.
            EXPECT_TRUE(std::equal(finalL.begin(), finalL.end(), l.begin())) << c.name << " " << stretch;
            EXPECT_TRUE(std::equal(finalR.begin(), finalR.end(), r.begin())) << c.name << " " << stretch;
            std::size_t jobs = 0;
            // The runner passed to close must run job for each index below count and return when
            // all are done. This one does so on the calling thread.
            const Mastered streamed = stream.close(
                [&](std::size_t count, const std::function<void(std::size_t)>& job) {
                    jobs = count;
                    for (std::size_t i = count; i-- > 0;) job(i);  // in reverse: order must not matter
                },
                {}, {});
            // Exact equality, for samples and measures alike: the stream has to perform the same
            // operations in the same order as finish, whatever the stretch.
            EXPECT_EQ(l, wholeL) << c.name << " " << stretch;
            EXPECT_EQ(r, wholeR) << c.name << " " << stretch;
            EXPECT_EQ(streamed.lufs, whole.lufs) << c.name << " " << stretch;
            EXPECT_EQ(streamed.peakDB, whole.peakDB) << c.name << " " << stretch;
            EXPECT_GT(jobs, 3u) << "the peak is measured in pieces on both sides";
        }
    }
}

TEST(MasterChain, AStreamRefusesBadSettingsBeforeItTouchesTheMix) {
    std::vector<float> left(100, 0.5f), right(100, 0.5f), shorter(99, 0.5f), none;
    Master3 bad = plain();
    bad.ratio = 0;
    // The constructor itself refuses, before any advance, so a caller learns of bad settings
    // before rendering into the stream.
    EXPECT_EQ(failureOf([&] { MasterStream(bad, left, right); }), Failure::Kind::invalid);
    EXPECT_EQ(failureOf([&] { MasterStream(plain(), left, shorter); }), Failure::Kind::invalid);
    EXPECT_EQ(failureOf([&] { MasterStream(plain(), none, none); }), Failure::Kind::invalid);
    EXPECT_EQ(left, std::vector<float>(100, 0.5f));
}

}  // namespace
}  // namespace quillmar::engine
