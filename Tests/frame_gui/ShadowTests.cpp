#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <gtest/gtest.h>

#include "frame/PanelShape.h"

using quillmar::frame::drawShadow;

namespace {

// A shadow of a 40 × 40 square at (40, 40), in a clear 120 × 120 image.
QImage shadow(double radius, QPointF offset = {}) {
    QImage image(120, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QPainterPath square;
    square.addRect(QRectF(40, 40, 40, 40));
    drawShadow(painter, square, QColor(0, 0, 0, 200), radius, offset);
    return image;
}

int alpha(const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)); }

}  // namespace

// The blur keeps the shadow's mass and shape: full strength well inside, the same fall-off on every side,
// fading outwards, nothing beyond its reach, and the offset moves all of it.
TEST(Shadow, BlursEvenlyOnEverySideAndKeepsItsMass) {
    for (double radius : {1.0, 4.0, 8.0}) {
        SCOPED_TRACE(radius);
        const QImage image = shadow(radius);
        EXPECT_NEAR(alpha(image, 60, 60), 200, 2);
        long total = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) total += alpha(image, x, y);
        EXPECT_NEAR(static_cast<double>(total), 40.0 * 40.0 * 200.0, 40.0 * 40.0 * 200.0 * 0.03);
        for (int d = 0; d < 30; ++d) {
            const int left = alpha(image, 40 - d, 60), right = alpha(image, 79 + d, 60);
            const int top = alpha(image, 60, 40 - d), bottom = alpha(image, 60, 79 + d);
            EXPECT_NEAR(left, right, 1) << d;
            EXPECT_NEAR(top, bottom, 1) << d;
            EXPECT_NEAR(left, top, 1) << d;
            if (d > 0) { EXPECT_LE(left, alpha(image, 40 - d + 1, 60)) << d; }
        }
        EXPECT_EQ(alpha(image, 40 - static_cast<int>(radius * 3) - 2, 60), 0);
    }
    const QImage moved = shadow(4.0, QPointF(5, 7));
    const QImage still = shadow(4.0);
    for (int d = 0; d < 20; ++d) EXPECT_EQ(alpha(moved, 45 - d, 67), alpha(still, 40 - d, 60)) << d;
}
