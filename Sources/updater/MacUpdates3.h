#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>

#include "platform/defaults/Defaults.h"
#include "updater/MacRelease3.h"
#include "updater/MacUpdateTransfer3.h"

namespace quillmar::updater {

class MacUpdates3;

// One running observation of the updater: it checks when due, until cancelled or destroyed (with the
// window that owns it), then reports `finished` once.
class UpdateObservation3 : public QObject {
    Q_OBJECT
public:
    ~UpdateObservation3() override;
    bool running() const { return running_; }
    void cancel();
signals:
    void finished();

private:
    friend class MacUpdates3;
    UpdateObservation3(MacUpdates3* updates, QObject* owner);
    void wake();
    QPointer<MacUpdates3> updates_;
    QTimer timer_;
    bool running_ = true;
};

// The clock and the waits of the periodic check; tests run a day without waiting.
struct UpdateClock3 {
    // Seconds since the Unix epoch.
    std::function<double()> now;
    std::chrono::milliseconds firstWait{10'000};
    std::chrono::milliseconds wakeEvery{3'600'000};
    static UpdateClock3 system();
};

// The updater of the studio: its settings, the offered release, downloads into the cache and scheduling
// for the next launch. Lives on the main thread; work runs on one background thread at a time and
// reports back to it.
class MacUpdates3 : public QObject {
    Q_OBJECT
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    // The phase's name ("idle", "ready", …) for views.
    Q_PROPERTY(QString phaseName READ phaseName NOTIFY phaseChanged)
    Q_PROPERTY(int issue READ issueIndex NOTIFY phaseChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY phaseChanged)
    Q_PROPERTY(bool hasOffer READ hasOffer NOTIFY offeredChanged)
    Q_PROPERTY(QString offeredVersion READ offeredVersion NOTIFY offeredChanged)
    Q_PROPERTY(double offeredBytes READ offeredBytes NOTIFY offeredChanged)
    Q_PROPERTY(bool offeredSigned READ offeredSigned NOTIFY offeredChanged)
    Q_PROPERTY(QString notesUrl READ notesUrl NOTIFY offeredChanged)
    Q_PROPERTY(bool canSchedule READ canSchedule NOTIFY canScheduleChanged)
    Q_PROPERTY(QVariant progress READ progressValue NOTIFY progressChanged)
    Q_PROPERTY(QString channel READ channelName WRITE setChannelName NOTIFY channelChanged)
    Q_PROPERTY(bool autoCheck READ autoCheck WRITE setAutoCheck NOTIFY autoCheckChanged)
    Q_PROPERTY(bool autoDownload READ autoDownload WRITE setAutoDownload NOTIFY autoDownloadChanged)
    Q_PROPERTY(QVariant lastCheck READ lastCheckValue NOTIFY lastCheckChanged)
    Q_PROPERTY(QString installed READ installed CONSTANT)
    Q_PROPERTY(bool hasReleaseKey READ hasReleaseKey CONSTANT)
    Q_PROPERTY(int observers READ observers NOTIFY observersChanged)

public:
    enum class Phase { failed, idle, checking, current, available, downloading, verifying, ready, scheduled };
    Q_ENUM(Phase)

    using Offer = std::pair<MacRelease3, MacRelease3::Asset>;
    using Query = std::function<std::optional<Offer>(UpdateChannel3, std::stop_token)>;
    using Download = std::function<void(const MacRelease3::Asset&, const MacUpdateTransfer3&, std::stop_token)>;

    static constexpr const char* channelKey = "studio.updates.channel";
    static constexpr const char* checkKey = "studio.updates.check";
    static constexpr const char* downloadKey = "studio.updates.download";
    static constexpr const char* offerKey = "studio.updates.offer.";
    static constexpr const char* lastKey = "studio.updates.last.";
    static constexpr const char* lastFailureKey = "studio.updates.lastFailure";
    static constexpr const char* nextLaunchKey = "studio.updates.nextLaunch";

    // Empty actions are the transfer's own.
    explicit MacUpdates3(platform::Defaults& defaults, Query query = {}, Download download = {},
                         UpdateClock3 clock = UpdateClock3::system(), QObject* parent = nullptr);
    ~MacUpdates3() override;

    Phase phase() const { return phase_; }
    QString phaseName() const;
    std::optional<UpdateIssue3> issue() const { return issue_; }
    int issueIndex() const { return issue_ ? static_cast<int>(*issue_) : -1; }
    bool busy() const;
    const std::optional<Offer>& offered() const { return offered_; }
    bool hasOffer() const { return offered_.has_value(); }
    QString offeredVersion() const;
    double offeredBytes() const;
    bool offeredSigned() const;
    QString notesUrl() const;
    bool canSchedule() const { return canSchedule_; }
    std::optional<double> progress() const { return progress_; }
    QVariant progressValue() const { return progress_ ? QVariant(*progress_) : QVariant(); }
    UpdateChannel3 channel() const { return channel_; }
    void setChannel(UpdateChannel3 channel);
    QString channelName() const;
    void setChannelName(const QString& raw);
    bool autoCheck() const { return autoCheck_; }
    void setAutoCheck(bool on);
    bool autoDownload() const { return autoDownload_; }
    void setAutoDownload(bool on);
    // Seconds since the epoch of the last completed query of the current channel.
    std::optional<double> lastCheck() const;
    QVariant lastCheckValue() const;
    // The last check as the panel shows it: abbreviated date and short time in "en_US" or "zh_CN".
    Q_INVOKABLE QString lastCheckText(bool english) const;
    // Whether a periodic wake-up should check now.
    bool due() const;
    QString installed() const;
    bool hasReleaseKey() const;

    Q_INVOKABLE void check(bool background);
    Q_INVOKABLE void download(bool background);
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel();

    // The panel's texts for the present state.
    Q_INVOKABLE QString statusText(bool english) const;
    Q_INVOKABLE QString actionText(bool english) const;
    Q_INVOKABLE QString explanationText(bool english) const;
    // The offered archive's size in decimal units ("12.3 MB").
    Q_INVOKABLE QString offeredSizeText(bool english) const;

    // Checks when due for as long as the returned observation runs; it belongs to `owner`.
    UpdateObservation3* observe(QObject* owner);
    int observers() const { return observers_; }

    // Replaces the query and download actions (tests of the windows that hold the application's updater).
    void setActions(Query query, Download download) {
        if (query) query_ = std::move(query);
        if (download) download_ = std::move(download);
    }
    // Shows the archive in the file manager (tests record it instead).
    void setReveal(std::function<void(const std::filesystem::path&)> reveal) { reveal_ = std::move(reveal); }
    // Waits until the running work has reported back (tests).
    bool settle(int timeoutMs = 30'000);

signals:
    void phaseChanged();
    void offeredChanged();
    void canScheduleChanged();
    void progressChanged();
    void channelChanged();
    void autoCheckChanged();
    void autoDownloadChanged();
    void lastCheckChanged();
    void observersChanged();

private:
    friend class UpdateObservation3;
    // A job runs on the worker and gives what to do on the main thread with its result.
    using Job = std::function<std::function<void()>(std::stop_token)>;
    void start(Job job);
    void stopWork();
    void setPhase(Phase phase, std::optional<UpdateIssue3> issue = std::nullopt);
    void setOffered(std::optional<Offer> offer);
    void setCanSchedule(bool can);
    void setProgress(std::optional<double> progress);
    void fail(std::exception_ptr error);
    void markReady(bool can);
    void onProgress(std::uint64_t generation, const MacRelease3::Asset& asset, double fraction);
    void reveal(const std::filesystem::path& archive);

    platform::Defaults& defaults_;
    Query query_;
    Download download_;
    UpdateClock3 clock_;
    std::function<void(const std::filesystem::path&)> reveal_;

    Phase phase_ = Phase::idle;
    std::optional<UpdateIssue3> issue_;
    std::optional<Offer> offered_;
    bool canSchedule_ = false;
    std::optional<double> progress_;
    UpdateChannel3 channel_ = UpdateChannel3::stable;
    bool autoCheck_ = false;
    bool autoDownload_ = false;
    bool automatic_ = false;
    bool working_ = false;
    int observers_ = 0;

    std::uint64_t generation_ = 0;
    std::stop_source stop_;
    struct Worker {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::list<Worker> workers_;
};

// The update entry of the studio menu: its title follows the stored "english" value; choosing it opens
// the update window and checks unless something is offered or the last installation failed.
class MacUpdateCommands3 : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool english READ english WRITE setEnglish NOTIFY englishChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)

public:
    MacUpdateCommands3(MacUpdates3* updates, std::function<void()> openWindow, bool english,
                       QObject* parent = nullptr);

    bool english() const { return english_; }
    void setEnglish(bool english);
    QString title() const;
    Q_INVOKABLE void open();

signals:
    void englishChanged();
    void titleChanged();

private:
    QPointer<MacUpdates3> updates_;
    std::function<void()> openWindow_;
    bool english_ = false;
};

}  // namespace quillmar::updater
