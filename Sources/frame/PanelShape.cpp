/*
 * Paints a rounded panel in layers: shadow, fill, border, then rim. The shadow is a black
 * silhouette drawn into an off-screen mask at device resolution, blurred by box passes over its
 * alpha and only then tinted. paint() derives one inset rectangle and a clamped corner radius, and
 * the layers are all built from them. Property setters and size changes request the repaint that
 * leads here.
 */
#include "frame/PanelShape.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <vector>

namespace quillmar::frame {

namespace {

// One box pass of half-width k over the alpha of a premultiplied image, across rows or down columns.
void boxPass(QImage& image, int k, bool horizontal) {
    const int w = image.width();
    const int h = image.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    std::vector<int> source(static_cast<std::size_t>(length));
    // One detach for the whole pass: a scanLine() per pixel checks the image's sharing every time.
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (int line = 0; line < lines; ++line) {
        auto pixel = [&](int i) -> QRgb& {
            int x = horizontal ? i : line;
            int y = horizontal ? line : i;
            return reinterpret_cast<QRgb*>(bits + y * stride)[x];
        };
        // The line's alphas are copied first because the loop below overwrites the pixels while
        // the sliding sum still needs their old values.
        for (int i = 0; i < length; ++i) source[static_cast<std::size_t>(i)] = qAlpha(pixel(i));
        int sum = 0;
        // Positions outside the line count as zero, so the blur fades out at the image's edge.
        // With k = 1, alphas 0, 255, 255, 0 become 85, 170, 170, 85.
        for (int i = -k; i <= k; ++i) sum += (i >= 0 && i < length) ? source[static_cast<std::size_t>(i)] : 0;
        const int span = 2 * k + 1;
        for (int i = 0; i < length; ++i) {
            int a = sum / span;
            pixel(i) = qRgba(0, 0, 0, a);
            int out = i - k;
            int in = i + k + 1;
            if (out >= 0) sum -= source[static_cast<std::size_t>(out)];
            if (in < length) sum += source[static_cast<std::size_t>(in)];
        }
    }
}

}  // namespace

void drawShadow(QPainter& painter, const QPainterPath& path, const QColor& color, double radius, QPointF offset) {
    if (color.alpha() == 0 || path.isEmpty()) return;
    QPainterPath moved = path.translated(offset);
    if (radius < 0.3) {
        painter.fillPath(moved, color);
        return;
    }
    const double scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Leaves room for the blur to spread: radius 8 at scale 2 gives k = 8, so three passes reach
    // 24 device pixels, or 12 points, within a margin of 18.
    const int margin = static_cast<int>(std::ceil(radius * 2)) + 2;
    QRectF bounds = moved.boundingRect().adjusted(-margin, -margin, margin, margin);
    QSize pixels(static_cast<int>(std::ceil(bounds.width() * scale)), static_cast<int>(std::ceil(bounds.height() * scale)));
    // A shadow over 8192 device pixels on either side is left out entirely; a square mask of that
    // size already takes 256 MiB.
    if (pixels.isEmpty() || pixels.width() > 8192 || pixels.height() > 8192) return;
    QImage mask(pixels, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        p.translate(-bounds.topLeft());
        p.fillPath(moved, Qt::black);
    }
    // Three box passes approach a Gaussian; the half-width follows the radius in device pixels.
    int k = std::max(1, static_cast<int>(std::lround(radius * scale / 2)));
    int passes = radius * scale < 1.2 ? 1 : 3;
    for (int i = 0; i < passes; ++i) {
        boxPass(mask, k, true);
        boxPass(mask, k, false);
    }
    {
        QPainter p(&mask);
        // SourceIn multiplies the colour by the mask's alpha, so the colour's own alpha counts
        // too: 128 over a mask value of 170 gives about 85.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(mask.rect(), color);
    }
    // Set only after the tint, so that fillRect above works in raw pixels, while drawImage below
    // shows the mask at its logical size.
    mask.setDevicePixelRatio(scale);
    painter.drawImage(bounds.topLeft(), mask);
}

QBrush gradientBrush(const QVariantList& colors, QPointF from, QPointF to) {
    if (colors.isEmpty()) return Qt::NoBrush;
    // Returning here also keeps the division by size() - 1 below from being by zero. Three colours
    // land at 0, 0.5 and 1.
    if (colors.size() == 1) return QBrush(colors.front().value<QColor>());
    QLinearGradient gradient(from, to);
    for (qsizetype i = 0; i < colors.size(); ++i)
        gradient.setColorAt(static_cast<double>(i) / static_cast<double>(colors.size() - 1), colors[i].value<QColor>());
    return QBrush(gradient);
}

PanelShape::PanelShape(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void PanelShape::paint(QPainter* painter) {
    QRectF rect = boundingRect().adjusted(pad_, pad_, -pad_, -pad_);
    if (rect.width() <= 0 || rect.height() <= 0) return;
    painter->setRenderHint(QPainter::Antialiasing);
    // The check above keeps the upper bound positive, as std::clamp needs ordered bounds. A 100 by
    // 40 panel with radius 30 gets 20.
    double r = std::clamp(radius_, 0.0, std::min(rect.width(), rect.height()) / 2);
    QPainterPath shape;
    shape.addRoundedRect(rect, r, r);
    drawShadow(*painter, shape, shadowColor_, shadowRadius_, QPointF(shadowX_, shadowY_));
    // The diagonal applies to the fill alone; the border's gradient runs from top to bottom either
    // way.
    QPointF end = diagonal_ ? rect.bottomRight() : rect.bottomLeft();
    if (!fill_.isEmpty()) painter->fillPath(shape, gradientBrush(fill_, rect.topLeft(), end));
    if (!border_.isEmpty() && borderWidth_ > 0 && borderOpacity_ > 0) {
        // The border lies wholly inside the shape: a width of 2 on radius 12 is stroked along a
        // path inset by 1 with radius 11, so its outer side meets the panel's edge.
        double half = borderWidth_ / 2;
        QRectF inner = rect.adjusted(half, half, -half, -half);
        QPainterPath edge;
        double ir = std::max(0.0, r - half);
        edge.addRoundedRect(inner, ir, ir);
        painter->save();
        painter->setOpacity(borderOpacity_);
        QPen pen(gradientBrush(border_, rect.topLeft(), rect.bottomLeft()), borderWidth_);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(edge);
        painter->restore();
    }
    // Unlike the border, the rim is centred on the edge, so half its width falls outside the shape
    // and needs that much pad. It is drawn after restore(), so borderOpacity does not affect it.
    if (rim_.alpha() > 0 && rimWidth_ > 0) {
        painter->setPen(QPen(rim_, rimWidth_));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(shape);
    }
}

}  // namespace quillmar::frame
