/*
 * Presents a key of the keyboard canvas to assistive technology as a button with actions. The
 * accessible interface stores nothing of its own: each query asks the key item, which in turn asks
 * its canvas, and an action travels the same way to the canvas's preview. Constructing the first
 * key registers the factory that creates these interfaces. A key with no canvas stays valid but is
 * disabled, has an empty hint and ignores previews.
 */
#include "instruments/AccessibleKey3.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QQuickWindow>

#include "instruments/InstrumentViews3.h"

namespace quillmar::instrument {

namespace {

class AccessibleKeyInterface3 final : public QAccessibleObject, public QAccessibleActionInterface {
public:
    explicit AccessibleKeyInterface3(AccessibleKey3* key) : QAccessibleObject(key) {}

    // The cast holds because the constructor accepts no other type. `object()` turns null once the
    // item is destroyed, which `isValid()` reports; the queries here need a live item.
    AccessibleKey3* key() const { return static_cast<AccessibleKey3*>(object()); }

    QWindow* window() const override { return key()->window(); }

    // The nearest ancestor that assistive technology sees, else the window.
    QAccessibleInterface* parent() const override {
        // The walk stops at the content item, so that the window's own interface is the parent
        // when no ancestor has one. Ancestors without an interface are skipped.
        QQuickItem* content = key()->window() ? key()->window()->contentItem() : nullptr;
        for (QQuickItem* p = key()->parentItem(); p && p != content; p = p->parentItem()) {
            if (QAccessibleInterface* found = QAccessible::queryAccessibleInterface(p)) return found;
        }
        return key()->window() ? QAccessible::queryAccessibleInterface(key()->window()) : nullptr;
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QAccessible::Role role() const override { return QAccessible::Button; }
    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name:
            return key()->label();
        case QAccessible::Description:
            return key()->hint();
        default:
            return {};
        }
    }
    QRect rect() const override {
        const AccessibleKey3* k = key();
        if (!k->window()) return {};
        const QPointF origin = k->mapToGlobal(QPointF(0, 0));
        // Rounds outwards so that the whole key is covered: a left edge of 10.4 and a width of
        // 20.2 reach 30.6, giving 10 to 31.
        return QRectF(origin, QSizeF(k->width(), k->height())).toAlignedRect();
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.disabled = !key()->keyEnabled();
        s.invisible = !key()->isVisible();
        s.focusable = true;
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // Without this branch the base class returns null and no action would be found. The cast
        // to the action base must come before the conversion to void*, because that base lies at
        // another address within the object.
        if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        return QAccessibleObject::interface_cast(type);
    }

    QStringList actionNames() const override {
        QStringList names{pressAction()};
        // Offered only in answer mode, whereas press is listed even for a disabled key.
        if (key()->answerMode()) names << key()->answerAction();
        return names;
    }
    QString localizedActionName(const QString& name) const override {
        // The answer action's name is already in the interface language; only Qt's standard press
        // name needs translating.
        return name == pressAction() ? QAccessibleActionInterface::localizedActionName(name) : name;
    }
    QString localizedActionDescription(const QString& name) const override {
        return name == pressAction() ? key()->hint() : name;
    }
    void doAction(const QString& name) override {
        // A client may act on a state or list of actions it read earlier, so the enabled state and
        // the answer mode are checked again here. An unknown name does nothing.
        if (!key()->keyEnabled()) return;
        if (name == pressAction())
            key()->preview(false);
        else if (key()->answerMode() && name == key()->answerAction())
            key()->preview(true);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* keyFactory(const QString&, QObject* object) {
    if (auto* key = qobject_cast<AccessibleKey3*>(object)) return new AccessibleKeyInterface3(key);
    // Null tells Qt that this factory does not handle the object, so the others are asked.
    return nullptr;
}

}  // namespace

AccessibleKey3::AccessibleKey3(QQuickItem* parent) : QQuickItem(parent) {
    // Factories installed last are asked first: by now Qt Quick has installed its own, which would take
    // this item as a plain one.
    static const bool installed = [] {
        // The initializer of a static local runs once, so the factory is installed once however
        // many keys are made.
        QAccessible::installFactory(keyFactory);
        return true;
    }();
    (void)installed;
}

QObject* AccessibleKey3::canvasObject() const { return canvas_.data(); }

void AccessibleKey3::setCanvas(QObject* canvas) {
    // An object of another type becomes null here and leaves the key without a canvas, just as
    // passing null does.
    auto* c = qobject_cast<KeyboardCanvas3*>(canvas);
    if (c == canvas_) return;
    // Without this, layout changes of the former canvas would go on sending events for this key.
    if (canvas_) disconnect(canvas_, nullptr, this, nullptr);
    canvas_ = c;
    if (canvas_) {
        connect(canvas_, &KeyboardCanvas3::layoutChanged, this, [this] {
            QAccessible::State changed;
            // Marks which part of the state may have changed, not its new value; clients read that
            // from `state()`.
            changed.disabled = true;
            QAccessibleStateChangeEvent event(this, changed);
            QAccessible::updateAccessibility(&event);
        });
    }
    emit canvasChanged();
}

QString AccessibleKey3::hint() const { return canvas_ ? canvas_->keyHint() : QString(); }
bool AccessibleKey3::answerMode() const { return canvas_ && canvas_->answerMode(); }
bool AccessibleKey3::keyEnabled() const { return canvas_ && canvas_->keysEnabled(); }
// This text is also what `doAction` compares with, so the list of actions and the comparison must
// both take it from here. Without a canvas it is the Chinese one.
QString AccessibleKey3::answerAction() const { return answerActionName(canvas_ && canvas_->english()); }

QString AccessibleKey3::answerActionName(bool english) {
    return english ? QStringLiteral("Play as my answer") : QStringLiteral("作为回答");
}

void AccessibleKey3::preview(bool answer) {
    if (canvas_) canvas_->preview(pitch_, answer);
}

}  // namespace quillmar::instrument
