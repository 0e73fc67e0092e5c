#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "companion/LoginItem3.h"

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
    // The connected sources as {kind, id, channel}, changed only with the list.
    Q_PROPERTY(QVariantList sources READ sources NOTIFY sourcesChanged)
    // The patch's undo and redo tools.
    Q_PROPERTY(QString undoTitle READ undoTitle NOTIFY changed)
    Q_PROPERTY(QString redoTitle READ redoTitle NOTIFY changed)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY changed)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY changed)
    // {title, symbol, pane} twice.
    Q_PROPERTY(QVariantList links READ links NOTIFY changed)
    // Only the packaged companion offers the login item and "Open Studio"; both start from the bundle's
    // keys and this process's executable.
    Q_PROPERTY(bool standalone READ standalone WRITE setStandalone NOTIFY changed)
    // The executable that starts the studio; empty when none can.
    Q_PROPERTY(QString studio READ studio WRITE setStudio NOTIFY changed)
    // "openStudio", "login", "allowLogin", "divider", "quit", in order.
    Q_PROPERTY(QStringList moreItems READ moreItems NOTIFY changed)
    Q_PROPERTY(bool loginOn READ loginOn NOTIFY changed)
    // The last login-item failure.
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
    QVariantList sources() const { return sources_; }
    QString undoTitle() const;
    QString redoTitle() const;
    bool canUndo() const;
    bool canRedo() const;
    QVariantList links() const;
    bool standalone() const noexcept { return standalone_; }
    void setStandalone(bool on);
    QString studio() const;
    void setStudio(const QString& path);
    QStringList moreItems() const;
    bool loginOn() const;
    QString warning() const;

    // The seam "Open Studio" starts through (the real one: posix_spawn of the path alone, no shell).
    using Spawn = std::function<int(const std::filesystem::path&)>;
    void setSpawn(Spawn spawn) { spawn_ = std::move(spawn); }
    // Where the login item lives (the real one: the companion's autostart entry).
    void setLoginItem(std::shared_ptr<const LoginItem3> item);

    // {id, name, gain, muted, readout, faderTitle, muteIcon, muteTitle, undoLabel, redoLabel, canUndo,
    // canRedo, transitioning}; empty once gone.
    Q_INVOKABLE QVariantMap route(const QString& id) const;
    // A routed application's volume, as its row in the app mixer has it, with nothing selected first.
    Q_INVOKABLE void toggleMute(const QString& id);
    Q_INVOKABLE void setGain(const QString& id, double gain);
    Q_INVOKABLE void dragGain(const QString& id, bool start);
    Q_INVOKABLE void routeHistory(const QString& id, bool forward);
    // The application chosen on the app mixer pane.
    Q_INVOKABLE void showRoute(const QString& id);
    Q_INVOKABLE void history(bool forward);
    // {id, name, gainDB, readout, muted, muteTitle}; empty once gone.
    Q_INVOKABLE QVariantMap bus(const QString& id) const;
    Q_INVOKABLE void setBusGain(const QString& id, double gainDB);
    Q_INVOKABLE void toggleBusMute(const QString& id);
    Q_INVOKABLE void busDrag(bool start);
    Q_INVOKABLE void restore(const QString& id);
    Q_INVOKABLE void stopAll();
    // Loads it and shows the canvas.
    Q_INVOKABLE void loadPreset(const QString& name);
    // The more-options menu's label shows: the login status is read again.
    Q_INVOKABLE void moreShown();
    Q_INVOKABLE void loginChanged(bool wanted);
    Q_INVOKABLE void openStudio();
    // Shows the pane of a link in the routing window.
    Q_INVOKABLE void showPane(int pane);
    // Each show of the panel closes a drag group left open.
    Q_INVOKABLE void shown();

signals:
    void changed();
    void routesChanged();
    void busesChanged();
    void sourcesChanged();

private:
    void update();
    bool holdsTakes() const;

    QPointer<routing::LoopSession3> session_;
    std::vector<QMetaObject::Connection> watching_;
    int revision_ = 0;
    QStringList routes_;
    QStringList buses_;
    QVariantList sources_;
    // The routed applications' racks, whose edits change the routes list's facts.
    std::vector<const QObject*> racks_;
    std::vector<QMetaObject::Connection> rackWatch_;
    bool dragging_ = false;
    bool standalone_ = false;
    std::filesystem::path studio_;
    Spawn spawn_;
    std::shared_ptr<const LoginItem3> loginItem_;
    quickMenu::LoginState3 login_;
};

}  // namespace quillmar::companion
