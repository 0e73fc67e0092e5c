#pragma once

#include <optional>

// The drag rule of the shared fader, apart from any view: the knob's centre follows the pointer, a drag
// announces itself once before its first write, and a press that changes nothing writes nothing.
namespace quillmar::frame {

struct FaderGesture {
    static constexpr double knobWidth = 16;
    static constexpr double height = 28;

    // How far the knob moves from 0 to 1 in a fader `width` wide: never less than 1.
    static double travel(double width);
    // The value under the pointer at `x` (the fader's own coordinates), clamped to 0 … 1.
    static double valueAt(double x, double width);
    // Where the knob is drawn for a bound value: clamped to 0 … 1; a value that is not a number draws at 0.
    static double shown(double value);

    struct Step {
        bool begin = false;            // run the drag's `begin` before writing
        std::optional<double> write;   // the value to write, none when it equals the current one
    };

    // The pointer moved to (or was pressed at) `x` while the bound value is `current`.
    Step change(double x, double width, double current);
    void end() { dragging = false; }

    bool dragging = false;
};

}  // namespace quillmar::frame
