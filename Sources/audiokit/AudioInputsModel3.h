#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include "audiokit/AudioInputsDraft3.h"
#include "devices/AudioPort3.h"

namespace quillmar::routing {
class LoopSession3;
}

namespace quillmar::audiokit {

// The input-channel sheet's state over one session and one interface: the bus shown, the draft for every
// bus, and the error of the last failed Apply. The draft starts as the interface's current map when the
// session and the port are both given; later changes of the session do not touch it. `revision` moves
// with every change the rows show, so row bindings that read it follow the draft.
class AudioInputsModel3 : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* session READ session WRITE setSession NOTIFY sessionChanged)
    // {id, name, channels, labels}, as the session lists its inputs.
    Q_PROPERTY(QVariantMap port READ portMap WRITE setPortMap NOTIFY portChanged)
    // The starting bus; "" for the patch's first bus.
    Q_PROPERTY(QString startBus READ startBus WRITE setStartBus NOTIFY startBusChanged)
    Q_PROPERTY(QString bus READ busText WRITE setBus NOTIFY changed)
    // {id, name}: the patch's buses with their shown names in the current language.
    Q_PROPERTY(QVariantList buses READ busList NOTIFY busesChanged)
    Q_PROPERTY(QString title READ title NOTIFY portChanged)
    Q_PROPERTY(int channels READ channels NOTIFY portChanged)
    Q_PROPERTY(int pairs READ pairs NOTIFY portChanged)
    Q_PROPERTY(double sheetHeight READ sheetHeight NOTIFY portChanged)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(bool canApply READ canApply NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(int revision READ revision NOTIFY changed)

public:
    explicit AudioInputsModel3(QObject* parent = nullptr);

    QObject* session() const;
    void setSession(QObject* session);
    void setPort(const devices::AudioPort3& port);
    const devices::AudioPort3& port() const noexcept { return port_; }
    QVariantMap portMap() const;
    void setPortMap(const QVariantMap& port);
    QString startBus() const { return startBus_; }
    void setStartBus(const QString& bus);

    const std::optional<Uuid>& bus() const noexcept { return bus_; }
    QString busText() const;
    void setBus(const QString& bus);
    QVariantList busList() const;
    QString title() const { return QString::fromStdString(port_.name); }
    int channels() const { return int(AudioInputsDraft3::offered(port_.channels)); }
    int pairs() const { return int(AudioInputsDraft3::pairs(port_.channels)); }
    double sheetHeight() const { return AudioInputsDraft3::height(port_.channels); }
    int count() const;
    bool canApply() const;
    QString error() const { return error_; }
    int revision() const noexcept { return revision_; }
    const AudioInputsDraft3& draft() const noexcept { return draft_; }

    Q_INVOKABLE bool on(int ch) const;
    // "L" at exactly hard left, "R" at exactly hard right, else "".
    Q_INVOKABLE QString side(int ch) const;
    Q_INVOKABLE bool paired(int first) const;
    // The channel's name from the port's labels; "" past their end.
    Q_INVOKABLE QString label(int ch) const;
    Q_INVOKABLE void toggle(int ch);
    Q_INVOKABLE void stereo(int first);
    // Applies the whole draft; false, with `error` set and the draft kept, when the session refused.
    Q_INVOKABLE bool apply();

signals:
    void sessionChanged();
    void portChanged();
    void startBusChanged();
    void busesChanged();
    void changed();

private:
    void start();
    void bump();

    QPointer<routing::LoopSession3> session_;
    QList<QMetaObject::Connection> watching_;
    devices::AudioPort3 port_;
    bool hasPort_ = false;
    bool started_ = false;
    bool moved_ = false;  // the bus picker chose a bus
    QString startBus_;
    std::optional<Uuid> bus_;
    AudioInputsDraft3 draft_;
    QString error_;
    int revision_ = 0;
};

}  // namespace quillmar::audiokit
