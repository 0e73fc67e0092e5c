/*
 * Draws the shapes computed in the cabinet namespace with QPainter, adding colours, pens and
 * clipping. The property setters store a value, emit `changed` and schedule a repaint; the drawing
 * itself happens later in paint, which reads the stored values afresh. The geometry is computed
 * for a box whose corner is at 0,0, so the padded canvas moves the painter there first. Marks may
 * overhang that box, and the clip path cuts them off.
 */
#include "frame/CabinetCanvas.h"

#include <QPainter>
#include <QPainterPath>

#include "frame/CabinetGeometry.h"
#include "frame/PanelShape.h"
#include "frame/SkinScope.h"

namespace quillmar::frame {

namespace {

QPointF q(cabinet::Point p) { return {p.x, p.y}; }

QColor withAlpha(std::uint32_t rgb, double opacity) {
    QColor color = toColor(rgb);
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

// The item is both sender and context, so the connections end with it. When width and height
// change together, the two update calls are merged into one repaint.
void repaintOnResize(QQuickPaintedItem* item) {
    QObject::connect(item, &QQuickItem::widthChanged, item, [item] { item->update(); });
    QObject::connect(item, &QQuickItem::heightChanged, item, [item] { item->update(); });
}

}  // namespace

CabinetCanvas::CabinetCanvas(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setAcceptedMouseButtons(Qt::NoButton);
    repaintOnResize(this);
}

void CabinetCanvas::setClassical(bool v) {
    // Equal values stop here, so a binding that evaluates to the same result causes neither a
    // signal nor a repaint.
    if (classical_ == v) return;
    classical_ = v;
    emit changed();
    update();
}

void CabinetCanvas::setBand(bool v) {
    if (band_ == v) return;
    band_ = v;
    emit changed();
    update();
}

void CabinetCanvas::setPad(double v) {
    if (pad_ == v) return;
    pad_ = v;
    emit changed();
    update();
}

void CabinetCanvas::paint(QPainter* painter) {
    // Counted before the size check, so a call that draws nothing counts as well.
    ++paints_;
    // The padding leaves a rim around the case where the shadow can fall: an item of 100 by 60
    // with pad 4 gets a case of 92 by 52 at (4, 4). Padding that uses up the whole item ends the
    // paint below.
    QRectF rect = boundingRect().adjusted(pad_, pad_, -pad_, -pad_);
    const double w = rect.width();
    const double h = rect.height();
    if (w <= 0 || h <= 0) return;
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect, 7, 7);
    // Drawn before the clip is set, since the clip would cut away what lies outside the case.
    drawShadow(*painter, shape, QColor(0, 0, 0, 204), 2, QPointF(0, 2));

    painter->save();
    painter->setClipPath(shape);
    auto colors = cabinet::background(classical_, band_);
    painter->fillPath(shape, gradientBrush({toColor(colors[0]), toColor(colors[1]), toColor(colors[2])},
                                           rect.topLeft(), rect.bottomLeft()));
    // The gradient above uses item coordinates; from here until restore the origin is the corner
    // of the case.
    painter->translate(rect.topLeft());
    QPainterPath grain;
    if (classical_) {
        for (const auto& line : cabinet::grain(w, h)) {
            grain.moveTo(q(line.from));
            grain.cubicTo(q(line.control1), q(line.control2), q(line.to));
        }
    } else {
        for (const auto& line : cabinet::lattice(w, h, band_)) {
            grain.moveTo(q(line.from));
            grain.lineTo(q(line.to));
        }
    }
    painter->setBrush(Qt::NoBrush);
    // The alpha is out of 255, so the lines are about 22% opaque on a band and 12% otherwise.
    painter->setPen(QPen(QColor(0, 0, 0, band_ ? 56 : 31), 0.8));
    painter->drawPath(grain);

    QPainterPath inlay;
    // Stays an outline because the brush was switched off before the grain was drawn.
    inlay.addRoundedRect(QRectF(2.5, 2.5, w - 5, h - 5), 5, 5);
    painter->setPen(QPen(withAlpha(0xE0B878, band_ ? 0.63 : 0.25), 1));
    painter->drawPath(inlay);

    for (const auto& screw : cabinet::screws(w, h)) {
        QLinearGradient shading(q(screw.gradientFrom), q(screw.gradientTo));
        shading.setColorAt(0, toColor(0xF8E6B2));
        shading.setColorAt(0.5, toColor(0x886039));
        shading.setColorAt(1, toColor(0x342313));
        painter->setBrush(shading);
        painter->setPen(QPen(QColor(0, 0, 0, 217), 0.7));
        painter->drawEllipse(q(screw.centre), screw.radius, screw.radius);
        painter->setPen(QPen(QColor(0, 0, 0, 209), 1));
        painter->drawLine(q(screw.slot.from), q(screw.slot.to));
    }
    // Drops both the clip and the translation, so the edge below is again placed by `rect` in item
    // coordinates.
    painter->restore();

    QPainterPath edge;
    // Inset by half the 1.2 pen, so the stroke's outer side meets the case boundary; the radius
    // shrinks by the same 0.6, from 7 to 6.4, to keep the corners parallel.
    edge.addRoundedRect(rect.adjusted(0.6, 0.6, -0.6, -0.6), 6.4, 6.4);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(QColor(0, 0, 0, 191), 1.2));
    painter->drawPath(edge);
}

SkinTexture::SkinTexture(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setAcceptedMouseButtons(Qt::NoButton);
    repaintOnResize(this);
}

void SkinTexture::setSkin(const QString& raw) {
    StudioSkin skin = skinOf(raw);
    // Compares the parsed skins rather than the strings, so two strings that parse to the same
    // skin change nothing.
    if (skin_ == skin) return;
    skin_ = skin;
    emit changed();
    update();
}

void SkinTexture::setRadius(double v) {
    if (radius_ == v) return;
    radius_ = v;
    emit changed();
    update();
}

void SkinTexture::paint(QPainter* painter) {
    const double w = width();
    const double h = height();
    if (w <= 0 || h <= 0) return;
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, w, h), radius_, radius_);
    // Dots, sparkles and waves can reach past the box; the clip trims them to the rounded corners.
    painter->setClipPath(clip);
    const SkinStyle& s = style(skin_);
    // The first matching branch decides the texture, and a skin that matches none leaves the item
    // transparent.
    if (isLight(skin_)) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(withAlpha(s.outline, 0.35));
        // The point is the top left corner of the dot's square, not its centre.
        for (auto p : cabinet::dots(w, h))
            painter->drawEllipse(QRectF(p.x, p.y, cabinet::dotSize, cabinet::dotSize));
    } else if (isCandy(skin_)) {
        painter->setPen(Qt::NoPen);
        for (const auto& sparkle : cabinet::sparkles(w, h)) {
            QPolygonF outline;
            for (auto p : sparkle.points) outline << q(p);
            // The colour is chosen by the sparkle's running number, so it stays the same from one
            // repaint to the next.
            painter->setBrush(withAlpha(track(skin_, sparkle.track), 0.34));
            painter->drawPolygon(outline);
        }
    } else if (skin_ == StudioSkin::celadon) {
        // Each arc starts with its own moveTo, so the rows share one path without lines joining
        // them.
        QPainterPath path;
        for (const auto& row : cabinet::waves(w, h))
            for (const auto& arc : row.arcs) {
                path.moveTo(q(arc.from));
                path.quadTo(q(arc.control), q(arc.to));
            }
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(withAlpha(s.outline, 0.18), 1));
        painter->drawPath(path);
    }
}

NoteGlyph::NoteGlyph(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setAcceptedMouseButtons(Qt::NoButton);
    repaintOnResize(this);
}

void NoteGlyph::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing);
    // Width and height scale separately, so an item that is not square stretches the note. The pen
    // widths below are grid units too: at 52 by 52 they double.
    painter->scale(width() / 26.0, height() / 26.0);
    // Head, stem and flag as one outline, then a small shine on the head.
    QPainterPath note;
    note.moveTo(13.2, 4.2);
    note.lineTo(15.6, 4.2);
    note.cubicTo(16.4, 7.4, 19.8, 8.2, 21.0, 11.4);
    note.cubicTo(21.6, 13.2, 20.6, 14.6, 19.6, 15.2);
    note.cubicTo(19.8, 12.6, 17.8, 10.8, 15.6, 10.2);
    note.lineTo(15.6, 18.4);
    note.cubicTo(15.6, 21.2, 12.8, 23.0, 9.6, 22.6);
    note.cubicTo(6.6, 22.2, 5.0, 20.2, 5.6, 18.2);
    note.cubicTo(6.2, 16.0, 9.2, 14.6, 12.0, 15.2);
    note.cubicTo(12.5, 15.3, 12.9, 15.5, 13.2, 15.7);
    // Closing draws the left side of the stem, from (13.2, 15.7) up to (13.2, 4.2).
    note.closeSubpath();
    // The stroke straddles the outline, so 1.45 units lie outside it: the stem's top at 4.2
    // reaches up to 2.75.
    QPen pen(toColor(0x2C254C), 2.9);
    pen.setMiterLimit(10);
    pen.setJoinStyle(Qt::MiterJoin);
    painter->setPen(pen);
    painter->setBrush(toColor(0xFFADC4));
    painter->drawPath(note);
    QPainterPath shine;
    shine.addEllipse(QRectF(8.2, 17.0, 3.2, 2.0));
    // Without this the shine would get the dark outline pen as well.
    painter->setPen(Qt::NoPen);
    painter->setBrush(toColor(0xFFDA78));
    painter->drawPath(shine);
}

}  // namespace quillmar::frame
