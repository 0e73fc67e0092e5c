#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include "routing/LoopPermission3.h"

namespace quillmar::routing {

// A permission the test grants or refuses; it answers through the event loop as the real one does.
class FakeLoopPermission3 final : public LoopPermission3 {
public:
    explicit FakeLoopPermission3(bool granted = true) : granted_(granted) {}

    void setGranted(bool granted) { granted_ = granted; }
    int requests() const { return requests_; }

    void request(Answer answer) override {
        ++requests_;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [answer = std::move(answer), granted = granted_] { if (answer) answer(granted); },
            Qt::QueuedConnection);
    }

private:
    bool granted_;
    int requests_ = 0;
};

}  // namespace quillmar::routing
