/*
 * Lays out a guitar or bass neck from the studio's state and paints it. neckLayout turns track,
 * size, start fret and chord shape into playing zones and string wires. NeckCanvas3::rebuild
 * stores that result and hands the same lists to the play surface and the string layer, so drawing
 * and playing share one geometry. Stage signals, a new skin, a resize and attach all lead back to
 * rebuild, while a change of held notes asks only for a repaint. draw works in one of two modes:
 * the board beneath the strings, or the labels and held notes above them. The electric body is
 * painted separately, from nothing but a width and a height.
 */
#include "instruments/Neck3.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>

#include "core/Catalogue.h"
#include "instruments/StageFrame3.h"
#include "stage/Studio.h"
#include "strings/PlaySurface.h"
#include "strings/StringLayer3.h"

namespace quillmar::instrument {

namespace {

// The fretboard gets the remaining 0.66 of the height, and playableNeck in the header divides by
// that same 0.66, so the two must change together.
constexpr double bodyShare = 0.34;
constexpr double nut = 46;
// Upper limit for a zone's stop, as a share of the width. At width 1000 with 15 cells of 63.6, the
// last cell's middle lies at 0.968 and is held to 0.965.
constexpr double stopCap = 0.965;

QColor hex(std::uint32_t v, double opacity = 1) {
    QColor c(int(v >> 16 & 0xFF), int(v >> 8 & 0xFF), int(v & 0xFF));
    c.setAlphaF(float(opacity));
    return c;
}

// Spreads the colours evenly over the gradient: three land at 0, 0.5 and 1. A single colour goes
// to 0, which avoids dividing by n - 1 = 0.
QLinearGradient stops(QPointF from, QPointF to, std::initializer_list<std::uint32_t> colors) {
    QLinearGradient g(from, to);
    const auto n = colors.size();
    std::size_t i = 0;
    for (auto c : colors) g.setColorAt(n < 2 ? 0 : double(i++) / double(n - 1), hex(c));
    return g;
}

// Open notes as MIDI numbers, from the highest string to the lowest. Index 0 becomes string 1 in
// the zones, and the array sizes decide how many strings the layout has.
constexpr std::array<std::int64_t, 6> guitarOpen{64, 59, 55, 50, 45, 40};
constexpr std::array<std::int64_t, 4> bassOpen{43, 38, 33, 28};

}  // namespace

std::int64_t fretCount(double width, std::int64_t start) {
    if (!std::isfinite(width)) return 1;
    // From 960 up the cells aim for at least 62 points. Width 1000 at start 0 gives 954 / 62 = 15,
    // below the 19 that the 48 point limit would allow, so 15 cells are shown.
    const auto cap = width < 960 ? std::int64_t(12) : std::min<std::int64_t>(std::int64_t((width - nut) / 62), 24);
    const auto count = std::min({cap, 24 - start, std::int64_t((width - nut) / 48)});
    // Start 24 or a very narrow neck brings the minimum to zero or less. Returning 1 keeps the
    // division by count in neckLayout valid.
    return count < 2 ? 1 : count;
}

NeckLayout3 neckLayout(std::int64_t track, double W, double H, std::int64_t start, bool strum,
                       const std::vector<int>& shape, bool electric, frame::StudioSkin skin) {
    NeckLayout3 out;
    // Written as !(W > 0) so that NaN fails too. The early return leaves zones empty, which draw
    // takes as nothing to paint.
    if ((track != 1 && track != 2) || !(W > 0) || !(H > 0) || !std::isfinite(W) || !std::isfinite(H)) return out;
    const bool bass = track == 2;
    const std::size_t N = bass ? bassOpen.size() : guitarOpen.size();
    out.strings = std::int64_t(N);
    out.count = fretCount(W, start);
    out.cell = (W - nut) / double(out.count);
    out.bodyHeight = bodyShare * H;
    const double sb = bodyShare * H / double(N);
    const double sf = (1 - bodyShare) * H / double(N);
    const double P = out.cell;
    // The electric end matches the x of the screws that electricBody draws at 0.916 of its width.
    const double strumEnd = (electric ? 0.916 : 0.88) * W;
    for (std::size_t i = 0; i < N; ++i) {
        const std::int64_t t = bass ? bassOpen[i] : guitarOpen[i];
        const auto id = std::int64_t(i);
        // A shape shorter than the strings reads as muted strings.
        const std::int64_t chord = track == 1 && strum ? (i < shape.size() ? shape[i] : -1) : 0;
        // Strings thicken by 0.34 each towards the low side, so the guitar runs from 0.82 to 2.52.
        // A quarter of the body row is the ceiling, which keeps wires thin on a low neck.
        const double w = std::min(0.34 * double(i) + (bass ? 1.52 : 0.82), sb / 4);
        const std::uint32_t colour = track == 1 && i >= 3 && !electric ? 0xDCB980 : 0xC6C6C4;
        const std::uint32_t board = frame::isCandy(skin)  ? frame::track(skin, id + 1)
                                    : frame::isLight(skin) ? frame::style(skin).accent
                                                           : 0xD4CABE;
        const double yb = sb * (double(i) + 0.5);
        const double y = bodyShare * H + sf * double(i);
        // Both wires of a string carry the same id, and that string's zones name it in their wire
        // field. The body wire is pushed first.
        out.wires.push_back({.id = id, .note = t, .a = {0, yb}, .b = {strumEnd, yb}, .width = w, .color = colour, .fullLength = true});
        out.wires.push_back({.id = id, .note = t, .a = {0, y + sf / 2}, .b = {W, y + sf / 2}, .width = w, .color = board});
        // The strum zone sounds the open note plus the chord's fret, or -1 when muted. A chord
        // fret at or below start has no cell in view, so its stop is 0; this also covers open and
        // muted strings. The brush flag is what the label mode uses to skip these zones.
        out.zones.push_back({.rect = QRectF(0, sb * double(i), W, sb),
                             .n = chord < 0 ? -1 : t + chord,
                             .string = id + 1,
                             .fret = chord,
                             .wire = id,
                             .stop = start >= chord ? 0 : std::min((P * (double(chord - start) - 0.5) + nut) / W, stopCap),
                             .brush = true});
        out.zones.push_back({.rect = QRectF(0, y, nut, sf), .n = t, .string = id + 1, .fret = 0, .wire = id});
        for (std::int64_t k = 1; k <= out.count; ++k) {
            const auto S = start + k;
            // The stop is the middle of the cell as a share of the width. With W 622 there are 12
            // cells of 48 points, so the third one stops at (48 * 2.5 + 46) / 622, about 0.267.
            out.zones.push_back({.rect = QRectF(nut + P * double(k - 1), y, P, sf),
                                 .n = t + S,
                                 .string = id + 1,
                                 .fret = S,
                                 .wire = id,
                                 .stop = std::min((P * (double(S - start) - 0.5) + nut) / W, stopCap)});
        }
    }
    return out;
}

NeckCanvas3::NeckCanvas3(QQuickItem* parent) : QQuickPaintedItem(parent) {}

// Links to the previous stage are cleared before the new ones are made, so an old studio no longer
// triggers rebuilds. An object that is not a Studio is stored as well, but yields an empty layout.
void NeckCanvas3::setStage(QObject* stage) {
    if (stage_ == stage) return;
    links_.clear();
    stage_ = stage;
    if (auto* s = qobject_cast<stage::Studio*>(stage)) {
        links_.follow(s, {&stage::Studio::trackChanged, &stage::Studio::fretChanged, &stage::Studio::strumChanged,
                          &stage::Studio::shapeChanged, &stage::Studio::songChanged}, this, &NeckCanvas3::rebuild);
        // Held notes do not alter the geometry, and only the label mode draws them, so the board
        // canvas skips the repaint.
        links_.add(connect(s, &stage::Studio::heldChanged, this, [this] {
            if (labels_) update();
        }));
    }
    rebuild();
}

void NeckCanvas3::setSkin(const QString& raw) {
    const auto s = frame::parseSkin(raw.toStdString());
    // A name that does not parse leaves the current skin in place.
    if (!s || *s == skin_) return;
    skin_ = *s;
    rebuild();
}

bool NeckCanvas3::electric() const {
    auto* s = qobject_cast<stage::Studio*>(stage_.data());
    // The namespace qualifier is needed: inside the class, plain electric would find this member
    // function and not the free one.
    return s && instrument::electric(s->track(), raw(s->song().rig.source));
}

void NeckCanvas3::geometryChange(const QRectF& now, const QRectF& old) {
    QQuickPaintedItem::geometryChange(now, old);
    // A move without a change of size keeps the layout, because zones and wires are relative to
    // the item.
    if (now.size() != old.size()) rebuild();
}

void NeckCanvas3::attach(QObject* surface, QObject* layer) {
    surface_ = surface;
    layer_ = layer;
    rebuild();
}

// Recomputes the layout and passes it on. Without a studio the layout is reset and the empty lists
// are still sent, so the surface and the string layer are not left with the old neck.
void NeckCanvas3::rebuild() {
    auto* s = qobject_cast<stage::Studio*>(stage_.data());
    if (s) layout_ = neckLayout(s->track(), width(), height(), s->fret(), s->strum(), s->shape(), electric(), skin_);
    else layout_ = {};
    if (auto* play = qobject_cast<strings::PlaySurface*>(surface_.data())) {
        play->setZones(layout_.zones);
        play->setWires(layout_.wires);
    }
    if (auto* layer = qobject_cast<strings::StringLayer3*>(layer_.data())) {
        if (s) {
            layer->setMotion(&s->stageStrings().motion());
            // The clock holds a QPointer, so it reads 0 once the studio is gone instead of
            // following a dangling pointer.
            layer->setClock([self = QPointer<stage::Studio>(s)] { return self ? self->mediaTime() : 0.0; });
        }
        layer->setWires(layout_.wires);
    }
    update();
    // The electric and bodyHeight properties have no signal of their own and reach QML through
    // this one, so it must come after layout_ is set.
    emit changed();
}

void NeckCanvas3::paint(QPainter* painter) {
    auto* s = qobject_cast<stage::Studio*>(stage_.data());
    static const std::map<std::int64_t, Note> none;
    draw(*painter, layout_, width(), height(), s ? s->fret() : 0, skin_, s ? s->held() : none, labels_);
}

void NeckCanvas3::draw(QPainter& p, const NeckLayout3& layout, double W, double H, std::int64_t start,
                       frame::StudioSkin skin, const std::map<std::int64_t, Note>& held, bool labels) {
    if (layout.zones.empty() || !(W > 1) || !(H > 1)) return;
    p.setRenderHint(QPainter::Antialiasing);
    const double top = layout.bodyHeight;
    const bool candy = frame::isCandy(skin);
    if (!labels) {
        const QRectF board(0, top, W, H - top);
        if (skin == frame::StudioSkin::classic) {
            p.save();
            p.translate(0, top);
            rosewood(p, W, H - top);
            p.restore();
        } else {
            const auto& st = frame::style(skin);
            p.fillRect(board, stops(board.topLeft(), board.bottomLeft(), {st.base, st.surface, st.panel}));
        }
        const auto N = layout.strings;
        for (const auto& z : layout.zones) {
            // Strum zones lie in the body band and are passed over. The small tolerance keeps
            // rounding from dropping the first fretboard row, whose top equals bodyHeight.
            if (z.rect.top() < top - 1e-9) continue;
            const auto fret = z.fret.value_or(0);
            if (fret == 0) p.fillRect(z.rect, hex(0x000000, 0.62));
            // Each wire sits on the left edge of its cell. The first cell after the open column
            // gets the thicker one, which forms the edge between open and fretted notes.
            const double fw = fret == start + 1 ? 3.5 : 2.2;
            const QRectF wire(z.rect.left() - 1, z.rect.top(), fw, z.rect.height());
            p.fillRect(wire, stops(wire.topLeft(), wire.topRight(), {0x69574A, 0xF9EACF, 0x544A46}));
            static constexpr std::array<std::int64_t, 10> dotted{3, 5, 7, 9, 12, 15, 17, 19, 21, 24};
            // Dots are drawn once per fret, from the row of string N / 2 at its lower edge. That
            // is string 3 of 6 or 2 of 4, so they fall on the middle line of the board. Frets 12
            // and 24 get a pair.
            if (z.string && *z.string == N / 2 && std::find(dotted.begin(), dotted.end(), fret) != dotted.end()) {
                p.setPen(Qt::NoPen);
                p.setBrush(hex(0xE4D7BD, 0.84));
                const double y = z.rect.bottom();
                if (fret % 12 != 0) p.drawEllipse(QPointF(z.rect.center().x(), y), 3.2, 3.2);
                else {
                    p.drawEllipse(QPointF(z.rect.left() + 0.36 * z.rect.width(), y), 3.2, 3.2);
                    p.drawEllipse(QPointF(z.rect.left() + 0.64 * z.rect.width(), y), 3.2, 3.2);
                }
            }
        }
        return;
    }
    QFont f(QStringLiteral("Noto Serif CJK SC"));
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    for (const auto& z : layout.zones) {
        if (z.brush) continue;
        const auto fret = z.fret.value_or(0);
        const auto string = z.string.value_or(0);
        // Open cells show a pitch name. Fret numbers appear only along string 1, so each column is
        // numbered once.
        if (fret == 0 || string == 1) {
            const QRectF plate(z.rect.center().x() - 13, z.rect.center().y() - 6.5, 26, 13);
            QPainterPath path;
            path.addRoundedRect(plate, 3, 3);
            p.fillPath(path, hex(0x000000, 0.82));
            p.setPen(candy ? hex(frame::track(skin, string)) : hex(0xFFEFD7));
            p.drawText(plate, Qt::AlignCenter,
                       fret > 0 ? QString::number(fret) : QString::fromStdString(pitch(std::max<std::int64_t>(z.n, 0))));
        }
        for (const auto& [key, note] : held) {
            // Pitch alone is not enough: note 64 is string 1 open, string 2 at fret 5 and string 3
            // at fret 9. Comparing the string as well marks just the place being held.
            if (note.n != z.n || note.string != z.string) continue;
            p.setPen(Qt::NoPen);
            p.setBrush(candy ? hex(frame::track(skin, string)) : hex(frame::style(skin).accent));
            p.drawEllipse(z.rect.center(), 10, 10);
            break;
        }
    }
}

// Paints from the origin, which is why draw translates to the top of the board first. There is one
// grain line per whole point of height, and the sines depend on y alone, so each repaint gives the
// same pattern.
void NeckCanvas3::rosewood(QPainter& p, double w, double h) {
    if (!(w > 0) || !(h > 0)) return;
    p.fillRect(QRectF(0, 0, w, h), stops({0, 0}, {0, h}, {0x1F110C, 0x553020, 0x60341E, 0x3B2016, 0x21140F}));
    for (int y = 0; y < int(std::floor(h)); ++y) {
        QPainterPath grain;
        grain.moveTo(0, y);
        grain.cubicTo(0.31 * w, y + 4 * std::sin(0.24 * y), 0.65 * w, y + 2 * std::cos(0.11 * y), w, y);
        // Swings between 0.01 and 0.09, so the opacity never turns negative.
        const double opacity = 0.05 + 0.04 * std::sin(46.13 * y);
        p.setPen(QPen(y % 3 == 0 ? hex(0xFFFFFF, opacity) : hex(0x000000, opacity), 0.8));
        p.setBrush(Qt::NoBrush);
        p.drawPath(grain);
    }
}

namespace {

constexpr std::initializer_list<std::uint32_t> metal{0x382E27, 0xE2D9C4, 0x706963, 0xF8F4E6, 0x9C998A, 0x302824};

// The gradient runs from left to right, so tall narrow plates look like rounded bars.
void plate(QPainter& p, QRectF r, double radius, std::initializer_list<std::uint32_t> colors) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    p.fillPath(path, stops(r.topLeft(), r.topRight(), colors));
    p.strokePath(path, QPen(hex(0x000000, 0.8), 0.7));
}

void screw(QPainter& p, double x, double y, double r) {
    QPainterPath path;
    path.addEllipse(QPointF(x, y), r, r);
    p.fillPath(path, stops({x - r, y - r}, {x + r, y + r}, metal));
    p.strokePath(path, QPen(hex(0x000000, 0.9), 0.6));
    p.setPen(QPen(hex(0x000000, 0.76), 0.75));
    p.drawLine(QPointF(x - 0.68 * r, y + 0.36 * r), QPointF(x + 0.68 * r, y - 0.36 * r));
}

}  // namespace

// Paints back to front: body, wood grain, guard, neck end, pickups, then bridge and tail. The neck
// end up to 0.4 w covers the guard's left edge at 0.32 w, so this order matters.
void NeckCanvas3::electricBody(QPainter& p, double w, double h) {
    if (!(w > 0) || !(h > 0)) return;
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient body(QPointF(0.67 * w, 0.32 * h), 0.43 * w, QPointF(0.67 * w, 0.32 * h), 0.03 * w);
    const std::array<std::uint32_t, 5> bodyColours{0xCC6C25, 0x9F391A, 0x621711, 0x2B0E0B, 0x110C0B};
    for (std::size_t i = 0; i < bodyColours.size(); ++i) body.setColorAt(double(i) / 4, hex(bodyColours[i]));
    p.fillRect(QRectF(0, 0, w, h), body);
    for (int i = 0; i < 100; ++i) {
        const double x = w * i / 100;
        QPainterPath grain;
        grain.moveTo(x, 0);
        grain.cubicTo(x + 7 * std::sin(x), h / 3, x - 4, 0.7 * h, x + 3, h);
        p.strokePath(grain, QPen(hex(0x000000, 0.03), (i % 5) + 0.5));
    }
    QPainterPath guard;
    guard.moveTo(0.32 * w, 0);
    guard.lineTo(0.74 * w, 0);
    guard.cubicTo(0.78 * w, 0.18 * h, 0.74 * w, 0.73 * h, 0.8 * w, h);
    guard.lineTo(0.32 * w, h);
    guard.closeSubpath();
    p.fillPath(guard, stops({0, 0}, {0, h}, {0xD7BD87, 0xF6E5C8, 0xE9D3AA, 0xB99B74}));
    p.strokePath(guard, QPen(hex(0x000000, 0.9), 2));
    p.fillRect(QRectF(0, 0, 0.4 * w, h), stops({0, 0}, {0, h}, {0x28140F, 0x5A3020, 0x26110E}));
    // The quadratic term widens the gaps away from the body: the first is 0.0452 of the width and
    // the last 0.0596.
    const auto fretX = [w](int i) { return w * (0.4 - 0.044 * i - 0.0012 * i * i); };
    for (int i = 0; i <= 7; ++i) plate(p, QRectF(fretX(i) - 1.3, 0, 3, h), 0, metal);
    for (int i : {1, 3, 5}) plate(p, QRectF(fretX(i) - 0.035 * w, 0.24 * h, 0.019 * w, 0.52 * h), 1.3, {0xAFA189, 0xE6D9B7, 0xC8BCA2});
    // Pickup width follows the height but stays between 0.077 and 0.11 of the width. With w 1000
    // and h 120 it is 78. At the upper limit the first pickup still begins at 0.419 w, clear of
    // the neck end.
    const double e = std::min(std::max(3.9 * h / 6, 0.077 * w), 0.11 * w);
    const double r = std::min(std::max(0.245 * h / 6, 1.55), 4.5);
    for (double c : {0.474 * w, 0.687 * w}) {
        // Starting above the band and ending below it puts the rounded ends outside, so the pickup
        // seems to run on past both edges.
        plate(p, QRectF(c - e / 2, -4, e, h + 8), 3, {0x292423, 0x090909, 0x302E29, 0x16120F});
        for (double coil : {c - 0.208 * e, c + 0.208 * e}) {
            plate(p, QRectF(coil - 0.198 * e, -4, 0.396 * e, h + 8), 2, {0x36312F, 0x131110, 0x201F1B, 0x070706});
            for (int j = 0; j < 6; ++j) screw(p, coil, h / 6 * (j + 0.5), r);
        }
    }
    plate(p, QRectF(0.809 * w, -4, 0.043 * w, h + 8), 2, metal);
    plate(p, QRectF(0.901 * w, -5, 0.035 * w, h + 10), 2, metal);
    for (int j = 0; j < 6; ++j) {
        // Row centres use the same formula as the guitar's body wires in neckLayout, so saddles
        // and screws line up with the strings when h is the layout's bodyHeight.
        const double y = h / 6 * (j + 0.5);
        plate(p, QRectF(w * (0.82 + 0.003 * (j % 3)), y - 0.42 * h / 6, 0.018 * w, 0.84 * h / 6), 1, metal);
        screw(p, 0.916 * w, y, r);
    }
}

}  // namespace quillmar::instrument
