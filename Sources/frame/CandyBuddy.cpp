/*
 * Paints one of three mascot faces from ellipses, arcs and curved paths in a 100 × 100 design
 * square, scaled to the shorter side of the frame and centred in it. Parts are layered back to
 * front: ears and headband go down before the head's fill, while cheeks, eyes and mouth come last.
 * The kind index picks a row of head colours and sizes and also the branches that add ears and
 * extras. The view item only stores the kind and hands its current size to the drawing function at
 * each paint.
 */
#include "frame/CandyBuddy.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace quillmar::frame {

namespace {

const QColor ink(0x39, 0x29, 0x44);
const QColor cream(0xFF, 0xF9, 0xEA);
const QColor pink(0xFF, 0x91, 0xA7);
const QColor mint(0x74, 0xF1, 0xD7);
const QColor brown(0xB6, 0x61, 0x41);
const QColor stripe(0xE8, 0x95, 0x54);
const QColor teal(0x35, 0xB5, 0xBE);

// Sizes are in units of the design square. `eye` is the y of the eyes' centres, and the head,
// cheeks, nose and mouth are placed from it.
struct Kind {
    QColor head, face;
    double eye;
    double width, height;
};

const Kind kinds[] = {
    {QColor(0xFF, 0xDE, 0xC9), QColor(0xFF, 0xF9, 0xEA), 64, 71, 57},
    {QColor(0xE5, 0x94, 0x55), QColor(0xFF, 0xBD, 0x77), 57, 79, 65},
    {QColor(0xFF, 0xB0, 0x76), QColor(0xFF, 0xDF, 0xAE), 57, 79, 65},
};

QPen pen(const QColor& colour, double width) {
    QPen p(colour, width);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
}

void stroke(QPainter& p, const QPainterPath& path, const QColor& colour, double width) {
    p.strokePath(path, pen(colour, width));
}

void fill(QPainter& p, const QPainterPath& path, const QColor& colour) { p.fillPath(path, colour); }

// A cream sticker edge, the fill, then the ink line: every outlined shape of the figure.
void outline(QPainter& p, const QPainterPath& path, const QColor& colour) {
    // Strokes are centred on the path, so this one reaches 4 units outwards; the ink line later
    // covers 1.7 of them and leaves 2.3 of cream showing.
    stroke(p, path, cream, 8);
    fill(p, path, colour);
    stroke(p, path, ink, 3.4);
}

QPainterPath ellipse(double x, double y, double w, double h) {
    QPainterPath path;
    path.addEllipse(QRectF(x, y, w, h));
    return path;
}

QPainterPath centred(double cx, double cy, double w, double h) { return ellipse(cx - w / 2, cy - h / 2, w, h); }

// `bend` moves the control point from the start's y, and a level curve reaches half of it: the
// headband starts at y 64 with bend −73 and peaks at 27.5.
QPainterPath arc(double x, double y, double dx, double dy, double bend) {
    QPainterPath path({x, y});
    path.quadTo(x + dx / 2, y + bend, x + dx, y + dy);
    return path;
}

}  // namespace

void drawCandyBuddy(QPainter& p, double width, double height, int kindIndex) {
    const double m = std::min(width, height);
    // The negated test also turns away a NaN `m`, not just zero and negative sizes.
    if (!(m > 0)) return;
    const int k = kindIndex >= 0 && kindIndex <= 2 ? kindIndex : 0;
    const Kind& kind = kinds[k];
    const double e = kind.eye;
    const double cy = e - 1;

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Shifting before scaling keeps the offset in the frame's own units: a 60 × 30 frame moves 15
    // right, then scales by 0.3.
    p.translate((width - m) / 2, (height - m) / 2);
    p.scale(m / 100, m / 100);

    const QPainterPath head = centred(50, cy, kind.width, kind.height);
    // The head's cream edge goes under the ears; drawn with the later ink line, it would cut
    // across them.
    stroke(p, head, cream, 8);

    if (k == 0) {
        for (const auto& [x, angle] : {std::pair{26.0, -0.27}, std::pair{74.0, 0.27}}) {
            QTransform place;
            place.translate(x, 27);
            // Points are turned first and then moved, so each ear tilts about its own centre; the
            // negative angle leans the left one outwards.
            place.rotateRadians(angle);
            outline(p, place.map(ellipse(-11, -21.5, 22, 43)), cream);
            fill(p, place.map(ellipse(-5, -13, 10, 28)), pink);
        }
        const QPainterPath band = arc(11, 64, 78, 0, -73);
        stroke(p, band, cream, 14);
        stroke(p, band, ink, 10);
        stroke(p, band, mint, 4.5);
    } else if (k == 1) {
        outline(p, ellipse(10, 10.5, 32, 33), kind.face);
        outline(p, ellipse(58, 10.5, 32, 33), kind.face);
        fill(p, ellipse(16.5, 18.5, 19, 19), brown);
        fill(p, ellipse(64.5, 18.5, 19, 19), brown);
    } else {
        for (const auto& [a, s, dx] : {std::tuple{26.0, -1.0, 11.5}, std::tuple{74.0, 1.0, 38.5}}) {
            // `s` mirrors the ear: the left one starts at x 26 − 12 = 14, the right one at 74 + 12
            // = 86.
            QPainterPath ear({a + 12 * s, 48});
            ear.quadTo(a + 16 * s, 29, a + 8 * s, 11);
            ear.quadTo(a + 3 * s, 7, a - 18 * s, 30);
            ear.closeSubpath();
            outline(p, ear, kind.face);
            QTransform inner;
            inner.translate(dx, 14);
            inner.scale(0.5, 0.5);
            fill(p, inner.map(ear), pink);
        }
    }

    fill(p, head, kind.head);
    // Raised and slightly smaller than the head, the face leaves a rim of head colour about 5
    // units deep at the bottom.
    fill(p, centred(50, cy - 2.6, kind.width - 2, kind.height - 5), kind.face);
    stroke(p, head, ink, 3.4);

    if (k == 0) {
        // The cups come after the head because they overlap its sides and cover the headband's
        // ends.
        for (double x : {4.0, 82.0}) {
            QPainterPath cup;
            cup.addRoundedRect(QRectF(x, cy - 9, 14, 25), 6, 6);
            stroke(p, cup, cream, 6);
            fill(p, cup, mint);
            stroke(p, cup, ink, 3.4);
        }
        fill(p, ellipse(9, cy - 3.5, 4, 13), teal);
        fill(p, ellipse(87, cy - 3.5, 4, 13), teal);
    } else if (k == 1) {
        fill(p, centred(50, cy + 11, 32, 25), cream);
        fill(p, ellipse(33, 36, 8, 4), brown);
        fill(p, ellipse(59, 36, 8, 4), brown);
    } else {
        fill(p, ellipse(37, 27, 6, 10), stripe);
        fill(p, ellipse(47, 24.5, 6, 15), stripe);
        fill(p, ellipse(57, 27, 6, 10), stripe);
        for (const auto& w : {arc(21, 64, -14, -3, -2), arc(21, 69, -12, 4, 2), arc(79, 64, 14, -3, -2),
                              arc(79, 69, 12, 4, 2)})
            stroke(p, w, ink, 2.6);
    }

    fill(p, ellipse(23, e + 5.25, 12, 7.5), pink);
    fill(p, ellipse(65, e + 5.25, 12, 7.5), pink);

    fill(p, ellipse(30.5, e - 6, 9, 12), ink);
    fill(p, ellipse(32, e - 4, 3.2, 3.4), Qt::white);
    if (k == 2) {
        stroke(p, arc(60, e + 1, 10, 0, -7), ink, 3.8);
    } else {
        fill(p, ellipse(60.5, e - 6, 9, 12), ink);
        fill(p, ellipse(62, e - 4, 3.2, 3.4), Qt::white);
    }

    fill(p, k == 1 ? centred(50, e + 4, 11, 7) : centred(50, e + 4, 6, 4), ink);
    stroke(p, arc(50, e + 7, -8, 2, 7), ink, 2.8);
    stroke(p, arc(50, e + 7, 8, 2, 7), ink, 2.8);
    p.restore();
}

CandyBuddy::CandyBuddy(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setImplicitSize(30, 30);
    setAntialiasing(true);
}

void CandyBuddy::setKind(int kind) {
    if (kind == kind_) return;
    // Kept as given, even out of range: 7 reads back as 7 while the figure is drawn as kind 0.
    kind_ = kind;
    emit kindChanged();
    update();
}

void CandyBuddy::paint(QPainter* painter) { drawCandyBuddy(*painter, width(), height(), kind_); }

}  // namespace quillmar::frame
