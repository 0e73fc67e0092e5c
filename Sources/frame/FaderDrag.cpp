/*
 * Relays the gesture's decisions as signals; `dragging` already reads true when the first write's
 * `draggingChanged` and `begin` go out.
 */
#include "frame/FaderDrag.h"

namespace quillmar::frame {

void FaderDrag::change(double x, double width, double current) {
    FaderGesture::Step step = gesture_.change(x, width, current);
    if (!step.write) return;
    if (step.begin) {
        emit draggingChanged();
        emit begin();
    }
    emit write(*step.write);
}

void FaderDrag::end() {
    if (!gesture_.dragging) return;
    gesture_.end();
    emit draggingChanged();
}

}  // namespace quillmar::frame
