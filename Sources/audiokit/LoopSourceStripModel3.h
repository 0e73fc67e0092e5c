#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QVariantMap>

#include <string>

#include "routing/LoopPatch3.h"

namespace quillmar::routing {
class LoopSession3;
}

namespace quillmar::audiokit {

// The buses a source feeds, as the strip shows them: "L + R  →  " when an app or the system audio is
// wired on both sides, else "→  ", then the buses' shown names in graph order, joined with ", ".
std::string sourceDestinations(const routing::LoopPatch3& patch, const routing::LoopSource3& source, bool english);

// "+1.5 dB": the trim's gain with one decimal and its sign, whatever the locale.
std::string trimReadout(double gainDB);

// The state of one source's strip over a session: its trim, title and destinations, and the trim edits,
// all through the session's source-trim edit.
class LoopSourceStripModel3 : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* session READ session WRITE setSession NOTIFY changed)
    // {kind: "input" | "interface" | "application" | "system", id, channel}.
    Q_PROPERTY(QVariantMap source READ sourceMap WRITE setSourceMap NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString destinations READ destinations NOTIFY changed)
    Q_PROPERTY(double gain READ gain NOTIFY changed)
    Q_PROPERTY(bool muted READ muted NOTIFY changed)
    Q_PROPERTY(QString readout READ readout NOTIFY changed)
    // Holds the workspace, not closing, and running or ready to edit.
    Q_PROPERTY(bool editsOpen READ editsOpen NOTIFY changed)

public:
    explicit LoopSourceStripModel3(QObject* parent = nullptr);

    QObject* session() const;
    void setSession(QObject* session);
    const routing::LoopSource3& source() const noexcept { return source_; }
    void setSource(const routing::LoopSource3& source);
    QVariantMap sourceMap() const;
    void setSourceMap(const QVariantMap& map);

    QString title() const;
    QString destinations() const;
    routing::LoopSourceMix3 trim() const;
    double gain() const { return trim().gainDB; }
    bool muted() const { return trim().muted; }
    QString readout() const { return QString::fromStdString(trimReadout(gain())); }
    bool editsOpen() const;

    Q_INVOKABLE void setGain(double gainDB);
    // Gain 0, the mute kept.
    Q_INVOKABLE void reset();
    Q_INVOKABLE void toggleMute();
    // A drag's start opens one undo step while edits are open; its end always closes it.
    Q_INVOKABLE void drag(bool begin);

signals:
    void changed();

private:
    QPointer<routing::LoopSession3> session_;
    QList<QMetaObject::Connection> watching_;
    routing::LoopSource3 source_;
};

}  // namespace quillmar::audiokit
