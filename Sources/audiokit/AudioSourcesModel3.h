#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>
#include <vector>

#include "core/Uuid.h"
#include "devices/AudioPort3.h"
#include "routing/LoopPatch3.h"

namespace quillmar::routing {
class LoopSession3;
}

namespace quillmar::audiokit {

// One interface row of the picker: {id, name, description, channels, labels, enabled}; a port without
// channels is listed but cannot be chosen.
QVariantMap interfaceEntry(const devices::AudioPort3& port);

// What the source picker lists of a session, filtered by `query`, and the bus it adds to. It owns no
// routing data: every list is read from the session's published state when asked.
class AudioSourcesModel3 : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* session READ session WRITE setSession NOTIFY sessionChanged)
    // The bus the user asked for, as a bus id; "" or an id of no bus means the first bus.
    Q_PROPERTY(QString destination READ destination WRITE setDestination NOTIFY changed)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(QString bus READ busText NOTIFY changed)
    // {id, name} of every bus, with its shown name in the current language.
    Q_PROPERTY(QVariantList buses READ busList NOTIFY changed)
    // {id, name, description, channels, labels, enabled} of the matching interfaces.
    Q_PROPERTY(QVariantList interfaces READ interfaceList NOTIFY changed)
    Q_PROPERTY(bool systemShown READ systemShown NOTIFY changed)
    Q_PROPERTY(bool systemEnabled READ systemEnabled NOTIFY changed)
    Q_PROPERTY(bool wholeSystem READ wholeSystem NOTIFY changed)
    // {id, name} of the matching apps.
    Q_PROPERTY(QVariantList apps READ appList NOTIFY changed)

public:
    explicit AudioSourcesModel3(QObject* parent = nullptr);

    QObject* session() const;
    void setSession(QObject* session);
    QString destination() const { return destination_; }
    void setDestination(const QString& id);
    QString query() const { return query_; }
    void setQuery(const QString& query);

    // The first bus whose id is the destination, else the first bus; none without a session.
    std::optional<Uuid> bus() const;
    QString busText() const;
    QVariantList busList() const;
    QVariantList interfaceList() const;
    // The short title "System audio" in the current language matches.
    bool systemShown() const;
    // No app feeds a bus.
    bool systemEnabled() const;
    bool wholeSystem() const;
    QVariantList appList() const;

    // The query is empty or `text` holds it, as the program's one search match decides.
    Q_INVOKABLE bool matches(const QString& text) const;
    // Adds the sources to `bus` and leaves no cable selected, whatever the session did.
    void add(const std::vector<routing::LoopSource3>& sources);
    Q_INVOKABLE void addSystem();
    Q_INVOKABLE void addApp(const QString& id);

signals:
    void sessionChanged();
    void changed();

private:
    QPointer<routing::LoopSession3> session_;
    QList<QMetaObject::Connection> watching_;
    QString destination_;
    QString query_;
};

}  // namespace quillmar::audiokit
