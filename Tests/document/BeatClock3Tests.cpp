/*
 * Converts between beats and seconds over short bar lists and compares the results with values
 * worked out by hand. A clock is built once from its bars; its tables hold the running beat and
 * time at the bar lines, and seconds, beat and index look positions up in them. Tests cover steady
 * and ramped tempo, odd meters, bar lines, positions outside the tables and an empty clock.
 */
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "document/BeatClock3.h"

namespace quillmar::document {
namespace {

// Equal tempos make a steady bar; different ones make a ramp from the first to the second across
// it.
Bar3 bar(std::int64_t n, std::int64_t d, double bpm, double endBPM) {
    Bar3 b;
    b.n = n;
    b.d = d;
    b.bpm = bpm;
    b.endBPM = endBPM;
    return b;
}

TEST(BeatClock3, EightSteadyBarsMakeRegularTables) {
    BeatClock3 clock(std::vector<Bar3>(8, bar(4, 4, 96, 96)));
    // Eight bars give nine entries: the start of each bar, then the end of the last.
    ASSERT_EQ(clock.beats().size(), 9u);
    ASSERT_EQ(clock.times().size(), 9u);
    for (std::size_t i = 0; i <= 8; ++i) {
        EXPECT_DOUBLE_EQ(clock.beats()[i], 4.0 * i);
        // Four beats at 96 BPM last 4 × 60 / 96 = 2.5 s, so beat 6 falls at 3.75 s.
        EXPECT_DOUBLE_EQ(clock.times()[i], 2.5 * i);
    }
    EXPECT_DOUBLE_EQ(clock.seconds(6), 3.75);
    EXPECT_DOUBLE_EQ(clock.beat(3.75), 6);
    EXPECT_EQ(clock.bars().size(), 8u);
}

TEST(BeatClock3, TheBarIndexIsTheLastBarStartingAtOrBeforeTheBeatClampedToTheBars) {
    BeatClock3 clock(std::vector<Bar3>{bar(3, 8, 96, 96), bar(4, 4, 96, 96), bar(2, 4, 96, 96)});  // 0, 1.5, 5.5, 7.5
    struct Case { double beat; std::size_t bar; };
    // No bar starts at 7.5, the end, so the last index stays; NaN must give 0.
    for (const Case& c : {Case{-1, 0}, Case{0, 0}, Case{1.4999, 0}, Case{1.5, 1}, Case{5.5, 2}, Case{7.5, 2}, Case{99, 2},
                          Case{std::numeric_limits<double>::quiet_NaN(), 0}})
        EXPECT_EQ(clock.index(c.beat), c.bar) << c.beat;
    EXPECT_EQ(BeatClock3().index(3), 0u);
}

TEST(BeatClock3, RampFollowsTheLogarithmOfTheTempoRatio) {
    BeatClock3 clock(std::vector<Bar3>{bar(4, 4, 60, 120)});
    // The tempo climbs evenly by beat, 60 + 15x, so the time to beat x is 4 × ln(1 + x / 4).
    EXPECT_NEAR(clock.times().back(), 4 * std::log(2.0), 1e-12);
    EXPECT_NEAR(clock.times().back(), 2.7726, 1e-4);
    EXPECT_NEAR(clock.seconds(2), 4 * std::log(1.5), 1e-12);
    EXPECT_NEAR(clock.seconds(2), 1.6219, 1e-4);
    EXPECT_NEAR(clock.beat(4 * std::log(1.5)), 2, 1e-12);
}

TEST(BeatClock3, SlowingRampAndInverseWithinRounding) {
    std::vector<Bar3> bars{bar(4, 4, 120, 60), bar(6, 8, 90, 90), bar(3, 2, 40, 300), bar(5, 1, 200, 200)};
    BeatClock3 clock(bars);
    double end = clock.beats().back();
    EXPECT_DOUBLE_EQ(end, 4 + 3 + 6 + 20);
    // The steps miss the inner bar lines at 4, 7 and 13, so the points lie inside bars.
    for (double x = 0.01; x < end; x += 0.37) {
        double t = clock.seconds(x);
        EXPECT_NEAR(clock.beat(t), x, 1e-9) << x;
    }
    // A slowing bar takes as long as the matching speeding one.
    BeatClock3 up(std::vector<Bar3>{bar(4, 4, 60, 120)});
    EXPECT_NEAR(clock.times()[1], up.times()[1], 1e-12);
}

TEST(BeatClock3, TinyRampCountsAsSteady) {
    BeatClock3 clock(std::vector<Bar3>{bar(4, 4, 100, 100 + 1e-9)});
    // Exact equality holds with the steady formula; the logarithmic one would divide by a
    // difference of 1e-9 and lose digits.
    EXPECT_EQ(clock.times().back(), 4 * 60 / 100.0);
    EXPECT_EQ(clock.seconds(1), 0.6);
    EXPECT_EQ(clock.beat(0.6), 1);
}

TEST(BeatClock3, MeterLengths) {
    // At 60 BPM a beat lasts one second, so one number serves both tables. A denominator of 0
    // counts as 1: 2 × 4 / 1 = 8.
    struct Case {
        std::int64_t n, d;
        double beats;
    } cases[] = {{4, 4, 4}, {6, 8, 3}, {3, 2, 6}, {3, 1, 12}, {2, 0, 8}, {7, 16, 1.75}};
    for (const auto& c : cases) {
        BeatClock3 clock(std::vector<Bar3>{bar(c.n, c.d, 60, 60)});
        EXPECT_DOUBLE_EQ(clock.beats().back(), c.beats) << c.n << "/" << c.d;
        EXPECT_DOUBLE_EQ(clock.times().back(), c.beats) << c.n << "/" << c.d;
    }
}

TEST(BeatClock3, ClampsAtBothEndsAndNeverExtrapolates) {
    BeatClock3 clock(std::vector<Bar3>{bar(4, 4, 120, 120), bar(4, 4, 60, 90)});
    const double end = clock.times().back();
    struct Case {
        double in, seconds, beat;
    } cases[] = {
        {-5, 0, 0}, {0, 0, 0}, {8, end, 8}, {1e9, end, 8}, {std::numeric_limits<double>::infinity(), end, 8},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(clock.seconds(c.in), c.seconds) << c.in;
    }
    EXPECT_EQ(clock.beat(-1), 0);
    EXPECT_EQ(clock.beat(0), 0);
    EXPECT_EQ(clock.beat(end), 8);
    EXPECT_EQ(clock.beat(end + 100), 8);
    EXPECT_EQ(clock.beat(std::numeric_limits<double>::infinity()), 8);
    // NaN gives NaN, read from inside the tables.
    EXPECT_TRUE(std::isnan(clock.seconds(std::nan(""))));
}

TEST(BeatClock3, BarLineBelongsToTheBarStartingThere) {
    // The second bar is much slower: a position on the line must use its tempo just after.
    BeatClock3 clock(std::vector<Bar3>{bar(4, 4, 120, 120), bar(4, 4, 30, 30)});
    EXPECT_DOUBLE_EQ(clock.seconds(4), 2);
    // Beat 5 is one beat of 2 s past the line at 2 s; the first bar's tempo would give 2.5.
    EXPECT_DOUBLE_EQ(clock.seconds(5), 4);
    EXPECT_DOUBLE_EQ(clock.beat(2), 4);
    EXPECT_DOUBLE_EQ(clock.beat(4), 5);
    // Just before the end, the last bar still answers.
    EXPECT_NEAR(clock.seconds(7.999), 2 + 3.999 * 2, 1e-9);
}

TEST(BeatClock3, EmptyBarListConvertsEverythingToZero) {
    BeatClock3 clock;
    // Even without bars the tables hold one zero entry.
    EXPECT_EQ(clock.beats(), std::vector<double>{0});
    EXPECT_EQ(clock.times(), std::vector<double>{0});
    for (double x : {-1.0, 0.0, 3.0, 1e9}) {
        EXPECT_EQ(clock.seconds(x), 0);
        EXPECT_EQ(clock.beat(x), 0);
    }
}

}  // namespace
}  // namespace quillmar::document
