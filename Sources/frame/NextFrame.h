#pragma once
// A call at the swap of a window's next whole frame: the first frame whose scene is synchronized after
// this call, so it shows every item made before the call. It runs once, on the render thread, at the
// swap itself (a start-up mark must not wait for the main thread to hear of the frame).
#include <QQuickWindow>

#include <functional>

namespace quillmar::frame {

void atNextFrame(QQuickWindow* window, std::function<void()> onRenderThread);

}  // namespace quillmar::frame
