/*
 * Checks the shapes that decorate the panels as plain numbers: points, lines, radii and curve
 * control points for a given width and height. The functions are called with fixed sizes and the
 * tests share no state, so they can run in any order. The sizes are picked so that counts and end
 * values show where a pattern starts, how far apart its parts are and whether it includes the
 * edge.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "frame/CabinetGeometry.h"

namespace cabinet = quillmar::frame::cabinet;
using cabinet::Point;

TEST(CabinetGeometry, ClassicalGrainRunsEveryTwoAndAHalfPoints) {
    auto lines = cabinet::grain(80, 100);
    // 100 / 2.5 = 40 lines, the last at 39 × 2.5 = 97.5, so the bottom edge itself gets none.
    ASSERT_EQ(lines.size(), 40u);
    EXPECT_DOUBLE_EQ(lines.front().from.y, 0);
    EXPECT_DOUBLE_EQ(lines.back().from.y, 97.5);
    const auto& line = lines[4];
    EXPECT_EQ(line.from, (Point{0, 10}));
    EXPECT_EQ(line.control1, (Point{0.28 * 80, 11.7}));
    EXPECT_EQ(line.control2, (Point{0.62 * 80, 10 - 1.7}));
    EXPECT_EQ(line.to, (Point{80, 10}));
}

TEST(CabinetGeometry, LatticeOriginsAndDiagonals) {
    // Origins start at −height and stop short of width + height, so diagonals leaning either way
    // still reach the corners. From −40 to 90, steps of 3.5 give 38, the last at −40 + 37 × 3.5 =
    // 89.5.
    auto band = cabinet::latticeOrigins(50, 40, true);
    ASSERT_EQ(band.size(), 38u);
    EXPECT_DOUBLE_EQ(band.front(), -40);
    EXPECT_DOUBLE_EQ(band[2], -33);
    EXPECT_DOUBLE_EQ(band.back(), 89.5);
    auto plain = cabinet::latticeOrigins(50, 40, false);
    EXPECT_EQ(plain.size(), 26u);  // −40, −35, …, 85
    EXPECT_DOUBLE_EQ(plain.back(), 85);
    auto lines = cabinet::lattice(50, 40, true);
    // An origin gives two lines that move by the height to the right and to the left: −40 + 40 = 0
    // and −40 − 40 = −80.
    ASSERT_EQ(lines.size(), 76u);
    EXPECT_EQ(lines[0].to, (Point{0, 40}));
    EXPECT_EQ(lines[1].to, (Point{-80, 40}));
}

TEST(CabinetGeometry, ScrewsSitSevenAndAHalfInFromEachCorner) {
    auto screws = cabinet::screws(120, 60);
    const Point centres[] = {{7.5, 7.5}, {112.5, 7.5}, {7.5, 52.5}, {112.5, 52.5}};
    for (int i = 0; i < 4; ++i) {
        const auto& s = screws[static_cast<std::size_t>(i)];
        EXPECT_EQ(s.centre, centres[i]);
        EXPECT_DOUBLE_EQ(s.radius, 3.1);
        EXPECT_EQ(s.slot.from, (Point{centres[i].x - 1.6, centres[i].y + 1.6}));
        EXPECT_EQ(s.slot.to, (Point{centres[i].x + 1.6, centres[i].y - 1.6}));
        EXPECT_EQ(s.gradientFrom, (Point{centres[i].x - 2, centres[i].y - 3}));
    }
}

TEST(CabinetGeometry, DotsIncludeTheFarEdges) {
    auto dots = cabinet::dots(19, 18);
    // Dots are 13 apart and listed column by column; 6 + 13 and 5 + 13 land exactly on the edges.
    // A width of 5 ends before the first column at 6.
    const std::vector<Point> expected{{6, 5}, {6, 18}, {19, 5}, {19, 18}};
    EXPECT_EQ(dots, expected);
    EXPECT_TRUE(cabinet::dots(5, 40).empty());
}

TEST(CabinetGeometry, SparklesAlongABandPanel) {
    auto sparkles = cabinet::sparkles(100, 50);
    ASSERT_EQ(sparkles.size(), 3u);
    // The next one, at 120, would lie beyond the width of 100.
    const double xs[] = {12, 48, 84};
    const double heights[] = {0.13, 0.44, 0.75};
    const double radii[] = {3, 4, 5};
    for (int i = 0; i < 3; ++i) {
        const auto& s = sparkles[static_cast<std::size_t>(i)];
        EXPECT_DOUBLE_EQ(s.centre.x, xs[i]);
        EXPECT_NEAR(s.centre.y, 50 * heights[i], 1e-9);
        EXPECT_DOUBLE_EQ(s.outer, radii[i]);
        EXPECT_DOUBLE_EQ(s.inner, radii[i] / 2.4);
        EXPECT_EQ(s.track, i);
        // Points alternate outer and inner, starting to the right and turning downwards on screen.
        EXPECT_NEAR(s.points[0].x, s.centre.x + s.outer, 1e-9);
        EXPECT_NEAR(s.points[2].y, s.centre.y + s.outer, 1e-9);
        EXPECT_NEAR(s.points[1].x, s.centre.x + s.inner * std::sqrt(0.5), 1e-9);
    }
}

TEST(CabinetGeometry, CeladonWaveRows) {
    auto rows = cabinet::waves(100, 20);
    ASSERT_EQ(rows.size(), 3u);
    // The row at 24 is below the panel's height of 20, but control points sit 22 above their row,
    // so its arcs still rise into view.
    const double ys[] = {0, 12, 24};
    const double shifts[] = {0, 24, 0};
    for (int k = 0; k < 3; ++k) {
        EXPECT_DOUBLE_EQ(rows[static_cast<std::size_t>(k)].y, ys[k]);
        EXPECT_DOUBLE_EQ(rows[static_cast<std::size_t>(k)].shift, shifts[k]);
        ASSERT_EQ(rows[static_cast<std::size_t>(k)].arcs.size(), 4u);  // the lead-in and 100 / 48 + 1 arcs
    }
    const auto& middle = rows[1].arcs;
    // Arc points leave out the row's shift of 24. Once the row is moved, this lead-in fills the
    // gap at the left edge.
    EXPECT_EQ(middle[0].from, (Point{-48, 12}));
    EXPECT_EQ(middle[0].to, (Point{0, 12}));
    EXPECT_EQ(middle[1].from, (Point{0, 12}));
    EXPECT_EQ(middle[1].control, (Point{24, -10}));
    EXPECT_EQ(middle[3].to, (Point{144, 12}));
}

TEST(CabinetGeometry, BackgroundsByFlagsAndEmptySizes) {
    EXPECT_EQ(cabinet::background(true, true), (std::array<std::uint32_t, 3>{0x285445, 0x173830, 0x102923}));
    EXPECT_EQ(cabinet::background(false, true), (std::array<std::uint32_t, 3>{0x803128, 0x53211E, 0x341413}));
    EXPECT_TRUE(cabinet::grain(0, 0).empty());
    EXPECT_TRUE(cabinet::sparkles(100, -1).empty());
    // NaN compares false with any number, so a guard written as width <= 0 would let it through.
    EXPECT_TRUE(cabinet::waves(NAN, 10).empty());
    auto petals = cabinet::petals();
    EXPECT_DOUBLE_EQ(petals[4].degrees, 288);
}
