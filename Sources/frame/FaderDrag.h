#pragma once

#include <QObject>
#include <QQmlEngine>

#include "frame/Fader.h"

// The fader's drag state for its QML item: the item passes pointer positions, this says when to run
// `begin` and what to write.
namespace quillmar::frame {

class FaderDrag : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool dragging READ dragging NOTIFY draggingChanged)

public:
    using QObject::QObject;

    bool dragging() const { return gesture_.dragging; }

    // Emits `begin` (first write of a drag only), then `write`, unless the value stays the same.
    Q_INVOKABLE void change(double x, double width, double current);
    Q_INVOKABLE void end();
    Q_INVOKABLE double travel(double width) const { return FaderGesture::travel(width); }
    Q_INVOKABLE double shown(double value) const { return FaderGesture::shown(value); }

signals:
    void begin();
    void write(double value);
    void draggingChanged();

private:
    FaderGesture gesture_;
};

}  // namespace quillmar::frame
