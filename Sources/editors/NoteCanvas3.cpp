/*
 * Paints the note editor's grid and passes mouse and touch input back to it. The editor holds the
 * notes, the selection and the ghost; the canvas itself keeps just the skin, the link to the
 * editor and the point where a press began. Input goes through forward() to the editor, whose
 * changed signal asks for a repaint, and draw() then reads the editor's state anew. draw() works
 * in layers, so the order of its numbered steps decides what covers what.
 */
#include "editors/NoteCanvas3.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTouchEvent>

#include <algorithm>
#include <cmath>

#include "core/Catalogue.h"
#include "editors/NoteEdit3.h"
#include "frame/FontRoles.h"
#include "frame/SkinScope.h"

namespace quillmar::editors {

using document::Tone3;
using frame::StudioSkin;

namespace {

QColor colour(std::uint32_t rgb, double opacity = 1) {
    QColor c(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb & 0xFF));
    // Clamped because setAlphaF() expects a value from 0 to 1, while callers compute opacities
    // from note velocities.
    c.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
    return c;
}

QColor faded(QColor c, double opacity) {
    c.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
    return c;
}

// The canvas's colours in one skin.
struct Ink {
    bool classic = false;
    bool light = false;
    bool candy = false;
    QColor blackKey, whiteKey, blackRow, whiteRow, note, line, onAccent, accent, playhead, base;

    // Classic is tested before light, so it keeps its fixed colours whatever isLight() says of it.
    // The other skins take most of theirs from the style table.
    explicit Ink(StudioSkin skin) {
        const frame::SkinStyle& s = frame::style(skin);
        classic = skin == StudioSkin::classic;
        light = frame::isLight(skin);
        candy = frame::isCandy(skin);
        accent = colour(s.accent);
        base = colour(s.base);
        playhead = light ? QColor(172, 67, 22) : colour(0xFF956B);
        if (classic) {
            blackKey = QColor(41, 38, 34);
            whiteKey = QColor(238, 230, 214);
            blackRow = QColor(29, 32, 35);
            whiteRow = QColor(42, 46, 49);
            note = QColor(118, 212, 190);
            line = Qt::white;
            onAccent = base;
        } else if (light) {
            blackKey = QColor(32, 39, 57);
            whiteKey = Qt::white;
            blackRow = colour(s.surface);
            whiteRow = Qt::white;
            note = colour(frame::track(skin, 3));
            line = QColor(32, 39, 57);
            onAccent = Qt::white;
        } else {
            blackKey = base;
            whiteKey = colour(s.muted);
            blackRow = colour(s.panel);
            whiteRow = colour(s.surface);
            note = colour(frame::track(skin, 3));
            line = Qt::white;
            onAccent = base;
        }
    }
};

// The candy hue of a pitch class, by its diatonic step.
QColor palette(std::int64_t pitch) {
    static constexpr std::array<std::size_t, 12> step{0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
    // The remainder of a negative number is negative in C++, so 12 is added before the second one:
    // pitch -1 gives 11, not -1, and stays inside the table. Pitches 60 and 61 give classes 0 and
    // 1, which share step 0 and therefore one hue.
    const auto pc = static_cast<std::size_t>(((pitch % 12) + 12) % 12);
    return colour(frame::CandyScale[step[pc]]);
}

// Centres text on a point by means of a box 400 by 20 around it, wide enough that short labels
// aren't squeezed by their row or note. It leaves the painter's pen changed; the fills in draw()
// don't use the pen.
void centred(QPainter& painter, QPointF at, const QString& text, const QColor& color) {
    painter.setPen(color);
    painter.drawText(QRectF(at.x() - 200, at.y() - 10, 400, 20), Qt::AlignCenter, text);
}

}  // namespace

NoteCanvas3::NoteCanvas3(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    // A QQuickItem accepts no mouse buttons by default, so without this the mouse handlers below
    // would not be called.
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptTouchEvents(true);
    setClip(true);
    // The layout is computed from the width at each paint, so a resize needs nothing more than a
    // repaint.
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

QObject* NoteCanvas3::editorObject() const { return editor_.data(); }

void NoteCanvas3::setEditorObject(QObject* object) {
    // Null or an object of another type ends up as null, after which paint() draws nothing and
    // forward() drops input.
    auto* editor = qobject_cast<NoteEdit3*>(object);
    if (editor == editor_) return;
    // The old editor's signal has to go first, or it would keep repainting a canvas that no longer
    // shows it.
    if (watch_) disconnect(watch_);
    editor_ = editor;
    if (editor) watch_ = connect(editor, &NoteEdit3::changed, this, [this] { update(); });
    emit editorChanged();
    update();
}

void NoteCanvas3::setSkin(const QString& raw) {
    const StudioSkin skin = frame::skinOf(raw);
    if (skin == skin_) return;
    skin_ = skin;
    emit skinChanged();
    update();
}

void NoteCanvas3::paint(QPainter* painter) {
    if (editor_) draw(*painter, *editor_, skin_, width());
}

void NoteCanvas3::draw(QPainter& painter, const NoteEdit3& editor, StudioSkin skin, double width) {
    const Ink ink(skin);
    const NoteGeometry3 g = editor.geometry(width);
    painter.fillRect(QRectF(0, 0, width, g.height), ink.base);
    // The background is already filled, so a layout that can't be used shows as a plain area, and
    // the divisions and mappings below are not reached.
    if (!g.usable()) return;
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setFont(frame::studioFont(frame::FontDesign::monospaced, frame::FontWeight::medium, 10));
    const QColor textInk = colour(frame::ink);
    const double W = g.keys;
    const double R = g.rowHeight();
    const double P = g.perBeat();
    const double start = g.start;
    const double end = g.start + g.span;
    const std::int64_t first = editor.first();
    const std::int64_t top = g.top;
    const bool drums = editor.drums();
    // Drum rows have no piano pattern, so they are simply striped by even and odd number.
    auto blackRow = [&](std::int64_t p) { return drums ? p % 2 == 0 : quillmar::black(p); };

    // 1. Keys, stripes, lanes and key labels.
    for (std::int64_t p = first; p <= top; ++p) {
        const double y = g.y(p);
        const bool black = blackRow(p);
        QColor key = black ? ink.blackKey : ink.whiteKey;
        if (ink.candy && !black) key = palette(p);
        // The missing 0.7 in height and 1 in width let the base colour show through as thin lines
        // between rows and beside the keys.
        painter.fillRect(QRectF(0, y, W - 1, R - 0.7), key);
        // In candy skins a white key is filled with its hue, while a black key stays dark and
        // carries the hue as a strip 4 wide.
        if (ink.candy && black) painter.fillRect(QRectF(0, y, 4, R - 0.7), palette(p));
        painter.fillRect(QRectF(W, y, width - W, R - 0.7), black ? ink.blackRow : ink.whiteRow);
        centred(painter, {W / 2, y + R / 2}, QString::fromStdString(editor.label(p)), black ? Qt::white : textInk);
    }

    // 2. The scale guide's bands and marks.
    if (!drums) {
        for (const ScaleGuide3::Span& span : editor.reference().spans) {
            // A span counts only when it lies wholly inside the visible beats; one that crosses
            // either edge is left out, not cropped.
            if (!span.scale || span.lower < start || span.upper > end) continue;
            const double x0 = W + P * (span.lower - start);
            const double w = W + P * (span.upper - start) - x0;
            for (std::int64_t p = first; p <= top; ++p) {
                const std::int64_t pc = ((p % 12) + 12) % 12;
                if (!span.scale->members.contains(pc)) continue;
                const bool tonic = pc == span.scale->tonic;
                const double y = g.y(p);
                painter.fillRect(QRectF(x0, y, w, R - 0.7), faded(ink.accent, tonic ? 0.28 : 0.12));
                const QString mark = tonic ? QStringLiteral("◆") : QStringLiteral("•");
                // A span that begins at the left edge puts its marks in the key column, at x 39. A
                // later one puts them 7 inside its own band, and only if the band is at least 14
                // wide, so that the mark fits.
                if (span.lower == start) centred(painter, {39, y + R / 2}, mark, blackRow(p) ? Qt::white : textInk);
                else if (w >= 14) centred(painter, {x0 + 7, y + R / 2}, mark, ink.accent);
            }
        }
    }

    // 3. The column heading.
    centred(painter, {W / 2, 9.5}, editor.english() ? QStringLiteral("Beat") : QStringLiteral("拍"), ink.accent);

    // 4. Bar, beat and step lines with the beat numbers.
    const auto& bars = editor.clock().bars();
    const auto& beats = editor.clock().beats();
    if (!bars.empty()) {
        const auto grid = static_cast<std::int64_t>(editor.grid());
        const double gd = static_cast<double>(grid);
        std::optional<double> numbered;
        // The second test is needed because index(end) may not be trusted to stay below the number
        // of bars when the view reaches the end of the piece.
        for (std::size_t i = editor.clock().index(start); i <= editor.clock().index(end) && i < bars.size(); ++i) {
            const double B = beats[i];
            // Bar length in quarter-note beats: 3/4 gives 3 and 6/8 gives 3 as well. The lower
            // bound of 1 rules out a division by zero.
            const double L = 4.0 * static_cast<double>(bars[i].n) / static_cast<double>(std::max<std::int64_t>(bars[i].d, 1));
            // Steps are counted from the start of the bar, and those before the view are passed
            // over: with the bar at beat 4, the view at beat 5 and a grid of 4, counting begins at
            // step 4.
            const auto k0 = static_cast<std::int64_t>(std::max(std::floor((start - B) * gd), 0.0));
            const auto k1 = static_cast<std::int64_t>(std::ceil((std::min(B + L, end) - B) * gd));
            for (std::int64_t k = k0; k <= k1; ++k) {
                // Computed from the whole step number, not by adding up step lengths, so rounding
                // errors don't build up along the bar.
                const double t = B + static_cast<double>(k) / gd;
                // The end of the bar is excluded, because the next bar draws that line as its own
                // step 0, in the accent colour.
                if (!(start <= t && t < end && t < B + L)) continue;
                const double x = W + P * (t - start);
                const bool beat = k % grid == 0;
                const QColor color = k == 0 ? faded(ink.accent, 0.85) : faded(ink.line, beat ? 0.3 : 0.1);
                painter.fillRect(QRectF(x, NoteGeometry3::header, beat ? 1.2 : 0.6, g.height - NoteGeometry3::header), color);
                // Numbers keep at least 26 between them. With beats 10 apart, one at x 100 is
                // followed by one at 130, and those at 110 and 120 keep just their lines.
                if (beat && (!numbered || x >= *numbered + 26)) {
                    numbered = x;
                    // Both parts count from 1: in the third bar with a grid of 4, step 8 reads
                    // 3.3.
                    const QString number = QStringLiteral("%1.%2").arg(i + 1).arg(k / grid + 1);
                    centred(painter, {x + 13, 9.5}, number, k == 0 ? ink.accent : ink.line);
                }
            }
        }
    }

    // 5–7. Notes, the chosen note and the ghost.
    auto box = [&](const Tone3& note, bool lit) {
        const double y = g.y(note.pitch);
        // A note that reaches out of view is cropped at the key column on the left and at the
        // canvas edge on the right. One unit is taken off to part neighbours, and 3 is the least
        // width, so short notes stay visible.
        const double left = std::max(g.x(note.start), W);
        const double right = std::min(g.x(note.start + note.duration), width);
        const double w = std::max(right - left - 1, 3.0);
        QPainterPath path;
        const double radius = ink.candy ? 6 : 2;
        path.addRoundedRect(QRectF(left, y + 1, w, R - 2), radius, radius);
        QColor text = ink.light ? ink.line : textInk;
        if (lit) {
            painter.fillPath(path, ink.accent);
            painter.strokePath(path, QPen(ink.line, ink.candy ? 2 : 1));
            text = ink.light ? ink.onAccent : textInk;
        } else if (ink.candy) {
            // Velocity 100 gives an opacity of 0.93 here, 0.30 in light skins and 0.86 in the
            // rest. Light skins add an outline because their fill is so faint.
            painter.fillPath(path, faded(palette(note.pitch), 0.68 + 0.0025 * static_cast<double>(note.velocity)));
        } else if (ink.light) {
            painter.fillPath(path, faded(ink.note, 0.16 + 0.0014 * static_cast<double>(note.velocity)));
            painter.strokePath(path, QPen(ink.note, 0.85));
        } else {
            painter.fillPath(path, faded(ink.note, 0.4 + 0.0046 * static_cast<double>(note.velocity)));
        }
        // Small notes lose their details: one from x 100 to 140 is 39 wide and gets a label and an
        // end strip, while one from 100 to 110 is 9 wide and gets neither.
        if (w > 29) centred(painter, {left + 15, y + R / 2}, QString::fromStdString(editor.label(note.pitch)), text);
        if (w >= 12) painter.fillRect(QRectF(left + w - 4, y + 3, 1.6, R - 6), faded(text, 0.56));
    };
    auto visible = [&](const Tone3& note) {
        return note.start < end && note.start + note.duration > start && note.pitch >= first && note.pitch <= top;
    };
    const std::optional<Tone3>& ghost = editor.ghost();
    const std::optional<Uuid>& chosen = editor.chosen();
    std::optional<Tone3> active;
    for (const Tone3& note : *editor.part().notes) {
        if (chosen && note.id == *chosen) {
            // Held back and drawn after the loop, so that notes overlapping the chosen one don't
            // cover it.
            active = note;
            continue;
        }
        // The ghost stands in for the note with the same id, so the original is hidden while the
        // ghost exists. A ghost whose id matches no note hides nothing.
        if (ghost && note.id == ghost->id) continue;
        if (visible(note)) box(note, false);
    }
    if (active && !(ghost && ghost->id == active->id) && visible(*active)) box(*active, true);
    if (ghost && visible(*ghost)) box(*ghost, true);

    // 8. The playhead.
    const double at = editor.at();
    if (start <= at && at <= end) painter.fillRect(QRectF(W + P * (at - start), 0, 1.6, g.height), ink.playhead);
}

void NoteCanvas3::forward(QPointF at, bool ended) {
    if (!editor_) return;
    // Carries both the point of the press and the current one, so the editor gets the whole
    // movement with each call. The width goes along because the layout on screen depends on it.
    Gesture3 value{origin_.x(), origin_.y(), at.x(), at.y()};
    editor_->gesture(value, width(), ended);
}

void NoteCanvas3::mousePressEvent(QMouseEvent* event) {
    // Set before forwarding, so the first call has equal start and end points. Without it a drag
    // would be measured from the previous press.
    origin_ = event->position();
    forward(origin_, false);
    event->accept();
}

void NoteCanvas3::mouseMoveEvent(QMouseEvent* event) {
    forward(event->position(), false);
    event->accept();
}

void NoteCanvas3::mouseReleaseEvent(QMouseEvent* event) {
    forward(event->position(), true);
    event->accept();
}

void NoteCanvas3::touchEvent(QTouchEvent* event) {
    if (event->points().isEmpty()) return;
    // Only the first touch point is followed; further fingers have no effect of their own.
    const QPointF at = event->points().first().position();
    switch (event->type()) {
    case QEvent::TouchBegin:
        origin_ = at;
        forward(at, false);
        break;
    case QEvent::TouchUpdate: forward(at, false); break;
    case QEvent::TouchEnd: forward(at, true); break;
    case QEvent::TouchCancel:
        if (editor_) editor_->cancelGesture();
        break;
    default: break;
    }
    event->accept();
}

}  // namespace quillmar::editors
