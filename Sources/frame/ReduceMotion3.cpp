/*
 * Works out one reduce-motion flag from the desktop source or, when that gives no answer, from the
 * stored setting, and signals only real changes. The shared instance passes the flag on to the
 * motion table and to the per-engine QML views.
 */
#include "frame/ReduceMotion3.h"

#include "frame/MotionTable3.h"

namespace quillmar::frame {

ReduceMotion3::ReduceMotion3(std::unique_ptr<MotionSource3> desktop, platform::Defaults& defaults, QObject* parent)
    : QObject(parent), desktop_(std::move(desktop)), defaults_(defaults) {
    if (desktop_) connect(desktop_.get(), &MotionSource3::changed, this, &ReduceMotion3::reload);
    reload();
}

ReduceMotion3& ReduceMotion3::shared() {
    static ReduceMotion3* const instance = [] {
        // The constructor's first reload signals before anyone is connected, so the initial value
        // is handed over by hand.
        auto* made = new ReduceMotion3(desktopMotionSource(), platform::defaults());
        // The curves QML animates with follow this flag.
        MotionTable3::shared()->setReduced(made->reduced());
        QObject::connect(made, &ReduceMotion3::reducedChanged, MotionTable3::shared(), &MotionTable3::setReduced);
        return made;
    }();
    return *instance;
}

void ReduceMotion3::reload() {
    std::optional<bool> desktop = desktop_ ? desktop_->reduced() : std::nullopt;
    bool now = false;
    // An answer from the desktop wins even when it is false and the stored setting is true.
    if (desktop) {
        now = *desktop;
    } else {
        const auto stored = defaults_.object(key);
        now = stored && std::holds_alternative<bool>(*stored) && std::get<bool>(*stored);
    }
    if (now == reduced_) return;
    reduced_ = now;
    emit reducedChanged(now);
}

ReduceMotionView::ReduceMotionView(QObject* parent) : QObject(parent) {
    connect(&ReduceMotion3::shared(), &ReduceMotion3::reducedChanged, this, &ReduceMotionView::reducedChanged);
}

}  // namespace quillmar::frame
