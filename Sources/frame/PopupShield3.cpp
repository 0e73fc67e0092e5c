#include "frame/PopupShield3.h"

#include <QMouseEvent>
#include <QQuickItem>

#include <utility>

namespace quillmar::frame {

namespace {

QQuickItem* overlayOf(QQuickWindow* window) {
    QQuickItem* root = window ? window->contentItem() : nullptr;
    while (root && root->parentItem()) root = root->parentItem();
    if (!root) return nullptr;
    for (QQuickItem* child : root->childItems())
        if (child->inherits("QQuickOverlay")) return child;
    return nullptr;
}

// The popup a popup item shows: its content was declared inside the popup, which owns it.
QObject* popupOf(QQuickItem* item) {
    auto* content = item->property("contentItem").value<QObject*>();
    for (QObject* o = content; o; o = o->parent())
        if (o->inherits("QQuickPopup")) return o;
    return nullptr;
}

constexpr int closeOnPressOutside = 0x1;
constexpr int closeOnPressOutsideParent = 0x2;

// The popup's close policy as its flag bits (a flags type QVariant does not turn into an int).
int closePolicy(QObject* popup) {
    const QVariant policy = popup->property("closePolicy");
    if (!policy.isValid()) return 0;
    if (QVariant asInt = policy; asInt.convert(QMetaType::fromType<int>())) return asInt.toInt();
    if (policy.metaType().sizeOf() == sizeof(int)) return *static_cast<const int*>(policy.constData());
    return 0;
}

// The menu bar heading under `scenePos`, if any.
QQuickItem* headingAt(QQuickItem* item, QPointF scenePos) {
    if (!item || !item->isVisible()) return nullptr;
    if (item->inherits("QQuickMenuBarItem"))
        return item->contains(item->mapFromScene(scenePos)) ? item : nullptr;
    const QList<QQuickItem*> children = item->childItems();
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        if (QQuickItem* found = headingAt(*it, scenePos)) return found;
    return nullptr;
}

bool menuShown(QQuickItem* heading) {
    auto* menu = heading->property("menu").value<QObject*>();
    return menu && menu->property("visible").toBool();
}

}  // namespace

PopupShield3::PopupShield3(QObject* parent) : QObject(parent) {}

PopupShield3::~PopupShield3() {
    if (window_) window_->removeEventFilter(this);
}

void PopupShield3::setWindow(QQuickWindow* window) {
    if (window == window_) return;
    if (window_) window_->removeEventFilter(this);
    window_ = window;
    swallowing_ = false;
    if (window_) window_->installEventFilter(this);
    emit windowChanged();
}

QList<QObject*> PopupShield3::closedBy(QQuickWindow* window, QPointF scenePos) {
    QList<QObject*> out;
    QQuickItem* overlay = overlayOf(window);
    if (!overlay) return out;
    for (QQuickItem* item : overlay->childItems()) {
        if (!item->isVisible()) continue;
        // Inside a popup, or on a modal one's dimmer: the overlay already keeps the press where it belongs.
        if (item->contains(item->mapFromScene(scenePos))) return {};
        QObject* popup = popupOf(item);
        if (!popup || popup->inherits("QQuickToolTip") || popup->property("modal").toBool()) continue;
        const int policy = closePolicy(popup);
        if (policy & closeOnPressOutside) {
            out << popup;
        } else if (policy & closeOnPressOutsideParent) {
            // A menu of the menu bar: its heading still opens and closes it.
            auto* parent = popup->property("parent").value<QQuickItem*>();
            if (!parent || !parent->contains(parent->mapFromScene(scenePos))) out << popup;
        }
    }
    return out;
}

bool PopupShield3::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_) return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QList<QObject*> closing = closedBy(window_, mouse->scenePosition());
        if (closing.isEmpty()) {
            QQuickItem* heading = mouse->button() == Qt::LeftButton && event->type() == QEvent::MouseButtonPress
                                      ? headingAt(window_->contentItem(), mouse->scenePosition())
                                      : nullptr;
            heading_ = heading && heading->isEnabled() && !menuShown(heading) ? heading : nullptr;
            return false;
        }
        heading_ = nullptr;
        for (QObject* popup : closing) QMetaObject::invokeMethod(popup, "close");
        swallowing_ = true;
        return true;
    }
    case QEvent::MouseMove:
        return swallowing_ && static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton;
    case QEvent::MouseButtonRelease:
        if (!swallowing_) {
            // Once the bar has taken the click: a heading that was clicked and still shows no menu is
            // clicked once more, which the bar, now sure its menu is shut, answers by opening it.
            QPointer<QQuickItem> heading = std::exchange(heading_, nullptr);
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (heading && heading->contains(heading->mapFromScene(mouse->scenePosition())))
                QMetaObject::invokeMethod(
                    this,
                    [heading] {
                        if (heading && heading->isVisible() && heading->isEnabled() && !menuShown(heading))
                            QMetaObject::invokeMethod(heading, "triggered");
                    },
                    Qt::QueuedConnection);
            return false;
        }
        if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton) swallowing_ = false;
        return true;
    default:
        return false;
    }
}

}  // namespace quillmar::frame
