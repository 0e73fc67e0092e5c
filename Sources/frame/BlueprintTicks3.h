#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <functional>

namespace quillmar::frame {

// Seconds on the monotonic media clock that playback feedback and the frame ticker share.
double mediaTime();

// Calls `update` once per frame of the window it is attached to, with the frame's monotonic timestamp,
// and keeps the frames coming while it is attached and has an update (as a display link does).
class BlueprintTicks3 : public QObject {
    Q_OBJECT

public:
    explicit BlueprintTicks3(QObject* parent = nullptr) : QObject(parent) {}
    ~BlueprintTicks3() override { invalidate(); }

    std::function<void(double)> update;

    // Leaves the window attached before (if any) and follows `window`'s frames.
    void attach(QQuickWindow* window);
    // Stops following frames.
    void invalidate();
    QQuickWindow* window() const { return window_; }

    // One frame at `timestamp` seconds: calls `update` and asks the window for the next frame.
    void frame(double timestamp);

private:
    QPointer<QQuickWindow> window_;
    QMetaObject::Connection link_;
};

// An item that ticks once per frame of its window for as long as it is in a window: QML handles `tick`
// (a timestamp in seconds) to move an animation such as a camera flight on.
class BlueprintDisplay3 : public QQuickItem {
    Q_OBJECT

public:
    explicit BlueprintDisplay3(QQuickItem* parent = nullptr);
    ~BlueprintDisplay3() override;

    const BlueprintTicks3& ticks() const { return ticks_; }

signals:
    void tick(double timestamp);

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    BlueprintTicks3 ticks_;
};

}  // namespace quillmar::frame
