#pragma once

#include <QColor>
#include <QGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "strings/StringWire3.h"

// Drawing helpers shared by the boards: packed colours, evenly spaced gradients and the wire strokes.
namespace quillmar::strings {

inline QColor packed(std::uint32_t rgb, double alpha = 1) {
    QColor c(int((rgb >> 16) & 0xff), int((rgb >> 8) & 0xff), int(rgb & 0xff));
    c.setAlphaF(float(alpha));
    return c;
}
inline QColor rgba(int r, int g, int b, double alpha = 1) {
    QColor c(r, g, b);
    c.setAlphaF(float(alpha));
    return c;
}

// A linear gradient through the colours, evenly spaced from `from` to `to`.
inline QLinearGradient through(const std::vector<QColor>& colors, QPointF from, QPointF to) {
    QLinearGradient g(from, to);
    const auto n = colors.size();
    for (std::size_t i = 0; i < n; ++i) g.setColorAt(n == 1 ? 0 : double(i) / double(n - 1), colors[i]);
    return g;
}
inline QLinearGradient through(std::initializer_list<std::uint32_t> colors, QPointF from, QPointF to) {
    std::vector<QColor> list;
    for (auto c : colors) list.push_back(packed(c));
    return through(list, from, to);
}
inline QRadialGradient radial(const std::vector<QColor>& colors, QPointF centre, double radius) {
    QRadialGradient g(centre, radius);
    const auto n = colors.size();
    for (std::size_t i = 0; i < n; ++i) g.setColorAt(n == 1 ? 0 : double(i) / double(n - 1), colors[i]);
    return g;
}
// A radial gradient whose first stop sits at `inner` of the radius.
inline QRadialGradient radial(const std::vector<QColor>& colors, QPointF centre, double inner, double outer) {
    QRadialGradient g(centre, outer);
    const auto n = colors.size();
    const double first = outer > 0 ? inner / outer : 0;
    for (std::size_t i = 0; i < n; ++i)
        g.setColorAt(n == 1 ? first : first + (1 - first) * double(i) / double(n - 1), colors[i]);
    return g;
}

inline QPen roundPen(const QBrush& brush, double width) {
    QPen pen(brush, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    return pen;
}
inline void stroke(QPainter& p, const QPainterPath& path, const QBrush& brush, double width) {
    p.strokePath(path, roundPen(brush, width));
}
inline QPainterPath segment(QPointF a, QPointF b) {
    QPainterPath path(a);
    path.lineTo(b);
    return path;
}
inline QPainterPath circle(QPointF c, double r) {
    QPainterPath path;
    path.addEllipse(c, r, r);
    return path;
}
inline QPainterPath rounded(const QRectF& r, double corner) {
    QPainterPath path;
    path.addRoundedRect(r, corner, corner);
    return path;
}

// `text` in the serif semibold role at `size` pixels, centred on `centre`.
void centredText(QPainter& p, const QString& text, double size, const QColor& color, QPointF centre);

// The wire's path: straight, or bent by the frame's modes from its offset on, swinging at most `limit`.
QPainterPath wirePath(const StringWire3& wire, const std::optional<StringFrame3>& frame, double limit);
// Shadow, glow (weight `glow`), body and highlight of one wire; wires of no length or width draw nothing.
void drawWire(QPainter& p, const StringWire3& wire, const std::optional<StringFrame3>& frame, double limit,
              double glow);

}  // namespace quillmar::strings
