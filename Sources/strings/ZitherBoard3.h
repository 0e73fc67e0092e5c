#pragma once

#include <QRectF>
#include <QSizeF>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "frame/StudioSkin.h"
#include "strings/StringWire3.h"
#include "strings/Zone.h"

class QPainter;
class QPainterPath;

namespace quillmar::strings {

// The guzheng or the seven-string guqin seen from above, strings running left to right: the body, one
// wire per string (lowest pitch first, at the top) and the play zones, in the board's own coordinates.
struct ZitherBoard3 {
    // The guqin's open strings, lowest first.
    static constexpr std::array<std::int64_t, 7> tuning{36, 38, 41, 43, 45, 48, 50};
    // Where a guqin string is stopped (a fraction from its left end) and how many semitones that raises it.
    static constexpr std::array<std::pair<double, std::int64_t>, 3> stops{{{1.0 / 4, 5}, {1.0 / 3, 7}, {1.0 / 2, 12}}};
    static constexpr std::array<double, 13> hui{1.0 / 8, 1.0 / 6, 1.0 / 5, 1.0 / 4, 1.0 / 3, 2.0 / 5, 1.0 / 2,
                                                3.0 / 5, 2.0 / 3, 3.0 / 4, 4.0 / 5, 5.0 / 6, 7.0 / 8};
    // The guzheng's vibrating lengths by string, in 114ths of the span; later strings keep the last.
    static constexpr std::array<double, 21> lengths{90, 84.5, 80, 75, 72,   67.5, 63, 59, 55, 51,  46.5,
                                                    42.5, 38, 34, 32, 28.5, 26,   23, 20, 18, 15.5};

    ZitherBoard3(QSizeF size, bool guqin, const std::vector<std::int64_t>& notes);

    std::vector<Zone> zones;
    std::vector<StringWire3> wires;
    QSizeF size;
    bool guqin = false;
    QRectF body;
    double left = 0;
    double right = 0;
    double spacing = 0;

    // The body artwork, saddles, string ends, bridges or inlays and names; the strings themselves are the
    // string layer's. Nothing for a body of no size or a board without strings.
    void draw(QPainter& p, frame::StudioSkin skin) const;

private:
    QPainterPath outline() const;
    void grain(QPainter& p) const;
    void qinInlays(QPainter& p) const;
    void zhengInlays(QPainter& p) const;
    void saddle(QPainter& p, double x) const;
    void anchors(QPainter& p, const StringWire3& wire) const;
    void bridge(QPainter& p, const StringWire3& wire) const;
};

}  // namespace quillmar::strings
