/*
 * Enlarges the host window when this item becomes visible and puts it back when the item is hidden
 * or destroyed. itemChange drives both: enlarge records the window and its two frames, and restore
 * consumes that record. While a record exists, enlarge does nothing.
 */
#include "patterns/StrudelWindow3.h"

#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace quillmar::patterns {

StrudelWindow3::StrudelWindow3(QQuickItem* parent) : QQuickItem(parent) {
    setAcceptedMouseButtons(Qt::NoButton);
    setEnabled(false);
}

StrudelWindow3::~StrudelWindow3() { restore(); }

// Both limits must be met to stay, so 1200 × 500 still grows. On a free area of 1920 × 1040 at 0,
// 0, an 800 × 600 frame at 400, 200 becomes 1300 × 840 at 150, 80.
QRect StrudelWindow3::expanded(const QRect& frame, const QRect& visible) {
    if (frame.width() >= 1000 && frame.height() >= 640) return frame;
    const double width = std::max<double>(frame.width(), std::min(visible.width(), 1300));
    const double height = std::max<double>(frame.height(), std::min(visible.height(), 840));
    const double right = visible.x() + visible.width(), bottom = visible.y() + visible.height();
    const double centreX = frame.x() + frame.width() / 2.0, centreY = frame.y() + frame.height() / 2.0;
    // The left edge is applied last, so it wins when the frame is wider than the free area.
    const double x = std::max<double>(std::min(right - width, centreX - width / 2), visible.x());
    const double y = std::max<double>(std::min(bottom - height, centreY - height / 2), visible.y());
    // Rounded outwards to whole pixels.
    const int left = static_cast<int>(std::floor(x)), top = static_cast<int>(std::floor(y));
    return {left, top, static_cast<int>(std::ceil(x + width)) - left, static_cast<int>(std::ceil(y + height)) - top};
}

void StrudelWindow3::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    // The studio keeps the workspace mounted while it is hidden: showing it is when it "appears".
    if (change == ItemVisibleHasChanged || change == ItemSceneChange) {
        if (isVisible() && window())
            QTimer::singleShot(0, this, [self = QPointer<StrudelWindow3>(this)] {
                if (self) self->enlarge();
            });
        else if (!isVisible())
            restore();
    }
}

void StrudelWindow3::enlarge() {
    QQuickWindow* window = this->window();
    if (!window || owner_ || frames_ || !isVisible() || !window->screen()) return;
    const bool resizable = window->minimumSize() != window->maximumSize();
    if (!resizable || (window->windowStates() & (Qt::WindowFullScreen | Qt::WindowMaximized))) return;
    const QRect before = window->geometry();
    const QRect target = expanded(before, window->screen()->availableGeometry());
    if (target == before) return;
    owner_ = window;
    window->setGeometry(target);
    // Stores the frame the window reports, not the requested one, because restore looks for an
    // exact match.
    frames_ = Frames{before, window->geometry()};
}

void StrudelWindow3::restore() {
    if (!owner_ || !frames_) return;
    QQuickWindow* window = owner_;
    const Frames frames = *frames_;
    // Cleared before the checks below, so a window left where the user put it is also forgotten
    // and a later showing starts afresh.
    owner_ = nullptr;
    frames_.reset();
    if (window->geometry() != frames.enlarged || (window->windowStates() & Qt::WindowFullScreen)) return;
    // The old frame may lie on a screen area that is gone; moving there would hide the window.
    if (!window->screen() || !window->screen()->availableGeometry().intersects(frames.original)) return;
    window->setGeometry(frames.original);
}

}  // namespace quillmar::patterns
