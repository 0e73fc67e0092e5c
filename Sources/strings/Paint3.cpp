/*
 * Holds the painting helpers for centred labels and for strings at rest or in vibration. drawWire
 * gets its outline from wirePath and strokes that one path several times, shifted or widened, so
 * shadow, glow and highlight follow the string's bend.
 */
#include "strings/Paint3.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

#include "frame/FontRoles.h"

namespace quillmar::strings {

void centredText(QPainter& p, const QString& text, double size, const QColor& color, QPointF centre) {
    const QFont font = frame::studioFont(frame::FontDesign::serif, frame::FontWeight::semibold, size);
    const QFontMetricsF metrics(font);
    const QRectF box = metrics.tightBoundingRect(text);
    p.save();
    p.setFont(font);
    p.setPen(color);
    // drawText takes the left end of the baseline. The tight box is measured from that baseline,
    // so subtracting its middle centres the visible glyphs rather than the font's line height.
    p.drawText(QPointF(centre.x() - metrics.horizontalAdvance(text) / 2, centre.y() - box.center().y()), text);
    p.restore();
}

QPainterPath wirePath(const StringWire3& wire, const std::optional<StringFrame3>& frame, double limit) {
    const QPointF d = wire.b - wire.a;
    const double length = std::hypot(d.x(), d.y());
    QPainterPath path(wire.a);
    // The negated test also catches NaN, and the caller gets a path with no line in it.
    if (!(length > 0)) return path;
    const QPointF normal(-d.y() / length, d.x() / length);
    if (frame && frame->offset < 1) {
        const double offset = frame->offset;
        if (offset > 0) path.lineTo(wire.a + d * offset);
        // Only the part beyond offset swings. With length 200 and offset 0.25 the amplitude is
        // 0.115 * 200 * 0.75 = 17.25, unless limit is lower.
        const double amp = std::min(0.115 * length * (1 - offset), limit);
        const auto& m = frame->modes;
        for (std::size_t j = 0; j < 47; ++j) {
            // The 47 samples are inner points at 1/48 to 47/48; both ends stay at rest.
            const double u = double(j + 1) / 48;
            const auto& s = StringWire3::samples()[j];
            const double shape = m[0] * s[0] + m[1] * s[1] + m[2] * s[2] + m[3] * s[3];
            path.lineTo(wire.a + d * (offset + (1 - offset) * u) + normal * (amp * shape));
        }
    }
    path.lineTo(wire.b);
    return path;
}

void drawWire(QPainter& p, const StringWire3& wire, const std::optional<StringFrame3>& frame, double limit,
              double glow) {
    const QPointF d = wire.b - wire.a;
    const double length = std::hypot(d.x(), d.y());
    if (!(length > 0) || !(wire.width > 0)) return;
    const QPointF normal(-d.y() / length, d.x() / length);
    const QPainterPath path = wirePath(wire, frame, limit);
    // The shadow and highlight fall on the same side whichever way the wire runs.
    const double side = normal.x() + normal.y() < 0 ? -1 : 1;
    stroke(p, path.translated(normal * (side * 1.2)), QColor(0, 0, 0, 122), wire.width + 0.4);
    if (glow > 0.03) stroke(p, path, packed(wire.color, glow * 0.23), wire.width + 3);
    stroke(p, path, packed(wire.color), wire.width);
    stroke(p, path.translated(normal * (-side * wire.width * 0.28)), rgba(255, 255, 255, 0.53 + 0.44 * glow),
           std::min(wire.width * 0.55, 0.65));
}

}  // namespace quillmar::strings
