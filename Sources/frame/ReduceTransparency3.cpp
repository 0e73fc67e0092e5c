/*
 * Caches the desktop's answer in one flag: a new source or its change signal leads to reload,
 * which announces only real differences. The QML view keeps no state and relays the shared
 * object's signal.
 */
#include "frame/ReduceTransparency3.h"

namespace quillmar::frame {

ReduceTransparency3::ReduceTransparency3(std::unique_ptr<TransparencySource3> desktop, QObject* parent)
    : QObject(parent) {
    setSource(std::move(desktop));
}

ReduceTransparency3& ReduceTransparency3::shared() {
    static ReduceTransparency3* const instance = new ReduceTransparency3(desktopTransparencySource());
    return *instance;
}

void ReduceTransparency3::setSource(std::unique_ptr<TransparencySource3> source) {
    // Assigning deletes the former source, and its connection goes with it.
    desktop_ = std::move(source);
    if (desktop_) connect(desktop_.get(), &TransparencySource3::changed, this, &ReduceTransparency3::reload);
    reload();
}

void ReduceTransparency3::reload() {
    const bool now = desktop_ && desktop_->opaque().value_or(false);
    if (now == opaque_) return;
    opaque_ = now;
    emit changed();
}

ReduceTransparencyView::ReduceTransparencyView(QObject* parent) : QObject(parent) {
    connect(&ReduceTransparency3::shared(), &ReduceTransparency3::changed, this, &ReduceTransparencyView::changed);
}

}  // namespace quillmar::frame
