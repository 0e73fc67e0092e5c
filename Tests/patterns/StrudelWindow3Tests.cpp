#include <gtest/gtest.h>

#include <QRect>

#include "patterns/StrudelWindow3.h"

using quillmar::patterns::StrudelWindow3;

TEST(StrudelWindow3, ASmallWindowGrowsAboutItsCentreInsideTheScreen) {
    struct Case {
        QRect frame, visible, expected;
    } cases[] = {
        // Centred on the old centre.
        {{270, 137, 900, 600}, {0, 0, 1440, 875}, {70, 17, 1300, 840}},
        // Pushed back inside the visible area at the top left...
        {{0, 0, 900, 600}, {0, 0, 1440, 875}, {0, 0, 1300, 840}},
        // ...and at the bottom right (a panel at the top: the visible area starts lower).
        {{540, 275, 900, 600}, {0, 25, 1440, 850}, {140, 35, 1300, 840}},
        // Big enough already: unchanged, even when it overhangs the screen.
        {{10, 10, 1200, 700}, {0, 0, 1440, 875}, {10, 10, 1200, 700}},
        // A small screen caps the growth at its visible size.
        {{100, 50, 900, 600}, {0, 0, 1100, 700}, {0, 0, 1100, 700}},
        // Wide enough but too low: both sides go to the target, never below what the window had.
        {{0, 0, 1100, 500}, {0, 0, 1440, 875}, {0, 0, 1300, 840}},
        {{0, 0, 1350, 500}, {0, 0, 1440, 875}, {0, 0, 1350, 840}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame.width());
        EXPECT_EQ(StrudelWindow3::expanded(c.frame, c.visible), c.expected);
    }
}
