/*
 * Checks the three-band equaliser in two ways: by evaluating the frequency response of its
 * sections from their coefficients, and by filtering noise and comparing the output with sox. The
 * equaliser works in place on one left and right sample at a time and carries filter state between
 * calls, so samples must be fed in order and each comparison starts with a new Equalizer3.
 */
#include "engine/Equalizer3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "ExternalTools.h"

namespace quillmar::engine {
namespace {

using quillmar::testing::readFloatWav;
using quillmar::testing::runToolOrFail;
using quillmar::testing::soxEqualizer;
using quillmar::testing::TempFolder;
using quillmar::testing::writeFloatWav;

// Magnitude response of one section at frequency f.
double magnitudeDB(const Biquad3& s, double f, double rate) {
    const std::complex<double> z = std::polar(1.0, -2 * std::numbers::pi * f / rate);  // z⁻¹
    // The denominator starts with 1, so the coefficients must already be divided by a0.
    const auto h = (s.b0 + s.b1 * z + s.b2 * z * z) / (1.0 + s.a1 * z + s.a2 * z * z);
    return 20 * std::log10(std::abs(h));
}

TEST(Equalizer3, IsEnabledWhenAnyGainIsNotExactlyZero) {
    struct Case {
        double low, mid, high;
        bool enabled;
    };
    // Negative zero compares equal to zero and leaves the equaliser off. 1e-300 turns it on, so
    // there is no tolerance, and rounding the gain to float first would lose it.
    for (const Case c : {Case{0, 0, 0, false}, Case{-0.0, 0, -0.0, false}, Case{1e-300, 0, 0, true},
                         Case{0, -3, 0, true}, Case{0, 0, 24, true}}) {
        EXPECT_EQ(Equalizer3(c.low, c.mid, c.high, 44'100).enabled, c.enabled) << c.low << " " << c.mid << " " << c.high;
    }
}

TEST(Equalizer3, SectionsHaveTheirShapeAtAnySampleRate) {
    for (const double rate : {44'100.0, 48'000.0, 96'000.0}) {
        SCOPED_TRACE(rate);
        const Equalizer3 eq(9, -6, 4, rate);
        // Shelves reach their gain far from the corner and half of it (in dB) at the corner.
        EXPECT_NEAR(magnitudeDB(eq.low, 10, rate), 9, 0.05);
        EXPECT_NEAR(magnitudeDB(eq.low, 160, rate), 4.5, 0.01);
        EXPECT_NEAR(magnitudeDB(eq.low, 15'000, rate), 0, 0.05);
        // A peak reaches its full gain exactly at its centre, hence the tight 1e-9; a shelf only
        // approaches its gain, so the shelf checks allow more.
        EXPECT_NEAR(magnitudeDB(eq.mid, 1200, rate), -6, 1e-9);
        EXPECT_NEAR(magnitudeDB(eq.mid, 20, rate), 0, 0.05);
        EXPECT_NEAR(magnitudeDB(eq.high, 6000, rate), 2, 0.01);
        EXPECT_NEAR(magnitudeDB(eq.high, 30, rate), 0, 0.01);
    }
    // Flat when a band is 0 dB.
    const Equalizer3 flat(0, 0, 0, 44'100);
    for (const Biquad3& s : {flat.low, flat.mid, flat.high})
        for (double f : {50.0, 1000.0, 10'000.0}) EXPECT_NEAR(magnitudeDB(s, f, 44'100), 0, 1e-12);
}

TEST(Equalizer3, LanesAreIndependentAndKeepTheirState) {
    Equalizer3 both(6, -4, 3, 44'100);
    Equalizer3 leftOnly(6, -4, 3, 44'100);
    std::mt19937 random(11);
    std::normal_distribution<double> gauss(0, 0.1);
    for (int i = 0; i < 2000; ++i) {
        double l = gauss(random), r = gauss(random);
        // run() overwrites its arguments, so the second filter needs its own copy of the left
        // sample.
        double l2 = l, silent = 0;
        both.run(l, r);
        leftOnly.run(l2, silent);
        // Both filters do the same arithmetic on the left lane, so exact equality is expected. Any
        // leak from the right lane would change l, and any leak from the left would make the
        // silent lane non-zero.
        ASSERT_EQ(l, l2) << i;
        ASSERT_EQ(silent, 0.0) << i;
    }
}

// Our sections against sox's bass/equalizer/treble effects on the same noise file.
double errorAgainstSoxDB(double lowDB, double midDB, double highDB, int rate) {
    TempFolder folder;
    const std::size_t n = static_cast<std::size_t>(rate) * 3;
    std::mt19937 random(5);
    // The noise is quiet to leave headroom for the largest boost: 24 dB is a factor of about 15.8,
    // which takes 0.03 to roughly 0.48.
    std::uniform_real_distribution<float> uniform(-0.03f, 0.03f);
    std::vector<float> left(n), right(n);
    for (std::size_t i = 0; i < n; ++i) {
        left[i] = uniform(random);
        right[i] = uniform(random);
    }
    const std::string in = folder.file("noise.wav"), out = folder.file("sox.wav");
    writeFloatWav(in, rate, {left, right});
    // Returning 0 dB on failure also fails the caller's limit of -90, so a broken run cannot pass
    // as a match.
    if (!runToolOrFail(soxEqualizer(in, out, lowDB, midDB, highDB))) return 0;
    const auto sox = readFloatWav(out);
    // The sizes are checked before the loop indexes them. Checking the first channel is enough, as
    // readFloatWav gives all channels the same length.
    if (sox.size() != 2 || sox[0].size() != n) {
        ADD_FAILURE() << "sox wrote no usable file";
        return 0;
    }
    Equalizer3 eq(lowDB, midDB, highDB, rate);
    double error = 0, signal = 0;
    for (std::size_t i = 0; i < n; ++i) {
        double l = left[i], r = right[i];
        eq.run(l, r);
        error += (l - sox[0][i]) * (l - sox[0][i]) + (r - sox[1][i]) * (r - sox[1][i]);
        signal += l * l + r * r;
    }
    // This is an energy ratio over both channels, so -90 dB means the squared error is a billionth
    // of the signal.
    return 10 * std::log10(error / signal);
}

TEST(Equalizer3, MatchesSoxShelvesAndPeak) {
    struct Case {
        double low, mid, high;
        int rate;
    };
    for (const Case c : {Case{6, -4, 3, 44'100}, Case{-12, 9, -6, 44'100}, Case{24, -24, 12, 44'100},
                         Case{-3, 5, 8, 48'000}}) {
        EXPECT_LT(errorAgainstSoxDB(c.low, c.mid, c.high, c.rate), -90)
            << c.low << " " << c.mid << " " << c.high << " at " << c.rate;
    }
}

}  // namespace
}  // namespace quillmar::engine
