/*
 * Checks the timing maths behind the interface's movement at chosen times, with no clock or window
 * involved. curve picks an easing for a kind of motion and its value maps progress from 0 to 1
 * onto the eased result, either through a cubic Bezier or a critically damped spring. The press
 * poses, the camera flight and the floating note are likewise computed from the state or time
 * passed in, so expected numbers can be worked out by hand. A separate table covers the
 * recognition of software renderers by name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "frame/BlueprintFlight3.h"
#include "frame/PlaybackFloat3.h"
#include "frame/SceneRenderer3.h"
#include "frame/StudioMotion3.h"

using namespace quillmar::frame;

// Reduced motion is expressed as an absent curve, not as one with zero duration, so a caller has
// to check the optional before using it.
TEST(StudioMotion3, ReducedMotionHasNoCurveForEveryKind) {
    for (StudioMotion3 kind : allMotions) {
        EXPECT_FALSE(curve(kind, true).has_value()) << static_cast<int>(kind);
        EXPECT_TRUE(curve(kind, false).has_value()) << static_cast<int>(kind);
    }
}

// The numbers are the two control points of each Bezier, then the duration in seconds. Release is
// not in the table because it is a spring and has its own test below.
TEST(StudioMotion3, CubicCurvesAndDurations) {
    struct Case {
        StudioMotion3 kind;
        double x1, y1, x2, y2, duration;
    };
    const Case cases[] = {
        {StudioMotion3::press, 0, 0, 0.58, 1, 0.12},
        {StudioMotion3::selection, 0.24, 0.1, 0.24, 1, 0.26},
        {StudioMotion3::dismissal, 0.36, 0, 0.42, 1, 0.34},
        {StudioMotion3::panel, 0.2, 0.55, 0.22, 1, 0.44},
        {StudioMotion3::navigation, 0.28, 0.12, 0.22, 1, 0.5},
        {StudioMotion3::camera, 0.42, 0, 0.58, 1, 0.42},
        {StudioMotion3::palette, 0.42, 0, 0.58, 1, 0.48},
    };
    for (const Case& c : cases) {
        auto m = curve(c.kind, false);
        // Ends the test before the optional is dereferenced below.
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(*m, (MotionCurve{Easing::cubic, c.x1, c.y1, c.x2, c.y2, c.duration, 0}))
            << static_cast<int>(c.kind);
    }
}

TEST(StudioMotion3, CubicValuesFollowTheBezier) {
    // Reference values solved independently by bisection on the curve's x.
    struct Case {
        StudioMotion3 kind;
        double progress;
        double value;
    };
    // Progress is the curve's x and the result its y, so the curve parameter has to be solved from
    // x first. The camera row at 0.5 can be done by hand: parameter 0.5 gives x = 0.375 * 0.42 +
    // 0.375 * 0.58 + 0.125 = 0.5 and y = 0.375 * 0 + 0.375 * 1 + 0.125 = 0.5.
    const Case cases[] = {
        {StudioMotion3::press, 0.1, 0.160572154},     {StudioMotion3::press, 0.5, 0.684643187},
        {StudioMotion3::press, 0.9, 0.98297339},      {StudioMotion3::selection, 0.25, 0.424552729},
        {StudioMotion3::selection, 0.9, 0.994469747}, {StudioMotion3::panel, 0.1, 0.297391283},
        {StudioMotion3::panel, 0.5, 0.900303488},     {StudioMotion3::camera, 0.25, 0.129161931},
        {StudioMotion3::camera, 0.5, 0.5},            {StudioMotion3::palette, 0.9, 0.980277546},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(curve(c.kind, false)->value(c.progress), c.value, 1e-7)
            << static_cast<int>(c.kind) << " at " << c.progress;
    // The ends are compared exactly, since a motion that stopped at 0.9999 would leave its target
    // slightly off. Where the kind is a spring this needs an explicit end value, because the
    // spring by itself only approaches 1. Progress outside 0 to 1 is clamped.
    for (StudioMotion3 kind : allMotions) {
        auto m = *curve(kind, false);
        EXPECT_EQ(m.value(0), 0);
        EXPECT_EQ(m.value(1), 1);
        EXPECT_EQ(m.value(-0.5), 0);
        EXPECT_EQ(m.value(2), 1);
        // NaN fails every ordered comparison and could slip through a clamp; it has to give the
        // start of the motion.
        EXPECT_EQ(m.value(std::numeric_limits<double>::quiet_NaN()), 0);
    }
}

TEST(StudioMotion3, ReleaseIsACriticallyDampedSpring) {
    auto release = curve(StudioMotion3::release, false);
    ASSERT_TRUE(release.has_value());
    EXPECT_EQ(release->easing, Easing::spring);
    EXPECT_DOUBLE_EQ(release->omega, 2 * std::numbers::pi / 0.3);

    EXPECT_EQ(criticalSpring(0), 0);
    EXPECT_EQ(criticalSpring(-1), 0);
    // The spring is 1 - (1 + wt) * exp(-wt) with w = 2 * pi / 0.3. At t = 0.3 the product wt is 2
    // * pi, so the remaining distance is about 7.283 * 0.001867 = 0.0136.
    EXPECT_NEAR(criticalSpring(0.3), 1 - (1 + 2 * std::numbers::pi) * std::exp(-2 * std::numbers::pi), 1e-12);
    EXPECT_NEAR(criticalSpring(0.3), 0.986399068534425, 1e-12);
    // Critically damped: it rises without ever overshooting.
    double previous = 0;
    // The 200 steps reach 1 s, where the distance to 1 is still around 2e-8 and visible in a
    // double. A much longer run would round to 1, and both strict comparisons would fail.
    for (int i = 1; i <= 200; ++i) {
        double x = criticalSpring(i * 0.005);
        EXPECT_GT(x, previous);
        EXPECT_LT(x, 1);
        previous = x;
    }
    // Its duration is when it settles within 0.1 % of the end, and not much earlier.
    EXPECT_GE(criticalSpring(release->duration), 0.999);
    // Together with the line above this pins the duration to within 2 %. The spring comes within
    // 0.001 of the end when wt is about 9.23, which is about 0.441 s.
    EXPECT_LT(criticalSpring(release->duration * 0.98), 0.999);
    // value takes progress and not seconds, so the spring has to multiply it by its duration:
    // progress 0.5 is half the duration.
    EXPECT_NEAR(release->value(0.5), criticalSpring(release->duration / 2), 1e-12);
}

TEST(PressFeedback, PosesAndCurves) {
    struct Case {
        bool on;
        bool reduced;
        MotionPose press;
        MotionPose handle;
    };
    // Reduced motion puts the first number back to 1 and keeps the second, so a pressed control
    // still differs from a resting one. When nothing is pressed the pose is {1, 1} either way.
    const Case cases[] = {
        {true, false, {0.982, 0.84}, {1.06, 0.86}},
        {true, true, {1, 0.84}, {1, 0.86}},
        {false, false, {1, 1}, {1, 1}},
        {false, true, {1, 1}, {1, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StudioPress3::pose(c.on, c.reduced), c.press) << c.on << c.reduced;
        EXPECT_EQ(Handle3::pose(c.on, c.reduced), c.handle) << c.on << c.reduced;
    }
    // The flag is the state being entered: going down uses the quick cubic curve, letting go uses
    // the spring.
    EXPECT_EQ(StudioPress3::motion(true), StudioMotion3::press);
    EXPECT_EQ(StudioPress3::motion(false), StudioMotion3::release);
    EXPECT_EQ(Handle3::motion(true), StudioMotion3::press);
    EXPECT_EQ(Handle3::motion(false), StudioMotion3::release);
}

TEST(BlueprintFlight3, SamplesWithSmoothstep) {
    // From zoom 1 at pan (0, 0) to zoom 3 at pan (100, -40), starting at time 10 and lasting 2, so
    // it ends at 12. Times before the start hold the first camera and are not extrapolated.
    BlueprintFlight3 flight{{1, {0, 0}}, {3, {100, -40}}, 10, 2};

    auto before = flight.sample(9);
    EXPECT_EQ(before.camera, flight.start);
    EXPECT_FALSE(before.finished);
    auto atStart = flight.sample(10);
    EXPECT_EQ(atStart.camera, flight.start);
    EXPECT_FALSE(atStart.finished);

    // p = (11 - 10) / 2 = 0.5, and smoothstep p * p * (3 - 2 * p) is 0.5 there as well, so zoom
    // and pan lie exactly half way.
    auto half = flight.sample(11);
    EXPECT_DOUBLE_EQ(half.camera.zoom, 2);
    EXPECT_DOUBLE_EQ(half.camera.pan.x, 50);
    EXPECT_DOUBLE_EQ(half.camera.pan.y, -20);
    EXPECT_FALSE(half.finished);

    auto quarter = flight.sample(10.5);  // p = 0.25, s = 0.15625
    // s = 0.0625 * (3 - 0.5) = 0.15625, which gives zoom 1.3125. A linear flight would already be
    // at 1.5.
    EXPECT_DOUBLE_EQ(quarter.camera.zoom, 1 + 2 * 0.15625);
    EXPECT_DOUBLE_EQ(quarter.camera.pan.x, 15.625);

    // The end time itself counts as finished, and the camera is then compared exactly with the
    // end, so no rounding from the interpolation may remain.
    for (double t : {12.0, 50.0}) {
        auto done = flight.sample(t);
        EXPECT_EQ(done.camera, flight.end);
        EXPECT_TRUE(done.finished);
    }

    // With no duration there is nothing to divide the elapsed time by. The flight is finished at
    // any time asked for, even at 0, which lies before its start at 10; a negative duration acts
    // the same.
    BlueprintFlight3 instant{{1, {0, 0}}, {2, {5, 5}}, 10, 0};
    for (double t : {0.0, 10.0, 20.0}) {
        auto s = instant.sample(t);
        EXPECT_EQ(s.camera, instant.end);
        EXPECT_TRUE(s.finished);
    }
    instant.duration = -1;
    EXPECT_TRUE(instant.sample(0).finished);
}

TEST(PlaybackFloat3, FadesInRisesAndBobs) {
    struct Case {
        double elapsed;
        double opacity;
        double lift;
    };
    // Opacity grows linearly over 0.16 s. Lift is a rise over 0.32 s times a bob with a period of
    // 1.6 s: at 0.08 s the rise is a quarter through, 1 - 0.75 * 0.75 = 0.4375, and the bob's
    // angle is 2 * pi * 0.08 / 1.6 = 0.1 * pi. Once the rise is complete only the bob is left,
    // which is 1 at 0.8 s and back to 0.58 at 1.6 s.
    const Case cases[] = {
        {-1, 0, 0},
        {0, 0, 0},
        {0.08, 0.5, 0.4375 * (0.58 + 0.42 * (0.5 - 0.5 * std::cos(0.1 * std::numbers::pi)))},
        {0.16, 1, 0.75 * (0.58 + 0.42 * (0.5 - 0.5 * std::cos(0.2 * std::numbers::pi)))},
        {0.32, 1, 0.58 + 0.42 * (0.5 - 0.5 * std::cos(0.4 * std::numbers::pi))},
        {0.8, 1, 1},
        {1.6, 1, 0.58},
        {2.4, 1, 1},
    };
    for (const Case& c : cases) {
        PlaybackFloat3 pose(c.elapsed);
        EXPECT_NEAR(pose.opacity, c.opacity, 1e-12) << c.elapsed;
        EXPECT_NEAR(pose.lift, c.lift, 1e-12) << c.elapsed;
    }
    // From 0.32 s on the lift stays between 0.58 and 1 and repeats every 1.6 s.
    for (double t = 0.32; t < 4; t += 0.037) {
        PlaybackFloat3 pose(t);
        EXPECT_GE(pose.lift, 0.58 - 1e-12);
        EXPECT_LE(pose.lift, 1 + 1e-12);
        // Both times have the same phase but reach it through different roundings, hence the wider
        // tolerance than above.
        EXPECT_NEAR(PlaybackFloat3(t + 1.6).lift, pose.lift, 1e-9);
    }
    // A time that is not finite hides the note, just as a time before the start does.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        PlaybackFloat3 pose(bad);
        EXPECT_EQ(pose.opacity, 0);
        EXPECT_EQ(pose.lift, 0);
    }
}

// The note is drawn each sixtieth of a second while it fades in and rises, then only as often as the bob
// moves it: no step of the bob moves it by more than a point, and none is needlessly short.
TEST(PlaybackFloat3, StepsAsOftenAsTheNoteMoves) {
    // The vertical travel differs between the two layouts, so the step is checked for each. The
    // times in the inner list lie before the rise ends at 0.32 s, or are NaN, and get the fast
    // rate.
    for (const bool compact : {true, false}) {
        for (const double t : {-1.0, 0.0, 0.1, 0.31, std::numeric_limits<double>::quiet_NaN()})
            EXPECT_DOUBLE_EQ(PlaybackFloat3::step(t, compact), 1.0 / 60) << t;
        const double bob = PlaybackFloat3::step(0.32, compact);
        EXPECT_GT(bob, 2.0 / 60) << "the bob is drawn at the rise's rate";
        double largest = 0;
        // Walks one whole period in milliseconds, so the steepest part of the bob is included, and
        // compares each pose with the one a step later. The largest change, sideways or vertical,
        // must end up between 0.9 and 1 point.
        for (double t = 0.32; t < 0.32 + PlaybackFloat3::period; t += 0.001) {
            const PlaybackFloat3 now(t), next(t + PlaybackFloat3::step(t, compact));
            EXPECT_DOUBLE_EQ(PlaybackFloat3::step(t, compact), bob) << t;
            largest = std::max({largest, std::abs(next.offsetY(compact) - now.offsetY(compact)),
                                std::abs(next.offsetX() - now.offsetX())});
        }
        EXPECT_LE(largest, 1 + 1e-9) << compact;
        EXPECT_GT(largest, 0.9) << compact << ": the steps could be longer";
    }
}

// Only a software rasteriser behind OpenGL makes the companion draw with Qt Quick's software renderer.
TEST(SceneRenderer, OnlyASoftwareRasterizerCounts) {
    struct Case {
        const char* renderer;
        bool software;
    };
    // The AMD row mentions LLVM just as the llvmpipe row does, yet it is a hardware renderer, so
    // the word LLVM must not decide. The names that count also come in different cases and
    // positions.
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa DRI swrast", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},
        {"NVIDIA GeForce GTX 1650/PCIe/SSE2", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(softwareRasterizer(c.renderer), c.software) << c.renderer;
}

TEST(PlaybackFloat3, DrawingTransform) {
    // Elapsed 0 has lift 0, so these are the resting ends of the scale, rotation and offsets.
    PlaybackFloat3 rest(0);
    EXPECT_DOUBLE_EQ(rest.scale(), 0.84);
    EXPECT_DOUBLE_EQ(rest.rotation(), -14);
    EXPECT_DOUBLE_EQ(rest.offsetX(), 2);
    EXPECT_DOUBLE_EQ(rest.offsetY(false), 0);
    // At 0.8 s the rise is over and the bob is at its top, so lift is 1 and the getters return
    // their far ends. The compact layout shortens the vertical travel from 15 to 8; the sideways
    // offset does not take the flag.
    PlaybackFloat3 top(0.8);
    EXPECT_DOUBLE_EQ(top.scale(), 1);
    EXPECT_DOUBLE_EQ(top.rotation(), 18);
    EXPECT_DOUBLE_EQ(top.offsetX(), 7);
    EXPECT_DOUBLE_EQ(top.offsetY(false), -15);
    EXPECT_DOUBLE_EQ(top.offsetY(true), -8);
}
