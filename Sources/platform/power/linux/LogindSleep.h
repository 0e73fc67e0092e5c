#pragma once

#include <QObject>

#include <functional>
#include <mutex>

namespace quillmar::platform {

// Receives logind's signal on the main thread and passes it on until it is cut off.
class LogindSleepReceiver : public QObject {
    Q_OBJECT

public:
    explicit LogindSleepReceiver(std::function<void()> onSleep) : onSleep_(std::move(onSleep)) {}
    // After this returns the callback never runs again.
    void cut() {
        std::lock_guard guard(lock_);
        onSleep_ = nullptr;
    }

public slots:
    void prepare(bool start) {
        if (!start) return;  // waking up
        std::lock_guard guard(lock_);
        if (onSleep_) onSleep_();
    }

private:
    std::mutex lock_;
    std::function<void()> onSleep_;
};

}  // namespace quillmar::platform
