/*
 * Paints the two QPainter layers of the patch canvas. LoopCables3 reads its model on each paint:
 * it draws the selected cable's trace first and then hands the model's stroke list to
 * paintStrokes, so list order is painting order. It keeps no copy of the strokes and repaints when
 * the model emits strokesChanged. LoopDots3 needs no model and fills its backdrop from three
 * properties whose shared change signal triggers the repaint.
 */
#include "canvas/LoopCables3.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "canvas/LoopGeometry3.h"

namespace quillmar::canvas {

namespace {

QPainterPath pathOf(const Cubic& c) {
    QPainterPath path(QPointF(c.start.x, c.start.y));
    path.cubicTo(QPointF(c.control1.x, c.control1.y), QPointF(c.control2.x, c.control2.y), QPointF(c.end.x, c.end.y));
    return path;
}

}  // namespace

void paintStrokes(QPainter& painter, const std::vector<LoopStroke3>& strokes) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    for (const auto& s : strokes) {
        QColor color{QRgb(s.color)};
        color.setAlphaF(std::clamp(s.opacity, 0.0, 1.0));
        QPen pen(color, s.width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        if (!s.dash.empty()) {
            // Qt counts dash lengths in pen widths.
            QList<qreal> pattern;
            // A dash of 6 on and 4 off at width 2 becomes 3 and 2, which Qt scales back to 6 and 4
            // points.
            for (const double d : s.dash) pattern.push_back(d / s.width);
            pen.setDashPattern(pattern);
        }
        painter.setPen(pen);
        painter.drawPath(pathOf(s.curve));
    }
}

LoopCables3::LoopCables3(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void LoopCables3::setModel(LoopCanvasModel3* model) {
    if (model == model_) return;
    // Without this the former model would go on repainting the item after it was replaced.
    disconnect(link_);
    model_ = model;
    if (model) link_ = connect(model, &LoopCanvasModel3::strokesChanged, this, [this] { update(); });
    update();
    emit modelChanged();
}

void LoopCables3::setTrace(double extent) {
    extent = std::clamp(extent, 0.0, 1.0);
    if (extent == trace_) return;
    trace_ = extent;
    update();
    emit traceChanged();
}

void LoopCables3::paint(QPainter* painter) {
    if (!model_) return;
    painter->setRenderHint(QPainter::Antialiasing);
    if (const auto curve = model_->traceCurve(); curve && trace_ > 0) {
        // The trace is cut from the flattened curve, and a cut with fewer than two points has no
        // line to draw.
        const auto line = prefix(flatten(*curve), trace_);
        if (line.size() >= 2) {
            QColor color{QRgb(frame::style(model_->skin()).accent)};
            color.setAlphaF(0.34);
            painter->setPen(QPen(color, 12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            QPolygonF poly;
            for (const auto& p : line) poly << QPointF(p.x, p.y);
            painter->drawPolyline(poly);
        }
    }
    paintStrokes(*painter, model_->strokes());
}

LoopDots3::LoopDots3(QQuickItem* parent) : QQuickPaintedItem(parent) {
    connect(this, &LoopDots3::changed, this, [this] { update(); });
}

void LoopDots3::paint(QPainter* painter) {
    const double w = width(), h = height();
    if (!standalone_) {
        QColor fill = base_;
        fill.setAlphaF(0.66);
        painter->fillRect(QRectF(0, 0, w, h), fill);
    }
    QPainterPath dots;
    // Width 50 gives columns at 10, 29 and 48; the next, 67, lies outside.
    for (double x = 10; x <= w; x += 19)
        for (double y = 10; y <= h; y += 19) dots.addEllipse(QRectF(x, y, 1.6, 1.6));
    QColor ink = outline_;
    ink.setAlphaF(standalone_ ? 0.115 : 0.24);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(dots, ink);
}

}  // namespace quillmar::canvas
