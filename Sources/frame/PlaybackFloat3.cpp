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

}  // namespace quillmar::frame
