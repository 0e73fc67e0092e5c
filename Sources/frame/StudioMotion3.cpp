/*
 * Turns a motion kind into a timing curve and evaluates that curve at a given progress. `curve`
 * picks the parameters, and `MotionCurve::value` maps progress to the animated fraction, either by
 * the closed spring formula or by inverting a Bézier numerically. The press and handle helpers
 * supply the end pose and name the motion that leads to it; they hold no state.
 */
#include "frame/StudioMotion3.h"

#include <algorithm>
#include <cmath>

namespace quillmar::frame {

namespace {

constexpr double settleTolerance = 0.001;

// Solved once: the spring's (1 + x)·e^(−x) falls monotonically, so bisection on x = ωt is enough.
double springSettleTime(double omega) {
    // `hi` is at each step a point already within the tolerance, so returning it errs on the
    // settled side. The root is near x = 9.23, which for `springOmega` (about 20.94) gives roughly
    // 0.44 s.
    double lo = 0;
    double hi = 64;
    for (int i = 0; i < 100; ++i) {
        double mid = (lo + hi) / 2;
        if ((1 + mid) * std::exp(-mid) > settleTolerance) lo = mid;
        else hi = mid;
    }
    return hi / omega;
}

MotionCurve cubic(double x1, double y1, double x2, double y2, double duration) {
    return MotionCurve{Easing::cubic, x1, y1, x2, y2, duration, 0};
}

// One coordinate of the Bézier from 0 to 1 with control values a and b.
double bezier(double u, double a, double b) {
    double v = 1 - u;
    return 3 * v * v * u * a + 3 * v * u * u * b + u * u * u;
}

double bezierSlope(double u, double a, double b) {
    double v = 1 - u;
    return 3 * v * v * a + 6 * v * u * (b - a) + 3 * u * u * (1 - b);
}

}  // namespace

double criticalSpring(double seconds, double omega) {
    // Written as a negation so that NaN also gives 0.
    if (!(seconds > 0)) return 0;
    double x = omega * seconds;
    return 1 - (1 + x) * std::exp(-x);
}

double MotionCurve::value(double progress) const {
    if (!(progress > 0)) return 0;
    if (progress >= 1) return 1;
    // Just before the end the spring stands at about 0.999; the check above then closes the last
    // 0.001.
    if (easing == Easing::spring) return criticalSpring(progress * duration, omega);
    // Find the curve parameter whose x is `progress`: Newton steps, falling back to bisection where the
    // slope is flat. x(u) rises monotonically because both control x values lie in 0 … 1.
    double u = progress;
    for (int i = 0; i < 8; ++i) {
        double error = bezier(u, x1, x2) - progress;
        if (std::abs(error) < 1e-9) return bezier(u, y1, y2);
        double slope = bezierSlope(u, x1, x2);
        if (std::abs(slope) < 1e-6) break;
        // The clamp keeps u in the range where x(u) is monotonic; a step from a nearly flat spot
        // could otherwise leave it.
        u = std::clamp(u - error / slope, 0.0, 1.0);
    }
    double lo = 0;
    double hi = 1;
    u = progress;
    // The solution stays between `lo` and `hi`. The first probe is `progress` itself, later ones
    // are midpoints, and 60 halvings shrink the interval to the limits of a double.
    for (int i = 0; i < 60; ++i) {
        if (bezier(u, x1, x2) < progress) lo = u;
        else hi = u;
        u = (lo + hi) / 2;
    }
    return bezier(u, y1, y2);
}

std::optional<MotionCurve> curve(StudioMotion3 kind, bool reduced) {
    if (reduced) return std::nullopt;
    switch (kind) {
    case StudioMotion3::press: return cubic(0, 0, 0.58, 1, 0.12);
    case StudioMotion3::release: {
        // Solved on the first release only, then reused by later calls.
        static const double settle = springSettleTime(springOmega);
        return MotionCurve{Easing::spring, 0, 0, 1, 1, settle, springOmega};
    }
    case StudioMotion3::selection: return cubic(0.24, 0.1, 0.24, 1, 0.26);
    case StudioMotion3::dismissal: return cubic(0.36, 0, 0.42, 1, 0.34);
    case StudioMotion3::panel: return cubic(0.2, 0.55, 0.22, 1, 0.44);
    case StudioMotion3::navigation: return cubic(0.28, 0.12, 0.22, 1, 0.5);
    case StudioMotion3::camera: return cubic(0.42, 0, 0.58, 1, 0.42);
    case StudioMotion3::palette: return cubic(0.42, 0, 0.58, 1, 0.48);
    }
    return std::nullopt;
}

MotionPose StudioPress3::pose(bool pressed, bool reduced) {
    if (!pressed) return {};
    // Reduced motion drops the scaling but keeps the dimming, so a press still shows.
    return {reduced ? 1.0 : pressedScale, pressedOpacity};
}

StudioMotion3 StudioPress3::motion(bool pressed) { return pressed ? StudioMotion3::press : StudioMotion3::release; }

MotionPose Handle3::pose(bool active, bool reduced) {
    if (!active) return {};
    return {reduced ? 1.0 : activeScale, activeOpacity};
}

StudioMotion3 Handle3::motion(bool active) { return active ? StudioMotion3::press : StudioMotion3::release; }

}  // namespace quillmar::frame
