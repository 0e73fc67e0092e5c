#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace quillmar::routing {
class LoopSession3;
}

namespace quillmar::companion {

// The quick panel's controller: which sections show and how tall they are, the routed applications and
// the bus rows, read afresh from the session, and the panel's actions.
class QuickMenuView3 : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* session READ sessionObject WRITE setSession NOTIFY changed)
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString detail READ detail NOTIFY changed)
    Q_PROPERTY(bool readyToEdit READ readyToEdit NOTIFY changed)
    Q_PROPERTY(QStringList presets READ presets NOTIFY changed)
    // Routed application ids, in ascending byte order; changes only with the list.
    Q_PROPERTY(QStringList routes READ routes NOTIFY routesChanged)
    Q_PROPERTY(double routesHeight READ routesHeight NOTIFY changed)
    // Bus ids, changed only with the list.
    Q_PROPERTY(QStringList buses READ buses NOTIFY busesChanged)
    Q_PROPERTY(int capturedHeight READ capturedHeight NOTIFY changed)
    Q_PROPERTY(bool busEnabled READ busEnabled NOTIFY changed)
    // {title, symbol, pane} twice.
    Q_PROPERTY(QVariantList links READ links NOTIFY changed)
    Q_PROPERTY(QString warning READ warning NOTIFY changed)

public:
    explicit QuickMenuView3(QObject* parent = nullptr);

    QObject* sessionObject() const;
    void setSession(QObject* session);
    int revision() const noexcept { return revision_; }
    bool busy() const;
    QString detail() const;
    bool readyToEdit() const;
    QStringList presets() const;
    QStringList routes() const { return routes_; }
    double routesHeight() const;
    QStringList buses() const { return buses_; }
    int capturedHeight() const;
    bool busEnabled() const;
    QVariantList links() const;
    QString warning() const;

    // {id, name}; empty once gone.
    Q_INVOKABLE QVariantMap route(const QString& id) const;
    // {id, name, gainDB, readout, muted, muteTitle}; empty once gone.
    Q_INVOKABLE QVariantMap bus(const QString& id) const;
    Q_INVOKABLE void setBusGain(const QString& id, double gainDB);
    Q_INVOKABLE void toggleBusMute(const QString& id);
    Q_INVOKABLE void busDrag(bool start);
    Q_INVOKABLE void restore(const QString& id);
    Q_INVOKABLE void stopAll();
    Q_INVOKABLE void loadPreset(const QString& name);
    // Shows the pane of a link in the routing window.
    Q_INVOKABLE void showPane(int pane);
    // Each show of the panel closes a drag group left open.
    Q_INVOKABLE void shown();

signals:
    void changed();
    void routesChanged();
    void busesChanged();

private:
    void update();
    bool holdsTakes() const;

    QPointer<routing::LoopSession3> session_;
    std::vector<QMetaObject::Connection> watching_;
    int revision_ = 0;
    QStringList routes_;
    QStringList buses_;
    bool dragging_ = false;
};

}  // namespace quillmar::companion
