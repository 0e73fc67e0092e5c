/*
 * Lays out and paints a harp whose strings run from a curved neck to a slanted soundboard. The
 * constructor turns the notes into two parallel lists, wires and zones, in board pixels, and draw
 * works from those wires and the stored size. HarpFrame3 paints the body first, under a painter
 * scaled from the 1000 by 440 design space; the pins and discs follow in plain pixels. The string
 * tops and harpRail describe one curve with separate constants, so a change to either must be made
 * in both.
 */
#include "strings/ConcertHarp3.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/Catalogue.h"
#include "strings/Paint3.h"

namespace quillmar::strings {

namespace {

// The slope is zero at t = 0 and t = 1, so pieces joined there meet without a kink. For example,
// 0.25 maps to 0.15625 and 0.5 to 0.5.
double smoothstep(double t) { return t * t * (3 - 2 * t); }

constexpr std::uint32_t red = 0xFF5458, blue = 0x599EFF, silver = 0xD4DCE3, gut = 0xFFEDC7;

// The gradient runs from light at the upper left to dark at the lower right, so the disc looks
// raised.
void disc(QPainter& p, QPointF c, double r, double outline) {
    const QPainterPath shape = circle(c, r);
    p.fillPath(shape, through({QColor(255, 243, 189), QColor(246, 189, 81), QColor(129, 80, 24), QColor(66, 33, 7)},
                              QPointF(c.x() - r / 2, c.y() - r), QPointF(c.x() + r / 2, c.y() + r)));
    stroke(p, shape, QColor(70, 36, 15), outline);
}

// The line rises to the right because y grows downwards. Its width has a floor of 0.45 so that it
// stays visible on small discs.
void slot(QPainter& p, QPointF c, double r) {
    stroke(p, segment(QPointF(c.x() - 0.52 * r, c.y() + 0.28 * r), QPointF(c.x() + 0.52 * r, c.y() - 0.28 * r)),
           QColor(85, 44, 10), std::max(0.29 * r, 0.45));
}

}  // namespace

ConcertHarp3::ConcertHarp3(QSizeF size_, const std::vector<std::int64_t>& notes) : size(size_) {
    const double W = size.width(), H = size.height();
    const auto n = notes.size();
    // An unusable size or an empty note list leaves both vectors empty, which draw takes as the
    // sign to paint nothing. The test also keeps the divisions below, and the one in draw, away
    // from zero.
    if (!std::isfinite(W) || !std::isfinite(H) || W <= 0 || H <= 0 || n == 0) return;
    const double xs = W / 1000, ys = H / 440;
    // A single note would give a span of 0, so 1 stands in and its zone becomes the full 790 units
    // wide. With 47 notes on a board 1000 wide the step is 790 / 46, about 17.2 pixels.
    const double span = n > 1 ? double(n - 1) : 1;
    const double step = 790 * xs / span;
    const double v = std::min(std::sqrt(xs * ys), 1.35);
    // Capping the width at 28% of the step keeps close-set strings apart, however many notes there
    // are.
    const double widest = 0.28 * step;
    for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t m = notes[i];
        // g runs from 0 at the first note to 1 at the last and follows the position in the list,
        // not the pitch. A single note sits in the middle at x 504.
        const double g = n == 1 ? 0.5 : double(i) / span;
        const double x = xs * (790 * g + 109);
        // In design units the top goes from 63 down to 125 at g = 0.53, then back up to 91. Both
        // pieces give 125 at the split, which lies at x = 790 * 0.53 + 109 = 527.7, the joint used
        // in harpRail.
        const double top = g < 0.53 ? ys * (63 + 62 * smoothstep(g / 0.53)) : ys * (125 - 34 * smoothstep((g - 0.53) / 0.47));
        // The foot climbs from 358 to 169, so the string length shrinks from 295 units at the
        // first string to 78 at the last.
        const double bottom = ys * (358 - 189 * g);
        // The second modulo keeps negative notes in 0 to 11, because % takes the sign of the left
        // operand: -1 gives 11 instead of -1.
        const auto pc = ((m % 12) + 12) % 12;
        const bool marked = pc == 0 || pc == 5;
        const std::uint32_t color = pc == 0 ? red : pc == 5 ? blue : g < 0.29 ? silver : gut;
        // At 1000 by 440 v is 1, so the width falls from 1.94 to 1.05 and marked strings gain
        // 0.61. At 400 by 176 v is 0.4 and the first string gets 0.776, which is under 0.8, so the
        // fixed widths take over.
        const double w0 = v * (1.94 - 0.89 * g);
        // On small boards the marked strings stay visibly thicker than the others.
        const double width = w0 >= 0.8 ? std::min(w0 + (marked ? 0.61 : 0.0), widest)
                                       : std::min(widest, marked ? 1.41 : 0.8);
        // The id equals the index in both wires and zones, so a zone finds its string by it even
        // when a note occurs twice. draw also relies on id 0 being the leftmost string.
        const auto id = std::int64_t(i);
        wires.push_back(StringWire3{.id = id, .note = m, .a = {x, top}, .b = {x, bottom}, .width = width,
                                    .color = color, .fullLength = false});
        // Neighbouring zones touch, so a sweep across the board is a glissando.
        zones.push_back(Zone{.rect = QRectF(x - step / 2, top, step, bottom - top), .n = m, .wire = id});
    }
}

void ConcertHarp3::draw(QPainter& p, frame::StudioSkin skin) const {
    if (wires.empty()) return;
    const double xs = size.width() / 1000, ys = size.height() / 440;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // This inner save confines the scale to the frame. The pins and discs below are drawn
    // unscaled, otherwise a board with other proportions would turn them into ellipses.
    p.save();
    p.scale(xs, ys);
    HarpFrame3{.g = p, .detailed = std::min(xs, ys) >= 0.56, .stretch = xs / ys}.paint(skin);
    p.restore();

    // The radius follows the tighter axis and stops growing at 5 pixels. At 1000 by 440 it is
    // 4.55.
    const double r0 = std::min({4.55 * xs, 4.85 * ys, 5.0});
    const bool named = size.width() >= 360 && size.height() >= 190;
    for (const auto& wire : wires) {
        const double E = wire.a.x(), F = wire.a.y();
        const QPointF pin(E, F - 17 * ys);
        // The brown line is the wider of the two and shows as an edge around the string's colour.
        // Both go down before the discs, which cover their ends.
        stroke(p, segment(pin, wire.a), QColor(75, 39, 16), std::max(0.48 * r0, 0.75));
        stroke(p, segment(pin, wire.a), packed(wire.color), std::max(0.23 * r0, 0.45));
        const auto brass = [&](QPointF c, double r) {
            disc(p, c, r, std::max(0.17 * r, 0.42));
            // Below a radius of 2.1 the slot would only blur the disc, so it is left out.
            if (r0 >= 2.1) slot(p, c, r);
        };
        brass(pin, 0.87 * r0);
        // The middle disc appears only where the pin and the string top leave room for it. At
        // equal scales of 1 the test is 8.5 > 10.465 and it is dropped; a board stretched enough
        // in height passes.
        if (8.5 * ys > 2.3 * r0) brass(QPointF(E, F - 8.5 * ys), 0.81 * r0);
        disc(p, wire.a, r0, std::max(0.17 * r0, 0.42));
        p.fillPath(circle(wire.a, 0.46 * r0), QColor(35, 22, 8));
        const double rb = 0.83 * r0;
        disc(p, wire.b, rb, std::max(0.17 * rb, 0.42));
        p.fillPath(circle(wire.b, 0.46 * rb), QColor(35, 22, 8));
        if (r0 >= 2.1) {
            p.fillPath(circle(QPointF(E - 0.64 * r0, F + 0.23 * r0), 0.14 * r0), QColor(255, 239, 175));
            p.fillPath(circle(QPointF(E + 0.64 * r0, F - 0.23 * r0), 0.14 * r0), QColor(255, 239, 175));
        }
        if (named && ((wire.note % 12) + 12) % 12 == 0) {
            // The first label moves right on boards narrower than 1000, by 8 - 8 * 0.36 = 5.12
            // pixels at a width of 360, and sits 2 design units higher than the others.
            const double shift = wire.id == 0 ? std::max(8 - 8 * xs, 0.0) : 0;
            const double k = wire.id == 0 ? 12 : 14;
            centredText(p, QString::fromStdString(pitch(wire.note)), std::min({22 * xs, 13 * ys, 13.0}),
                        QColor(77, 34, 14), QPointF(wire.b.x() + shift, wire.b.y() + ys * k));
        }
    }
    p.restore();
}

// ---- The frame ------------------------------------------------------------------------------------------

namespace {

const std::vector<QColor> gilt{QColor(0x66, 0x36, 0x11), QColor(0xE3, 0x9B, 0x3E), QColor(0xFF, 0xEF, 0xAA),
                               QColor(0xB6, 0x70, 0x24), QColor(0x75, 0x41, 0x19), QColor(0xF0, 0xB5, 0x48),
                               QColor(0x5B, 0x2B, 0x0D)};
const std::vector<QColor> wood{QColor(0x21, 0x0E, 0x0A), QColor(0x60, 0x30, 0x1A), QColor(0xAC, 0x55, 0x30),
                               QColor(0x76, 0x35, 0x1B), QColor(0x40, 0x17, 0x0F), QColor(0x23, 0x10, 0x0D)};
const QColor ink(0x31, 0x14, 0x09);

QPainterPath line(QPointF a, QPointF b) { return segment(a, b); }
QPainterPath polygon(std::initializer_list<QPointF> points) {
    QPainterPath path;
    bool first = true;
    for (QPointF q : points) {
        // The first point needs moveTo, because a new QPainterPath starts at the origin and would
        // otherwise gain an edge from there.
        if (first) path.moveTo(q);
        else path.lineTo(q);
        first = false;
    }
    path.closeSubpath();
    return path;
}
std::vector<QColor> colors(std::initializer_list<std::uint32_t> list) {
    std::vector<QColor> out;
    for (auto c : list) out.push_back(packed(c));
    return out;
}

}  // namespace

QPainterPath harpRail(double d) {
    // Control points at a third of each piece's width make the pieces exactly the strings' smoothstep.
    QPainterPath path(QPointF(63, d + 63));
    path.lineTo(109, d + 63);
    // The inner control points share the y of their nearer end, which makes the curve flat at 109,
    // 527.7 and 899. Moving an x here without the constructor's 0.53, 790 and 109 would part the
    // neck from the string tops.
    path.cubicTo(QPointF(248.567, d + 63), QPointF(388.133, d + 125), QPointF(527.7, d + 125));
    path.cubicTo(QPointF(651.467, d + 125), QPointF(775.233, d + 91), QPointF(899, d + 91));
    path.lineTo(915, d + 91);
    return path;
}

// Works in design units on a painter that is already scaled. The order matters, since each part
// overlaps the ones before it: the pillar covers the left ends of the soundbox and the neck.
void HarpFrame3::paint(frame::StudioSkin skin) const {
    const auto& style = frame::style(skin);
    g.fillRect(QRectF(0, 0, 1000, 440), through({packed(style.base), packed(style.surface), packed(style.base)},
                                                  QPointF(0, 15), QPointF(160, 440)));
    // The dark veil is heavier on light skins, 0.85 against 0.57, so the harp stands on a dark
    // ground in either case.
    g.fillRect(QRectF(0, 0, 1000, 440), rgba(9, 13, 23, frame::isLight(skin) ? 0.85 : 0.57));
    g.fillRect(QRectF(0, 0, 1000, 440), radial({packed(style.outline, 0.14), QColor(0, 0, 0, 0)}, QPointF(770, 60), 510));
    QPainterPath floor;
    floor.addEllipse(QRectF(7, 405, 477, 35));
    g.fillPath(floor, radial({rgba(0, 0, 0, 0.75), QColor(0, 0, 0, 0)}, QPointF(185, 424), 38, 290));
    soundbox();
    action();
    pillar();
    pedals();
}

void HarpFrame3::soundbox() const {
    QPainterPath body(QPointF(60, 360));
    body.lineTo(930, 144);
    body.cubicTo(QPointF(956, 137), QPointF(977, 149), QPointF(975, 170));
    body.quadTo(QPointF(977, 187), QPointF(951, 194));
    body.cubicTo(QPointF(716, 257), QPointF(423, 351), QPointF(161, 407));
    body.quadTo(QPointF(73, 418), QPointF(60, 360));
    g.fillPath(body, through({QColor(40, 16, 10), QColor(180, 85, 40), QColor(83, 32, 15), QColor(33, 15, 11)},
                             QPointF(490, 268), QPointF(506, 327)));
    stroke(g, body, QColor(16, 9, 6), 3);

    const QPainterPath board = polygon({{71, 357}, {945, 148}, {961, 176}, {147, 390}, {95, 389}});
    g.fillPath(board, through({QColor(118, 55, 25), QColor(197, 122, 55), QColor(245, 205, 135), QColor(255, 221, 164),
                               QColor(228, 172, 96), QColor(165, 91, 36)},
                              QPointF(453, 264), QPointF(463, 307)));
    stroke(g, board, ink, 2);
    if (detailed) {
        // The lines spread over about 23 units at the left but 12 at the right, following the
        // narrowing board. The sine and cosine of i vary them without random numbers, so every
        // repaint gives the same grain.
        for (int i = 0; i < 16; ++i) {
            QPainterPath grain(QPointF(113, 361 + 1.55 * i));
            grain.cubicTo(QPointF(373, 296 + 1.45 * i + 1.5 * std::sin(3.0 * i)), QPointF(621, 237 + i + std::cos(4.0 * i)),
                          QPointF(945, 162 + 0.78 * i));
            stroke(g, grain, i % 3 == 0 ? rgba(255, 244, 190, 0.21) : rgba(115, 51, 22, 0.21), 0.52);
        }
    }
    stroke(g, line({83, 356}, {952, 148}), QColor(255, 232, 165), 2);
    // This strip lies under the string feet: at x 109 its centre is at about 357.5 and the foot at
    // 358, at x 899 about 168.5 and 169. It has to move together with the constructor's bottom
    // line.
    stroke(g, line({90, 362}, {947, 157}), QColor(101, 52, 20), 7.8);
    stroke(g, line({90, 361}, {947, 156}), QColor(218, 157, 80), 4.7);
    stroke(g, line({139, 395}, {963, 178}), ink, 5);
    stroke(g, line({139, 394}, {963, 177}), QColor(244, 189, 87), 1.7);
    for (int k = 0; k < 5; ++k) {
        const double t = k / 4.0;
        const double l = 46 - 21 * t;
        const QPointF c(267 + 527 * t, 368 - 140 * t);
        const QPainterPath hole = line(c + QPointF(-l / 2, 0.134 * l), c + QPointF(l / 2, -0.134 * l));
        // The holes shrink from 46 to 25 units as the board narrows. The lighter stroke is 2 units
        // wider than the dark one over it, which leaves a rim of 1 unit on each side.
        stroke(g, hole, rgba(228, 152, 73, 0.64), 10 - 4 * t);
        stroke(g, hole, QColor(27, 12, 7), 8 - 4 * t);
    }
}

// Builds the neck by stroking harpRail again and again at different offsets, wide strokes first
// and thin edges on top. Negative offsets lie above the string tops.
void HarpFrame3::action() const {
    const auto rail = [&](double d, const QColor& color, double width) { stroke(g, harpRail(d), color, width); };
    const auto band = [&](double d, double width, std::initializer_list<std::uint32_t> list) {
        QPen pen(QBrush(through(colors(list), QPointF(88, 0), QPointF(908, 0))), width, Qt::SolidLine, Qt::RoundCap,
                 Qt::MiterJoin);
        pen.setMiterLimit(10);
        g.strokePath(harpRail(d), pen);
    };
    rail(-11, rgba(19, 11, 11, 0.86), 49);
    band(-14, 47, {0x61250F, 0xB35F2D, 0x632713, 0x9C431C, 0x431411});
    rail(-36, QColor(241, 191, 104), 2.2);
    rail(-29, QColor(51, 22, 9), 3);
    rail(-28, QColor(217, 147, 71), 1.2);
    if (detailed) {
        rail(-32, QColor(228, 147, 72), 0.9);
        rail(-24, QColor(49, 24, 12), 1.2);
        rail(-34.7, rgba(84, 25, 4, 0.48), 0.43);
        rail(-33.62, rgba(84, 25, 4, 0.48), 0.43);
        rail(-32.54, rgba(250, 208, 124, 0.48), 0.43);
        rail(-31.46, rgba(84, 25, 4, 0.48), 0.43);
    }
    // With 29 units around offset -8 this band reaches from about -22.5 to 6.5, so it backs both
    // the string tops at 0 and the pins at -17.
    band(-8, 29, {0x874712, 0xEDB355, 0xFFDE8D, 0xC38023, 0xF9CE76, 0xB87828, 0xF6C967});
    rail(-22, QColor(255, 239, 172), 1.6);
    rail(-9, rgba(255, 231, 145, 0.62), 1);
    rail(5, QColor(143, 85, 23), 2.5);
    rail(7.4, QColor(231, 165, 81), 1.2);

    // The head starts where the neck's top edge ends: the rail at offset -36 reaches y 91 - 36 =
    // 55 at x 899.
    QPainterPath head(QPointF(899, 54));
    head.cubicTo(QPointF(973, 51), QPointF(960, 121), QPointF(973, 155));
    head.quadTo(QPointF(973, 186), QPointF(930, 172));
    head.cubicTo(QPointF(896, 150), QPointF(956, 115), QPointF(914, 100));
    head.lineTo(909, 100);
    head.lineTo(909, 68);
    head.lineTo(899, 55);
    g.fillPath(head, through(wood, QPointF(905, 142), QPointF(970, 107)));
    stroke(g, head, QColor(53, 25, 13), 2);

    QPainterPath scroll(QPointF(900, 55));
    scroll.cubicTo(QPointF(970, 56), QPointF(947, 113), QPointF(965, 146));
    scroll.cubicTo(QPointF(977, 181), QPointF(922, 175), QPointF(927, 151));
    scroll.cubicTo(QPointF(931, 128), QPointF(951, 132), QPointF(954, 147));
    scroll.quadTo(QPointF(954, 164), QPointF(939, 151));
    stroke(g, scroll, QColor(66, 26, 13), 9);
    stroke(g, scroll, QColor(206, 133, 44), 6);
    stroke(g, scroll, QColor(255, 222, 135), 2.5);
    medallion(924, 82, 17);
}

void HarpFrame3::pillar() const {
    const QPainterPath column = polygon({{43, 64}, {79, 64}, {86, 361}, {36, 361}});
    g.fillPath(column, through(wood, QPointF(37, 210), QPointF(85, 210)));
    stroke(g, column, ink, 2.5);
    for (int i = -3; i <= 3; ++i) {
        // The lines fan out from 4.8 to 6.6 units apart because the column widens towards its
        // foot. The lighter line sits 1 unit to the left, so the dark one shows beside it as a
        // groove.
        stroke(g, line({61 + 4.8 * i, 96}, {61 + 6.6 * i, 336}), rgba(43, 16, 8, 0.78), 3.2);
        stroke(g, line({60 + 4.8 * i, 96}, {60 + 6.6 * i, 336}), QColor(241, 171, 76), 1.45);
    }
    QPainterPath capital(QPointF(32, 34));
    capital.quadTo(QPointF(38, 12), QPointF(61, 8));
    capital.quadTo(QPointF(84, 12), QPointF(90, 34));
    capital.lineTo(84, 74);
    capital.cubicTo(QPointF(86, 93), QPointF(74, 90), QPointF(78, 104));
    capital.lineTo(44, 104);
    capital.cubicTo(QPointF(48, 90), QPointF(36, 93), QPointF(38, 74));
    capital.closeSubpath();
    g.fillPath(capital, through(gilt, QPointF(32, 45), QPointF(90, 45)));
    stroke(g, capital, ink, 2);
    for (int j = -2; j <= 2; ++j) stroke(g, line({61 + 6.0 * j, 13 + 2.0 * j}, {61 + 10.0 * j, 31}), rgba(104, 41, 8, 0.8), 2);

    struct Moulding {
        double x, y, w, h, corner;
        bool gilded;
    };
    static constexpr Moulding mouldings[] = {
        {30.5, 27, 61, 7, 3.5, true}, {25, 34, 72, 11, 4, false},  {29, 43, 64, 6, 3, true},
        {32.5, 48, 57, 28, 4, false}, {33, 75, 56, 6, 3, true},    {40.5, 93, 41, 8, 4, true},
        {41, 103, 40, 3, 1.5, true},  {36, 324, 50, 4, 2, true},   {33.5, 331, 55, 8, 4, true},
        {31.5, 339, 59, 20, 4, false}, {28, 355, 66, 7, 3.5, true}, {24.5, 362, 73, 11, 4, false},
        {21, 371, 80, 6, 3, true}};
    int index = 0;
    for (const auto& m : mouldings) {
        const QPainterPath shape = rounded(QRectF(m.x, m.y, m.w, m.h), m.corner);
        g.fillPath(shape, through(m.gilded ? gilt : wood, QPointF(m.x, m.y), QPointF(m.x + m.w, m.y)));
        stroke(g, shape, ink, 1.3);
        stroke(g, line({m.x + 3, m.y + 1}, {m.x + m.w - 3, m.y + 1}), rgba(255, 225, 153, 0.8), 0.9);
        // The medallion is painted right after the fourth row, the tall block it sits on. The
        // fifth row starts at y 75 and covers the rim's lower edge at 77, so inserting a row
        // earlier means changing this index.
        if (++index == 4) medallion(61, 61, 16);
    }
}

void HarpFrame3::pedals() const {
    QPainterPath base(QPointF(25, 377));
    base.lineTo(113, 377);
    base.cubicTo(QPointF(154, 389), QPointF(172, 372), QPointF(272, 392));
    base.quadTo(QPointF(294, 394), QPointF(300, 417));
    base.lineTo(15, 417);
    base.quadTo(QPointF(15, 389), QPointF(25, 377));
    g.fillPath(base, through({QColor(181, 101, 47), QColor(114, 47, 24), QColor(62, 25, 15), QColor(31, 13, 12)},
                             QPointF(124, 377), QPointF(124, 417)));
    stroke(g, base, ink, 2.5);
    stroke(g, line({21, 393}, {272, 393}), QColor(210, 139, 67), 2);
    const QPainterPath rail = rounded(QRectF(12, 411, 291, 10), 4);
    g.fillPath(rail, through(gilt, QPointF(12, 411), QPointF(12, 421)));
    stroke(g, rail, ink, 1.8);
    for (int k = 0; k < 7; ++k) {
        // Three pedals left of the gap and four right of it, splaying outwards from x 154.
        const double x = 44 + 34 * k + (k >= 3 ? 17 : 0);
        // The lean grows with the distance from x 154: the first pedal goes from 44 to about 35.5,
        // the last from 265 to about 273.5.
        const double foot = x + (x - 154) / 13;
        const QPainterPath hole = rounded(QRectF(x - 8, 397, 16, 13), 3);
        g.fillPath(hole, QColor(22, 11, 8));
        stroke(g, hole, QColor(178, 113, 51), 0.9);
        const QPainterPath rod = line({x, 404}, {foot, 427});
        stroke(g, rod, QColor(41, 21, 12), 8);
        stroke(g, rod, QColor(219, 166, 86), 5);
        stroke(g, rod, QColor(255, 232, 164), 1.1);
        const QPainterPath pad = rounded(QRectF(foot - 11, 423, 22, 10), 3);
        g.fillPath(pad, through(gilt, QPointF(x, 423), QPointF(x, 433)));
        stroke(g, pad, QColor(22, 13, 8), 1.4);
    }
}

void HarpFrame3::medallion(double cx, double cy, double r) const {
    const QPainterPath rim = circle(QPointF(cx, cy), r);
    g.fillPath(rim, through(gilt, QPointF(cx - r, cy - r), QPointF(cx + r, cy + r)));
    stroke(g, rim, ink, 1.6);
    g.fillPath(circle(QPointF(cx, cy), 0.78 * r), QColor(80, 33, 14));
    // Squeezed against the board's stretch so that the petals come out round.
    const double sx = std::min(1 / stretch, 1.0), sy = std::min(stretch, 1.0);
    const auto along = [&](double radius, double angle) {
        return QPointF(cx + radius * std::cos(angle) * sx, cy + radius * std::sin(angle) * sy);
    };
    for (int k = 0; k < 8; ++k) {
        const double theta = k * std::numbers::pi / 4;
        const QPointF start = along(0.16 * r, theta);
        QPainterPath petal(start);
        // Each petal leaves its start on one side of the axis and returns on the other, with the
        // tip at 0.7 r, inside the dark disc of 0.78 r.
        petal.quadTo(along(0.47 * r, theta - 0.48), along(0.7 * r, theta));
        petal.quadTo(along(0.47 * r, theta + 0.48), start);
        petal.closeSubpath();
        g.fillPath(petal, k % 2 == 1 ? packed(0xE6A544) : packed(0xFFE494));
    }
}

}  // namespace quillmar::strings
