/*
 * Holds the process's window shell and its windows by identifier, where a window is either added
 * ready-made or produced by a maker on first lookup.
 */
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

void WindowRegistry3::add(const QString& identifier, QQuickWindow* window) {
    // An identifier has a window or a maker from its latest registration, so the earlier kind is
    // dropped.
    makers_.remove(identifier);
    windows_.insert(identifier, window);
}

void WindowRegistry3::addMaker(const QString& identifier, Maker make) {
    windows_.remove(identifier);
    makers_.insert(identifier, std::move(make));
}

QQuickWindow* WindowRegistry3::window(const QString& identifier) {
    if (QQuickWindow* made = windows_.value(identifier)) return made;
    const auto maker = makers_.constFind(identifier);
    if (maker == makers_.constEnd() || !*maker) return nullptr;
    // The maker may look windows up itself, so it runs on a copy.
    const Maker make = *maker;
    QQuickWindow* made = make();
    // A failed make is not stored and the maker stays registered, so the next lookup tries again.
    if (made) windows_.insert(identifier, made);
    return made;
}

bool WindowRegistry3::open(const QString& identifier) {
    QQuickWindow* window = this->window(identifier);
    if (!window) return false;
    window->show();
    // show() alone would leave an already visible window behind others.
    window->raise();
    window->requestActivate();
    return true;
}

}  // namespace quillmar::frame
