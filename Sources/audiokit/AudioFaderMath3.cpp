/*
 * Converts between a fader's value and horizontal positions along it. travel() is the shared
 * scale: value-to-position results multiply by it and atPointer() divides by it, so its floor of 1
 * also rules out a zero divisor. Nothing is cached, so each call works from the bounds and width
 * as they stand.
 */
#include "audiokit/AudioFaderMath3.h"

#include <algorithm>
#include <cmath>

namespace quillmar::audiokit {

double AudioFaderMath3::travel() const {
    const double w = width - knob;
    return std::isnan(w) ? 1 : std::max(w, 1.0);
}

double AudioFaderMath3::fraction(double value) const {
    const double f = (value - lower) / (upper - lower);
    if (std::isnan(f)) return 1;
    if (f < 0) return 0;
    if (f >= 1) return 1;
    return f;
}

std::optional<double> AudioFaderMath3::zeroMark() const {
    if (!(lower < 0 && upper >= 0)) return std::nullopt;
    // Bounds −1 and 1 at width 145 give a travel of 131, so the mark sits at 6 + 131 / 2 = 71.5.
    return 6 - travel() * lower / (upper - lower);
}

double AudioFaderMath3::atPointer(double x) const {
    double t = (x - knob / 2) / travel();
    if (std::isnan(t) || t < 0) t = 0;
    if (t > 1) t = 1;
    const double v = lower + (upper - lower) * t;
    // Bounds that are not numbers or infinite spans give no number in between; the ends stand in.
    if (std::isnan(v)) return t < 1 ? lower : upper;
    // std::clamp needs its low bound first, so reversed bounds are sorted here.
    return std::clamp(v, std::min(lower, upper), std::max(lower, upper));
}

double AudioFaderMath3::step(std::optional<double> increment) const {
    if (increment) return *increment;
    return upper - lower == 1 ? 0.01 : 0.5;
}

double AudioFaderMath3::key(double value, bool up, std::optional<double> increment) const {
    const double s = step(increment);
    double x = up ? value + s : value - s;
    if (std::isnan(x) || x < lower) x = lower;
    if (x > upper) x = upper;
    return x;
}

}  // namespace quillmar::audiokit
