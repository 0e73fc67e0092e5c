#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace quillmar::routing {
class LoopSession3;
}
namespace quillmar::appaudio {
class PlaybackRack3;
}

namespace quillmar::companion {

// The effect rack panel's controller for one listed application: its header, rows and controls read
// afresh from the rack, and the panel's changes, each one undoable edit.
class PlaybackRackView3 : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* session READ sessionObject WRITE setSession NOTIFY sourceChanged)
    Q_PROPERTY(QString appID READ appID WRITE setAppID NOTIFY sourceChanged)
    Q_PROPERTY(bool standalone READ standalone WRITE setStandalone NOTIFY changed)
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(bool signalChain READ signalChain NOTIFY changed)
    // Kinds the add menu offers, {kind, title}, in its order.
    Q_PROPERTY(QVariantList addable READ addable NOTIFY changed)
    Q_PROPERTY(bool canReset READ canReset NOTIFY changed)
    Q_PROPERTY(bool canBypassAll READ canBypassAll NOTIFY changed)
    Q_PROPERTY(bool allBypassed READ allBypassed NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    // The inserts' kinds in order; changes only when they do, so a fader drag survives other changes.
    Q_PROPERTY(QStringList kinds READ kinds NOTIFY kindsChanged)

public:
    explicit PlaybackRackView3(QObject* parent = nullptr);
    ~PlaybackRackView3() override;

    QObject* sessionObject() const;
    void setSession(QObject* session);
    QString appID() const { return appID_; }
    void setAppID(const QString& id);
    bool standalone() const noexcept { return standalone_; }
    void setStandalone(bool on);
    int revision() const noexcept { return revision_; }
    bool signalChain() const;
    QVariantList addable() const;
    bool canReset() const;
    bool canBypassAll() const;
    bool allBypassed() const;
    QVariantList rows() const;
    QStringList kinds() const { return kinds_; }
    Q_INVOKABLE QVariantMap row(const QString& kind) const;

    // Kinds are "eq" and "compressor".
    Q_INVOKABLE void add(const QString& kind);
    Q_INVOKABLE void swap();
    Q_INVOKABLE void remove(const QString& kind);
    Q_INVOKABLE void bypassAll(bool bypassed);
    Q_INVOKABLE void bypass(const QString& kind, bool bypassed);
    Q_INVOKABLE void change(const QString& kind, int control, double value);
    Q_INVOKABLE void drag(bool start);
    Q_INVOKABLE void reset();

signals:
    void sourceChanged();
    void changed();
    void kindsChanged();

private:
    appaudio::PlaybackRack3* rack() const;
    void follow();
    void update();

    QPointer<routing::LoopSession3> session_;
    QString appID_;
    bool standalone_ = false;
    int revision_ = 0;
    QStringList kinds_;
    QMetaObject::Connection watching_;
    QMetaObject::Connection listing_;
};

}  // namespace quillmar::companion
