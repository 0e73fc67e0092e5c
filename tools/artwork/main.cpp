// Draws the pictures of the interface into a folder: the classic badge, the artwork bank and one window
// icon per skin. All of them are our own drawings, made from the skin table.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "frame/StudioSkin.h"
#include "strings/Kit.h"

using namespace quillmar::frame;


namespace {

// Printed by --version before any Qt object is made, so that query needs no platform plug-in and
// writes no files.
constexpr const char* version = "quillmar_artwork 2";
// Width and height of the badge, the tiles and the dock icons. Their drawing code also uses fixed
// positions, such as the centre 128, so changing this alone would shift the pictures.
constexpr int side = 256;

// Takes 0xRRGGBB and gives an opaque colour: 0xC9A45C becomes 201, 164, 92. Higher bits are masked
// off.
QColor c(std::uint32_t rgb) { return QColor((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255); }

QImage canvas() {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // QImage leaves new pixels uninitialised; this fill is what makes the area around the shapes
    // transparent.
    image.fill(Qt::transparent);
    return image;
}

// An eighth note on a 26-unit grid, placed in `box`.
void note(QPainter& p, QRectF box, QColor fill, QColor stroke) {
    p.save();
    p.translate(box.topLeft());
    // The pen scales with the shape: a box of 150 pixels gives 150 / 26 ≈ 5.77, so the 1.6 stroke
    // comes out about 9 pixels wide. The restore below returns the caller to image pixels.
    p.scale(box.width() / 26, box.height() / 26);
    QPainterPath path;
    // One closed outline: from the top of the stem around the flag, down the stem's right side,
    // around the head and back to the left side, where closeSubpath draws the last edge up.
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
    // The gradient's centre lies up and left of the disc's centre at 128, 128, which puts the
    // highlight on that side.
    QRadialGradient brass(QPointF(100, 80), 170);
    brass.setColorAt(0, c(0xFFEDBA));
    brass.setColorAt(0.55, c(gold));
    brass.setColorAt(1, c(0x8A5A26));
    p.setPen(QPen(c(0x3A2612), 6));
    p.setBrush(brass);
    // The radius of 122 plus half of the 6-wide pen reaches 125, so the rim stays inside the 128
    // available.
    p.drawEllipse(QPointF(128, 128), 122, 122);
    p.setPen(QPen(QColor(0x3A, 0x26, 0x12, 150), 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(128, 128), 102, 102);
    for (int i = 0; i < 24; ++i) {
        // 24 steps of 15° make a full turn. The ticks run from radius 108 to 116, between the
        // inner ring at 102 and the rim at 122.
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
    // The remainder wraps larger motifs around the ten colours: 12 takes the colour of 2.
    // darker(150) then leaves the lower edge two thirds of the brightness.
    back.setColorAt(0, c(tops[motif % 10]));
    back.setColorAt(1, c(tops[motif % 10]).darker(150));
    QPainterPath square;
    square.addRoundedRect(QRectF(8, 8, side - 16, side - 16), 44, 44);
    p.fillPath(square, back);
    p.setClipPath(square);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 70));
    // Arithmetic instead of random numbers scatters the dots, so each run draws the same picture.
    // For motif 1 the first dot has y = 60 + 31 = 91 and radius 16; the fourth wraps 190 to 50 and
    // has y = 110.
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
    // The painter has no brush yet, so this only strokes the outline; a brush set earlier would
    // cover the gradient.
    p.drawPath(square);
    for (int i = 0; i < 5; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(c(track(skin, i)));
        // The pills start at 52, 84, 116, 148 and 180 and the last ends at 204, so the row is
        // centred on 128. The radius is half the height, which rounds the ends fully.
        p.drawRoundedRect(QRectF(52 + 32 * i, 190, 24, 14), 7, 7);
    }
    // The box ends at y = 174, clear of the pills at 190. Light skins outline the note in their
    // own title ink, the others in a fixed near-black.
    note(p, QRectF(58, 34, 140, 140), c(s.accent), c(isLight(skin) ? s.titleInk : 0x110F0E));
    return image;
}

// ---- The stage's pictures: band strips above the keys and the drum kit ---------------------------------

// A strip 1200 × 112 drawn for the band above the keys of tracks 0 (piano), 5 (organ), 6 (harp),
// 7 (guzheng) and 9 (violin); the stage stretches it to the band.
QImage strip(int motif) {
    // The new image is not cleared, so each case has to begin with gradient, which covers the
    // whole area; without it, stray pixels would show.
    QImage image(1200, 112, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Spreads the colours evenly from top to bottom: three land at 0, 0.5 and 1. It needs at least
    // two, since a single one would divide zero by zero.
    const auto gradient = [&](std::initializer_list<std::uint32_t> colors) {
        QLinearGradient g(0, 0, 0, 112);
        double i = 0;
        for (auto v : colors) g.setColorAt(i++ / double(colors.size() - 1), c(v));
        p.fillRect(image.rect(), g);
    };
    switch (motif) {
    case 0: {  // a grand piano's fallboard: lacquer, a gold rail and a row of keys in perspective
        gradient({0x08080A, 0x1C1B20, 0x050506});
        p.fillRect(QRectF(0, 70, 1200, 4), c(0xC9A45C));
        for (int i = 0; i < 60; ++i) {
            p.setPen(Qt::NoPen);
            p.setBrush(c(0xF3EEE2));
            p.drawRect(QRectF(i * 20 + 1, 76, 18, 36));
        }
        // A second pass, because a black key straddles two white ones (13 to 25 for i = 0) and the
        // next white key would paint over it. Counted from C, no black key follows E (2) or B (6).
        for (int i = 0; i < 60; ++i)
            if (i % 7 != 2 && i % 7 != 6) p.fillRect(QRectF(i * 20 + 13, 76, 12, 22), c(0x111111));
        p.setPen(QPen(c(0xC9A45C), 1.5));
        p.drawLine(QPointF(0, 20), QPointF(1200, 20));
        break;
    }
    case 5: {  // organ pipes in a case
        gradient({0x2A1A10, 0x4A2E1A, 0x1E130C});
        for (int i = 0; i < 48; ++i) {
            // Pipe heights form arches between 30 and 100: pipe 0 has 30, and pipe 6, where the
            // sine is almost 1, has about 100. 48 pipes, 25 pixels apart, fill the 1200.
            const double h = 30 + 70 * std::abs(std::sin(i * 0.26));
            QLinearGradient metal(i * 25.0, 0, i * 25.0 + 18, 0);
            metal.setColorAt(0, c(0x8C8A84));
            metal.setColorAt(0.45, c(0xF1EEE4));
            metal.setColorAt(1, c(0x6B6861));
            p.setPen(Qt::NoPen);
            p.setBrush(metal);
            p.drawRoundedRect(QRectF(i * 25.0 + 4, 112 - h, 18, h), 3, 3);
            p.setBrush(c(0x1A1410));
            p.drawEllipse(QRectF(i * 25.0 + 8, 112 - h * 0.35, 10, 5));
        }
        break;
    }
    case 6:    // harp strings fanning across a gilded neck
    case 7: {  // guzheng strings over bridges on a wooden board
        if (motif == 6) gradient({0x2B1A0C, 0x5C3A17, 0x2A180A});
        else gradient({0x3B2212, 0x7A4A26, 0x3A2112});
        const int strings = motif == 6 ? 47 : 21;
        for (int i = 0; i < strings; ++i) {
            // Places the harp strings from 20 to 1180. The guzheng strings lie flat instead, 5
            // pixels apart, so the last of the 21 is at y = 106, inside the 112.
            const double x = 20 + i * (1160.0 / (strings - 1));
            // Harps show their C strings in red and, here, their F strings in blue; counted from C
            // these are 0 and 3 of each seven.
            const std::uint32_t colour = motif == 6 ? (i % 7 == 0 ? 0xC8463C : i % 7 == 3 ? 0x3C6FC8 : 0xEFE4CF)
                                                    : (i % 5 == 3 ? 0x4FA35A : 0xEFE4CF);
            p.setPen(QPen(c(colour), 1.6));
            // The lower end moves right by 40 pixels for the first string and by 12.4 for the
            // last, which makes the fan.
            if (motif == 6) p.drawLine(QPointF(x, 8), QPointF(x + 40 - i * 0.6, 112));
            else {
                p.drawLine(QPointF(0, 6 + i * 5), QPointF(1200, 6 + i * 5));
                p.setPen(Qt::NoPen);
                p.setBrush(c(0xE8D6B0));
                // Puts the bridge between 300 and 900: string 0 at 300, string 2 near 891. Its
                // triangle reaches from 2 pixels below the string to 3 above it.
                const double bx = 300 + 600 * std::abs(std::sin(i * 0.7));
                p.drawPolygon(QPolygonF({QPointF(bx - 6, 8 + i * 5), QPointF(bx + 6, 8 + i * 5), QPointF(bx, 3 + i * 5)}));
            }
        }
        // Drawn after the strings, whose upper ends start at y = 8, so that the neck covers them.
        if (motif == 6) p.fillRect(QRectF(0, 0, 1200, 10), c(0xC9A45C));
        break;
    }
    case 9: {  // a violin's f-holes and strings on spruce
        gradient({0x5A2A0E, 0xA4561C, 0x4A220B});
        for (int x = 0; x < 1200; x += 3) {
            // With x growing by 3, (x * 7) % 20 rises by one per line, so the grain goes from
            // alpha 18 to 37 and starts again every 60 pixels.
            p.setPen(QPen(QColor(0, 0, 0, 18 + (x * 7) % 20), 1));
            p.drawLine(QPointF(x, 0), QPointF(x + 4, 112));
        }
        for (int i = 0; i < 4; ++i) {
            p.setPen(QPen(c(0xD9D4C8), 1.2 + 0.4 * i));
            p.drawLine(QPointF(0, 40 + i * 10), QPointF(1200, 40 + i * 10));
        }
        p.setPen(QPen(c(0x1B0D05), 5, Qt::SolidLine, Qt::RoundCap));
        for (double x : {360.0, 840.0}) {
            QPainterPath f;
            f.moveTo(x - 30, 20);
            f.cubicTo(x + 20, 30, x - 20, 80, x + 30, 92);
            // No brush is set in this case, so the curve stays an open stroke; a brush would fill
            // its bows.
            p.drawPath(f);
        }
        break;
    }
    default:
        gradient({0x0E0C0A, 0x473322, 0x15100D});
    }
    return image;
}

// The drum kit, 1024 × 512, every drum and cymbal at its pad's place in the kit table (in table order),
// so the picture and the hit areas agree by construction.
QImage drumKit() {
    QImage image(1024, 512, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient back(0, 0, 0, 512);
    back.setColorAt(0, c(0x1A1624));
    back.setColorAt(1, c(0x0B0A10));
    p.fillRect(image.rect(), back);
    QRadialGradient floor(512, 470, 520);
    floor.setColorAt(0, QColor(255, 255, 255, 26));
    floor.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(image.rect(), floor);
    for (const auto& pad : quillmar::strings::kit) {
        // The table gives centre and size as fractions of the picture: x = 0.5 with w = 0.2 means
        // a left edge at 409.6 and a width of 204.8. Where pads overlap, the later one lies on
        // top.
        const QRectF r(1024 * (pad.x - pad.w / 2), 512 * (pad.y - pad.h / 2), 1024 * pad.w, 512 * pad.h);
        // Pads 2, 4, 5, 8 and 10 are cymbals and hi-hats; the others are drums.
        const bool cymbal = pad.pad == 2 || pad.pad == 4 || pad.pad == 5 || pad.pad == 8 || pad.pad == 10;
        if (cymbal) {
            QRadialGradient bronze(r.center(), r.width() / 2);
            bronze.setColorAt(0, c(0xF6D98A));
            // The stops at 0.15 and 0.2 lie close together, so the quick change from dark to light
            // reads as a ring around the bell.
            bronze.setColorAt(0.15, c(0x8E6A2A));
            bronze.setColorAt(0.2, c(0xE7C06A));
            bronze.setColorAt(1, c(0xA37A31));
            p.setPen(QPen(c(0x4A3514), 2));
            p.setBrush(bronze);
            // Takes a fifth off the top and the bottom: a pad 100 pixels high gets a cymbal 60
            // high around the same centre.
            p.drawEllipse(r.adjusted(0, r.height() * 0.2, 0, -r.height() * 0.2));
            // The bell shines, so every piece's centre stands out from the dark stage.
            p.setPen(QPen(c(0x6B4E1E), 1.5));
            p.setBrush(c(0xFFE9A8));
            p.drawEllipse(QRectF(r.center().x() - 9, r.center().y() - 5, 18, 10));
        } else {
            QLinearGradient shell(r.topLeft(), r.topRight());
            shell.setColorAt(0, c(0x5E0F1A));
            shell.setColorAt(0.45, c(0xC42A3B));
            shell.setColorAt(1, c(0x4A0C14));
            p.setPen(QPen(c(0x14060A), 2));
            p.setBrush(shell);
            p.drawRoundedRect(r, r.width() * 0.12, r.height() * 0.12);
            QRadialGradient head(r.center(), std::min(r.width(), r.height()) / 2);
            head.setColorAt(0, c(0xFBF8F0));
            head.setColorAt(1, c(0xCFC8B8));
            p.setPen(QPen(c(0xB8BCC4), 3));
            p.setBrush(head);
            // The inset of 8% on each side leaves the head 84% of the pad, so the shell shows
            // around it.
            p.drawEllipse(r.adjusted(r.width() * 0.08, r.height() * 0.08, -r.width() * 0.08, -r.height() * 0.08));
        }
    }
    return image;
}

bool save(const QImage& image, const QDir& folder, const QString& name) {
    QString path = folder.filePath(name);
    // JPEG has no transparency, so the alpha channel is dropped first. Just the exact ending
    // ".jpeg" selects it; another name, even one in ".jpg", is written as PNG.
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
    // A wrong call exits with 2, a folder or picture that cannot be written with 1.
    if (argc != 3 || std::strcmp(argv[1], "--out") != 0) {
        std::fputs("usage: quillmar_artwork --out <folder> | --version\n", stderr);
        return 2;
    }
    // Must come before QGuiApplication, which loads its platform plug-in on construction. It
    // replaces the caller's value, so the tool needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QDir folder(QString::fromLocal8Bit(argv[2]));
    // Creates missing parents too and succeeds when the folder already exists.
    if (!folder.mkpath(QStringLiteral("."))) return 1;
    bool ok = save(badge(), folder, QStringLiteral("Badge.png"));
    // save stands left of && so that it runs even after an earlier failure; the other way round,
    // one error would skip the remaining pictures.
    for (int motif : {1, 2}) ok = save(tile(motif), folder, QString::number(motif) + QStringLiteral(".png")) && ok;
    // Tiles and strips share the same naming by number, so the two lists must not overlap, or a
    // strip would replace a tile.
    for (int motif : {0, 5, 6, 7, 9}) ok = save(strip(motif), folder, QString::number(motif) + QStringLiteral(".png")) && ok;
    ok = save(drumKit(), folder, QStringLiteral("3.jpeg")) && ok;
    // A skin for which dockImageName gives nothing is left out. The name is passed with its
    // length, so it need not end in a null character.
    for (StudioSkin skin : allSkins)
        if (auto name = dockImageName(skin)) ok = save(dock(skin), folder, QString::fromUtf8(name->data(), static_cast<qsizetype>(name->size())) + QStringLiteral(".png")) && ok;
    ok = save(dock(StudioSkin::candy), folder, QStringLiteral("AppIcon.png")) && ok;
    return ok ? 0 : 1;
}
