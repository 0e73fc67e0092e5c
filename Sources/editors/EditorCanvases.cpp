/*
 * Draws the automation lane and the audio clip of the desk's focused track, and turns mouse input
 * into calls on a model for each. In both canvases follow() creates, refreshes or drops the model;
 * it runs when a desk is set and whenever its session changes. Models send an edited track back
 * through a callback that calls the desk's apply(). The automation canvas uses plot() for both
 * painting and gestures, so a touch maps to the beat and value drawn under it. QML properties
 * refresh through changed(), while update() schedules the repaint.
 */
#include "editors/EditorCanvases.h"

#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QUrl>

#include <algorithm>
#include <cmath>

#include "desk/Desk3.h"
#include "frame/Language.h"
#include "frame/StudioSkin.h"

namespace quillmar::editors {

using document::Knot3;
using document::Part3;

namespace {

// Splits 0xRRGGBB into channels: 0xF4C376 becomes 244, 195, 118.
QColor rgb(std::uint32_t v, double alpha = 1) {
    QColor c = QColor::fromRgb(static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                               static_cast<int>(v & 0xFF));
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

// A name that does not parse falls back to the default skin, so painting has a style to work with.
frame::StudioSkin skinOf(const QString& raw) {
    return frame::parseSkin(raw.toStdString()).value_or(frame::defaultSkin);
}

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

QFont smallMono() {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(10);
    f.setWeight(QFont::Medium);
    return f;
}

// The focused track of a desk, with its clock and cursor.
struct Focus {
    Part3 part;
    document::BeatClock3 clock;
    double at = 0;
};

// Returns nothing without a desk or without tracks, and follow() then drops the model.
std::optional<Focus> focusOf(const desk::Desk3* desk) {
    if (!desk) return std::nullopt;
    const auto& current = desk->session().current();
    const auto& parts = *current.score.parts;
    if (parts.empty()) return std::nullopt;
    // The emptiness test above must come first, or the upper bound would be -1 and below the lower
    // one. With three tracks, index 5 selects track 2 and -1 selects track 0.
    const auto index = static_cast<std::size_t>(std::clamp(desk->index(), 0, static_cast<int>(parts.size()) - 1));
    return Focus{parts[index], document::BeatClock3(current.score.bars), current.at};
}

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// Builds an open path from beat 0 to `end`. It runs flat to the first point and flat after the
// last; with no points it is a level line at `level`. Points must be in ascending beat order,
// since each segment is drawn from the previous entry.
QPainterPath automationCurve(const AutomationPlot3& plot, const std::vector<Knot3>& points, double level, double end) {
    QPainterPath path;
    const double first = points.empty() ? level : points.front().value;
    path.moveTo(plot.px(0), plot.py(first));
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Knot3& k = points[i];
        const QPointF p(plot.px(k.beat), plot.py(k.value));
        if (i == 0) {
            path.lineTo(p);
            continue;
        }
        // The shape stored on the earlier point governs the segment up to the next one; the last
        // point's shape has no effect here.
        const Knot3& before = points[i - 1];
        const QPointF o(plot.px(before.beat), plot.py(before.value));
        if (before.shape == "smooth") {
            // Control points at the thirds make x advance evenly, and their heights make the curve
            // leave and arrive horizontally. The height follows 3t² − 2t³: a quarter of the way
            // across, about 16% of the change is done.
            const double dx = p.x() - o.x();
            path.cubicTo(o.x() + dx / 3, o.y(), o.x() + dx * 2 / 3, p.y(), p.x(), p.y());
        } else if (before.shape == "hold") {
            // Keeps the old value up to the next point's beat, then jumps vertically.
            path.lineTo(p.x(), o.y());
            path.lineTo(p);
        } else {
            // Linear, and also the fallback for any other shape name.
            path.lineTo(p);
        }
    }
    const double last = points.empty() ? level : points.back().value;
    path.lineTo(plot.px(end), plot.py(last));
    return path;
}

// ---- Automation ----

AutomationCanvas3::AutomationCanvas3(QQuickItem* parent) : QQuickPaintedItem(parent) {
    // A QQuickItem accepts no mouse buttons by default, so without this the press handler would
    // not be called.
    setAcceptedMouseButtons(Qt::LeftButton);
    setAntialiasing(true);
}

QObject* AutomationCanvas3::desk() const { return desk_.data(); }

// An object of another type casts to null and clears the desk. The old desk is disconnected so its
// changes no longer reach follow(). The model is dropped even if the new desk has a track with the
// same id, because its callback still points at the old desk.
void AutomationCanvas3::setDesk(QObject* object) {
    auto* d = qobject_cast<desk::Desk3*>(object);
    if (d == desk_) return;
    if (desk_) disconnect(desk_, nullptr, this, nullptr);
    desk_ = d;
    if (desk_) connect(desk_, &desk::Desk3::sessionChanged, this, &AutomationCanvas3::follow);
    model_.reset();
    follow();
    emit deskChanged();
}

void AutomationCanvas3::follow() {
    auto focus = focusOf(desk_);
    if (!focus) {
        model_.reset();
    } else if (!model_ || model_->part().id != focus->part.id) {
        // Another track starts the editor afresh.
        QPointer<desk::Desk3> d = desk_;
        // The callback captures a QPointer by value, so a commit after the desk is destroyed does
        // nothing.
        model_ = std::make_unique<Automation3>(focus->part, focus->clock, focus->at, [d](const Part3& p) {
            if (d) d->apply(p);
        });
    } else {
        // For the same track the model is kept and only its inputs are replaced, so lane, zoom and
        // drawing mode survive a session change.
        model_->setPart(focus->part);
        model_->setClock(focus->clock);
        model_->setAt(focus->at);
    }
    touched();
}

void AutomationCanvas3::touched() {
    update();
    emit changed();
}

void AutomationCanvas3::setSkin(const QString& skin) {
    if (skin == skin_) return;
    skin_ = skin;
    touched();
}

void AutomationCanvas3::setEnglish(bool on) {
    if (on == english_) return;
    english_ = on;
    touched();
}

// touched() runs even without a model, so bound controls read the effective value back. The
// setters below work the same way.
void AutomationCanvas3::setLane(int lane) {
    if (model_) model_->setLane(lane);
    touched();
}
void AutomationCanvas3::setZoom(int zoom) {
    if (model_) model_->setZoom(zoom);
    touched();
}
void AutomationCanvas3::setDrawing(bool on) {
    if (model_) model_->setDrawing(on);
    touched();
}
void AutomationCanvas3::setSnap(bool on) {
    if (model_) model_->setSnap(on);
    touched();
}

QString AutomationCanvas3::readout() const { return model_ ? q(model_->readout()) : QString(); }
QString AutomationCanvas3::zoomName() const { return q(Automation3::zoomName(zoom(), english_)); }
QString AutomationCanvas3::shape() const { return model_ ? q(model_->currentShape()) : QStringLiteral("linear"); }

// The lane index is clamped to the seven entries of the table, so a stray index from QML cannot
// read past it.
QString AutomationCanvas3::name(int lane) const {
    const auto& l = automationLanes[static_cast<std::size_t>(std::clamp(lane, 0, 6))];
    return q(std::string(english_ ? l.en : l.zh));
}

int AutomationCanvas3::laneCount(int lane) const {
    return model_ ? static_cast<int>(model_->committed(std::clamp(lane, 0, 6)).size()) : 0;
}

QString AutomationCanvas3::shapeTitle(const QString& shape) const {
    return q(Automation3::shapeName(shape.toStdString(), english_));
}

// Zero or less means the whole song; a positive zoom is the number of bars shown around the
// cursor's position.
QString AutomationCanvas3::zoomTitle(int zoom) const {
    if (zoom <= 0) return english_ ? QStringLiteral("All") : QStringLiteral("全曲");
    if (!english_) return QStringLiteral("跟随光标 · %1 小节").arg(zoom);
    return zoom == 1 ? QStringLiteral("Follow · 1 bar") : QStringLiteral("Follow · %1 bars").arg(zoom);
}

// Maps the integer from QML to the model's three-way choice: above 0 is a crescendo, 0 a
// diminuendo, below 0 the default.
void AutomationCanvas3::ramp(int kind) {
    if (!model_) return;
    model_->ramp(kind > 0 ? std::optional(true) : kind == 0 ? std::optional(false) : std::nullopt);
    touched();
}
void AutomationCanvas3::setShape(const QString& shape) {
    if (model_) model_->setShape(shape.toStdString());
    touched();
}
void AutomationCanvas3::removeSelected() {
    if (model_) model_->removeSelected();
    touched();
}
void AutomationCanvas3::clear() {
    if (model_) model_->clear();
    touched();
}

// Without a model the ranges are still non-empty, because the plot's mapping divides by their
// lengths.
AutomationPlot3 AutomationCanvas3::plot() const {
    if (!model_) return AutomationPlot3::make(width(), height(), {0, 0.001}, {0, 1});
    return AutomationPlot3::make(width(), height(), model_->window(), model_->range());
}

// Starts the gesture with a move of zero length, so a tap without motion also reaches the model.
void AutomationCanvas3::press(double x, double y) {
    start_ = QPointF(x, y);
    move(x, y);
}

// start_ is set between press and release; without it a move is ignored. The model gets the start
// and the current position each time, not the step since the last event.
void AutomationCanvas3::move(double x, double y) {
    if (!model_ || !start_) return;
    model_->change(plot(), start_->x(), start_->y(), x, y);
    touched();
}

void AutomationCanvas3::release() {
    // The gesture is closed before end(), which may commit and call out to the desk.
    start_.reset();
    if (model_) model_->end();
    touched();
}

void AutomationCanvas3::mousePressEvent(QMouseEvent* event) {
    press(event->position().x(), event->position().y());
    // Accepting the press makes this item the mouse grabber, so the moves and the release arrive
    // here as well.
    event->accept();
}
void AutomationCanvas3::mouseMoveEvent(QMouseEvent* event) { move(event->position().x(), event->position().y()); }
void AutomationCanvas3::mouseReleaseEvent(QMouseEvent*) { release(); }

// Paints from back to front: value grid, bar lines, curve, cursor, then points. Later layers cover
// earlier ones, so the order is part of the look.
void AutomationCanvas3::paint(QPainter* painter) {
    if (!model_ || width() <= 0 || height() <= 0) return;
    const frame::StudioSkin skin = skinOf(skin_);
    const auto& style = frame::style(skin);
    const bool classic = frame::skinFamily(skin) == frame::SkinFamily::classic;
    const bool light = frame::isLight(skin);
    const Automation3& m = *model_;
    const AutomationLane3& lane = m.laneInfo();
    // The classic skin takes its colour from the lane table, the others from the skin's track
    // colours by lane index.
    const QColor colour = classic ? rgb(lane.classic) : rgb(frame::track(skin, m.lane()));
    const QColor muted = classic ? QColor(200, 187, 176) : rgb(style.muted);
    const QColor base = rgb(style.base);
    const QColor ink = light ? QColor(32, 39, 57) : QColor(Qt::white);
    const AutomationPlot3 p = plot();
    const Span3 w = p.time;
    const double span = w.upper - w.lower;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillRect(QRectF(0, 0, width(), height()), base);
    painter->setFont(smallMono());

    // Value grid.
    for (double v : {lane.lower, lane.middle, lane.upper}) {
        QPen pen(withAlpha(muted, 0.2), 0.7);
        // Qt measures dashes in pen widths, so dividing by the width of 0.7 gives dashes of 4 and
        // gaps of 3 points.
        if (v == lane.middle) pen.setDashPattern({4 / 0.7, 3 / 0.7});
        painter->setPen(pen);
        painter->drawLine(QPointF(p.x, p.py(v)), QPointF(p.right(), p.py(v)));
        painter->setPen(muted);
        painter->drawText(QRectF(0, p.py(v) - 7, p.x - 6, 14), Qt::AlignRight | Qt::AlignVCenter, q(m.label(v)));
    }
    // Bars and beats.
    const auto& beats = m.clock().beats();
    const auto& bars = m.clock().bars();
    // Starts far enough left for a bar at the plot's edge to pass the spacing test of 47 below.
    double labelled = p.x - 60;
    for (std::size_t i = 0; i < beats.size(); ++i) {
        const double b = beats[i];
        if (b < w.lower || b > w.upper) continue;
        const double x = p.px(b);
        // beats holds one entry more than bars: entry i is the start of bar i, and the last is the
        // end of the song, which has no bar to read.
        const bool end = i == bars.size();
        bool named = false;
        if (!end) {
            // One beat of the bar's metre lasts 4/d clock beats. In 6/8 that is 0.5, so at 40
            // points per clock beat the lines lie 20 apart and five are drawn inside the bar. At
            // 12 points or less they are left out. The max guards against division by zero.
            const double beatWidth = 4.0 / static_cast<double>(std::max<std::int64_t>(bars[i].d, 1)) * p.width / span;
            if (beatWidth > 12) {
                painter->setPen(QPen(withAlpha(muted, 0.09), 0.7));
                for (std::int64_t k = 1; k < bars[i].n; ++k) {
                    const double bx = x + static_cast<double>(k) * beatWidth;
                    painter->drawLine(QPointF(bx, p.y), QPointF(bx, p.bottom()));
                }
            }
            // A number needs 47 points of distance from the previous one and 18 from the right
            // edge, so numbers do not run into each other.
            if (x > labelled + 47 && x < p.right() - 18) {
                painter->setPen(muted);
                painter->drawText(QPointF(x, 10 + 8), QString::number(static_cast<qlonglong>(i + 1)));
                labelled = x;
                named = true;
            }
        }
        // When the song is squeezed to 2 points per clock beat or less, lines remain just for
        // numbered bars and the end. A plot of 600 points showing 400 beats has 1.5, for example.
        if (end || named || p.width / span > 2) {
            painter->setPen(QPen(withAlpha(muted, 0.23), 0.8));
            painter->drawLine(QPointF(x, p.y), QPointF(x, p.bottom()));
        }
    }
    // The curve, its fill and its stroke.
    const double songEnd = beats.empty() ? 0 : beats.back();
    // The track's base value for this lane sets the height of the line when the lane has no
    // points.
    const QPainterPath curve = automationCurve(p, m.points(), m.part().base(lane.key), songEnd);
    painter->save();
    // The path covers the whole song, so it must be cut to the window when zoomed in. The 2 extra
    // points above and below keep the stroke whole at the range limits.
    painter->setClipRect(QRectF(p.x, p.y - 2, p.width, p.height + 4));
    QPainterPath fill = curve;
    // The fill reaches to the value 0, not to the bottom: for pan and pitch that is the middle
    // line, for volume the lower edge.
    const double zero = p.py(std::clamp(0.0, lane.lower, lane.upper));
    fill.lineTo(p.px(songEnd), zero);
    fill.lineTo(p.px(0), zero);
    fill.closeSubpath();
    QLinearGradient gradient(0, p.y, 0, p.bottom());
    gradient.setColorAt(0, withAlpha(colour, 0.25));
    gradient.setColorAt(1, withAlpha(colour, 0.04));
    painter->fillPath(fill, gradient);
    QPen stroke(colour, 2, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
    painter->strokePath(curve, stroke);
    painter->restore();
    // Cursor.
    if (m.at() >= w.lower && m.at() <= w.upper) {
        const double x = p.px(m.at());
        const QColor c = withAlpha(ink, 0.72);
        painter->setPen(QPen(c, 1));
        painter->drawLine(QPointF(x, p.y - 4), QPointF(x, p.bottom() + 4));
        QPainterPath tri;
        // The cursor's head sits at fixed canvas rows 16 to 21, whatever the plot's height.
        tri.moveTo(x - 4, 16);
        tri.lineTo(x + 4, 16);
        tri.lineTo(x, 21);
        tri.closeSubpath();
        painter->fillPath(tri, c);
    }
    // Points.
    for (const Knot3& k : m.points()) {
        // The clip was lifted by restore(), so points outside the window must be skipped here. In
        // return, a point on the edge is drawn as a full circle.
        if (k.beat < w.lower || k.beat > w.upper) continue;
        const QPointF c(p.px(k.beat), p.py(k.value));
        // Exact comparison works because the selection is kept as the beat of the point itself.
        const bool chosen = m.selected() && *m.selected() == k.beat;
        if (chosen) {
            painter->setPen(QPen(colour, 1));
            painter->setBrush(withAlpha(colour, 0.32));
            painter->drawEllipse(c, 9, 9);
        }
        painter->setPen(QPen(colour, 1.8));
        painter->setBrush(chosen ? ink : base);
        painter->drawEllipse(c, 4, 4);
    }
}

// ---- Clip editor ----

WaveCanvas3::WaveCanvas3(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAcceptedMouseButtons(Qt::LeftButton);
    setAntialiasing(true);
}

// Stops the model before the members are destroyed, as releaseResources() does when Qt asks the
// item to give up its resources.
WaveCanvas3::~WaveCanvas3() {
    if (model_) model_->stop();
}

void WaveCanvas3::releaseResources() {
    if (model_) model_->stop();
    QQuickPaintedItem::releaseResources();
}

QObject* WaveCanvas3::desk() const { return desk_.data(); }

void WaveCanvas3::setDesk(QObject* object) {
    auto* d = qobject_cast<desk::Desk3*>(object);
    if (d == desk_) return;
    if (desk_) disconnect(desk_, nullptr, this, nullptr);
    desk_ = d;
    if (desk_) connect(desk_, &desk::Desk3::sessionChanged, this, &WaveCanvas3::follow);
    model_.reset();
    follow();
    emit deskChanged();
}

// Unlike the automation model, this one is a QObject that reports its own changes, so the methods
// below that forward to it need no update() of their own.
void WaveCanvas3::follow() {
    auto focus = focusOf(desk_);
    if (!focus) {
        model_.reset();
    } else if (!model_ || model_->part().id != focus->part.id) {
        QPointer<desk::Desk3> d = desk_;
        // Dereferencing desk_ is valid here because focusOf() returns a value only for a non-null
        // desk.
        model_ = std::make_unique<WaveEdit3>(*desk_, focus->part, focus->clock, focus->at, [d](const Part3& p) {
            if (d) d->apply(p);
        });
        // The connection ends with its sender, so replacing the model leaves no old connection
        // behind.
        connect(model_.get(), &WaveEdit3::changed, this, [this] {
            update();
            emit changed();
        });
    } else {
        model_->setClock(focus->clock);
        model_->setAt(focus->at);
        model_->setPart(focus->part);
    }
    update();
    emit changed();
}

void WaveCanvas3::setSkin(const QString& skin) {
    if (skin == skin_) return;
    skin_ = skin;
    update();
    emit changed();
}

// Needs no repaint, since paint() of this canvas draws no text.
void WaveCanvas3::setEnglish(bool on) {
    if (on == english_) return;
    english_ = on;
    emit changed();
}

// Chips follow the order of the track's clips, so a chip's position is the index that choose() and
// chipEnabled() expect.
QStringList WaveCanvas3::chips() const {
    QStringList out;
    if (!model_) return out;
    for (std::size_t i = 0; i < model_->part().clips->size(); ++i) out << q(model_->chip(i, english_));
    return out;
}

// Finds the current clip by id and returns -1 when there is none, or when its id is not among the
// track's clips.
int WaveCanvas3::currentIndex() const {
    if (!hasClip()) return -1;
    const auto& clips = *model_->part().clips;
    for (std::size_t i = 0; i < clips.size(); ++i)
        if (clips[i].id == model_->current()->id) return static_cast<int>(i);
    return -1;
}

bool WaveCanvas3::chipEnabled(int index) const {
    if (!model_ || index < 0 || static_cast<std::size_t>(index) >= model_->part().clips->size()) return false;
    return (*model_->part().clips)[static_cast<std::size_t>(index)].enabled;
}

QString WaveCanvas3::info() const { return model_ ? q(model_->info(english_)) : QString(); }

// A message from the model takes precedence over the usage hint.
QString WaveCanvas3::status() const {
    if (!model_) return {};
    if (!model_->message().empty()) return q(frame::label(model_->message(), english_));
    return english_ ? QStringLiteral("Drag to select · Tap to set the cut") : QStringLiteral("拖选波形 · 点按定位切口");
}

QString WaveCanvas3::errorText() const {
    return model_ && !model_->errorText().empty() ? q(frame::label(model_->errorText(), english_)) : QString();
}

void WaveCanvas3::choose(int index) {
    if (!model_ || index < 0 || static_cast<std::size_t>(index) >= model_->part().clips->size()) return;
    model_->choose((*model_->part().clips)[static_cast<std::size_t>(index)].id);
}

// Dispatches by the name passed from QML; an unknown name does nothing. "paste" and "append" share
// one method and differ in its flag.
void WaveCanvas3::tool(const QString& name) {
    if (!model_) return;
    WaveEdit3& m = *model_;
    if (name == u"preview") m.preview();
    else if (name == u"transcribe") {
        m.transcribe();
        // Has an effect only if transcribe() left a transcription in the model; openPanel()
        // returns early otherwise.
        openPanel();
    } else if (name == u"selectAll") m.selectAll();
    else if (name == u"zoomIn") m.zoomIn();
    else if (name == u"trim") m.trim();
    else if (name == u"split") m.split();
    else if (name == u"cut") m.cut();
    else if (name == u"copy") m.copy();
    else if (name == u"paste") m.paste(false);
    else if (name == u"append") m.paste(true);
    else if (name == u"moveToCursor") m.moveToCursor();
    else if (name == u"mute") m.toggleMute();
    else if (name == u"remove") m.removeClip();
}

void WaveCanvas3::openPanel() {
    if (!model_ || !model_->transcription() || !desk_) return;
    auto* panel = new transcription::AudioScorePanel3(*desk_, *model_->transcription(), {}, this);
    connect(panel, &transcription::AudioScorePanel3::dismissed, this, &WaveCanvas3::closeTranscription);
    // A panel still open is replaced. deleteLater() postpones its destruction to the event loop.
    if (panel_) panel_->deleteLater();
    panel_ = panel;
    emit scorePanelChanged();
}

void WaveCanvas3::closeTranscription() {
    if (model_) model_->closeTranscription();
    // This slot runs from the panel's own dismissed signal, so deleting the panel directly would
    // destroy the sender while it is still emitting. Clearing panel_ makes the property empty at
    // once.
    if (panel_) panel_->deleteLater();
    panel_.clear();
    emit scorePanelChanged();
}

// Field 0 is the gain and 1 the fade-in; any other number means the fade-out.
void WaveCanvas3::commitField(int field, double value) {
    if (!model_) return;
    model_->setField(field == 0 ? WaveEdit3::Field::gain : field == 1 ? WaveEdit3::Field::fadeIn : WaveEdit3::Field::fadeOut,
                     value);
}

void WaveCanvas3::clearError() {
    if (model_) model_->clearError();
}

// Begins with a drag of zero length, which is how a tap reaches the model. There is no release
// step: each move passes the press position, the current one and the width.
void WaveCanvas3::press(double x) {
    start_ = x;
    move(x);
}
void WaveCanvas3::move(double x) {
    if (model_) model_->drag(start_, x, width());
}
void WaveCanvas3::select(double a, double b) {
    if (model_) model_->select(a, b);
}

void WaveCanvas3::mousePressEvent(QMouseEvent* event) {
    press(event->position().x());
    event->accept();
}
void WaveCanvas3::mouseMoveEvent(QMouseEvent* event) { move(event->position().x()); }

void WaveCanvas3::paint(QPainter* painter) {
    const double w = width();
    const double h = height();
    // Written as a negation so that a NaN size is rejected too.
    if (!(w > 0 && h > 0)) return;
    const frame::StudioSkin skin = skinOf(skin_);
    const auto& style = frame::style(skin);
    const bool light = frame::isLight(skin);
    const QColor ink = light ? QColor(32, 39, 57) : QColor(Qt::white);
    const QColor cursor = light ? QColor(173, 67, 22) : QColor(255, 149, 0);
    const QColor wave = skin == frame::StudioSkin::classic ? QColor(131, 203, 184) : rgb(frame::track(skin, 3));
    const QColor accent = rgb(style.accent);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillRect(QRectF(0, 0, w, h), rgb(style.base));
    const double mid = h / 2;
    painter->setPen(QPen(withAlpha(ink, 0.12), 0.8));
    painter->drawLine(QPointF(0, mid), QPointF(w, mid));
    for (int k = 1; k <= 9; ++k) painter->drawLine(QPointF(w * k / 10, 0), QPointF(w * k / 10, h));
    // Background and grid are already drawn at this point, so a track without a clip still shows
    // an empty canvas.
    if (!model_ || !model_->current()) return;
    const WaveEdit3& m = *model_;
    const document::Clip3& clip = *m.current();
    const double vs = m.viewStart();
    const double ve = m.viewEnd();
    // Maps a fraction of the clip to canvas x. With a view from 0.25 to 0.75 and a width of 800,
    // the fraction 0.5 lands at 400.
    const auto x = [&](double f) { return w * (f - vs) / (ve - vs); };
    if (m.peaks()) {
        QPainterPath path;
        // All columns go into one path of separate vertical lines and are stroked in a single
        // call; a disabled clip is drawn in grey.
        for (const WaveColumn3& c : waveColumns(*m.peaks(), clip, vs, ve, w, h)) {
            path.moveTo(c.x, c.top);
            path.lineTo(c.x, c.bottom);
        }
        painter->strokePath(path, QPen(clip.enabled ? wave : QColor(Qt::gray), 1));
    }
    // At least 1 point wide, so an empty selection, where a equals b, stays visible as the cut
    // position.
    const QRectF selection(x(m.a()), 0, std::max(x(m.b()) - x(m.a()), 1.0), h);
    painter->fillRect(selection, withAlpha(accent, light ? 0.11 : 0.2));
    painter->setPen(QPen(accent, 1.6));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(selection);
    QPainterPath envelope;
    const auto points = fadeEnvelope(clip, vs, ve, w, h);
    for (std::size_t j = 0; j < points.size(); ++j) {
        if (j == 0) envelope.moveTo(points[j].first, points[j].second);
        else envelope.lineTo(points[j].first, points[j].second);
    }
    painter->strokePath(envelope, QPen(withAlpha(ink, 0.6), 1));
    if (clip.duration > 0) {
        // Cursor and clip start are in beats and the duration is in seconds, so both are converted
        // first. A cursor at 6 s in a clip of 8 s starting at 4 s gives 0.25. Outside the view, x
        // falls beyond the canvas and nothing shows.
        const double f = (m.clock().seconds(m.at()) - m.clock().seconds(clip.start)) / clip.duration;
        painter->fillRect(QRectF(x(f), 0, 2, h), cursor);
    }
}


}  // namespace quillmar::editors
