/*
 * Draws one track of the score as a strip of notes, audio clips and cue ticks, and keeps the
 * result as an image. Setters, resizes and the desk's session signal lead to changed(), which asks
 * for a repaint when the current key differs from the one last drawn. paint() builds the key
 * again, lets LaneDraw3::of() and draw() fill the image if needed, and copies it to the item. The
 * key has to cover whatever draw() depends on, or an old picture would stay on screen.
 */
#include "editors/LaneInk3.h"

#include <algorithm>
#include <atomic>

#include <QPainter>
#include <QPainterPath>

#include "core/Text.h"
#include "editors/LaneBook3.h"
#include "frame/Language.h"
#include "frame/SkinScope.h"

namespace quillmar::editors {

namespace {

// Shared by all lanes. It is atomic because Qt Quick may call paint() on its render thread while
// another thread reads draws().
std::atomic<std::size_t> drawCount{0};

QColor withAlpha(QColor c, double a) {
    c.setAlphaF(static_cast<float>(std::clamp(a, 0.0, 1.0)));
    return c;
}

}  // namespace

QColor laneInk(frame::StudioSkin skin) { return frame::isLight(skin) ? QColor(32, 39, 57) : QColor(Qt::white); }

double laneNoteOpacity(frame::StudioSkin skin) {
    // Light is tested first, so a skin that is both light and candy gets 0.57.
    if (frame::isLight(skin)) return 0.57;
    return frame::isCandy(skin) ? 0.53 : 0.46;
}

std::optional<LaneDraw3> LaneDraw3::of(const document::Opus& project, int track, int pageStart, int barsPerPage,
                                       QSizeF size, frame::StudioSkin skin, bool english) {
    const auto& parts = *project.parts;
    // The negative test comes first, because a negative index cast to size_t would become a huge
    // number.
    if (track < 0 || static_cast<std::size_t>(track) >= parts.size()) return std::nullopt;
    LaneDraw3 d;
    d.clock = document::BeatClock3(project.bars);
    const auto& beats = d.clock.beats();
    const auto count = static_cast<std::int64_t>(beats.size()) - 1;
    // Clamps a bar index to the table, so a page running past the end stops at the last entry:
    // with 10 entries, bar 12 reads entry 9. The table must hold at least one entry.
    auto at = [&](std::int64_t i) { return beats[static_cast<std::size_t>(std::clamp<std::int64_t>(i, 0, count))]; };
    d.pageStart = pageStart;
    d.barsPerPage = barsPerPage;
    d.startBeat = at(pageStart);
    d.spanBeats = at(pageStart + barsPerPage) - d.startBeat;
    d.height = size.height();
    // A lane 800 wide over 16 beats gets 50 points per beat. The floor of 0.001 prevents a
    // division by zero when the page spans no beats.
    d.pointsPerBeat = size.width() / std::max(d.spanBeats, 0.001);
    d.baseOpacity = laneNoteOpacity(skin);
    d.track = parts[static_cast<std::size_t>(track)];
    d.candy = frame::isCandy(skin);
    d.light = frame::isLight(skin);
    d.english = english;
    d.color = QColor::fromRgb(frame::track(skin, d.track.instrument));
    d.ink = laneInk(skin);
    d.accent = QColor::fromRgb(frame::style(skin).accent);
    return d;
}

void LaneDraw3::draw(QPainter& painter, const LaneDraw3& d) {
    painter.setRenderHint(QPainter::Antialiasing);
    const auto& beats = d.clock.beats();
    auto x = [&](double p) { return d.pointsPerBeat * (p - d.startBeat); };

    // Bar lines: both ends of every bar of the page.
    QPen barPen(withAlpha(d.ink, d.light ? 0.17 : 0.105), 0.65);
    painter.setPen(barPen);
    for (std::int64_t i = d.pageStart; i <= d.pageStart + d.barsPerPage; ++i) {
        // Skipped, not clamped as in of(), so a page that runs past the last bar doesn't pile
        // lines up on the final one.
        if (i < 0 || static_cast<std::size_t>(i) >= beats.size()) continue;
        const double bx = x(beats[static_cast<std::size_t>(i)]);
        painter.drawLine(QPointF(bx, 0), QPointF(bx, d.height));
    }
    // The pen is dropped so that the note rectangles get no outline in the bar line colour.
    painter.setPen(Qt::NoPen);

    // Notes keep their heights from page to page: low and high span all notes of the track.
    const auto& notes = *d.track.notes;
    // minmax_element gives the end iterator for an empty list, which must not be dereferenced.
    if (!notes.empty()) {
        auto [lo, hi] = std::minmax_element(notes.begin(), notes.end(),
                                            [](const auto& a, const auto& b) { return a.pitch < b.pitch; });
        const std::int64_t low = lo->pitch, high = hi->pitch;
        const double noteHeight = d.candy ? 4.6 : 3.4;
        const double radius = d.candy ? 2.3 : 0.8;
        const double end = d.startBeat + d.spanBeats;
        for (const auto& n : notes) {
            // Tests for overlap, not for the start alone, so a note held over from the page before
            // is still drawn, from a negative x that the image edge cuts off.
            if (!(d.startBeat <= n.start + n.duration && n.start < end)) continue;
            const double top = laneNoteTop(d.height, n.pitch, low, high);
            // The 0.45 leaves a gap between notes that follow each other, and the minimum keeps
            // very short ones visible. At 50 points per beat, 0.25 beats give 12.05 and 0.02 beats
            // give 1.6 instead of 0.55.
            const double width = std::max(d.pointsPerBeat * n.duration - 0.45, 1.6);
            // Louder notes are more opaque: velocity 100 on a base of 0.46 gives about 0.89. On a
            // base of 0.57, velocity 127 would pass 1 and is capped.
            painter.setBrush(withAlpha(d.color, std::min(d.baseOpacity + static_cast<double>(n.velocity) / 235.0, 1.0)));
            painter.drawRoundedRect(QRectF(x(n.start), top, width, noteHeight), radius, radius);
        }
    }

    // Audio clips: their length is in seconds, so the block follows the tempo map.
    QFont font = painter.font();
    font.setPixelSize(10);
    painter.setFont(font);
    for (const auto& clip : *d.track.clips) {
        if (!clip.enabled) continue;
        // The start goes from beats to seconds, the length is added there, and the sum goes back
        // to beats. At a steady two beats per second, a 3 second clip at beat 4 starts at 2 s,
        // ends at 5 s and so reaches beat 10.
        const double endBeat = d.clock.beat(d.clock.seconds(clip.start) + clip.duration);
        const QRectF block(x(clip.start), 4, d.pointsPerBeat * (endBeat - clip.start), d.height - 8);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(d.color, d.light ? 0.18 : 0.35));
        painter.drawRoundedRect(block, 3, 3);
        const std::string name = d.english ? frame::label(clip.name, true) : clip.name;
        painter.setPen(d.ink);
        // The extra 400 lets a name run on past a short block instead of being cut at its edge.
        painter.drawText(QRectF(block.left() + 3, 0, std::max(block.width() - 3, 0.0) + 400, d.height),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromStdString(std::string(text::graphemePrefix(name, 16))));
    }

    // The clip names left the pen set to the ink, which would outline the cue ticks.
    painter.setPen(Qt::NoPen);
    painter.setBrush(d.accent);
    for (const auto& cue : *d.track.rigCues) painter.drawRect(QRectF(x(cue.beat), 0, 3, 7));
}

LaneInk3::LaneInk3(QQuickItem* parent) : QQuickPaintedItem(parent) {
    // The size is part of the key and sets the scale of the drawing, so a resize takes the same
    // path as a setter.
    connect(this, &QQuickItem::widthChanged, this, &LaneInk3::changed);
    connect(this, &QQuickItem::heightChanged, this, &LaneInk3::changed);
}

std::size_t LaneInk3::draws() { return drawCount.load(); }

void LaneInk3::setDeskObject(QObject* object) {
    // An object of another type casts to null and so detaches the lane, just as passing null does.
    auto* desk = qobject_cast<desk::Desk3*>(object);
    if (desk == desk_) return;
    // Without this the lane would go on reacting to the session of the desk it has left.
    if (watch_) disconnect(watch_);
    desk_ = desk;
    if (desk) watch_ = connect(desk, &desk::Desk3::sessionChanged, this, &LaneInk3::changed);
    changed();
}

void LaneInk3::setTrack(int value) {
    if (value == track_) return;
    track_ = value;
    changed();
}

void LaneInk3::setPageStart(int value) {
    if (value == pageStart_) return;
    pageStart_ = value;
    changed();
}

void LaneInk3::setBarsPerPage(int value) {
    if (value == barsPerPage_) return;
    barsPerPage_ = value;
    changed();
}

void LaneInk3::setSkin(const QString& raw) {
    const auto skin = frame::skinOf(raw);
    if (skin == skin_) return;
    skin_ = skin;
    changed();
}

void LaneInk3::setEnglish(bool value) {
    if (value == english_) return;
    english_ = value;
    changed();
}

// Every change goes through here; the picture is only drawn again in paint() when the key differs, and
// update() is only asked for then, so a session change that leaves the key alone costs one comparison.
void LaneInk3::changed() {
    // Emitted before the checks below, so bindings learn of a new property value even with no desk
    // or with a track index out of range.
    emit keyChanged();
    if (!desk_) return;
    const auto& parts = *desk_->session().current().score.parts;
    if (track_ < 0 || static_cast<std::size_t>(track_) >= parts.size()) return;
    // The size is rounded to whole pixels, so a height going from 39.2 to 39.4 leaves the key
    // equal. The track enters by its id, not by its index.
    Key key{desk_->session().scoreRevision().text(), parts[static_cast<std::size_t>(track_)].id.text(),
            pageStart_, barsPerPage_, size().toSize(), skin_, english_};
    if (drawn_ && *drawn_ == key) return;
    update();
}

std::optional<LaneDraw3> LaneInk3::data() const {
    if (!desk_) return std::nullopt;
    return LaneDraw3::of(desk_->session().current().score, track_, pageStart_, barsPerPage_, size(), skin_, english_);
}

void LaneInk3::paint(QPainter* painter) {
    if (!desk_) return;
    const auto& parts = *desk_->session().current().score.parts;
    if (track_ < 0 || static_cast<std::size_t>(track_) >= parts.size()) return;
    // Built afresh because paint() can also be called for reasons other than changed(). It must
    // list the same fields in the same order as the key there.
    Key key{desk_->session().scoreRevision().text(), parts[static_cast<std::size_t>(track_)].id.text(),
            pageStart_, barsPerPage_, size().toSize(), skin_, english_};
    if (!drawn_ || !(*drawn_ == key) || picture_.isNull()) {
        const auto d = data();
        // An image with no width or height is null and can't be painted on, so an empty item still
        // gets one pixel.
        const QSize pixels = size().toSize().expandedTo(QSize(1, 1));
        picture_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        picture_.fill(Qt::transparent);
        if (d) {
            QPainter p(&picture_);
            LaneDraw3::draw(p, *d);
        }
        drawn_ = key;
        ++drawCount;
    }
    painter->drawImage(QPointF(0, 0), picture_);
}

}  // namespace quillmar::editors
