/*
 * Checks the arithmetic of a horizontal fader: value to knob offset, pointer position to value,
 * the place of the zero mark, and key steps. Tables of cases feed each method ordinary,
 * out-of-range and non-finite numbers, and the results must stay within the fader's bounds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "audiokit/AudioFaderMath3.h"

using quillmar::audiokit::AudioFaderMath3;

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

struct KnobCase {
    double lower, upper, width, value, offset;
};

TEST(AudioFaderMath, KnobOffsetClampsEveryValue) {
    // The knob's travel is the width less 14, so 145 gives 131 and the value 0.5 in 0 to 1 lands
    // at 65.5. For -60 to 12 at width 86 the travel is 72, and 0 lies 60 along it. A NaN value
    // goes to the right end.
    const KnobCase cases[] = {
        {0, 1, 145, 0.5, 65.5},     {0, 1, 145, -3, 0},        {0, 1, 145, 7, 131},
        {0, 1, 145, nan, 131},      {-60, 12, 86, 0, 60},      {0, 1, 145, inf, 131},
        {0, 1, 145, -inf, 0},
        // Equal bounds: below goes left, on or above goes right.
        {3, 3, 145, 2, 0},          {3, 3, 145, 3, 131},       {3, 3, 145, 4, 131},
        // Narrower than the knob: the travel is 1.
        {0, 1, 10, 0.5, 0.5},       {0, 1, 0, 1, 1},           {0, 1, nan, 1, 1},
    };
    for (const auto& c : cases) {
        const AudioFaderMath3 m{c.lower, c.upper, c.width};
        EXPECT_DOUBLE_EQ(m.offset(c.value), c.offset) << c.lower << "…" << c.upper << " W " << c.width << " v " << c.value;
    }
}

TEST(AudioFaderMath, ZeroMarkOnlyWhenTheRangeSpansZero) {
    struct Case {
        double lower, upper;
        bool shown;
        double at;
    };
    // The mark sits at 6 plus the travel times zero's share of the range: for -60 to 12, 6 + 131 *
    // 60 / 72 is about 115.17. A lower bound of 0 gives no mark, while an upper bound of 0 still
    // does.
    const Case cases[] = {{-60, 12, true, 6 + 131 * 60.0 / 72}, {-1, 1, true, 6 + 131 * 0.5},
                          {0, 1, false, 0},                   {-2, -1, false, 0},
                          {-1, 0, true, 6 + 131},             {0, 0, false, 0}};
    for (const auto& c : cases) {
        const auto mark = AudioFaderMath3{c.lower, c.upper, 145}.zeroMark();
        ASSERT_EQ(mark.has_value(), c.shown) << c.lower << "…" << c.upper;
        if (mark) { EXPECT_DOUBLE_EQ(*mark, c.at); }
    }
}

TEST(AudioFaderMath, PointerIsAbsoluteAndStaysInRange) {
    const AudioFaderMath3 m{-60, 12, 145};
    struct Case {
        double x, value;
    };
    // Travel starts at x = 7 and ends at 7 + 131 = 138. The midpoint 72.5 gives -60 + 72 / 2 =
    // -24. NaN goes to the lower bound here, unlike in offset.
    const Case cases[] = {{7, -60}, {0, -60}, {-1e9, -60}, {nan, -60}, {138, 12}, {145, 12}, {1e12, 12},
                          {inf, 12}, {-inf, -60}, {7 + 131 / 2.0, -24}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(m.atPointer(c.x), c.value) << "x " << c.x;
    // No number between bounds that are no numbers: never NaN out.
    EXPECT_FALSE(std::isnan(AudioFaderMath3{-inf, inf, 145}.atPointer(70)));
}

TEST(AudioFaderMath, KeysStepAndClamp) {
    struct Case {
        double lower, upper, value;
        bool up;
        std::optional<double> increment;
        double result;
    };
    // Without an increment the step follows the range. A NaN value or increment yields the lower
    // bound. Clamping comes after the step: 5 - 0.01 = 4.99 becomes 1, and 9.9 + 2 becomes 10.
    const Case cases[] = {
        {0, 1, 0.5, true, std::nullopt, 0.51},   {0, 1, 0.5, false, std::nullopt, 0.49},
        {-60, 12, 0, true, std::nullopt, 0.5},   {-1, 1, 0, false, std::nullopt, -0.5},
        {0, 1, 1, true, std::nullopt, 1},        {0, 1, 0, false, std::nullopt, 0},
        {0, 1, 0.5, true, 0.25, 0.75},           {0, 1, 0.5, true, nan, 0},
        {0, 1, nan, true, std::nullopt, 0},      {0, 1, 5, false, std::nullopt, 1},
        {0, 10, 9.9, true, 2, 10},               {2, 2, 2, true, std::nullopt, 2},
    };
    for (const auto& c : cases) {
        const AudioFaderMath3 m{c.lower, c.upper, 145};
        // A tolerance is used because sums such as 0.5 + 0.01 are not exact in binary.
        EXPECT_NEAR(m.key(c.value, c.up, c.increment), c.result, 1e-12)
            << c.lower << "…" << c.upper << " v " << c.value << (c.up ? " →" : " ←");
    }
    EXPECT_DOUBLE_EQ(AudioFaderMath3({0, 1, 145}).step(std::nullopt), 0.01);
    EXPECT_DOUBLE_EQ(AudioFaderMath3({-60, 12, 145}).step(std::nullopt), 0.5);
    EXPECT_DOUBLE_EQ(AudioFaderMath3({-1, 1, 145}).step(std::nullopt), 0.5);
}

}  // namespace
