/*
 * Derives the wide mode and the editor dock's height from the content size and the arguments
 * alone; nothing is cached, so a resize just needs the calls repeated.
 */
#include "frame/StudioLayout3.h"

#include <algorithm>
#include <cmath>

namespace quillmar::frame {

namespace {

constexpr double trackRow = 40;

}  // namespace

bool StudioLayout3::wide() const {
    return size.width >= 2.05 * size.height && size.width >= 2380 && size.height >= 640;
}

double StudioLayout3::editorHeight(double preferred, std::int64_t tracks, double minimum, bool small) const {
    const bool isWide = wide();
    const double chrome = small ? 286 : (isWide ? 152 : 188);
    const double available = size.height - chrome;
    const double floor = isWide ? 224 : 244;
    // At 1500 × 1000 with 3 tracks, not small: 812 is available, 692 after the tracks, so the 450
    // cap wins.
    double fallback = tracks > 6
                          ? floor
                          : std::max(std::min(available - trackRow * static_cast<double>(tracks), 0.45 * size.height),
                                     floor);
    // Never below `minimum`, which therefore wins when the window is too low for both.
    const double upper = std::max(available - (small ? 88 : 120), minimum);
    // std::round rounds halves away from zero.
    double wanted = std::round(preferred > 0 && std::isfinite(preferred) ? preferred : fallback);
    return std::min(std::max(wanted, minimum), upper);
}

}  // namespace quillmar::frame
