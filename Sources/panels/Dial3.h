#pragma once

// The mixer's rotary knob and decibel fader, as pure rules: value texts, drags measured from the committed
// value, double click and accessibility steps. The QML controls only draw these results and hand the final
// value to their owner, so a whole gesture commits once.

#include <charconv>
#include <cmath>
#include <optional>
#include <string>

#include "core/Text.h"


namespace quillmar::panels {

struct Dial3 {
    // The pan text alone, as the automation lanes show it.
    static std::string number(double pan) { return number(pan, -1, 1, true); }

    // The dial's value text: pan "C"/"L25"/"R100", bipolar "+0.0"/"-3.5", otherwise a percentage.
    static std::string number(double v, double lower, double upper, bool isPan) {
        (void)upper;
        if (isPan) {
            if (std::fabs(v) < 0.005) return "C";
            auto whole = static_cast<long long>(std::llround(std::fabs(v) * 100));
            return std::string(v < 0 ? "L" : "R") + std::to_string(whole);
        }
        if (lower != 0) return signedOne(v);
        return std::to_string(std::llround(v * 100)) + "%";
    }

    // The preview under a drag of dy points (positive downward) from the committed amount.
    static double drag(double amount, double lower, double upper, double dy) {
        const double range = upper - lower;
        double x = amount - dy / 130.0 * range;
        if (std::fabs(x) < range / 160.0) x = 0;
        if (x < lower) x = lower;
        if (x > upper) x = upper;
        return x;
    }

    // What a finished drag commits: nothing when there was no preview or it ends on the committed value.
    static std::optional<double> release(double amount, std::optional<double> preview) {
        if (preview && *preview != amount) return preview;
        return std::nullopt;
    }

    static std::optional<double> doubleClick(double amount, double reset) {
        if (amount != reset) return reset;
        return std::nullopt;
    }

    // An accessibility step commits at once, even when clamping leaves the value unchanged.
    static double step(double amount, double lower, double upper, bool increment) {
        const double s = (upper - lower) / 100.0;
        double x = increment ? amount + s : amount - s;
        if (x < lower) x = lower;
        if (x > upper) x = upper;
        return x;
    }

    // "%+.1f" with the C locale: to_chars never reads the process locale and rounds as printf does.
    static std::string signedOne(double v) { return text::fixed(v, 1, true); }
};

struct Volume3 {
    static constexpr double top = 1.5;

    // "−∞" (U+2212 U+221E) for silence, else "%+.1f" decibels with an ASCII hyphen.
    static std::string db(double v) {
        if (v <= 0) return "\u2212\u221E";
        return Dial3::signedOne(20 * std::log10(v));
    }

    // Fader law g = 1.5·p²: positions, not decibels, are evenly spaced.
    static double position(double gain) { return gain <= 0 ? 0 : std::sqrt(gain / top); }
    static double gain(double p) { return top * p * p; }

    static double drag(double value, double dy) {
        double p = position(value) - dy / 100.0;
        if (p <= 0) p = 0;
        if (p > 1) p = 1;
        double g = gain(p);
        if (std::fabs(g - 1) < 0.018) g = 1;
        return g;
    }

    static std::optional<double> release(double value, std::optional<double> preview) {
        return Dial3::release(value, preview);
    }

    static std::optional<double> doubleClick(double value) { return Dial3::doubleClick(value, 1); }

    static double step(double value, bool increment) {
        double g = increment ? value + 0.02 : value - 0.02;
        if (g <= 0) g = 0;
        if (g > top) g = top;
        return g;
    }
};

}  // namespace quillmar::panels
