#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QSet>

namespace quillmar::frame {

// Keeps what a person works with in sight in a window smaller than its views: an item brought into view
// through every scrolling view around it (a field that takes the keyboard, a result that appears), and a
// passing notice placed where it covers no control.
class InSight3 : public QObject {
    Q_OBJECT

public:
    explicit InSight3(QObject* parent = nullptr);

    // Moves each scrolling view around `item`, innermost first, just far enough to hold it inside the
    // part of that view the window shows; an item taller or wider than that part shows its text cursor
    // (when it has one) or its start. Whether every view held it already, so that nothing moved.
    Q_INVOKABLE static bool reveal(QQuickItem* item);
    // Reveals `item` on each of the window's next frames until it is laid out and held on two frames in
    // a row, for a bounded number of frames: a view that has just opened places its rows, and the scrolls
    // around it learn their content size, a frame or more later. A later call in the same window, or the
    // keyboard moving on, ends it, so a person who scrolls away is not followed.
    Q_INVOKABLE void keepRevealing(QQuickItem* item);
    // From now on a text field of `window` that takes the keyboard (by Tab, a click or a view opening
    // on it) is kept revealed.
    Q_INVOKABLE void followFocus(QQuickWindow* window);

    // The y (in the parent's coordinates of `item`) nearest to `from`, stepping toward `toward`, at which
    // `item` covers no control of its window that a person can see and reach; the one covering the least
    // of them when there is none.
    Q_INVOKABLE static qreal clearY(QQuickItem* item, qreal from, qreal toward);

    // The scene rectangles of the controls (buttons, fields, sliders) of `window` that a person can see and
    // reach: shown, not cut away by a clipping view, not inside a disabled container, leaving out `except`
    // and what it holds. A disabled control still counts: it is what the person may reach next.
    static QList<QRectF> controls(QQuickWindow* window, const QQuickItem* except = nullptr);

private:
    struct Pending {
        QPointer<QQuickItem> item;
        int framesLeft = 0;
        int heldFrames = 0;
    };
    // One pass of the reveal, inside each view or inside the part of it the window shows.
    static bool holdIn(QQuickItem* item, bool windowEdges);
    void frame(QQuickWindow* window);
    void stop(QQuickWindow* window);
    void focusMoved();
    QHash<QQuickWindow*, Pending> pending_;
    QHash<QQuickWindow*, QMetaObject::Connection> frames_;
    QSet<QQuickWindow*> known_;
};

}  // namespace quillmar::frame
