#include <gtest/gtest.h>

#include <QMetaProperty>

#include "patterns/StrudelLayout3.h"

using quillmar::patterns::StrudelLayout3;

// Each pair sits on both sides of a threshold.
TEST(StrudelLayout3, SizeClassesAtTheirThresholds) {
    struct Case {
        double w, h;
        bool narrow, small, low, browser, inspector;
        double padding, spacing;
    } cases[] = {
        // The browser docks from 1230 × 490, the inspector from 930 × 445.
        {1229, 800, false, false, false, false, true, 12, 6},
        {1230, 490, false, false, false, true, true, 12, 6},
        {1230, 489, false, false, false, false, true, 12, 6},
        {930, 445, false, false, false, false, true, 12, 6},
        {929, 444, false, false, false, false, false, 12, 6},
        {930, 444, false, false, false, false, false, 12, 6},
        // Icon-only return, preview and write below 470.
        {469, 600, true, true, false, false, false, 6, 1},
        {470, 600, false, true, false, false, false, 6, 6},
        // Small below 720 wide or 425 high: icon-only listen, no title, compact padding.
        {719, 600, false, true, false, false, false, 6, 6},
        {720, 425, false, false, false, false, false, 12, 6},
        {720, 424, false, true, false, false, false, 6, 6},
        // Short below 360: no tabs, no output area.
        {900, 359, false, true, true, false, false, 6, 6},
        {900, 360, false, true, false, false, false, 6, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        const StrudelLayout3 layout{c.w, c.h};
        EXPECT_EQ(layout.narrow(), c.narrow);
        EXPECT_EQ(layout.small(), c.small);
        EXPECT_EQ(layout.low(), c.low);
        EXPECT_EQ(layout.browserDocks(), c.browser);
        EXPECT_EQ(layout.inspectorDocks(), c.inspector);
        EXPECT_EQ(layout.padding(), c.padding);
        EXPECT_EQ(layout.barSpacing(), c.spacing);
    }
}

TEST(StrudelLayout3, ColumnWidthsFollowTheWidthBetweenTheirBounds) {
    struct Case {
        double w, browser, inspector;
    } cases[] = {
        {900, 190, 268},           // both at their lower bounds
        {1230, 196.8, 289.05},     // in between: 0.16 and 0.235 of the width
        {1400, 224, 329},
        {1525, 244, 344},          // 0.16 × 1525 = 244, 0.235 × 1525 ≈ 358.4: held at 344
        {2000, 244, 344},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        const StrudelLayout3 layout{c.w, 800};
        EXPECT_DOUBLE_EQ(layout.browserWidth(), c.browser);
        EXPECT_DOUBLE_EQ(layout.inspectorWidth(), c.inspector);
    }
}

// QML reads the classes by name from the value's meta-object.
TEST(StrudelLayout3, TheClassesAreReadableByName) {
    const StrudelLayout3 layout{469, 359};
    const QMetaObject& meta = StrudelLayout3::staticMetaObject;
    auto read = [&](const char* name) {
        const int index = meta.indexOfProperty(name);
        EXPECT_GE(index, 0) << name;
        return index < 0 ? QVariant() : meta.property(index).readOnGadget(&layout);
    };
    EXPECT_TRUE(read("narrow").toBool());
    EXPECT_TRUE(read("small").toBool());
    EXPECT_TRUE(read("low").toBool());
    EXPECT_FALSE(read("browserDocks").toBool());
    EXPECT_FALSE(read("inspectorDocks").toBool());
    EXPECT_EQ(read("padding").toDouble(), 6);
    EXPECT_EQ(read("browserWidth").toDouble(), 190);
    EXPECT_EQ(read("inspectorWidth").toDouble(), 268);
}
