#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "companion/AppMixPanelModel3.h"

namespace quillmar::routing {
class LoopSession3;
}

namespace quillmar::companion {

// The 3-second poll for playing applications while the app mixer is on screen: each tick asks the desk
// only when the session owns the workspace and no scan runs, and the next wait starts once that refresh
// is over, so two never overlap. Stopping drops a refresh still under way.
class PlayerPoll3 : public QObject {
    Q_OBJECT
public:
    explicit PlayerPoll3(QObject* parent = nullptr);
    // `tick` starts one refresh and calls its argument when it is over; `due` says whether to ask now.
    void start(std::function<bool()> due, std::function<void(std::function<void()>)> tick,
               int intervalMS = appMixPanel::pollIntervalMS);
    void stop();
    bool running() const noexcept { return running_; }

private:
    void wait();
    QTimer timer_;
    bool running_ = false;
    std::uint64_t generation_ = 0;
    std::function<bool()> due_;
    std::function<void(std::function<void()>)> tick_;
};

// The app mixer panel's controller: the panel's tables read afresh from the session's desk, and every
// action the panel's controls take, in the order the rows' rules ask (select first, then one edit).
class AppMixerView3 : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* session READ sessionObject WRITE setSession NOTIFY sessionChanged)
    Q_PROPERTY(bool standalone READ standalone WRITE setStandalone NOTIFY changed)
    // "unsupported", "scanning", "welcome" or "list".
    Q_PROPERTY(QString mainArea READ mainArea NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    // The listed ids, changed only when the list itself changes, so rows (and a drag under way) survive
    // every other change; `revision` moves with each change, for bindings over `row(id)`.
    Q_PROPERTY(QStringList ids READ ids NOTIFY idsChanged)
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    // Empty while routing is idle.
    Q_PROPERTY(QString routingStatus READ routingStatus NOTIFY changed)
    Q_PROPERTY(bool stopEnabled READ stopEnabled NOTIFY changed)
    Q_PROPERTY(QString footerText READ footerText NOTIFY changed)
    Q_PROPERTY(bool footerWarning READ footerWarning NOTIFY changed)
    Q_PROPERTY(QString notice READ notice NOTIFY changed)
    Q_PROPERTY(QString effectsID READ effectsID NOTIFY changed)
    Q_PROPERTY(bool polling READ polling NOTIFY pollingChanged)
    Q_PROPERTY(QString applicationsFolder READ applicationsFolder CONSTANT)
    // Reduced motion: the scroll to an opened rack neither waits nor animates.
    Q_PROPERTY(bool reduced READ reduced WRITE setReduced NOTIFY changed)

public:
    explicit AppMixerView3(QObject* parent = nullptr);

    QObject* sessionObject() const;
    void setSession(QObject* session);
    bool standalone() const noexcept { return standalone_; }
    void setStandalone(bool on);
    QString mainArea() const;
    QVariantList rows() const;
    QStringList ids() const { return ids_; }
    int revision() const noexcept { return revision_; }
    Q_INVOKABLE QVariantMap row(const QString& id) const;
    QString routingStatus() const;
    bool stopEnabled() const;
    QString footerText() const;
    bool footerWarning() const;
    QString notice() const;
    QString effectsID() const;
    bool polling() const noexcept { return poll_.running(); }
    QString applicationsFolder() const;
    bool reduced() const noexcept { return reduced_; }
    void setReduced(bool on);
    // The scroll's animated fraction at `progress` (0 … 1) of its duration.
    Q_INVOKABLE double scrollCurve(double progress) const;

    // The panel came on screen (polls, scans when nothing is listed) or went (stops polling, ends any drag).
    Q_INVOKABLE void shown(bool on);
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void toggleFavorite(const QString& id);
    Q_INVOKABLE void toggleMute(const QString& id);
    Q_INVOKABLE void setGain(const QString& id, double gain);
    Q_INVOKABLE void dragGain(const QString& id, bool start);
    Q_INVOKABLE void choose(const QString& id, const QString& outputID);
    Q_INVOKABLE void pressRoute(const QString& id);
    Q_INVOKABLE void toggleEffects(const QString& id);
    Q_INVOKABLE void reset(const QString& id);
    Q_INVOKABLE void stopCapture();
    // The favourite picker's results.
    Q_INVOKABLE void imported(const QString& file);
    Q_INVOKABLE void importFailed(const QString& why);
    Q_INVOKABLE double nameWidth(double width) const;
    Q_INVOKABLE double outputWidth(double width) const;
    Q_INVOKABLE double actionWidth(double width) const;

signals:
    void sessionChanged();
    void changed();
    void idsChanged();
    void pollingChanged();
    // Centre the row of that scroll identifier, animated or at once.
    void scrollTo(const QString& rowID, bool animated);

private:
    appaudio::PlaybackRack3* rack(const QString& id) const;
    bool english() const;
    void update();
    void effectsChanged();
    void watchRacks();

    QPointer<routing::LoopSession3> session_;
    std::vector<QMetaObject::Connection> watching_;
    std::vector<QMetaObject::Connection> racks_;
    bool standalone_ = false;
    bool onScreen_ = false;
    QStringList ids_;
    int revision_ = 0;
    PlayerPoll3 poll_;
    bool reduced_ = false;
    ScrollRequest3 scroll_;
    QTimer scrollWait_;
    std::uint64_t scrollToken_ = 0;
};

void registerCompanionViews();

}  // namespace quillmar::companion
