/*
 * Lays out and paints a horizontal zither, either a guqin with three stopped zones and an open one
 * per string or a guzheng with one open zone per string. The constructor derives the body, string
 * spacing, wires and touch zones from the size, and draw() reads these values without changing
 * them. Painting runs from the backdrop through the body, grain and inlays to the saddles, pins
 * and bridges, each covering what came before. The speaking length of a string is not painted
 * here, only its dead ends, since the string layer draws the part that moves.
 */
#include "strings/ZitherBoard3.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "core/Catalogue.h"
#include "frame/StudioLanguage.h"
#include "strings/Paint3.h"

namespace quillmar::strings {

namespace {
const QColor clear(0, 0, 0, 0);
}

ZitherBoard3::ZitherBoard3(QSizeF size_, bool guqin_, const std::vector<std::int64_t>& notes)
    : size(size_), guqin(guqin_) {
    const double W = size.width(), H = size.height();
    // A size that is empty or not finite leaves the wires and zones empty, and draw() then paints
    // nothing.
    if (!std::isfinite(W) || !std::isfinite(H) || W <= 0 || H <= 0) return;
    const double m = std::min({0.013 * W, 0.03 * H, 14.0});
    double bh = H - 2 * m;
    // The cap stops a tall view from stretching the instrument. For a guqin in 1000 × 600 the
    // margin is 13, the height 574 is cut to 520, and the body is centred with its top at 40.
    bh = std::min(bh, guqin ? std::max(0.52 * W, 282.0) : std::max(0.8 * W, 402.0));
    body = QRectF(m, (H - bh) / 2, W - 2 * m, bh);
    const double bw = body.width();

    // The guqin takes its strings from its own tuning and ignores the notes passed in.
    const std::vector<std::int64_t> pitches = guqin ? std::vector<std::int64_t>(tuning.begin(), tuning.end()) : notes;
    const auto count = pitches.size();
    const double inset = guqin ? 0.155 : 0.059;
    left = body.left() + (guqin ? 0.057 : 0.064) * bw;
    right = body.right() - (guqin ? 0.094 : 0.127) * bw;
    // The divisor is at least 1, so an empty note list does not divide by zero. A guzheng body 574
    // high with 21 notes has rows about 24.1 apart.
    spacing = (bh - 2 * inset * bh) / double(count < 2 ? 1 : count);
    const double span = right - left;

    for (std::size_t i = 0; i < count; ++i) {
        const auto id = std::int64_t(i);
        const std::int64_t p = pitches[i];
        const double y = body.top() + inset * bh + spacing * (double(i) + 0.5);
        const double c = count > 1 ? double(i) / double(count - 1) : 0;
        // Strings thin out from the lowest to the highest; on a crowded board they also come closer in width.
        double e = 1 - c;
        // With rows 10 apart the factor is scaled by 2/3, so the thickest guzheng string shrinks
        // from 2.22 to about 1.79 while the thinnest stays at 0.94.
        if (spacing < 15) e *= spacing / 15;
        if (guqin) {
            wires.push_back(StringWire3{.id = id,
                                        .note = p,
                                        .a = {left, y},
                                        .b = {right, y},
                                        .width = 1.46 * e + 1.23,
                                        .color = 0xEED6AD,
                                        .fullLength = false});
        } else {
            // Strings beyond the end of the length table reuse its last entry. A length of 114
            // reaches the left saddle, and shorter ones start further right, where their bridge
            // stands.
            const double L = lengths[std::min<std::size_t>(i, lengths.size() - 1)];
            wires.push_back(StringWire3{.id = id,
                                        .note = p,
                                        .a = {right - span * L / 114, y},
                                        .b = {right, y},
                                        .width = 1.28 * e + 0.94,
                                        .color = ((p % 12) + 12) % 12 == 9 ? 0x39CCB0u : 0xFFE4B8u,
                                        .fullLength = false});
        }
        const double top = y - spacing / 2;
        const auto zone = [&](double x0, double x1, std::int64_t n, double stop) {
            // Zones are exactly one row high and together run the full width of the item, so a
            // touch beside the body still finds its string.
            zones.push_back(Zone{.rect = QRectF(x0, top, x1 - x0, spacing), .n = n, .wire = id, .stop = stop});
        };
        if (guqin) {
            const double f1 = stops[0].first, f2 = stops[1].first, f3 = stops[2].first;
            // Borders between stopped zones lie midway between neighbouring stops: stops at 0.2
            // and 0.4 of the span would meet at 0.3. The open zone takes the rest of the row to
            // the right and carries stop 0.
            const double P1 = left + span * (f1 + f2) / 2;
            const double P2 = left + span * (f2 + f3) / 2;
            const double P3 = left + span * (f3 + 0.72) / 2;
            zone(0, P1, p + stops[0].second, f1);
            zone(P1, P2, p + stops[1].second, f2);
            zone(P2, P3, p + stops[2].second, f3);
            zone(P3, W, p, 0);
        } else {
            zone(0, W, p, 0);
        }
    }
}

QPainterPath ZitherBoard3::outline() const {
    const double bw = body.width(), bh = body.height();
    if (!guqin) return rounded(body, std::min(0.045 * bh, 12.0));
    const auto at = [&](double fx, double fy) { return QPointF(body.left() + fx * bw, body.top() + fy * bh); };
    // The top edge, left to right; the bottom edge is its mirror image about the middle, run back.
    QPainterPath path(at(0, 0.114));
    // Both branches hold the same coordinates, so a number changed in one must be changed in the
    // other or the two long edges stop matching.
    const auto edge = [&](bool mirror) {
        const auto q = [&](double fx, double fy) { return at(fx, mirror ? 1 - fy : fy); };
        if (!mirror) {
            path.quadTo(q(0, 0.077), q(0.021, 0.079));
            path.lineTo(q(0.113, 0.064));
            path.cubicTo(q(0.13, 0.122), q(0.227, 0.103), q(0.25, 0.039));
            path.quadTo(q(0.47, 0.001), q(0.693, 0.001));
            path.cubicTo(q(0.733, 0.001), q(0.738, 0.084), q(0.788, 0.08));
            path.quadTo(q(0.863, 0.084), q(0.881, 0.005));
            path.lineTo(q(0.979, 0.005));
            path.quadTo(q(1, 0.005), q(1, 0.042));
        } else {
            // The same segments in reverse: each curve's control points swap and it ends at the previous start.
            path.quadTo(q(1, 0.005), q(0.979, 0.005));
            path.lineTo(q(0.881, 0.005));
            path.quadTo(q(0.863, 0.084), q(0.788, 0.08));
            path.cubicTo(q(0.738, 0.084), q(0.733, 0.001), q(0.693, 0.001));
            path.quadTo(q(0.47, 0.001), q(0.25, 0.039));
            path.cubicTo(q(0.227, 0.103), q(0.13, 0.122), q(0.113, 0.064));
            path.lineTo(q(0.021, 0.079));
            path.quadTo(q(0, 0.077), q(0, 0.114));
        }
    };
    edge(false);
    // The right end joins 0.042 on the top edge to its mirror 1 - 0.042 = 0.958. Closing the path
    // draws the left end in the same way.
    path.lineTo(at(1, 0.958));
    edge(true);
    path.closeSubpath();
    return path;
}

void ZitherBoard3::draw(QPainter& p, frame::StudioSkin skin) const {
    // The negated comparisons also turn away NaN, which a plain test for zero or less would let
    // through.
    if (!(body.width() > 0) || !(body.height() > 0) || wires.empty()) return;
    const auto& style = frame::style(skin);
    const double bw = body.width(), bh = body.height();
    const double d = std::min(0.019 * bh, 7.0);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);

    p.fillRect(QRectF(0, 0, size.width(), size.height()),
               radial({packed(style.outline, 0.19), packed(style.base, 0.75), rgba(0, 0, 0, 0.48)},
                      QPointF(body.center().x(), body.top() + 0.44 * bh), 0.65 * size.width()));
    const QPainterPath shape = outline();
    // The shadow and the dark side are the same outline shifted down, painted first so that only a
    // thin rim shows below the body.
    p.fillPath(shape.translated(1, 1.6 * d), rgba(0, 0, 0, 0.44));
    p.fillPath(shape.translated(0, d), QColor(27, 14, 11));
    const auto finish = [&](std::initializer_list<std::uint32_t> palette) {
        return through(palette, body.topLeft(), body.bottomLeft());
    };
    p.fillPath(shape, guqin ? finish({0x1A0E0F, 0x6D3426, 0x412123, 0x30181A, 0x241419, 0x51251C, 0x180D12})
                            : finish({0x2E1614, 0x914632, 0x653021, 0x46201C, 0x25100E}));
    // Clipping starts only after the shadow and the side, which must reach past the outline. From
    // here until restore(), grain, inlays, pins and bridges are cut at the body's edge.
    p.setClipPath(shape);
    if (!guqin) {
        p.fillPath(rounded(QRectF(left, body.top() + d, right - left, bh - 2 * d), 3),
                   finish({0x703819, 0xBC7441, 0xD09863, 0xBB7541, 0xA96032, 0x81451F, 0x56301B}));
    }
    grain(p);
    p.fillPath(shape, through({clear, rgba(255, 229, 192, 0.14), clear, rgba(0, 0, 0, 0.18), clear},
                              QPointF(body.left() + 0.04 * bw, body.top()),
                              QPointF(body.left() + 0.96 * bw, body.top() + 0.52 * bh)));
    stroke(p, shape,
           through({rgba(255, 206, 139, 0.72), clear, rgba(0, 0, 0, 0.68)}, QPointF(body.left() + 0.36 * bw, body.top()),
                   QPointF(body.left() + 0.45 * bw, body.bottom())),
           std::min(0.016 * bh, 4.0));
    if (guqin) {
        p.fillPath(shape, through({clear, rgba(255, 255, 255, 0.085), rgba(255, 255, 255, 0.027), clear},
                                  QPointF(body.left() + 0.37 * bw, body.top() + 0.19 * bh),
                                  QPointF(body.left() + 0.38 * bw, body.top() + 0.38 * bh)));
        qinInlays(p);
    } else {
        zhengInlays(p);
    }
    // Saddles come before the anchors so that the string ends lie over them, and each bridge
    // follows its own string's dead ends so that it covers the point where they stop.
    saddle(p, left);
    saddle(p, right);
    for (const auto& wire : wires) {
        anchors(p, wire);
        if (!guqin) bridge(p, wire);
    }
    p.restore();
}

void ZitherBoard3::grain(QPainter& p) const {
    const double bw = body.width(), bh = body.height();
    const int n = std::min(int(0.7 * bh), 260);
    // A body less than about 1.43 high gives no lines, and leaving here avoids dividing by zero
    // below.
    if (n <= 0) return;
    // Four paths, one stroke each, however many lines.
    QPainterPath paths[4];
    for (int i = 0; i < n; ++i) {
        // The shift stays under half a step either way, so the left ends look uneven but keep
        // their order. At the cap of 260 lines, a body 574 high has them about 2.2 apart.
        const double y = body.top() + bh * (0.47 * std::sin(7.5 * i) + i) / n;
        const double q = bh * (0.008 * std::sin(0.12 * i) + 0.002 * std::sin(2.7 * i));
        QPainterPath& path = paths[i % 4];
        path.moveTo(body.left(), y);
        path.cubicTo(QPointF(body.left() + 0.33 * bw, y + 2.4 * q), QPointF(body.left() + 0.61 * bw, y - 1.8 * q),
                     QPointF(body.right(), y + q));
    }
    const double alpha = guqin ? 0.05 : 0.12;
    for (int k = 0; k < 4; ++k) {
        // The four paths pair light and dark with thin and wide: 0 is light and thin, 1 dark and
        // thin, 2 light and wide, 3 dark and wide.
        stroke(p, paths[k], k % 2 == 0 ? rgba(255, 212, 148, alpha) : rgba(42, 11, 6, alpha), k < 2 ? 0.48 : 1);
    }
}

void ZitherBoard3::qinInlays(QPainter& p) const {
    const double bh = body.height();
    const double span = right - left;
    for (double f : hui) {
        // These dots are measured from the right saddle, whereas the stops further down are
        // measured from the left one.
        const QPointF c(right - span * f, body.top() + 0.125 * bh);
        double v = std::min({0.01 * span, 0.17 * spacing, 5.5});
        // The exact comparison works because 0.5 has an exact binary value; it makes the middle
        // dot 28 % larger.
        if (f == 0.5) v *= 1.28;
        const QPainterPath dot = circle(c, v);
        stroke(p, dot, rgba(0, 0, 0, 0.68), 2);
        p.fillPath(dot, radial({QColor(255, 253, 243), QColor(255, 234, 193), QColor(153, 202, 190), QColor(163, 107, 68)},
                               QPointF(c.x() - 0.25 * v, c.y() - 0.37 * v), 1.38 * v));
    }
    const double t = std::min({0.036 * span, 0.5 * spacing, 13.0});
    const double line = body.bottom() - 0.128 * bh;
    const QColor ink(255, 230, 186);
    for (const auto& [f, semitones] : stops) {
        const double x = left + span * f;
        // The radius is at most 0.23 of a row, so circles on neighbouring strings cannot overlap
        // and can share one path, filled and stroked once.
        const double B = std::min({0.02 * span, 0.23 * spacing, 8.0});
        QPainterPath marks;
        for (const auto& wire : wires) marks.addEllipse(QPointF(x, wire.a.y()), B, B);
        p.fillPath(marks, rgba(255, 205, 135, 0.11));
        stroke(p, marks, rgba(255, 220, 149, 0.62), 0.85);
        // Text that would come out smaller than 7 is left off, while the circles remain.
        if (t >= 7) centredText(p, QStringLiteral("+%1").arg(semitones), t, ink, QPointF(x, line));
    }
    if (t >= 7) {
        // The language is read at paint time, so a switch shows only once the board is painted
        // again.
        const bool english = frame::StudioLanguage::shared().english();
        centredText(p, english ? QStringLiteral("Press") : QStringLiteral("按音"), t, ink,
                    QPointF(left + 0.115 * span, line));
        centredText(p, english ? QStringLiteral("Pluck open") : QStringLiteral("散音"), t, ink,
                    QPointF(left + 0.79 * span, line));
    }
}

void ZitherBoard3::zhengInlays(QPainter& p) const {
    const double bw = body.width(), bh = body.height();
    const auto gilt = [](double alpha) { return rgba(243, 201, 136, alpha); };
    const double lineWidth = std::max(bw - 10, 0.0);
    p.fillRect(QRectF(body.left() + 5, body.top() + 0.014 * bh, lineWidth, 0.8), gilt(0.66));
    p.fillRect(QRectF(body.left() + 5, body.top() + 0.981 * bh, lineWidth, 0.8), gilt(0.66));

    // The ornament is laid out in units around the body's middle and scaled by the tighter
    // direction. On a body 780 × 230 one unit is one pixel, and the bud's top at 95.5 units stays
    // inside the half height of 115.
    const double u = std::min(bw / 780, bh / 230);
    const double x0 = body.right() - 0.032 * bw;
    const double mid = body.center().y();
    const QPointF bud(x0 + 6 * u, mid - 85 * u);
    p.fillPath(circle(bud, 10.5 * u),
               through({QColor(255, 237, 189), QColor(212, 154, 89)}, bud, bud + QPointF(0, 10.5 * u)));
    QPainterPath stem(QPointF(x0 + 6 * u, mid + 85 * u));
    stem.quadTo(QPointF(x0 - 9 * u, mid), QPointF(x0 - 5 * u, mid - 78 * u));
    stroke(p, stem, gilt(0.83), 1.4 * u);
    struct Leaf {
        double h, dx, dy, a;
    };
    static constexpr Leaf leaves[] = {{48, -16, -22, 1},   {48, -19, -10, 0.86}, {48, -5, -27, 0.66},
                                      {29, 20, -18, 1},    {29, 13, -29, 0.68},  {29, 21, -4, 0.71},
                                      {1, -14, -23, 0.89}, {1, -17, -11, 0.6},   {-18, 13, -23, 0.6},
                                      {-18, 22, -16, 1},   {-18, 22, -3, 0.75},  {-44, -13, -26, 0.83},
                                      {-44, -16, -14, 0.93}, {-44, -5, -31, 0.64}};
    for (const auto& leaf : leaves) {
        // M runs from 0 at the foot of the stem (h = 85) to 1 at its tip (h = -78).
        const double M = (85 - leaf.h) / 163;
        // The x polynomial is the stem's own quadratic curve written out, so it must change with
        // the stem's control points. For h = 29, M is about 0.34 and x lies about 2.1 units left
        // of x0. The height runs linearly, which strays less than 2 units from the curve.
        const QPointF N(x0 + u * (6 - 30 * M + 19 * M * M), mid + u * leaf.h);
        QPainterPath shape(N);
        shape.quadTo(N + u * QPointF(0.29 * leaf.dx, 0.78 * leaf.dy), N + u * QPointF(leaf.dx, leaf.dy));
        shape.quadTo(N + u * QPointF(0.79 * leaf.dx, 0.53 * leaf.dy), N);
        shape.closeSubpath();
        p.fillPath(shape, gilt(leaf.a));
    }
}

void ZitherBoard3::saddle(QPainter& p, double x) const {
    const double bw = body.width(), bh = body.height();
    const double sw = std::min(0.013 * bw, 13.0);
    // Both insets are smaller than those of the string rows (0.155 and 0.059), so a saddle reaches
    // past the outermost strings.
    const double inset = bh * (guqin ? 0.113 : 0.037);
    const QRectF r(x - sw / 2, body.top() + inset, sw, bh - 2 * inset);
    const QPainterPath shape = rounded(r, 0.3 * sw);
    p.fillPath(shape.translated(0.4 * sw, 2), rgba(0, 0, 0, 0.42));
    p.fillPath(shape, through({QColor(24, 14, 13), QColor(93, 56, 41), QColor(158, 114, 82), QColor(66, 33, 25),
                               QColor(23, 14, 13)},
                              QPointF(r.left(), r.top()), QPointF(r.right(), r.top())));
    // The pale ridge is centred on x, the line where the strings' right ends and the guqin's left
    // ends lie.
    p.fillRect(QRectF(x - 0.09 * sw, r.top() + 1, 0.18 * sw, r.height() - 2), QColor(228, 194, 140));
}

void ZitherBoard3::anchors(QPainter& p, const StringWire3& wire) const {
    const double bw = body.width();
    const double k = std::min({0.22 * spacing, 0.005 * bw, 3.0});
    const double xl = left - 3 * k;
    const double xr = right + std::min(0.019 * bw, 16.0);
    const double y = wire.a.y();
    QPainterPath dead(QPointF(xl, y));
    // On a guqin the left piece is just the short run from pin to saddle; on a guzheng it runs on
    // to the bridge, since the wire begins there.
    dead.lineTo(wire.a);
    dead.moveTo(wire.b);
    dead.lineTo(QPointF(xr, y));
    stroke(p, dead.translated(0, 1.75), rgba(0, 0, 0, 0.5), wire.width + 0.5);
    stroke(p, dead, packed(wire.color, 0.77), wire.width);
    for (double x : {xl, xr}) {
        const QPainterPath pin = circle(QPointF(x, y), k);
        p.fillPath(pin, guqin ? QColor(153, 46, 34) : QColor(173, 122, 65));
        stroke(p, pin, rgba(0, 0, 0, 0.8), 0.8);
        QPainterPath shine;
        shine.addEllipse(QRectF(x - 0.68 * k, y - 0.7 * k, k, k));
        p.fillPath(shine, QColor(255, 220, 153));
    }
    // A guzheng names only one string per octave, those whose note leaves remainder 2, because its
    // rows are too close for a label on each.
    const bool named = guqin || (((wire.note % 12) + 12) % 12 == 2 && spacing > 3);
    if (!named) return;
    const double size = guqin ? std::min({0.56 * spacing, 0.029 * bw, 13.0})
                              : std::min({std::max(0.89 * spacing, 9.0), 0.029 * bw, 13.0});
    if (size < 7) return;
    centredText(p, QString::fromStdString(pitch(wire.note)), size, QColor(255, 230, 186),
                QPointF(right + (guqin ? 0.055 : 0.049) * bw, y));
}

void ZitherBoard3::bridge(QPainter& p, const StringWire3& wire) const {
    const double g = wire.a.x(), y = wire.a.y();
    const double w = std::min(std::max(0.009 * body.width(), 2.5), 0.43 * spacing);
    // Bridges of higher strings stand lower.
    const double e = std::min(1.25 * spacing, 21.0) * (1 - 0.23 * double(wire.id) / 20);
    const double o = 0.18 * e;
    QPainterPath shape(QPointF(g - 0.54 * w, y - o));
    // The outline goes down the right flank to the foot, under the arch between the feet, and back
    // up the left flank. The feet end 0.76 of the height below the string, at most 0.95 of a row,
    // so they stop short of the next string.
    shape.lineTo(g + 0.44 * w, y - o);
    shape.quadTo(QPointF(g + 0.49 * w, y + 0.42 * e), QPointF(g + w, y + 0.76 * e));
    shape.lineTo(g + 0.36 * w, y + 0.76 * e);
    shape.cubicTo(QPointF(g + 0.24 * w, y + o), QPointF(g - 0.25 * w, y + o), QPointF(g - 0.38 * w, y + 0.76 * e));
    shape.lineTo(g - 1.04 * w, y + 0.76 * e);
    shape.quadTo(QPointF(g - 0.53 * w, y + 0.3 * e), QPointF(g - 0.54 * w, y - o));
    shape.closeSubpath();
    p.fillPath(shape.translated(0.68 * w, 0.14 * e), rgba(0, 0, 0, 0.29));
    p.fillPath(shape, through({QColor(35, 15, 10), QColor(115, 69, 44), QColor(50, 25, 24), QColor(18, 12, 11)},
                              QPointF(g - 0.88 * w, y + 0.3 * e), QPointF(g + 0.97 * w, y + 0.41 * e)));
    stroke(p, shape, QColor(41, 22, 17), 0.6);
    // The light cap goes on last, over the body of the bridge, and straddles the string's line
    // where the moving part begins.
    p.fillPath(rounded(QRectF(g - 0.55 * w, y - 0.17 * e, 1.04 * w, 0.33 * e), 0.75), QColor(255, 221, 164));
}

}  // namespace quillmar::strings
