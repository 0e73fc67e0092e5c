#pragma once

#include <QObject>
#include <QQuickItem>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace quillmar::routing {
class LoopSession3;
}

namespace quillmar::companion {

// The virtual send panel's controller: the patch's buses and the session's applications for its two
// pickers, the feed line of the chosen bus, and the refresh that rescans devices and applications.
class SendPanelView3 : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* session READ sessionObject WRITE setSession NOTIFY changed)
    Q_PROPERTY(QString destination READ destination WRITE setDestination NOTIFY changed)
    Q_PROPERTY(QString receiver READ receiver WRITE setReceiver NOTIFY changed)
    Q_PROPERTY(bool busInstalled READ busInstalled NOTIFY changed)
    // {id, name}: the buses in patch order, then the running applications in the session's order.
    Q_PROPERTY(QVariantList buses READ buses NOTIFY changed)
    Q_PROPERTY(QVariantList apps READ apps NOTIFY changed)
    // Empty while no bus of the patch is chosen.
    Q_PROPERTY(QString feedLine READ feedLine NOTIFY changed)
    Q_PROPERTY(bool canStart READ canStart NOTIFY changed)

public:
    explicit SendPanelView3(QObject* parent = nullptr);

    QObject* sessionObject() const;
    void setSession(QObject* session);
    QString destination() const { return destination_; }
    void setDestination(const QString& id);
    QString receiver() const { return receiver_; }
    void setReceiver(const QString& id);
    bool busInstalled() const;
    QVariantList buses() const;
    QVariantList apps() const;
    QString feedLine() const;
    // Both chosen.
    bool canStart() const;

    // Starts routing with the chosen bus shared, leaving out the receiving application.
    Q_INVOKABLE bool start(QObject* desk);
    // Rescans the devices and then the applications (the device refresh leaves the list of applications
    // as it is, and the receiving-app picker would stay stale).
    Q_INVOKABLE void refresh();
    // Closes the pop-up that holds `item`, if any.
    Q_INVOKABLE static void dismiss(QQuickItem* item);

signals:
    void changed();

private:
    QPointer<routing::LoopSession3> session_;
    QMetaObject::Connection watching_;
    QString destination_;
    QString receiver_;
};

}  // namespace quillmar::companion
