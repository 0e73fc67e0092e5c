#pragma once

#include <array>
#include <numbers>
#include <optional>

// The named animation curves of the interface and the press feedback built on them. Every curve is none
// under reduced motion, so callers jump straight to the end state.
namespace quillmar::frame {

enum class StudioMotion3 { press, release, selection, dismissal, panel, navigation, camera, palette };

inline constexpr std::array<StudioMotion3, 8> allMotions{
    StudioMotion3::press, StudioMotion3::release,    StudioMotion3::selection, StudioMotion3::dismissal,
    StudioMotion3::panel, StudioMotion3::navigation, StudioMotion3::camera,    StudioMotion3::palette};

// The release spring: critically damped, response 0.3 s.
inline constexpr double springResponse = 0.3;
inline constexpr double springOmega = 2 * std::numbers::pi / springResponse;

// Position of a critically damped spring moving from 0 to 1: 1 − (1 + ωt)·e^(−ωt); 0 before t = 0.
double criticalSpring(double seconds, double omega = springOmega);

enum class Easing {
    cubic,   // a cubic Bézier from (0, 0) to (1, 1) through the two control points
    spring,  // `criticalSpring` with `omega`
};

struct MotionCurve {
    Easing easing = Easing::cubic;
    double x1 = 0;
    double y1 = 0;
    double x2 = 1;
    double y2 = 1;
    // Seconds. For the spring, the time after which it stays within 0.1 % of its end.
    double duration = 0;
    double omega = 0;  // radians per second; the spring only

    // The animated fraction at `progress` (elapsed / duration, clamped to 0 … 1); 1 at the end.
    double value(double progress) const;

    friend bool operator==(const MotionCurve&, const MotionCurve&) = default;
};

// The curve of a motion kind, or none when motion is reduced.
std::optional<MotionCurve> curve(StudioMotion3 kind, bool reduced);

// Scale about the centre and opacity of animated feedback.
struct MotionPose {
    double scale = 1;
    double opacity = 1;

    friend bool operator==(const MotionPose&, const MotionPose&) = default;
};

// The shared button press: pressed buttons shrink a little (not under reduced motion) and dim.
struct StudioPress3 {
    static constexpr double pressedScale = 0.982;
    static constexpr double pressedOpacity = 0.84;

    static MotionPose pose(bool pressed, bool reduced);
    // The curve of a change to `pressed`: `press` going down, `release` coming up.
    static StudioMotion3 motion(bool pressed);
};

// A grabbed handle: grows a little (not under reduced motion) and dims while active.
struct Handle3 {
    static constexpr double activeScale = 1.06;
    static constexpr double activeOpacity = 0.86;

    static MotionPose pose(bool active, bool reduced);
    static StudioMotion3 motion(bool active);
};

}  // namespace quillmar::frame
