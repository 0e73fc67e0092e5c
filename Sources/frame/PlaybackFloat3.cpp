#include "frame/PlaybackFloat3.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quillmar::frame {

PlaybackFloat3::PlaybackFloat3(double elapsed) {
    if (!(elapsed >= 0) || !std::isfinite(elapsed)) return;
    double a = std::min(elapsed / rise, 1.0);
    opacity = elapsed / rise < 1 ? std::min(2 * a, 1.0) : 1;
    double bob = 0.5 - 0.5 * std::cos(2 * elapsed * std::numbers::pi / period);
    lift = a * (2 - a) * (0.58 + 0.42 * bob);
}

double PlaybackFloat3::step(double elapsed, bool compact) {
    constexpr double frame = 1.0 / 60;
    if (!(elapsed >= rise) || !std::isfinite(elapsed)) return frame;
    // Past the rise the lift changes at most 0.42 × π / period a second, and the note moves `height` points
    // per lift (its turn of 32° per lift moves the 18-point glyph's tip less).
    const double fastest = 0.42 * std::numbers::pi / period * height(compact);
    return std::max(frame, 1.0 / fastest);
}

}  // namespace quillmar::frame
