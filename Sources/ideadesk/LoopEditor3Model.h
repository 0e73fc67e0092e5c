#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace quillmar::desk {
class Desk3;
}

namespace quillmar::ideadesk {

// The loop editor's state over one project desk: the bar range being edited, which reaches the desk
// only when the loop is set or turned off.
class LoopEditor3Model : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* desk READ deskObject WRITE setDesk NOTIFY deskChanged)
    Q_PROPERTY(int total READ total NOTIFY projectChanged)
    Q_PROPERTY(bool hasLoop READ hasLoop NOTIFY projectChanged)
    Q_PROPERTY(int first READ first WRITE setFirst NOTIFY rangeChanged)
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY rangeChanged)
    Q_PROPERTY(int most READ most NOTIFY rangeChanged)

public:
    using QObject::QObject;

    QObject* deskObject() const;
    void setDesk(QObject* desk);
    int total() const;
    bool hasLoop() const;
    int first() const { return first_; }
    // Moving the first bar keeps the count inside the project and never raises it.
    void setFirst(int first);
    int count() const { return count_; }
    void setCount(int count);
    int most() const;

    // The range of the loop set, else the playhead's bar and one bar.
    Q_INVOKABLE void load();
    Q_INVOKABLE void turnOff();
    Q_INVOKABLE void apply();
    // Ends the editor: clears the desk's sheet when one is shown.
    Q_INVOKABLE void close();

signals:
    void deskChanged();
    void projectChanged();
    void rangeChanged();

private:
    QPointer<desk::Desk3> desk_;
    int first_ = 0;
    int count_ = 1;
};

}  // namespace quillmar::ideadesk
