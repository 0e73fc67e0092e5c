#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "panels/Dial3.h"

namespace quillmar::panels {
namespace {

TEST(Dial3, NumberTexts) {
    struct Case {
        double v, lower, upper;
        bool pan;
        const char* text;
    };
    const Case cases[] = {
        {-0.004, -1, 1, true, "C"},   {-0.005, -1, 1, true, "L1"},   {1, -1, 1, true, "R100"},
        {-0.25, -1, 1, true, "L25"},  {0.335, 0, 1, false, "34%"},   {0.3349, 0, 1, false, "33%"},
        {0, 0, 1, false, "0%"},       {1, 0, 1, false, "100%"},      {0, -18, 18, false, "+0.0"},
        {-3.46, -18, 18, false, "-3.5"}, {18, -18, 18, false, "+18.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(Dial3::number(c.v, c.lower, c.upper, c.pan), c.text) << c.v;
}

TEST(Volume3, DecibelTexts) {
    EXPECT_EQ(Volume3::db(0), "\u2212\u221E");
    EXPECT_EQ(Volume3::db(-1), "\u2212\u221E");
    EXPECT_EQ(Volume3::db(1), "+0.0");
    EXPECT_EQ(Volume3::db(0.5), "-6.0");
    EXPECT_EQ(Volume3::db(1.5), "+3.5");
}

TEST(Dial3, DragSnapsToZeroClampsAndIsMeasuredFromTheCommittedAmount) {
    // A send dragged to 0.006 (below 1/160 of the range) stores 0.
    EXPECT_EQ(Dial3::drag(0.1, 0, 1, (0.1 - 0.006) * 130), 0.0);
    // Pan dragged to ±0.012 stores 0 (range 2, snap below 0.0125).
    EXPECT_EQ(Dial3::drag(0.5, -1, 1, (0.5 - 0.012) / 2 * 130), 0.0);
    EXPECT_EQ(Dial3::drag(-0.5, -1, 1, (-0.5 + 0.012) / 2 * 130), 0.0);
    // An equaliser band dragged to 0.2 dB stores 0.
    EXPECT_EQ(Dial3::drag(3, -18, 18, (3 - 0.2) / 36 * 130), 0.0);
    // 130 points up sweep the whole range; far beyond either end stores the bound.
    EXPECT_DOUBLE_EQ(Dial3::drag(0, 0, 1, -65), 0.5);
    EXPECT_EQ(Dial3::drag(0.3, 0, 1, -10'000), 1.0);
    EXPECT_EQ(Dial3::drag(0.3, -1, 1, 10'000), -1.0);
    // A drag that ends where it began commits nothing; no preview commits nothing.
    EXPECT_FALSE(Dial3::release(0.3, Dial3::drag(0.3, 0, 1, 0)));
    EXPECT_FALSE(Dial3::release(0.3, std::nullopt));
    EXPECT_EQ(Dial3::release(0.3, 0.4), 0.4);
}

TEST(Dial3, DoubleClickAndAccessibilitySteps) {
    EXPECT_FALSE(Dial3::doubleClick(0, 0));
    EXPECT_EQ(Dial3::doubleClick(0.4, 0), 0.0);
    EXPECT_DOUBLE_EQ(Dial3::step(0, -1, 1, true), 0.02);
    // At the top an increment still commits, with the unchanged value.
    EXPECT_EQ(Dial3::step(1, 0, 1, true), 1.0);
    EXPECT_EQ(Dial3::step(-18, -18, 18, false), -18.0);
}

TEST(Volume3, DragFollowsTheFaderLawWithAUnityDetent) {
    // From the bottom, 82 points up lands in the detent: exactly 1.
    EXPECT_EQ(Volume3::drag(0, -82), 1.0);
    // Every dragged gain strictly inside (0.982, 1.018) becomes 1; just outside stays.
    for (double dy = -100; dy <= 0; dy += 0.05) {
        const double raw = Volume3::gain(std::clamp(-dy / 100, 0.0, 1.0));
        const double g = Volume3::drag(0, dy);
        if (raw > 0.982 && raw < 1.018) EXPECT_EQ(g, 1.0) << dy;
        else EXPECT_DOUBLE_EQ(g, raw) << dy;
    }
    EXPECT_EQ(Volume3::drag(1, -1000), 1.5);
    EXPECT_EQ(Volume3::drag(1, 1000), 0.0);
    // Measured from the committed value: 100 points sweep the travel.
    EXPECT_NEAR(Volume3::position(Volume3::drag(0.375, -25)), 0.75, 1e-12);
}

TEST(Volume3, DoubleClickAndAccessibilitySteps) {
    EXPECT_FALSE(Volume3::doubleClick(1));
    EXPECT_EQ(Volume3::doubleClick(0.3), 1.0);
    EXPECT_EQ(Volume3::step(1.5, true), 1.5);
    EXPECT_EQ(Volume3::step(0.01, false), 0.0);
    // The detent does not apply to steps.
    EXPECT_DOUBLE_EQ(Volume3::step(0.99, true), 1.01);
}

}  // namespace
}  // namespace quillmar::panels
