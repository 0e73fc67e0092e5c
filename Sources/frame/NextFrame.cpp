#include "frame/NextFrame.h"

#include <QList>
#include <QPointer>

#include <atomic>
#include <memory>

namespace quillmar::frame {

void atNextFrame(QQuickWindow* window, std::function<void()> onRenderThread) {
    if (!window || !onRenderThread) return;
    struct State {
        std::function<void()> call;
        // The main thread is held while a scene is synchronized: a frame synchronized after this call
        // carries what was made before it. Its swap is the next one, as a frame is swapped before the
        // next is synchronized.
        std::atomic<bool> synced{false};
        std::atomic_flag done;
        QList<QMetaObject::Connection> links;
    };
    auto state = std::make_shared<State>();
    state->call = std::move(onRenderThread);
    state->links << QObject::connect(window, &QQuickWindow::afterSynchronizing, window,
                                     [state] { state->synced = true; }, Qt::DirectConnection);
    QPointer<QQuickWindow> guard(window);
    state->links << QObject::connect(window, &QQuickWindow::frameSwapped, window, [state, guard] {
        if (!state->synced || state->done.test_and_set()) return;
        state->call();
        // The links own the state; they are cut on the window's own thread.
        QMetaObject::invokeMethod(guard.data(), [state] {
            for (const auto& link : state->links) QObject::disconnect(link);
        }, Qt::QueuedConnection);
    }, Qt::DirectConnection);
}

}  // namespace quillmar::frame
