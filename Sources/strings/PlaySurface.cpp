/*
 * Turns mouse events into contact reports, and those reports into hits, plucks and releases on the
 * stage. Surface funnels press, drag, release and a lost grab into report; PlaySurface points the
 * action at handle, which samples the path over plain zones or passes it to stringMove once wires
 * are set. Being visible in a window binds the zones and wires to the stage's string state under
 * this surface's token, and hiding lifts the contacts and detaches. setWires just stores its list,
 * so call it before setZones, which does the binding.
 */
#include "strings/PlaySurface.h"

#include <QMouseEvent>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>

#include "strings/StageStrings3.h"

namespace quillmar::strings {

namespace {
bool finite(QPointF p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }
}  // namespace

Surface::Surface(QQuickItem* parent) : QQuickItem(parent) {
    setAcceptedMouseButtons(Qt::LeftButton);
    setKeepMouseGrab(true);
}

// An empty point is the lift and passes; a point with a NaN or infinite coordinate is dropped
// before both the action and the signal.
void Surface::report(std::optional<QPointF> point, bool down) {
    if (point && !finite(*point)) return;
    if (action) action(1, point, down);
    emit contact(1, point.value_or(QPointF()), !point, down);
}

void Surface::mousePressEvent(QMouseEvent* event) {
    event->accept();
    grabMouse();
    pressed_ = true;
    report(event->position(), true);
}

void Surface::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (pressed_) report(event->position(), false);
}

void Surface::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (!pressed_) return;
    // Cleared before ungrabMouse, which makes Qt call mouseUngrabEvent; with the flag still set,
    // that handler would report a second lift.
    pressed_ = false;
    ungrabMouse();
    report(std::nullopt, false);
}

void Surface::mouseUngrabEvent() {
    // Losing the mouse mid-drag is a lift.
    if (!pressed_) return;
    pressed_ = false;
    report(std::nullopt, false);
}

PlaySurface::PlaySurface(QQuickItem* parent) : Surface(parent) {
    action = [this](std::int64_t id, std::optional<QPointF> point, bool down) { handle(id, point, down); };
    // Runs on every size change, but does nothing until useKeys or useKit has stored a layout; a
    // string board gets its zones from its owner instead.
    const auto fit = [this] {
        if (layout_) layout_();
    };
    connect(this, &QQuickItem::widthChanged, this, fit);
    connect(this, &QQuickItem::heightChanged, this, fit);
}

PlaySurface::~PlaySurface() { hidden(); }

// Null when the stage has been destroyed (the QPointer clears itself) or does not implement
// StringStage3, so callers check the result.
StringStage3* PlaySurface::target() const { return dynamic_cast<StringStage3*>(stageObject_.data()); }

void PlaySurface::setStage(QObject* stage) {
    if (stage == stageObject_) return;
    // Must run while stageObject_ still names the old stage, so that the releases and the detach
    // reach it and not the new one.
    hidden();
    stageObject_ = stage;
    emit stageChanged();
    if (isVisible() && window()) shown();
}

void PlaySurface::setZones(std::vector<Zone> zones) {
    if (zones == zones_) return;
    zones_ = std::move(zones);
    // The contacts' last points belong to the old layout, so they are lifted before the new zones
    // are bound. Equal zones return earlier and leave a drag undisturbed.
    cancelTouches();
    bind();
}

void PlaySurface::setWires(std::vector<StringWire3> wires) { wires_ = std::move(wires); }

void PlaySurface::useKeys(const QVariantList& list, bool twoRows) {
    std::vector<std::int64_t> pitches;
    for (const auto& v : list) pitches.push_back(v.toLongLong());
    layout_ = [this, pitches, twoRows] { setZones(keys(pitches, width(), height(), twoRows)); };
    // Without wires, handle takes the key path and bind attaches nothing.
    wires_.clear();
    layout_();
}

void PlaySurface::useKit() {
    layout_ = [this] { setZones(kitZones(width(), height())); };
    wires_.clear();
    layout_();
}

void PlaySurface::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange || change == ItemVisibleHasChanged) {
        if (isVisible() && window()) shown();
        else hidden();
    }
}

void PlaySurface::shown() {
    if (showing_) return;
    showing_ = true;
    cancelTouches();
    bind();
}

void PlaySurface::hidden() {
    if (!showing_) return;
    showing_ = false;
    cancelTouches();
    detach();
}

void PlaySurface::cancelTouches() {
    std::vector<std::int64_t> ids;
    for (const auto& [id, point] : contacts_.previous) ids.push_back(id);
    // The ids are copied and the contacts forgotten before the stage is called, so a call that
    // leads back here finds nothing left to release.
    contacts_.previous.clear();
    if (auto* stage = target()) {
        for (auto id : ids) stage->release(id);
    }
    lastMove_.clear();
}

void PlaySurface::bind() {
    auto* stage = target();
    if (!stage || wires_.empty()) return;
    stage->stageStrings().attach(token_, stage->track(), StringPath3{zones_, wires_});
}

void PlaySurface::detach() {
    auto* stage = target();
    if (!stage || wires_.empty()) return;
    stage->stageStrings().detach(token_);
}

void PlaySurface::handle(std::int64_t id, std::optional<QPointF> point, bool down) {
    auto* stage = target();
    if (!point) {
        lastMove_.erase(id);
        // The stage hears of a lift just once: a contact that is no longer known, for example
        // after cancelTouches, is not released again.
        if (contacts_.previous.erase(id) && stage) stage->release(id);
        return;
    }
    if (!finite(*point)) return;
    const auto from = contacts_.move(id, *point, down);
    if (!from || !stage) return;
    if (!wires_.empty()) return stringMove(id, *from, *point, down);

    const QPointF d = *point - *from;
    // Reach is the longer axis of the move. A drag of (30, 5) gives ceil(30 / 12) = 3 samples, at
    // 1/3, 2/3 and the end; a move of zero still gives one.
    const double reach = std::max(std::abs(d.x()), std::abs(d.y()));
    // A quick slide plays every key it passes: one sample every 12 points, at most 128 per event.
    const int steps = std::clamp(int(std::ceil(reach / 12)), 1, 128);
    for (int i = 1; i <= steps; ++i) {
        const QPointF q = *from + d * (double(i) / steps);
        const Zone* zone = zoneAt(zones_, q);
        if (!zone || zone->n < 0) {
            stage->release(id);
            continue;
        }
        stage->hit(id, zone->n, (q.y() - zone->rect.top()) / zone->rect.height(), zone->string, zone->fret,
                   std::nullopt);
    }
}

void PlaySurface::stringMove(std::int64_t id, QPointF from, QPointF point, bool down) {
    auto* stage = target();
    // Another surface or track may have taken the strings over.
    if (down && !stage->stageStrings().owns(token_, stage->track())) bind();
    const double now = stage->mediaTime();
    auto last = lastMove_.find(id);
    // A contact's first move has no earlier time, so its difference is 0 and dt falls back to the
    // 1/240 s floor, which also keeps pickAt from dividing by zero.
    const double previous = last == lastMove_.end() ? now : last->second;
    lastMove_[id] = now;
    const StringPath3 path{zones_, wires_};
    const auto crossings = path.crossings(from, point);
    if (crossings.empty()) return stage->release(id);

    const QPointF d = point - from;
    const double dt = std::max(now - previous, 1.0 / 240);
    for (const auto& [zone, at] : crossings) {
        if (zone.n < 0 || !zone.wire || wires_.empty()) {
            stage->release(id);
            continue;
        }
        // Wires can share an id, so the match also needs the length: a brush zone takes the
        // full-length wire, another zone the one that is not.
        const auto wire = std::find_if(wires_.begin(), wires_.end(), [&](const StringWire3& w) {
            return w.id == *zone.wire && w.fullLength == zone.brush;
        });
        if (wire == wires_.end()) {
            stage->release(id);
            continue;
        }
        stage->pickString(id, zone, pickAt(*wire, zone, at, d, dt));
    }
    // A drag that has ended beyond the last crossed zone must not keep that zone's note held.
    if (!strings::contains(crossings.back().first.rect, point)) stage->release(id);
}

}  // namespace quillmar::strings
