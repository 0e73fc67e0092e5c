// Whether a control is shown whole: its rectangle lies inside its window and inside every ancestor that
// clips, so no part of it is cut off or pushed out of sight.
#pragma once

#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>

#include <cmath>
#include <string>

namespace quillmar::testing {

// The first item named `name` in the item tree under `root` (delegates included, which QObject::findChild
// does not always reach), or null.
inline QQuickItem* itemNamed(QQuickItem* root, const QString& name) {
    if (!root) return nullptr;
    if (root->objectName() == name) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = itemNamed(child, name)) return found;
    return nullptr;
}

inline std::string describe(const QRectF& r) {
    const auto n = [](double v) { return std::to_string(static_cast<long long>(std::lround(v))); };
    return "(" + n(r.x()) + ", " + n(r.y()) + " " + n(r.width()) + "x" + n(r.height()) + ")";
}

// Empty when `item` is shown whole, inside `container` too when one is given; otherwise what cuts it, with
// both rectangles in scene coordinates. `slack` allows for antialiased edges.
inline std::string clipped(const QQuickItem* item, const QQuickItem* container = nullptr, double slack = 0.5) {
    if (!item) return "no item";
    if (!item->isVisible()) return item->objectName().toStdString() + " is hidden";
    const QRectF own = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const auto outside = [&](const QRectF& box) {
        return own.left() < box.left() - slack || own.top() < box.top() - slack || own.right() > box.right() + slack ||
               own.bottom() > box.bottom() + slack;
    };
    if (own.isEmpty()) return item->objectName().toStdString() + " has no size " + describe(own);
    if (container) {
        const QRectF box = container->mapRectToScene(QRectF(0, 0, container->width(), container->height()));
        if (outside(box))
            return item->objectName().toStdString() + " " + describe(own) + " leaves its container " + describe(box);
    }
    for (const QQuickItem* up = item->parentItem(); up; up = up->parentItem()) {
        if (!up->clip()) continue;
        const QRectF box = up->mapRectToScene(QRectF(0, 0, up->width(), up->height()));
        if (outside(box))
            return item->objectName().toStdString() + " " + describe(own) + " is cut by " +
                   (up->objectName().isEmpty() ? std::string(up->metaObject()->className())
                                               : up->objectName().toStdString()) +
                   " " + describe(box);
    }
    if (const QQuickWindow* window = item->window()) {
        const QRectF box(0, 0, window->width(), window->height());
        if (outside(box)) return item->objectName().toStdString() + " " + describe(own) + " leaves the window " + describe(box);
    }
    return {};
}

}  // namespace quillmar::testing
