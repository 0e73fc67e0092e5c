#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

namespace quillmar::frame {

// A press outside the open menus and popups of a window closes those that close on such a press and
// goes no further: left to the overlay, a menu closes and the same press still lands on the control
// beneath it (closing a menu over the note grid would add a note). Modal popups block on their own;
// tooltips close on presses outside their parent and are left alone.
// Escape closes the topmost open popup that closes on Escape even when the keys are not in it (a popover
// opened by a click leaves them where they were), and goes no further.
// It also keeps a menu bar as a person left it: a bar menu closed by a key (Escape, or Return on an entry)
// while the pointer rests on its heading leaves Qt's bar believing the menu still open, and the next
// click on a heading would only shut it; the bar is told the menu closed, so that click opens it.
class PopupShield3 : public QObject {
    Q_OBJECT
    Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged)

public:
    explicit PopupShield3(QObject* parent = nullptr);
    ~PopupShield3() override;

    QQuickWindow* window() const { return window_; }
    void setWindow(QQuickWindow* window);

    // The open popups a press at `scenePos` closes without reaching anything beneath; none when it lands
    // inside one of them.
    static QList<QObject*> closedBy(QQuickWindow* window, QPointF scenePos);
    // The open popup Escape closes: the topmost that closes on Escape, none when the keys are in a popup.
    static QObject* closedByEscape(QQuickWindow* window);

signals:
    void windowChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void barMenuClosed();

private:
    QPointer<QQuickWindow> window_;
    // The rest of a press that closed popups: its moves and its release reach nothing either.
    bool swallowing_ = false;
    // The headings of the bar menus open when a key came, by their menus, until those close.
    QHash<QObject*, QPointer<QQuickItem>> closingByKey_;
};

}  // namespace quillmar::frame
