// Draws the pictures of the interface into a folder: the classic badge, the artwork bank and one window
// icon per skin. All of them are our own drawings, made from the skin table.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "frame/StudioSkin.h"

using namespace quillmar::frame;

namespace {

constexpr const char* version = "quillmar_artwork 1";
constexpr int side = 256;

QColor c(std::uint32_t rgb) { return QColor((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255); }

QImage canvas() {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// An eighth note on a 26-unit grid, placed in `box`.
void note(QPainter& p, QRectF box, QColor fill, QColor stroke) {
    p.save();
    p.translate(box.topLeft());
    p.scale(box.width() / 26, box.height() / 26);
    QPainterPath path;
    path.moveTo(13.2, 4.2);
    path.lineTo(15.6, 4.2);
    path.cubicTo(16.4, 7.4, 19.8, 8.2, 21.0, 11.4);
    path.cubicTo(21.6, 13.2, 20.6, 14.6, 19.6, 15.2);
    path.cubicTo(19.8, 12.6, 17.8, 10.8, 15.6, 10.2);
    path.lineTo(15.6, 18.4);
    path.cubicTo(15.6, 21.2, 12.8, 23.0, 9.6, 22.6);
    path.cubicTo(6.6, 22.2, 5.0, 20.2, 5.6, 18.2);
    path.cubicTo(6.2, 16.0, 9.2, 14.6, 12.0, 15.2);
    path.cubicTo(12.5, 15.3, 12.9, 15.5, 13.2, 15.7);
    path.closeSubpath();
    p.setPen(QPen(stroke, 1.6));
    p.setBrush(fill);
    p.drawPath(path);
    p.restore();
}

QImage badge() {
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient brass(QPointF(100, 80), 170);
    brass.setColorAt(0, c(0xFFEDBA));
    brass.setColorAt(0.55, c(gold));
    brass.setColorAt(1, c(0x8A5A26));
    p.setPen(QPen(c(0x3A2612), 6));
    p.setBrush(brass);
    p.drawEllipse(QPointF(128, 128), 122, 122);
    p.setPen(QPen(QColor(0x3A, 0x26, 0x12, 150), 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(128, 128), 102, 102);
    for (int i = 0; i < 24; ++i) {
        double a = i * std::numbers::pi / 12;
        p.setPen(QPen(QColor(0x3A, 0x26, 0x12, 120), 2));
        p.drawLine(QPointF(128 + 108 * std::cos(a), 128 + 108 * std::sin(a)),
                   QPointF(128 + 116 * std::cos(a), 128 + 116 * std::sin(a)));
    }
    note(p, QRectF(52, 46, 150, 150), c(ink), c(0xFFEDBA));
    return image;
}

// A tile of the artwork bank: a skin-coloured square with a motif of its own.
QImage tile(int motif) {
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const std::uint32_t tops[] = {0xFFD779, 0xFFA6C6, 0x8AF1D5, 0x9CDAFF, 0xD9B7FF, 0xFFB798, 0xA2E7CC, 0xE8A1AC, 0x98C9D6, 0xCEBBE7};
    QLinearGradient back(0, 0, 0, side);
    back.setColorAt(0, c(tops[motif % 10]));
    back.setColorAt(1, c(tops[motif % 10]).darker(150));
    QPainterPath square;
    square.addRoundedRect(QRectF(8, 8, side - 16, side - 16), 44, 44);
    p.fillPath(square, back);
    p.setClipPath(square);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 70));
    for (int i = 0; i < 6; ++i) p.drawEllipse(QPointF(40 + 37 * i, 60 + ((motif * 31 + i * 53) % 140)), 10 + (i + motif) % 3 * 6, 10 + (i + motif) % 3 * 6);
    p.setClipping(false);
    switch (motif) {
    case 0:  // keys
        for (int i = 0; i < 7; ++i) {
            p.setBrush(Qt::white);
            p.setPen(QPen(c(0x2C254C), 4));
            p.drawRoundedRect(QRectF(38 + 26 * i, 70, 24, 120), 5, 5);
        }
        p.setBrush(c(0x2C254C));
        for (int i : {0, 1, 3, 4, 5}) p.drawRoundedRect(QRectF(55 + 26 * i, 70, 16, 70), 3, 3);
        break;
    case 3:  // a drum
        p.setPen(QPen(c(0x2C254C), 6));
        p.setBrush(c(0xFFFFFF));
        p.drawEllipse(QRectF(48, 70, 160, 60));
        p.setBrush(c(0xFF8FB9));
        p.drawRect(QRectF(48, 100, 160, 60));
        p.drawEllipse(QRectF(48, 130, 160, 60));
        p.setBrush(c(0xFFFFFF));
        p.drawEllipse(QRectF(48, 70, 160, 60));
        break;
    default:
        note(p, QRectF(48, 40, 170, 170), c(0xFFFFFF), c(0x2C254C));
        break;
    }
    return image;
}

QImage dock(StudioSkin skin) {
    const SkinStyle& s = style(skin);
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath square;
    square.addRoundedRect(QRectF(12, 12, side - 24, side - 24), 52, 52);
    QLinearGradient back(0, 12, 0, side - 12);
    back.setColorAt(0, c(s.surface));
    back.setColorAt(1, c(s.base));
    p.fillPath(square, back);
    p.setPen(QPen(c(s.outline), 5));
    p.drawPath(square);
    for (int i = 0; i < 5; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(c(track(skin, i)));
        p.drawRoundedRect(QRectF(52 + 32 * i, 190, 24, 14), 7, 7);
    }
    note(p, QRectF(58, 34, 140, 140), c(s.accent), c(isLight(skin) ? s.titleInk : 0x110F0E));
    return image;
}

bool save(const QImage& image, const QDir& folder, const QString& name) {
    QString path = folder.filePath(name);
    bool ok = name.endsWith(QLatin1String(".jpeg")) ? image.convertToFormat(QImage::Format_RGB32).save(path, "JPEG", 92)
                                                    : image.save(path, "PNG");
    if (!ok) std::fprintf(stderr, "quillmar_artwork: cannot write %s\n", qPrintable(path));
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts(version);
        return 0;
    }
    if (argc != 3 || std::strcmp(argv[1], "--out") != 0) {
        std::fputs("usage: quillmar_artwork --out <folder> | --version\n", stderr);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QDir folder(QString::fromLocal8Bit(argv[2]));
    if (!folder.mkpath(QStringLiteral("."))) return 1;
    bool ok = save(badge(), folder, QStringLiteral("Badge.png"));
    for (int motif : {0, 1, 2, 3, 5, 6, 7, 9}) {
        QString name = QString::number(motif) + (motif == 3 ? QStringLiteral(".jpeg") : QStringLiteral(".png"));
        ok = save(tile(motif), folder, name) && ok;
    }
    for (StudioSkin skin : allSkins)
        if (auto name = dockImageName(skin)) ok = save(dock(skin), folder, QString::fromUtf8(name->data(), static_cast<qsizetype>(name->size())) + QStringLiteral(".png")) && ok;
    ok = save(dock(StudioSkin::candy), folder, QStringLiteral("AppIcon.png")) && ok;
    return ok ? 0 : 1;
}
