#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>

#include "frame/CandyBuddy.h"
#include "frame/StudioSkin.h"
#include "instruments/VoiceStage3.h"

namespace quillmar::instrument {
namespace {

QImage buddy(int w, int h, int kind) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    frame::drawCandyBuddy(p, w, h, kind);
    p.end();
    return image;
}

// The columns (or rows) that hold any paint.
std::pair<int, int> paintedColumns(const QImage& image) {
    int first = image.width(), last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(x, y).alpha() > 0) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

TEST(CandyBuddy, FitsItsFrameCentredAndSquare) {
    const auto wide = buddy(200, 100, 0);
    const auto [first, last] = paintedColumns(wide);
    // A 100 × 100 figure in the middle of 200: nothing left of 50 or right of 150.
    EXPECT_GE(first, 50);
    EXPECT_LE(last, 150);
    EXPECT_NEAR((first + last) / 2.0, 100, 2);
    // The left eye's centre lies where the design square puts it: (35, 64) for kind 0.
    EXPECT_EQ(wide.pixelColor(50 + 35, 64), QColor(0x39, 0x29, 0x44));
    // Nothing to draw in an empty frame.
    QImage empty(10, 10, QImage::Format_ARGB32);
    empty.fill(Qt::transparent);
    QPainter p(&empty);
    frame::drawCandyBuddy(p, 0, 10, 0);
    p.end();
    EXPECT_EQ(paintedColumns(empty).second, -1);
}

TEST(CandyBuddy, TheThreeKindsDifferAndOthersDrawAsTheFirst) {
    const auto a = buddy(100, 100, 0), b = buddy(100, 100, 1), c = buddy(100, 100, 2);
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_NE(a, c);
    EXPECT_EQ(buddy(100, 100, 7), a);
    EXPECT_EQ(buddy(100, 100, -1), a);
    // Kind 2 winks: where kind 1's right eye is ink, its eye is a thin arc above the eye's centre.
    EXPECT_EQ(b.pixelColor(65, 57), QColor(0x39, 0x29, 0x44));
    EXPECT_NE(c.pixelColor(65, 57), QColor(0x39, 0x29, 0x44));
}

TEST(CandyStaff, EachSweetSkinTintsTheBanner) {
    struct Case {
        frame::StudioSkin skin;
        QColor top;
    };
    const Case cases[] = {{frame::StudioSkin::candyPink, QColor(0xAD, 0x4B, 0x7D)},
                          {frame::StudioSkin::candyBlue, QColor(0x38, 0x6F, 0xAA)},
                          {frame::StudioSkin::candyGreen, QColor(0x29, 0x83, 0x69)},
                          {frame::StudioSkin::candy, QColor(0x61, 0x52, 0x99)},
                          {frame::StudioSkin::classic, QColor(0x61, 0x52, 0x99)}};
    for (const auto& c : cases) {
        QImage image(400, 60, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        CandyStaff3::draw(p, 400, 60, QStringLiteral("钢琴"), -1, c.skin);
        p.end();
        const QColor corner = image.pixelColor(0, 0);
        EXPECT_NEAR(corner.red(), c.top.red(), 3) << int(c.skin);
        EXPECT_NEAR(corner.green(), c.top.green(), 3);
        EXPECT_NEAR(corner.blue(), c.top.blue(), 3);
    }
}

TEST(CandyStaff, MascotsFlankTheLabelAndNarrowBannersDrawNoNotes) {
    QImage image(600, 60, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    CandyStaff3::draw(p, 600, 60, QStringLiteral("Piano"), 61, frame::StudioSkin::candy);
    p.end();
    // The label's Do hue at the middle of the capsule's top half.
    EXPECT_EQ(image.pixelColor(300, 20), QColor(0xFF, 0x90, 0xA8));
    // A mascot on each side of the label: the kind 1 head colour left of it, kind 2's right of it.
    bool left = false, right = false;
    for (int x = 0; x < 600; ++x)
        for (int y = 0; y < 60; ++y) {
            const QColor px = image.pixelColor(x, y);
            if (px == QColor(0xE5, 0x94, 0x55) && x < 300) left = true;
            if (px == QColor(0xFF, 0xB0, 0x76) && x > 300) right = true;
        }
    EXPECT_TRUE(left);
    EXPECT_TRUE(right);
    QDir().mkpath(QStringLiteral(QUILLMAR_SCREENS));
    image.save(QStringLiteral(QUILLMAR_SCREENS "/candy-staff.png"));

    // Narrower than one note spacing: the lines only, so no note hue appears outside the label.
    QImage narrow(39, 60, QImage::Format_ARGB32);
    narrow.fill(Qt::transparent);
    QPainter q(&narrow);
    CandyStaff3::draw(q, 39, 60, QString(), -1, frame::StudioSkin::classic);
    q.end();
    for (int x = 0; x < 39; ++x)
        EXPECT_NE(narrow.pixelColor(x, 2), QColor(0xFF, 0xDB, 0x73));
}

}  // namespace
}  // namespace quillmar::instrument
