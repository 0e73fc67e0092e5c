#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include "frame/PreferenceHistory3.h"

namespace quillmar::frame {

// One property of an object for QML, written through a preference history: `value` reads the property and
// a write of another value is one undoable step, then goes to the object's own setter (which runs its
// rules). Undo writes the old value back through the same setter.
class TrackedProperty3 : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(QString property READ property WRITE setProperty NOTIFY propertyChanged)
    Q_PROPERTY(PreferenceHistory3* history READ history WRITE setHistory NOTIFY historyChanged)
    Q_PROPERTY(QVariant value READ value WRITE setValue NOTIFY valueChanged)

public:
    explicit TrackedProperty3(QObject* parent = nullptr);

    QObject* target() const { return target_; }
    void setTarget(QObject* target);
    QString property() const { return property_; }
    void setProperty(const QString& property);
    PreferenceHistory3* history() const { return history_; }
    void setHistory(PreferenceHistory3* history);

    QVariant value() const;
    void setValue(const QVariant& value);

    // The tracked binding itself.
    Binding3<QVariant> binding() const;

signals:
    void targetChanged();
    void propertyChanged();
    void historyChanged();
    void valueChanged();

private:
    void follow();

    QPointer<QObject> target_;
    QString property_;
    QPointer<PreferenceHistory3> history_;
    QMetaObject::Connection notify_;
};

}  // namespace quillmar::frame
