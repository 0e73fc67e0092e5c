/*
 * Drives animation from a window's own frames: each afterAnimating signal runs frame, which calls
 * `update` and requests the next frame, so the loop sustains itself until invalidate.
 */
#include "frame/BlueprintTicks3.h"

#include <chrono>

namespace quillmar::frame {

double mediaTime() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void BlueprintTicks3::attach(QQuickWindow* window) {
    // Drops the old connection first, so attaching the same window again does not tick twice per
    // frame.
    invalidate();
    window_ = window;
    if (!window) return;
    // afterAnimating comes on the GUI thread once per frame, before the frame is drawn.
    link_ = connect(window, &QQuickWindow::afterAnimating, this, [this] { frame(mediaTime()); });
    // Starts the loop; an idle window would draw no frame to begin it.
    window->update();
}

void BlueprintTicks3::invalidate() {
    if (link_) disconnect(link_);
    link_ = {};
    window_.clear();
}

void BlueprintTicks3::frame(double timestamp) {
    if (update) update(timestamp);
    // Tested after the callback, which may itself have called invalidate.
    if (window_ && link_) window_->update();
}

BlueprintDisplay3::BlueprintDisplay3(QQuickItem* parent) : QQuickItem(parent) {
    setAcceptedMouseButtons(Qt::NoButton);
    ticks_.update = [this](double t) { emit tick(t); };
}

BlueprintDisplay3::~BlueprintDisplay3() {
    // The callback captures this item, so it is cleared before teardown goes on.
    ticks_.update = nullptr;
    ticks_.invalidate();
}

void BlueprintDisplay3::itemChange(ItemChange change, const ItemChangeData& value) {
    if (change == ItemSceneChange) {
        if (value.window) {
            ticks_.attach(value.window);
        } else {
            ticks_.invalidate();
        }
    }
    QQuickItem::itemChange(change, value);
}

}  // namespace quillmar::frame
