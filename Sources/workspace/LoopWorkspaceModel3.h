#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include "routing/LoopSession3.h"

namespace quillmar::workspace {

// What the routing workspace reads of its session beyond the session's own properties, and the edits its
// bars make: the untouched-patch flag, the selected cable's row, the monitor picker and the toolbar's
// items. Every edit goes through the session's gates; this object keeps no patch of its own.
class LoopWorkspaceModel3 : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* session READ sessionObject WRITE setSession NOTIFY sessionChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(bool editsOpen READ editsOpen NOTIFY changed)
    Q_PROPERTY(bool hasCables READ hasCables NOTIFY changed)
    Q_PROPERTY(int busCount READ busCount NOTIFY changed)
    Q_PROPERTY(bool monitored READ monitored NOTIFY changed)
    // The selected cable: {id, label, gainDB, pan, muted, sourceMuted, gainText, panText}; empty when
    // `selected` names no cable.
    Q_PROPERTY(QVariantMap active READ active NOTIFY changed)
    // {caption, device, buses, summary, offline, ports: [{id, name, current}]}.
    Q_PROPERTY(QVariantMap monitor READ monitor NOTIFY changed)
    // {undoTitle, redoTitle, canUndo, canRedo} of the focused target.
    Q_PROPERTY(QVariantMap target READ target NOTIFY changed)
    Q_PROPERTY(int routes READ routes NOTIFY changed)
    // The session's app mixer desk.
    Q_PROPERTY(QObject* playback READ playback NOTIFY sessionChanged)
    Q_PROPERTY(bool hasTakes READ hasTakes NOTIFY changed)
    // An app's output is taken over by the app mixer.
    Q_PROPERTY(bool routed READ routed NOTIFY changed)
    Q_PROPERTY(QString takeStatus READ takeStatus NOTIFY changed)
    Q_PROPERTY(QString scope READ scope NOTIFY changed)
    Q_PROPERTY(QString windowStatus READ windowStatus NOTIFY changed)
    Q_PROPERTY(QString clock READ clock NOTIFY changed)
    Q_PROPERTY(bool armed READ armed NOTIFY changed)
    // The heading's detail line.
    Q_PROPERTY(QString summary READ summary NOTIFY changed)

public:
    explicit LoopWorkspaceModel3(QObject* parent = nullptr);

    QObject* sessionObject() const { return session_; }
    void setSession(QObject* session);

    bool empty() const;
    bool editsOpen() const;
    bool hasCables() const;
    int busCount() const;
    bool monitored() const;
    QVariantMap active() const;
    QVariantMap monitor() const;
    QVariantMap target() const;
    int routes() const;
    QObject* playback() const;
    bool hasTakes() const;
    bool routed() const;
    QString takeStatus() const;
    QString scope() const;
    QString windowStatus() const;
    QString clock() const;
    bool armed() const;
    // "12.3 / 900.0 s": the elapsed time and what a run may record into `desk`'s project.
    Q_INVOKABLE QString secondsTip(QObject* desk) const;
    // Start without a project (the window) or into `desk`'s (embedded); any other phase stops.
    Q_INVOKABLE void startStop(QObject* desk);
    // Puts the held takes into `desk`'s project; false while app outputs are taken over or on failure.
    Q_INVOKABLE bool addToProject(QObject* desk);
    QString summary() const;

    // Appends the next "Mix n" bus and returns its id, also when the session refused the edit.
    Q_INVOKABLE QString addBus();
    Q_INVOKABLE void setMuted(const QString& cable, bool muted);
    Q_INVOKABLE void setGain(const QString& cable, double db);
    Q_INVOKABLE void setPan(const QString& cable, double pan);
    Q_INVOKABLE void reset(const QString& cable);
    Q_INVOKABLE void disconnect(const QString& cable);
    Q_INVOKABLE void removeSource(const QString& cable);
    Q_INVOKABLE void deselect();
    // Moves every monitored bus to `port` through the first one; nothing when none is monitored.
    Q_INVOKABLE void chooseMonitor(const QString& port);
    Q_INVOKABLE void step(bool forward);
    // Stops each app route of a copy of the table, so each stop may remove its own entry.
    Q_INVOKABLE void restoreAll();
    // Ends the drag groups of the patch and of the app mixer's selected rack.
    Q_INVOKABLE void endDrags();
    // A pane change: the drag groups end, and the playback pane scans while the workspace is owned.
    Q_INVOKABLE void paneChanged();
    // After opening: the playback pane scans when it has no apps yet.
    Q_INVOKABLE void opened();

signals:
    void sessionChanged();
    void changed();

private:
    void changeCable(const QString& cable, const std::function<void(routing::LoopCable3&)>& change);
    const routing::LoopCable3* find(const QString& cable) const;

    QPointer<routing::LoopSession3> session_;
    QList<QMetaObject::Connection> watching_;
};

}  // namespace quillmar::workspace
