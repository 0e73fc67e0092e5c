#include "frame/WindowShell3.h"

namespace quillmar::frame {

namespace {
WindowShell3& installed() {
    static WindowShell3 shell;
    return shell;
}
}  // namespace

void setWindowShell(WindowShell3 shell) { installed() = std::move(shell); }

const WindowShell3& windowShell() { return installed(); }

WindowRegistry3& WindowRegistry3::shared() {
    static WindowRegistry3* const registry = new WindowRegistry3;
    return *registry;
}

void WindowRegistry3::add(const QString& identifier, QQuickWindow* window) { windows_.insert(identifier, window); }

bool WindowRegistry3::open(const QString& identifier) {
    QQuickWindow* window = windows_.value(identifier);
    if (!window) return false;
    window->show();
    window->raise();
    window->requestActivate();
    return true;
}

}  // namespace quillmar::frame
