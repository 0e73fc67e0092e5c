/*
 * Converts pointer positions into fader values and tracks whether a drag has made its first write.
 */
#include "frame/Fader.h"

#include <algorithm>
#include <cmath>

namespace quillmar::frame {

double FaderGesture::travel(double width) {
    if (!std::isfinite(width)) return 1;
    return std::max(width - knobWidth, 1.0);
}

double FaderGesture::valueAt(double x, double width) {
    if (std::isnan(x)) return 0;
    // Subtracting half the knob centres it under the pointer: x 58 in a width of 116 gives 50 /
    // 100 = 0.5.
    return std::clamp((x - knobWidth / 2) / travel(width), 0.0, 1.0);
}

double FaderGesture::shown(double value) {
    if (std::isnan(value)) return 0;
    return std::clamp(value, 0.0, 1.0);
}

FaderGesture::Step FaderGesture::change(double x, double width, double current) {
    double value = valueAt(x, width);
    if (value == current) return {};
    Step step{!dragging, value};
    dragging = true;
    return step;
}

}  // namespace quillmar::frame
