/*
 * Grants microphone access on request, but posts the answer through the application's event loop,
 * so `request` returns before the caller hears it.
 */
#include "routing/LoopPermission3.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "core/Lang.h"

namespace quillmar::routing {

namespace {

class Granted final : public LoopPermission3 {
public:
    void request(Answer answer) override {
        // An empty `answer` is skipped, because calling an empty std::function throws.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [answer = std::move(answer)] { if (answer) answer(true); },
            Qt::QueuedConnection);
    }
};

}  // namespace

std::unique_ptr<LoopPermission3> LoopPermission3::standard() {
    return std::make_unique<Granted>();
}

std::string LoopPermission3::refusedText() {
    return tr2("请允许访问麦克风。", "Allow microphone access in System Settings.");
}

}  // namespace quillmar::routing
