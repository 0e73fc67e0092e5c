#pragma once

#include <optional>

// The arithmetic of the kit's fader, apart from its drawing so that tables can check it. Every result
// lies within the range whatever the input: NaN, infinities and reversed or equal bounds included.
namespace quillmar::audiokit {

struct AudioFaderMath3 {
    double lower = 0;
    double upper = 1;
    double width = 145;  // W, the fader's own width

    static constexpr double knob = 14;

    // The travel of the knob's centre: max(W − 14, 1).
    double travel() const;
    // The value's share of the range, 0 … 1; NaN gives 1, so equal bounds put a value below them left and
    // one on or above them right.
    double fraction(double value) const;
    // The knob's left edge from the fader's left edge.
    double offset(double value) const { return travel() * fraction(value); }
    // Where the zero mark's left edge sits; none unless lower < 0 ≤ upper.
    std::optional<double> zeroMark() const;
    // The value under a pointer at x: t = (x − 7) / w, limited to 0 … 1 (NaN gives 0).
    double atPointer(double x) const;
    // The arrow keys' step: `increment` when given, else 0.01 for a range of exactly 1, else 0.5.
    double step(std::optional<double> increment) const;
    // The value after one arrow key (`up` for the right arrow), limited to the range; NaN gives lower.
    double key(double value, bool up, std::optional<double> increment) const;
};

}  // namespace quillmar::audiokit
