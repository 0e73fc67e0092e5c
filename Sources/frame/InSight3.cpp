#include "frame/InSight3.h"

#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillmar::frame {

namespace {

// Frames a reveal may take before it gives up: enough for a sheet to open and lay itself out.
constexpr int revealFrames = 60;
// How far apart the places a notice tries are.
constexpr qreal clearStep = 4;

bool isField(const QQuickItem* item) {
    return (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")) &&
           !item->property("readOnly").toBool();
}

bool isControl(const QQuickItem* item) {
    if (isField(item)) return true;
    for (const char* type : {"QQuickAbstractButton", "QQuickSlider", "QQuickRangeSlider", "QQuickDial", "QQuickSpinBox",
                             "QQuickComboBox", "QQuickTumbler"})
        if (item->inherits(type)) return true;
    return false;
}

void collect(QQuickItem* item, const QQuickItem* except, QRectF clip, QList<QRectF>& out) {
    if (item == except || !item->isVisible() || item->opacity() <= 0.01) return;
    const QRectF at = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    if (isControl(item)) {
        const QRectF shown = at.intersected(clip);
        if (!shown.isEmpty()) out << shown;
        return;
    }
    // Behind a disabled container (the desk under an open card) nothing can be reached.
    if (!item->isEnabled()) return;
    if (item->clip()) clip = clip.intersected(at);
    if (clip.isEmpty()) return;
    for (QQuickItem* child : item->childItems()) collect(child, except, clip, out);
}

qreal number(const QObject* o, const char* name) { return o->property(name).toDouble(); }

// The position along one axis of a scrolling view (content coordinates at its top or left edge) that holds
// [from, to] inside [shownFrom, shownTo] of the view, within the view's range.
qreal holding(qreal position, qreal from, qreal to, qreal shownFrom, qreal shownTo, qreal least, qreal most) {
    qreal next = position;
    if (to > next + shownTo) next = to - shownTo;
    if (from < next + shownFrom) next = from - shownFrom;
    return std::clamp(next, least, std::max(least, most));
}

}  // namespace

InSight3::InSight3(QObject* parent) : QObject(parent) {}

bool InSight3::reveal(QQuickItem* item) {
    if (!item || !item->window() || !item->isVisible()) return true;
    // First inside each view, innermost first, then inside the part of each that the window shows: an
    // inner view may lie out of the window until an outer one has moved.
    const bool within = holdIn(item, false);
    return holdIn(item, true) && within;
}

bool InSight3::holdIn(QQuickItem* item, bool windowEdges) {
    QQuickWindow* window = item->window();
    bool held = true;
    for (QQuickItem* view = item->parentItem(); view; view = view->parentItem()) {
        if (!view->inherits("QQuickFlickable")) continue;
        auto* content = view->property("contentItem").value<QQuickItem*>();
        if (!content) continue;
        // A view taller than a short window reaches past its edge.
        QRectF shown(0, 0, view->width(), view->height());
        if (windowEdges) shown &= view->mapRectFromScene(QRectF(0, 0, window->width(), window->height()));
        if (shown.isEmpty()) continue;
        QRectF target = item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
        if (target.height() > shown.height() || target.width() > shown.width()) {
            const QVariant cursor = item->property("cursorRectangle");
            if (cursor.canConvert<QRectF>() && isField(item)) {
                target = item->mapRectToItem(content, cursor.toRectF());
            } else {
                target.setHeight(std::min(target.height(), shown.height()));
                target.setWidth(std::min(target.width(), shown.width()));
            }
        }
        const qreal x = number(view, "contentX"), y = number(view, "contentY");
        const qreal nextY = holding(y, target.top(), target.bottom(), shown.top(), shown.bottom(),
                                    number(view, "originY") - number(view, "topMargin"),
                                    number(view, "originY") + number(view, "contentHeight") +
                                        number(view, "bottomMargin") - view->height());
        const qreal nextX = holding(x, target.left(), target.right(), shown.left(), shown.right(),
                                    number(view, "originX") - number(view, "leftMargin"),
                                    number(view, "originX") + number(view, "contentWidth") +
                                        number(view, "rightMargin") - view->width());
        if (std::abs(nextY - y) >= 0.5) {
            view->setProperty("contentY", nextY);
            held = false;
        }
        if (std::abs(nextX - x) >= 0.5) {
            view->setProperty("contentX", nextX);
            held = false;
        }
        // A view whose content size is not yet known cannot hold it where it will.
        const QRectF now = shown.translated(number(view, "contentX"), number(view, "contentY"));
        if (target.top() < now.top() - 0.5 || target.bottom() > now.bottom() + 0.5) held = false;
    }
    return held;
}

void InSight3::keepRevealing(QQuickItem* item) {
    QQuickWindow* window = item ? item->window() : nullptr;
    if (!window) return;
    pending_[window] = Pending{item, revealFrames, 0};
    if (!known_.contains(window)) {
        known_.insert(window);
        connect(window, &QObject::destroyed, this, [this, window] {
            pending_.remove(window);
            frames_.remove(window);
            known_.remove(window);
        });
    }
    if (!frames_.contains(window))
        frames_[window] = connect(window, &QQuickWindow::afterAnimating, this, [this, window] { frame(window); },
                                  Qt::DirectConnection);
    frame(window);
}

void InSight3::frame(QQuickWindow* window) {
    auto it = pending_.find(window);
    if (it == pending_.end()) return;
    Pending& p = *it;
    const bool placed = p.item && p.item->window() == window && p.item->isVisible() && p.item->width() > 0 &&
                        p.item->height() > 0;
    const bool held = placed && reveal(p.item);
    p.heldFrames = held ? p.heldFrames + 1 : 0;
    if (!p.item || p.heldFrames >= 2 || --p.framesLeft <= 0) {
        stop(window);
        return;
    }
    window->update();
}

void InSight3::stop(QQuickWindow* window) {
    pending_.remove(window);
    disconnect(frames_.take(window));
}

void InSight3::followFocus(QQuickWindow* window) {
    if (!window) return;
    connect(window, &QQuickWindow::activeFocusItemChanged, this, &InSight3::focusMoved, Qt::UniqueConnection);
}

void InSight3::focusMoved() {
    auto* window = qobject_cast<QQuickWindow*>(sender());
    if (!window) return;
    QQuickItem* focus = window->activeFocusItem();
    // A field pressed with the pointer is in sight already, and its cursor moves to the press only after
    // the focus: revealing the old cursor would scroll a long text away from under the pointer.
    if (focus && isField(focus) && QGuiApplication::mouseButtons() == Qt::NoButton) {
        keepRevealing(focus);
        return;
    }
    // The keyboard left the field it was revealing.
    auto it = pending_.find(window);
    if (it != pending_.end() && it->item && isField(it->item) && it->item != focus) stop(window);
}

QList<QRectF> InSight3::controls(QQuickWindow* window, const QQuickItem* except) {
    QList<QRectF> out;
    QQuickItem* root = window ? window->contentItem() : nullptr;
    while (root && root->parentItem()) root = root->parentItem();
    if (root) collect(root, except, QRectF(0, 0, window->width(), window->height()), out);
    return out;
}

qreal InSight3::clearY(QQuickItem* item, qreal from, qreal toward) {
    QQuickItem* parent = item ? item->parentItem() : nullptr;
    if (!parent || !item->window()) return from;
    const QList<QRectF> taken = controls(item->window(), item);
    const qreal step = toward < from ? -clearStep : clearStep;
    const int steps = int(std::floor(std::abs(toward - from) / clearStep));
    qreal best = from, least = std::numeric_limits<qreal>::max();
    for (int i = 0; i <= steps; ++i) {
        const qreal y = from + i * step;
        const QRectF at = parent->mapRectToScene(QRectF(item->x(), y, item->width(), item->height()));
        qreal covered = 0;
        for (const QRectF& control : taken) {
            const QRectF both = at.intersected(control);
            if (!both.isEmpty()) covered += both.width() * both.height();
        }
        if (covered <= 0) return y;
        if (covered < least) {
            least = covered;
            best = y;
        }
    }
    return best;
}

}  // namespace quillmar::frame
