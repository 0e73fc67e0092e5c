#include "frame/PopupShield3.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickItem>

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
constexpr int closeOnEscape = 0x10;

// The popup's close policy as its flag bits (a flags type QVariant does not turn into an int).
int closePolicy(QObject* popup) {
    const QVariant policy = popup->property("closePolicy");
    if (!policy.isValid()) return 0;
    if (QVariant asInt = policy; asInt.convert(QMetaType::fromType<int>())) return asInt.toInt();
    if (policy.metaType().sizeOf() == sizeof(int)) return *static_cast<const int*>(policy.constData());
    return 0;
}

// The menu bar headings of a window.
void headings(QQuickItem* item, QList<QQuickItem*>& out) {
    if (!item || !item->isVisible()) return;
    if (item->inherits("QQuickMenuBarItem")) {
        out << item;
        return;
    }
    for (QQuickItem* child : item->childItems()) headings(child, out);
}

QObject* menuOf(QQuickItem* heading) { return heading->property("menu").value<QObject*>(); }

bool shown(QObject* menu) { return menu && menu->property("visible").toBool(); }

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

QObject* PopupShield3::closedByEscape(QQuickWindow* window) {
    QQuickItem* overlay = overlayOf(window);
    if (!overlay) return nullptr;
    QQuickItem* focused = window->activeFocusItem();
    QObject* top = nullptr;
    qreal topZ = 0;
    for (QQuickItem* item : overlay->childItems()) {
        if (!item->isVisible()) continue;
        // The keys are in a popup: it closes on its own Escape, or keeps the key for its field.
        if (focused && (item == focused || item->isAncestorOf(focused))) return nullptr;
        QObject* popup = popupOf(item);
        if (!popup || popup->inherits("QQuickToolTip") || popup->property("modal").toBool()) continue;
        if (!(closePolicy(popup) & closeOnEscape)) continue;
        // Later children of the overlay at the same z lie above the earlier ones.
        if (!top || item->z() >= topZ) {
            top = popup;
            topZ = item->z();
        }
    }
    return top;
}

bool PopupShield3::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_) return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QList<QObject*> closing = closedBy(window_, mouse->scenePosition());
        if (closing.isEmpty()) return false;
        for (QObject* popup : closing) QMetaObject::invokeMethod(popup, "close");
        swallowing_ = true;
        return true;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Escape && key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Space) return false;
        QList<QQuickItem*> bar;
        headings(window_->contentItem(), bar);
        for (QQuickItem* heading : bar) {
            QObject* menu = menuOf(heading);
            if (!shown(menu)) continue;
            closingByKey_.insert(menu, heading);
            connect(menu, SIGNAL(closed()), this, SLOT(barMenuClosed()), Qt::UniqueConnection);
        }
        if (key != Qt::Key_Escape) return false;
        QObject* popup = closedByEscape(window_);
        if (!popup) return false;
        QMetaObject::invokeMethod(popup, "close");
        return true;
    }
    case QEvent::MouseMove:
        return swallowing_ && static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton;
    case QEvent::MouseButtonRelease:
        if (!swallowing_) return false;
        if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton) swallowing_ = false;
        return true;
    default:
        return false;
    }
}

void PopupShield3::barMenuClosed() {
    QObject* menu = sender();
    if (!menu) return;
    disconnect(menu, SIGNAL(closed()), this, SLOT(barMenuClosed()));
    const QPointer<QQuickItem> heading = closingByKey_.take(menu);
    // Closed some other way, or the bar already let go of its heading: the bar knows the menu is shut.
    if (!heading || !window_ || shown(menu) || !heading->isEnabled() || !heading->property("highlighted").toBool() ||
        !heading->property("hovered").toBool())
        return;
    // The heading's trigger on a bar that counts its menu open shuts it, which the bar then knows; it also
    // gives the heading the keys, which go back to where the menu left them.
    const QPointer<QQuickItem> focused = window_->activeFocusItem();
    QMetaObject::invokeMethod(heading, "triggered");
    if (focused && window_->activeFocusItem() != focused) focused->forceActiveFocus();
}

}  // namespace quillmar::frame
