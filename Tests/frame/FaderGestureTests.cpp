/*
 * Checks how a fader turns a pointer position into a value, and when a drag opens and writes. The
 * static functions are tested by table; change and end are then called in sequence on one gesture,
 * which remembers between calls whether a drag is under way.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "frame/Fader.h"

using quillmar::frame::FaderGesture;

TEST(FaderGesture, TravelAndValueUnderThePointer) {
    // The rows fit a margin of 8 at each end and a travel of at least 1: width 116 gives 100, and
    // x 58 gives (58 − 8) / 100 = 0.5. Widths of 16 or less give 1, so nothing divides by zero.
    struct Case { double width; double x; double travel; double value; };
    const Case cases[] = {
        {116, 58, 100, 0.5},  {116, 8, 100, 0},   {116, 108, 100, 1}, {116, -40, 100, 0}, {116, 900, 100, 1},
        {16, 7.9, 1, 0},      {16, 8.5, 1, 0.5},  {16, 9.1, 1, 1},    {10, 8.5, 1, 0.5},  {0, 20, 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(FaderGesture::travel(c.width), c.travel) << c.width;
        EXPECT_DOUBLE_EQ(FaderGesture::valueAt(c.x, c.width), c.value) << c.width << " " << c.x;
    }
}

TEST(FaderGesture, BeginsOncePerDragAndNeverWritesAnEqualValue) {
    FaderGesture gesture;
    // A press at the spot of the current value: nothing at all.
    auto still = gesture.change(58, 116, 0.5);
    EXPECT_FALSE(still.begin);
    EXPECT_FALSE(still.write);
    EXPECT_FALSE(gesture.dragging);

    // The drag opens at the first differing value, (78 − 8) / 100 = 0.7, not at the press. The
    // next move stays in the same drag and is clamped to 1.
    auto first = gesture.change(78, 116, 0.5);
    EXPECT_TRUE(first.begin);
    EXPECT_EQ(first.write, 0.7);
    auto second = gesture.change(500, 116, 0.7);
    EXPECT_FALSE(second.begin);
    EXPECT_EQ(second.write, 1.0);
    auto held = gesture.change(600, 116, 1.0);
    EXPECT_FALSE(held.write);
    gesture.end();
    EXPECT_FALSE(gesture.dragging);
    EXPECT_TRUE(gesture.change(8, 116, 1.0).begin);
}

TEST(FaderGesture, UnusableBoundValuesDrawClampedAndTheFirstMoveWrites) {
    struct Case { double value; double shown; };
    for (Case c : {Case{std::nan(""), 0}, Case{-2, 0}, Case{3, 1}, Case{INFINITY, 1}, Case{-INFINITY, 0}, Case{0.25, 0.25}})
        EXPECT_DOUBLE_EQ(FaderGesture::shown(c.value), c.shown) << c.value;
    FaderGesture gesture;
    // The same press wrote nothing over a bound 0.5, but NaN equals no number, so here 0.5 is
    // written.
    auto step = gesture.change(58, 116, std::nan(""));
    EXPECT_TRUE(step.begin);
    EXPECT_EQ(step.write, 0.5);
}
