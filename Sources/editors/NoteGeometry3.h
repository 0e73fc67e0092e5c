#pragma once

#include <cstdint>

#include "frame/PitchGrid3.h"

namespace quillmar::editors {

// The piano roll's one geometry: painting places rows, beats and notes with it and gestures turn touches
// back into beats and pitches with it, so what is drawn is what is hit.
struct NoteGeometry3 {
    static constexpr double header = 19;

    double width = 0;        // canvas, points
    double height = 0;       // canvas, points (the editor's pianoHeight)
    double keys = 46;        // W: the keyboard column
    std::int64_t rows = 1;
    std::int64_t top = 0;    // the highest visible pitch
    double start = 0;        // first visible beat
    double span = 0;         // visible beats
    double total = 0;        // project length in beats

    static constexpr double keyWidth(bool drums) { return drums ? 57 : 46; }

    // Nothing is drawn or hit unless the lanes have width and the view has beats.
    bool usable() const { return width > keys && span > 0; }
    // R: the row height, at least one point.
    double rowHeight() const {
        const double r = (height - header) / static_cast<double>(rows < 1 ? 1 : rows);
        return r < 1 ? 1 : r;
    }
    // P: points per beat.
    double perBeat() const { return (width - keys) / span; }
    double y(std::int64_t pitch) const { return header + rowHeight() * static_cast<double>(top - pitch); }
    double x(double beat) const { return keys + perBeat() * (beat - start); }
    // The beat under `x`, within the project.
    double beat(double xp) const {
        const double b = start + (xp - keys) / perBeat();
        return b > total ? total : (b < 0 ? 0 : b);
    }
    std::int64_t pitch(double yp) const { return frame::PitchGrid3{rows, height, header}.pitch(yp, top); }
};

}  // namespace quillmar::editors
