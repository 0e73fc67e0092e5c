#pragma once

#include <QSizeF>

#include <cstdint>
#include <vector>

#include "frame/StudioSkin.h"
#include "strings/StringWire3.h"
#include "strings/Zone.h"

class QPainter;
class QPainterPath;

namespace quillmar::strings {

// The harp seen from the side: one vertical string per pitch (bass long at the left, treble short at the
// right) hanging from the neck to the slanted soundboard, each with one play zone. Laid out in a design
// space of 1000 × 440 stretched to the board.
struct ConcertHarp3 {
    ConcertHarp3(QSizeF size, const std::vector<std::int64_t>& notes);

    std::vector<Zone> zones;
    std::vector<StringWire3> wires;
    QSizeF size;

    // The frame scaled to the board, then every string's pins and discs, and the C names on large boards.
    void draw(QPainter& p, frame::StudioSkin skin) const;
};

// The neck curve in design units, moved down by `d`: the smoothstep on which the string tops sit.
QPainterPath harpRail(double d);

// The harp's body in its design space: backdrop, soundbox, neck, pillar and pedals. `p` maps design units
// onto the board; fine detail only when `detailed`; `stretch` (horizontal ÷ vertical scale) keeps the
// medallions' petals round.
struct HarpFrame3 {
    QPainter& g;
    bool detailed = true;
    double stretch = 1;

    void paint(frame::StudioSkin skin) const;

private:
    void soundbox() const;
    void action() const;
    void pillar() const;
    void pedals() const;
    void medallion(double cx, double cy, double r) const;
};

}  // namespace quillmar::strings
