#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QVariantList>

#include <optional>

#include "platform/defaults/Defaults.h"
#include "window/StudioMenuTarget3.h"

namespace quillmar::window {

// The studio menu of a window's menu bar: "All tools…", the way back to the arrangement while the pattern
// workspace has the focus, and otherwise the tools the focused target's policy allows now. It reads the
// window's focused values and follows the "english" setting (the language switch while it holds none).
class StudioMenus3 : public QObject {
    Q_OBJECT
    Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(bool english READ english NOTIFY itemsChanged)
    Q_PROPERTY(QString title READ title NOTIFY itemsChanged)
    Q_PROPERTY(bool hasTarget READ hasTarget NOTIFY itemsChanged)
    Q_PROPERTY(bool canReturnToArrangement READ canReturnToArrangement NOTIFY itemsChanged)
    // Each {kind: "tool" | "separator" | "submenu", title, tool, shortcut, entries}.
    Q_PROPERTY(QVariantList items READ items NOTIFY itemsChanged)

public:
    explicit StudioMenus3(QObject* parent = nullptr);
    StudioMenus3(platform::Defaults& defaults, QObject* parent = nullptr);

    QQuickWindow* window() const { return window_; }
    void setWindow(QQuickWindow* window);
    bool english() const;
    QString title() const;
    bool hasTarget() const;
    bool canReturnToArrangement() const;
    QVariantList items() const;
    StudioMenuLayout3 layout() const;

    Q_INVOKABLE void directory();
    Q_INVOKABLE void returnToArrangement();
    // Opens the tool through the target focused at this moment; nothing without one.
    Q_INVOKABLE void open(const QString& tool);

signals:
    void windowChanged();
    void itemsChanged();

private:
    MenuTargetSource3* source() const;
    void watchSource();
    // Says itemsChanged only when what the menu shows did change: the focus moves with every entry under
    // the pointer of an open menu, and a menu rebuilt on each move closes its submenus and loses its
    // highlight and the keys.
    void recheck();

    platform::Defaults* defaults_;
    QPointer<QQuickWindow> window_;
    QMetaObject::Connection focusWatch_;
    QMetaObject::Connection sourceWatch_;
    QPointer<MenuTargetSource3> watched_;
    QVariantList shown_;
};

}  // namespace quillmar::window
