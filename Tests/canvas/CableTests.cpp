#include <cmath>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "Patches.h"
#include "canvas/LoopGeometry3.h"

namespace quillmar::canvas::testing {
namespace {

double distanceTo(const std::vector<Point>& line, Point p) {
    double best = INFINITY;
    for (std::size_t i = 1; i < line.size(); ++i) {
        const Point a = line[i - 1], b = line[i];
        const double dx = b.x - a.x, dy = b.y - a.y, squared = dx * dx + dy * dy;
        const double t = squared > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / squared, 0.0, 1.0) : 0;
        best = std::min(best, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy));
    }
    return best;
}

TEST(LoopPath, ControlOffsetsFollowTheGapButNeverFallBelow28) {
    // Sockets 50 apart: a widened layout whose bus socket is moved next to the source column.
    LoopLayout3 layout({1000, 600}, {input(0)}, graph(1, {{input(0), 0}}));
    const LoopCable3 cable = graph(1, {{input(0), 0}}).cables[0];
    struct Case {
        double busX;
        double d;
    };
    const Case cases[] = {{384 + 50, 28}, {384 + 500, 240}, {384 + 58, 28}, {384 + 60, 28.8}, {384, 28}, {300, 28}};
    for (const auto& c : cases) {
        layout.sockets.insert_or_assign(LoopPin3::bus(busId(0)), Point{c.busX, 400});
        const auto path = layout.path(cable);
        ASSERT_TRUE(path);
        EXPECT_EQ(path->start, (Point{384, 93}));
        EXPECT_EQ(path->end, (Point{c.busX, 400}));
        EXPECT_NEAR(path->control1.x - 384, c.d, 1e-9) << c.busX;
        EXPECT_EQ(path->control1.y, 93);
        EXPECT_NEAR(c.busX - path->control2.x, c.d, 1e-9) << c.busX;
        EXPECT_EQ(path->control2.y, 400);
    }
}

TEST(LoopPath, NoCurveWithoutBothSockets) {
    const auto g = graph(1, {{input(0), 0}});
    const LoopLayout3 layout({900, 600}, {input(0)}, g);
    EXPECT_TRUE(layout.path(g.cables[0]));
    LoopCable3 goneBus = g.cables[0];
    goneBus.bus = busId(9);
    EXPECT_FALSE(layout.path(goneBus));
    LoopCable3 goneSource = g.cables[0];
    goneSource.source = input(5);
    EXPECT_FALSE(layout.path(goneSource));
}

// At width 1000 the source sockets sit at x 384 and the bus sockets at 616.
TEST(LoopTarget, BandsAndInwardReach) {
    const LoopLayout3 layout({1000, 600}, {input(0)}, graph(1));
    const auto source = LoopPin3::source(input(0));
    const auto bus = LoopPin3::bus(busId(0));
    const double y = 93;
    struct Case {
        LoopPin3 from;
        Point at;
        std::optional<LoopPin3> target;
    };
    const Case cases[] = {
        {source, {594, y}, bus},      {source, {593, y}, std::nullopt}, {source, {974, y}, bus},
        {source, {974.01, y}, std::nullopt}, {source, {700, y + 76}, bus}, {source, {700, y - 76}, bus},
        {source, {700, y + 76.01}, std::nullopt},
        {bus, {26, y}, source},       {bus, {25.9, y}, std::nullopt},    {bus, {406, y}, source},
        {bus, {406.1, y}, std::nullopt}, {bus, {200, y + 31}, source},   {bus, {200, y - 31.01}, std::nullopt},
        // Pins of the starting kind never take the cable, however near.
        {source, {384, y}, std::nullopt}, {bus, {616, y}, std::nullopt},
        {source, {NAN, y}, std::nullopt}, {source, {700, NAN}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(layout.target(c.from, c.at), c.target) << c.at.x << ", " << c.at.y;
}

TEST(LoopTarget, TheVerticallyNearestWinsAndATieKeepsTheFirst) {
    // Card centre 93, the sides' sockets at 75 and 111.
    const LoopLayout3 layout({1000, 600}, {app("p", 0), app("p", 1)}, graph(1));
    const auto bus = LoopPin3::bus(busId(0));
    EXPECT_EQ(layout.target(bus, {300, 93}), LoopPin3::source(app("p", 0)));
    EXPECT_EQ(layout.target(bus, {300, 93.5}), LoopPin3::source(app("p", 1)));
    EXPECT_EQ(layout.target(bus, {300, 92.5}), LoopPin3::source(app("p", 0)));
    EXPECT_EQ(layout.target(bus, {300, 111 + 31}), LoopPin3::source(app("p", 1)));
    EXPECT_EQ(layout.target(bus, {300, 111 + 32}), std::nullopt);
}

// A (earlier) and B (later) end in the same bus socket, so near it they overlap.
struct LoopHitOverlap : ::testing::Test {
    LoopGraph3 g = graph(1, {{input(0), 0}, {input(1), 0}});
    LoopLayout3 layout{{1000, 600}, {input(0), input(1)}, g};
    Uuid a = g.cables[0].id;
    Uuid b = g.cables[1].id;
    Point both{611, 124};
};

TEST_F(LoopHitOverlap, RepeatedClicksStepThroughOverlappingCables) {
    struct Case {
        std::optional<Uuid> selected;
        std::optional<Uuid> hit;
    };
    const Case cases[] = {{std::nullopt, b}, {b, a}, {a, b}, {cableId(77), b}};
    for (const auto& c : cases) EXPECT_EQ(layout.hit(both, g.cables, c.selected), c.hit);
}

TEST_F(LoopHitOverlap, ASingleSelectedCableUnderThePointReturnsItself) {
    const Point nearA = socketOf(layout, LoopPin3::source(input(0)));
    const Point p{nearA.x + 3, nearA.y};
    EXPECT_EQ(layout.hit(p, g.cables, a), a);
    EXPECT_EQ(layout.hit(p, g.cables, std::nullopt), a);
    EXPECT_EQ(layout.hit(p, g.cables, b), a);
    EXPECT_EQ(layout.hit({500, 580}, g.cables, a), std::nullopt);
    EXPECT_EQ(layout.hit({NAN, 124}, g.cables, a), std::nullopt);
}

// The point must lie within 2, then 5, then 10 of a curve; the first width that finds any decides.
TEST_F(LoopHitOverlap, WidthsAreTriedNarrowestFirst) {
    const Cubic curveA = *layout.path(g.cables[0]);
    const Cubic curveB = *layout.path(g.cables[1]);
    // A point 6 from the middle of A, along its normal there, and far from B.
    const Point mid = curveA.at(0.5);
    const Point ahead = curveA.at(0.5 + 1e-6);
    const double dx = ahead.x - mid.x, dy = ahead.y - mid.y, len = std::hypot(dx, dy);
    const Point six{mid.x - dy / len * 6, mid.y + dx / len * 6};
    ASSERT_NEAR(distanceTo(flatten(curveA, 1e-4), six), 6, 1e-3);
    ASSERT_GT(distanceTo(flatten(curveB), six), 20);
    EXPECT_FALSE(strokeContains(curveA, 4, six));
    EXPECT_FALSE(strokeContains(curveA, 10, six));
    EXPECT_TRUE(strokeContains(curveA, 20, six));
    EXPECT_EQ(layout.hit(six, g.cables, std::nullopt), a);

    // Near both, but within 2 of A only: A wins although B is later. Found where the two run 5 to 6 apart.
    const auto pointAt = [](const Cubic& c, double x) {
        double lo = 0, hi = 1;
        for (int i = 0; i < 60; ++i) (c.at((lo + hi) / 2).x < x ? lo : hi) = (lo + hi) / 2;
        return c.at(lo);
    };
    double x = 615;
    while (x > 500 && std::abs(pointAt(curveA, x).y - pointAt(curveB, x).y) < 5) x -= 0.25;
    const Point onA = pointAt(curveA, x);
    const Point onB = pointAt(curveB, x);
    ASSERT_LT(std::abs(onA.y - onB.y), 6);
    const Point nearA{x, onA.y + (onB.y > onA.y ? 1 : -1)};
    EXPECT_EQ(layout.hit(nearA, g.cables, std::nullopt), a);
    EXPECT_EQ(layout.hit({x, (onA.y + onB.y) / 2}, g.cables, std::nullopt), b);
}

TEST(LoopHit, CablesWithoutACurveAreNeverHit) {
    auto g = graph(1, {{input(0), 0}});
    const LoopLayout3 layout({1000, 600}, {input(0)}, g);
    const Point p = layout.path(g.cables[0])->at(0.5);
    EXPECT_EQ(layout.hit(p, g.cables, std::nullopt), g.cables[0].id);
    // The same cable once its bus is gone from the graph: a later cable on another bus, never drawn.
    g.cables.push_back({cableId(9), input(0), busId(5)});
    EXPECT_EQ(layout.hit(p, g.cables, std::nullopt), g.cables[0].id);
    g.cables[0].bus = busId(6);
    EXPECT_EQ(layout.hit(p, g.cables, std::nullopt), std::nullopt);
    EXPECT_EQ(layout.hit(p, {}, std::nullopt), std::nullopt);
}

TEST(LoopGeometry, FlatteningStaysWithinItsTolerance) {
    const Cubic curves[] = {
        {{384, 66}, {496, 66}, {504, 900}, {616, 900}},
        {{254.8, 8}, {263, 8}, {417, 11000}, {425.2, 11000}},
        {{0, 0}, {0, 0}, {0, 0}, {0, 0}},
        {{10, 10}, {20, 10}, {30, 10}, {40, 10}},
    };
    for (const auto& c : curves) {
        const auto line = flatten(c);
        ASSERT_GE(line.size(), 2u);
        EXPECT_EQ(line.front(), c.start);
        EXPECT_EQ(line.back(), c.end);
        // Every point of the true curve lies near the polyline.
        for (int i = 0; i <= 2000; ++i) EXPECT_LE(distanceTo(line, c.at(i / 2000.0)), flatness + 1e-9) << i;
    }
    // A point curve is no stroke at all.
    EXPECT_FALSE(strokeContains(curves[2], 20, {0, 0}));
}

// Butt ends: nothing past the sockets, whatever the width.
TEST(LoopGeometry, ButtEndsStopAtTheSockets) {
    const Cubic c{{384, 93}, {496, 93}, {504, 400}, {616, 400}};
    for (const double w : {4.0, 10.0, 20.0}) {
        EXPECT_TRUE(strokeContains(c, w, {384.05, 93 + w / 2 - 0.05}));
        EXPECT_FALSE(strokeContains(c, w, {383.95, 93}));
        EXPECT_FALSE(strokeContains(c, w, {616.05, 400}));
        EXPECT_TRUE(strokeContains(c, w, {615.95, 400 - w / 2 + 0.05}));
        EXPECT_FALSE(strokeContains(c, w, {500, 93 + w}));
    }
    EXPECT_FALSE(strokeContains(c, 0, {384.5, 93}));
    EXPECT_FALSE(strokeContains(c, NAN, {384.5, 93}));
}

// Joins of a polyline 2 wide: mitred within the limit of 10 half widths, bevelled past it.
TEST(LoopGeometry, MiterJoinsUpToTheLimitThenBevels) {
    const std::vector<Point> square{{0, 0}, {10, 0}, {10, 10}};
    const std::vector<Point> sharp{{0, 0}, {10, 0}, {0, 1}};  // turns back almost on itself
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    const std::vector<Point> thirty{{0, 0}, {10, 0}, {10 - 10 * c, 10 * s}};  // 30° between the segments
    // The outward bisector of that join; its miter reaches 1 / sin(15°) = 3.86 half widths out.
    const double bx = (1 + c) / std::hypot(1 + c, s), by = -s / std::hypot(1 + c, s);
    struct Case {
        const std::vector<Point>* line;
        Point at;
        bool inside;
    };
    const Case cases[] = {
        {&square, {10.9, -0.9}, true},  // the mitred corner
        {&square, {11.1, -0.5}, false},
        {&square, {5, 0.99}, true},
        {&square, {5, 1.01}, false},
        {&square, {-0.01, 0}, false},  // butt ends
        {&square, {10.5, 10.01}, false},
        {&square, {NAN, 0}, false},
        {&square, {10.5, INFINITY}, false},
        {&sharp, {10.03, 0}, true},   // the bevel, whose edge crosses y 0 at x 10.05
        {&sharp, {10.07, 0}, false},
        {&sharp, {15, 0.05}, false},   // where an unlimited miter would reach
        {&thirty, {10 + 3.5 * bx, 3.5 * by}, true},
        {&thirty, {10 + 4 * bx, 4 * by}, false},
    };
    for (const auto& k : cases) EXPECT_EQ(strokeContains(*k.line, 2, k.at), k.inside) << k.at.x << ", " << k.at.y;
    // A step of no length turns nothing, and a line of one point is no stroke.
    EXPECT_TRUE(strokeContains(std::vector<Point>{{0, 0}, {5, 0}, {5, 0}, {10, 0}}, 2, {5, 0.9}));
    EXPECT_FALSE(strokeContains(std::vector<Point>{{3, 3}, {3, 3}}, 2, {3, 3}));
}

TEST(LoopGeometry, TracePrefixByArcLength) {
    const std::vector<Point> line{{0, 0}, {10, 0}, {10, 30}};
    struct Case {
        double extent;
        std::vector<Point> prefix;
    };
    const Case cases[] = {
        {0, {{0, 0}}},
        {-1, {{0, 0}}},
        {NAN, {{0, 0}}},
        {0.25, {{0, 0}, {10, 0}}},
        {0.125, {{0, 0}, {5, 0}}},
        {0.5, {{0, 0}, {10, 0}, {10, 10}}},
        {1, {{0, 0}, {10, 0}, {10, 30}}},
        {3, {{0, 0}, {10, 0}, {10, 30}}},
    };
    for (const auto& c : cases) {
        const auto got = prefix(line, c.extent);
        ASSERT_EQ(got.size(), c.prefix.size()) << c.extent;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x, c.prefix[i].x, 1e-9) << c.extent;
            EXPECT_NEAR(got[i].y, c.prefix[i].y, 1e-9) << c.extent;
        }
    }
    EXPECT_TRUE(prefix({}, 0.5).empty());
}

}  // namespace
}  // namespace quillmar::canvas::testing
