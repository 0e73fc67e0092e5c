/*
 * Lets QML read and write one named property of any object, with writes going through a history
 * when one is set. Changing the target or the name calls follow, which ties the property's notify
 * signal to valueChanged.
 */
#include "frame/TrackedProperty3.h"

#include <QMetaProperty>

namespace quillmar::frame {

TrackedProperty3::TrackedProperty3(QObject* parent) : QObject(parent) {}

void TrackedProperty3::setTarget(QObject* target) {
    if (target == target_) return;
    target_ = target;
    follow();
    emit targetChanged();
    emit valueChanged();
}

void TrackedProperty3::setProperty(const QString& property) {
    if (property == property_) return;
    property_ = property;
    follow();
    emit propertyChanged();
    emit valueChanged();
}

void TrackedProperty3::setHistory(PreferenceHistory3* history) {
    if (history == history_) return;
    history_ = history;
    emit historyChanged();
}

void TrackedProperty3::follow() {
    // The old link goes first, even when no new one can be made; otherwise the former target would
    // keep raising valueChanged.
    disconnect(notify_);
    if (!target_ || property_.isEmpty()) return;
    const QMetaObject* meta = target_->metaObject();
    const int index = meta->indexOfProperty(property_.toUtf8().constData());
    if (index < 0) return;
    const QMetaProperty p = meta->property(index);
    // Without a notify signal the property can still be read and written, but its changes go
    // unannounced.
    if (!p.hasNotifySignal()) return;
    const int slot = metaObject()->indexOfSignal("valueChanged()");
    notify_ = connect(target_, p.notifySignal(), this, metaObject()->method(slot));
}

QVariant TrackedProperty3::value() const {
    if (!target_ || property_.isEmpty()) return {};
    return target_->property(property_.toUtf8().constData());
}

Binding3<QVariant> TrackedProperty3::binding() const {
    // The closures hold their own guarded pointer and name, so a binding keeps to its object and
    // property after this one is given another target. Once that object is deleted, reads give an
    // invalid QVariant and writes do nothing.
    QPointer<QObject> target = target_;
    const QByteArray name = property_.toUtf8();
    return Binding3<QVariant>{[target, name] { return target ? target->property(name.constData()) : QVariant(); },
                              [target, name](const QVariant& v) {
                                  if (target) target->setProperty(name.constData(), v);
                              }};
}

void TrackedProperty3::setValue(const QVariant& value) {
    if (!target_ || property_.isEmpty()) return;
    Binding3<QVariant> plain = binding();
    if (history_) {
        history_->track(plain).set(value);
    } else {
        plain.set(value);
    }
}

}  // namespace quillmar::frame
