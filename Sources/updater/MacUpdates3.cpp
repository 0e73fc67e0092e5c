/*
 * Runs the updater's state machine, from checking a channel through downloading and verifying an
 * archive to recording an install for the next launch. The slow part of each step is a job given
 * to `start`, which runs it on a worker thread; the job returns a closure that is queued back to
 * this object's thread, where phase and offer are changed. A generation number ties each closure
 * to its job, so starting or stopping work voids results still on their way. The status texts and
 * the menu title are derived from the phase, issue, offer and schedule flag.
 */
#include "updater/MacUpdates3.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QLocale>
#include <QMetaEnum>
#include <QThread>
#include <QUrl>

#if QUILLMAR_DBUS
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#endif

#include <sys/time.h>

#include "updater/MacInstall3.h"
#include "updater/UpdaterSettings3.h"

namespace quillmar::updater {

namespace {

// In seconds, the unit of `UpdateClock3::now` and of the stored last check.
constexpr double day = 86'400;

Bytes bytesOf(const std::string& text) { return Bytes(std::string(text)); }

// The view points into `bytes`, which must outlive it.
std::string_view textOf(const Bytes& bytes) {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

QString tr2(bool english, const char* zh, const char* en) {
    return english ? QString::fromUtf8(en) : QString::fromUtf8(zh);
}

using Offer = MacUpdates3::Offer;

// Deletes an archive that was changed by someone and says so.
[[noreturn]] void discardTampered(const MacRelease3::Asset& asset) {
    asset.discard();
    throw UpdateFailure3(UpdateIssue3::tampered);
}

// A signed release whose archive this build's release key does not vouch for.
bool badlySigned(const Offer& offer) {
    const std::string& key = updaterSettings()->releaseKey;
    // False for an unsigned release and for a build without a valid key, since there is nothing to
    // check against. `confirm` handles the missing key of a stamped build separately.
    return offer.first.isSigned && releaseKey(key) && !offer.second.signedBy(key);
}

// Verifies the offer's cached archive: false when there is none to verify. A cached archive only ever
// lands there verified, so one that fails now, or fails its signature, was tampered with: it is deleted
// and `tampered` is thrown.
bool verifyCached(const Offer& offer, std::stop_token stop) {
    try {
        offer.second.verify(offer.second.cache(), stop);
    } catch (const UpdateFailure3& f) {
        // Has to be caught before `Failure`, its base class; otherwise a changed archive would
        // return false below, as if none were cached.
        if (f.issue() == UpdateIssue3::integrity) discardTampered(offer.second);
        throw;
    } catch (const Failure& f) {
        // A cancellation must pass through, or a stopped job would look like a missing archive.
        // Other failures, such as an absent file, just mean that the archive has to be downloaded.
        if (f.isCancelled()) throw;
        return false;
    } catch (const std::exception&) {
        return false;
    }
    if (badlySigned(offer)) discardTampered(offer.second);
    return true;
}

bool isTampered(const UpdateFailure3& f) { return f.issue() == UpdateIssue3::tampered; }

}  // namespace

UpdateClock3 UpdateClock3::system() {
    UpdateClock3 clock;
    clock.now = [] { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0; };
    return clock;
}

// Counts itself as an observer and drives the background checks with a single-shot timer.
// `updates` must not be null here, although later calls allow for it being gone.
UpdateObservation3::UpdateObservation3(MacUpdates3* updates, QObject* owner) : QObject(owner), updates_(updates) {
    ++updates->observers_;
    emit updates->observersChanged();
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &UpdateObservation3::wake);
    timer_.start(updates->clock_.firstWait);
}

UpdateObservation3::~UpdateObservation3() { cancel(); }

void UpdateObservation3::wake() {
    if (!running_ || !updates_) return;
    // Waking sets how often `due` is asked, not how often the feed is fetched; `due` spaces
    // successful checks a day apart. The timer fires once per start, so it is armed again whether
    // or not a check ran.
    if (updates_->due()) updates_->check(true);
    timer_.start(updates_->clock_.wakeEvery);
}

void UpdateObservation3::cancel() {
    // The destructor calls this too, so the flag keeps the observer count from dropping twice and
    // `finished` from being sent twice.
    if (!running_) return;
    running_ = false;
    timer_.stop();
    if (updates_) {
        --updates_->observers_;
        emit updates_->observersChanged();
    }
    emit finished();
}

// Restores the settings, then what the last run left behind. A recorded install failure comes
// before a stored offer; an offer is judged anew and its archive verified in the background.
MacUpdates3::MacUpdates3(platform::Defaults& defaults, Query query, Download download, UpdateClock3 clock,
                         QObject* parent)
    : QObject(parent), defaults_(defaults), query_(std::move(query)), download_(std::move(download)),
      clock_(std::move(clock)) {
    // An empty callable stands for the real transfer, so a caller can replace the query, the
    // download or the clock separately.
    if (!query_) query_ = [](UpdateChannel3 c, std::stop_token stop) { return MacUpdateTransfer3::release(c, stop); };
    if (!download_)
        download_ = [](const MacRelease3::Asset& asset, const MacUpdateTransfer3& transfer, std::stop_token stop) {
            transfer.download(asset, stop);
        };
    if (!clock_.now) clock_.now = UpdateClock3::system().now;

    const auto& packaged = MacVersion3::packaged();
    const auto storedChannel = defaults_.string(channelKey);
    if (auto named = storedChannel ? channelNamed(*storedChannel) : std::nullopt) {
        channel_ = *named;
    } else {
        // Reached when no channel is stored or its name is unknown. A stamped pre-release build
        // then follows preview, any other build stable.
        channel_ = packaged && packaged->hasPrerelease() ? UpdateChannel3::preview : UpdateChannel3::stable;
    }
    // Tests for the key first, so that an unset value can be told from a stored false. Unset,
    // checking is on for a stamped build and off for a development build.
    autoCheck_ = defaults_.object(checkKey) ? defaults_.boolean(checkKey) : packaged.has_value();
    autoDownload_ = defaults_.boolean(downloadKey);
    // Stays recorded across starts until the next `check` removes it.
    if (defaults_.boolean(lastFailureKey)) {
        phase_ = Phase::failed;
        issue_ = UpdateIssue3::install;
        return;
    }
    const auto stored = defaults_.data(offerKey + std::string(rawValue(channel_)));
    if (!stored) return;
    try {
        const MacRelease3 release = MacRelease3::decode(textOf(*stored));
        // Compares with the version installed now. After an update to 1.3.0, a stored offer of
        // 1.3.0 is no longer newer and is dropped.
        const auto asset = release.candidate(channel_, MacVersion3::installed());
        if (!asset) return;
        offered_ = Offer{release, *asset};
        phase_ = Phase::verifying;
        // The job gets its own copy of the offer, because `offered_` may change on the object's
        // thread while the worker reads.
        start([this, offer = *offered_](std::stop_token stop) -> std::function<void()> {
            if (!verifyCached(offer, stop)) return [this] { setPhase(Phase::available); };
            const bool can = MacInstall3::canSchedule(offer.first, offer.second);
            return [this, can] { markReady(can); };
        });
    } catch (const std::exception&) {
        offered_.reset();
        phase_ = Phase::idle;
    }
}

MacUpdates3::~MacUpdates3() {
    // `start` and `stopWork` have already asked earlier jobs to stop, so this reaches the last
    // one. The workers are joined before the members they use go away; a job that is slow to
    // notice its token delays the destructor.
    stop_.request_stop();
    workers_.clear();  // each joins
}

// Call it on the object's thread, which owns the generation number and the worker list. The
// replaced job is asked to stop but not waited for, so the interface does not block; its thread
// stays in `workers_` until it is done.
void MacUpdates3::start(Job job) {
    stop_.request_stop();
    // Erasing a worker joins its thread, so it is done just for those whose flag says they have
    // finished.
    for (auto it = workers_.begin(); it != workers_.end();) it = it->done->load() ? workers_.erase(it) : std::next(it);
    const std::uint64_t generation = ++generation_;
    // A stop source cannot be reset after a request, so each job gets a new one.
    stop_ = std::stop_source();
    working_ = true;
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::stop_token token = stop_.get_token();
    workers_.push_back(Worker{std::jthread([this, generation, job = std::move(job), token, done] {
                                  std::function<void()> then;
                                  try {
                                      then = job(token);
                                  } catch (...) {
                                      // An exception leaving a thread function would end the
                                      // program, so it is carried to the object's thread and
                                      // sorted there by `fail`.
                                      then = [this, error = std::current_exception()] { fail(error); };
                                  }
                                  QMetaObject::invokeMethod(
                                      this,
                                      [this, generation, then] {
                                          // If job 4 reports after `start` has moved on to 5, its
                                          // result is dropped and `working_` stays true for job 5.
                                          // The test runs on the object's thread, where the number
                                          // is changed, so it needs no lock.
                                          if (generation != generation_) return;
                                          working_ = false;
                                          if (then) then();
                                      },
                                      Qt::QueuedConnection);
                                  // Set last, after the closure is posted, because it allows
                                  // `start` to erase and join this worker.
                                  done->store(true);
                              }),
                              done});
}

void MacUpdates3::stopWork() {
    stop_.request_stop();
    // The old job's result may already be queued, which a stop request cannot undo; a new number
    // voids it. Its closure then no longer clears `working_`, so that happens here.
    ++generation_;
    working_ = false;
}

bool MacUpdates3::settle(int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    // Results arrive as queued events, so the wait has to process events instead of just sleeping.
    // A closure that starts further work, such as a download after a check, keeps the loop going
    // until the time-out.
    while (working_ && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    QCoreApplication::processEvents();
    return !working_;
}

QString MacUpdates3::phaseName() const {
    return QString::fromLatin1(QMetaEnum::fromType<Phase>().valueToKey(static_cast<int>(phase_)));
}

QString MacUpdates3::offeredSizeText(bool english) const {
    if (!offered_) return {};
    const QLocale locale(english ? QStringLiteral("en_US") : QStringLiteral("zh_CN"));
    // The SI format counts in thousands: 12,345,678 bytes read as 12.3 MB.
    return locale.formattedDataSize(offered_->second.bytes, 1, QLocale::DataSizeSIFormat);
}

bool MacUpdates3::busy() const {
    // `scheduled` is not busy, so `check`, `download` and `due` test for it separately.
    return phase_ == Phase::checking || phase_ == Phase::downloading || phase_ == Phase::verifying;
}

void MacUpdates3::setPhase(Phase phase, std::optional<UpdateIssue3> issue) {
    // Compares the issue too, so a change from one failure to another still sends the signal.
    if (phase == phase_ && issue == issue_) return;
    phase_ = phase;
    issue_ = issue;
    emit phaseChanged();
}

void MacUpdates3::setOffered(std::optional<Offer> offer) {
    if (offer == offered_) return;
    offered_ = std::move(offer);
    emit offeredChanged();
}

void MacUpdates3::setCanSchedule(bool can) {
    if (can == canSchedule_) return;
    canSchedule_ = can;
    emit canScheduleChanged();
}

void MacUpdates3::setProgress(std::optional<double> progress) {
    if (progress == progress_) return;
    progress_ = progress;
    emit progressChanged();
}

QString MacUpdates3::offeredVersion() const {
    return offered_ ? QString::fromStdString(offered_->first.version) : QString();
}
double MacUpdates3::offeredBytes() const { return offered_ ? static_cast<double>(offered_->second.bytes) : 0; }
bool MacUpdates3::offeredSigned() const { return offered_ && offered_->first.isSigned; }
QString MacUpdates3::notesUrl() const {
    return offered_ ? QString::fromStdString(updaterSettings()->notesBase + offered_->first.version) : QString();
}

// `data()` drops the view's length, so `rawValue` has to return NUL-terminated text.
QString MacUpdates3::channelName() const { return QString::fromUtf8(rawValue(channel_).data()); }

void MacUpdates3::setChannelName(const QString& raw) {
    if (auto named = channelNamed(raw.toStdString())) setChannel(*named);
}

void MacUpdates3::setChannel(UpdateChannel3 channel) {
    if (channel == channel_) return;
    channel_ = channel;
    defaults_.set(channelKey, std::string(rawValue(channel)));
    emit channelChanged();
    // The last check is stored per channel, so its value changes along with the channel.
    emit lastCheckChanged();
    // Comes before the new check, which would return at once while work is running or an install
    // is scheduled. It can leave the phase at available or ready, so the offer and phase are reset
    // after it.
    cancel();
    setOffered(std::nullopt);
    setPhase(Phase::idle);
    if (autoCheck_) check(false);
}

void MacUpdates3::setAutoCheck(bool on) {
    if (on == autoCheck_) return;
    autoCheck_ = on;
    defaults_.set(checkKey, on);
    emit autoCheckChanged();
    if (on) {
        // `autoCheck_` is already set above; a background check returns at once without it.
        check(true);
    } else if (automatic_ && busy()) {
        cancel();
    }
}

void MacUpdates3::setAutoDownload(bool on) {
    if (on == autoDownload_) return;
    autoDownload_ = on;
    defaults_.set(downloadKey, on);
    emit autoDownloadChanged();
    // An offer that is already waiting is downloaded at once, not at the next check.
    if (autoCheck_ && autoDownload_ && phase_ == Phase::available) {
        download(true);
    } else if (!autoDownload_ && automatic_ && phase_ == Phase::downloading) {
        cancel();
    }
}

std::optional<double> MacUpdates3::lastCheck() const {
    const std::string key = lastKey + std::string(rawValue(channel_));
    // Tells a channel that was never checked from one with a stored time.
    if (!defaults_.object(key)) return std::nullopt;
    return defaults_.number(key);
}

QVariant MacUpdates3::lastCheckValue() const {
    const auto last = lastCheck();
    if (!last) return {};
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(*last * 1000.0));
}

QString MacUpdates3::lastCheckText(bool english) const {
    const auto last = lastCheck();
    if (!last) return {};
    const QLocale locale(english ? QStringLiteral("en_US") : QStringLiteral("zh_CN"));
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(*last * 1000.0));
    // The abbreviated date of each language ("Mar 5, 2024", "2024年3月5日") and its short time.
    const QString date = locale.toString(when.date(), english ? QStringLiteral("MMM d, yyyy") : QStringLiteral("yyyy年M月d日"));
    return date + QLatin1Char(' ') + locale.toString(when.time(), QLocale::ShortFormat);
}

bool MacUpdates3::due() const {
    if (!autoCheck_) return false;
    // A background check would erase the record of the failed install, so it waits until the user
    // starts one.
    if (phase_ == Phase::failed && issue_ == UpdateIssue3::install) return false;
    if (busy() || phase_ == Phase::scheduled) return false;
    const auto last = lastCheck();
    if (!last) return true;
    const double now = clock_.now();
    // A last check in the future means the clock was set back; without the first test no check
    // would be due until the clock caught up. Otherwise a full day must pass: with a last check at
    // 200000, 286399 is too early and 286400 is due.
    return *last > now || now - *last >= day;
}

QString MacUpdates3::installed() const { return QString::fromStdString(MacVersion3::installed().text()); }

bool MacUpdates3::hasReleaseKey() const { return releaseKey(updaterSettings()->releaseKey).has_value(); }

void MacUpdates3::check(bool background) {
    // A scheduled install counts too, since a check would clear the offer it belongs to. It has to
    // be cancelled first.
    if (busy() || phase_ == Phase::scheduled) return;
    if (background && !autoCheck_) return;
    const UpdateChannel3 channel = channel_;
    // Remembered so that switching off a setting cancels just the work it caused.
    automatic_ = background;
    setOffered(std::nullopt);
    setPhase(Phase::checking);
    defaults_.remove(lastFailureKey);
    defaults_.remove(MacInstall3::lastFailureReasonKey);
    start([this, channel, query = query_](std::stop_token stop) -> std::function<void()> {
        std::optional<Offer> found = query(channel, stop);
        if (stop.stop_requested()) throw Failure::cancelled();
        bool verified = false, can = false, tampered = false;
        if (found) {
            try {
                verified = verifyCached(*found, stop);
            } catch (const UpdateFailure3& f) {
                if (!isTampered(f)) throw;
                // Kept as a flag instead of going to `fail`, so that the time and the offer are
                // still recorded and the panel can name the release.
                tampered = true;
            }
            if (verified) can = MacInstall3::canSchedule(found->first, found->second);
        }
        return [this, channel, found, verified, can, tampered] {
            const std::string raw(rawValue(channel));
            // Reached after a query that ended without an error. A failed one leaves the old time,
            // so the check stays due and is tried again at a later wake.
            defaults_.set(lastKey + raw, clock_.now());
            emit lastCheckChanged();
            if (!found) {
                // Otherwise the next start could bring back an offer the feed no longer makes.
                defaults_.remove(offerKey + raw);
                setPhase(Phase::current);
                return;
            }
            // Kept in memory when the settings cannot be written: the offer stands for this run.
            defaults_.set(offerKey + raw, bytesOf(found->first.encode()));
            // Set before the phase, so that whoever reacts to the phase signal finds the offer in
            // place.
            setOffered(found);
            if (tampered) {
                setPhase(Phase::failed, UpdateIssue3::tampered);
                return;
            }
            // The archive was still in the cache from an earlier download, so nothing is fetched
            // again.
            if (verified) {
                markReady(can);
                return;
            }
            setPhase(Phase::available);
            // Must follow the change to available, since `download` does nothing while the phase
            // is checking.
            if (autoCheck_ && autoDownload_) download(true);
        };
    });
}

void MacUpdates3::markReady(bool can) {
    // Goes before the phase, so the ready state appears with the matching action: install, or show
    // the ZIP.
    setCanSchedule(can);
    setPhase(Phase::ready);
}

void MacUpdates3::download(bool background) {
    if (!offered_ || busy() || phase_ == Phase::scheduled) return;
    automatic_ = background;
    setPhase(Phase::downloading);
    setProgress(std::nullopt);
    const Offer offer = *offered_;
    // No other work may start or stop between this line and `start`; otherwise the progress would
    // carry the wrong number and be ignored.
    const std::uint64_t generation = generation_ + 1;  // the one `start` gives this work
    start([this, offer, generation, download = download_](std::stop_token stop) -> std::function<void()> {
        // The limit is the size named in the feed, so a longer body ends the transfer, and a
        // fraction of 1.0 means the whole archive. The callable runs on the worker thread, hence
        // the queued call.
        const MacUpdateTransfer3 transfer(offer.second.bytes, [this, generation, asset = offer.second](double f) {
            QMetaObject::invokeMethod(this, [this, generation, asset, f] { onProgress(generation, asset, f); },
                                      Qt::QueuedConnection);
        });
        try {
            download(offer.second, transfer, stop);
        } catch (const UpdateFailure3& f) {
            // What arrived is not the archive the feed describes.
            if (f.issue() == UpdateIssue3::integrity) discardTampered(offer.second);
            throw;
        }
        if (stop.stop_requested()) throw Failure::cancelled();
        // The archive is already in the cache at this point, so a bad signature has to remove it
        // from there.
        if (badlySigned(offer)) discardTampered(offer.second);
        const bool can = MacInstall3::canSchedule(offer.first, offer.second);
        return [this, can] { markReady(can); };
    });
}

void MacUpdates3::onProgress(std::uint64_t generation, const MacRelease3::Asset& asset, double fraction) {
    // Reports can still be queued when the download has ended or was replaced; these tests drop
    // them.
    if (generation != generation_ || phase_ != Phase::downloading || !offered_ || !(offered_->second == asset)) return;
    // Passes on steps of at least one hundredth, which spares the interface a signal for every
    // curl callback. From nothing, 0.004 is skipped and 0.012 shown; then 0.020 is skipped and
    // 0.023 shown.
    if ((!progress_ && fraction >= 0.01) || (progress_ && fraction >= *progress_ + 0.01)) setProgress(fraction);
}

void MacUpdates3::confirm() {
    if (phase_ != Phase::ready || !offered_) return;
    setPhase(Phase::verifying);
    // The user asked for this, so switching off automatic checks does not cancel it.
    automatic_ = false;
    const Offer offer = *offered_;
    const bool can = canSchedule_;
    // A stamped build that would install a signed release but has no release key refuses and says why.
    const bool keyMissing = MacVersion3::packaged() && offer.first.isSigned && offer.first.notarized && !hasReleaseKey();
    start([this, offer, can, keyMissing](std::stop_token stop) -> std::function<void()> {
        // The archive is verified again because it may have changed or gone since it became ready.
        // A missing one is reported as `file`.
        if (!verifyCached(offer, stop)) throw UpdateFailure3(UpdateIssue3::file);
        // Tested before `can`, or the user would just be shown the ZIP without learning that the
        // key is missing.
        if (keyMissing) throw UpdateFailure3(UpdateIssue3::signature);
        if (!can) {
            return [this, archive = offer.second.cache()] {
                reveal(archive);
                setPhase(Phase::ready);
            };
        }
        // `can` was found when the archive became ready, so the question is asked again right
        // before the schedule is written.
        if (!MacInstall3::canSchedule(offer.first, offer.second)) throw UpdateFailure3(UpdateIssue3::signature);
        return [this, offer] {
            // A schedule that is not on disk would not be found at the next start: it is not made.
            if (!defaults_.set(nextLaunchKey, bytesOf(offer.first.encode()))) {
                // A value that could not be written may still be held in memory, so it is taken
                // out again.
                defaults_.remove(nextLaunchKey);
                fail(std::make_exception_ptr(UpdateFailure3(UpdateIssue3::file)));
                return;
            }
            setPhase(Phase::scheduled);
        };
    });
}

// Sets the next phase itself, because the stopped job no longer can: its result is voided. A
// cancelled schedule goes back to ready, as its archive is still there; otherwise an offer becomes
// available again, so a stopped download can be restarted.
void MacUpdates3::cancel() {
    stopWork();
    if (phase_ == Phase::scheduled) {
        defaults_.remove(nextLaunchKey);
        setPhase(Phase::ready);
        return;
    }
    setPhase(offered_ ? Phase::available : Phase::idle);
}

void MacUpdates3::fail(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const UpdateFailure3& failure) {
        // `UpdateFailure3` and `TransferFailure3` both derive from `Failure`, so they are caught
        // first; the other order would report each of them as `file`.
        setPhase(Phase::failed, failure.issue());
    } catch (const TransferFailure3&) {
        setPhase(Phase::failed, UpdateIssue3::network);
    } catch (const Failure& failure) {
        // Leaves the phase alone, since a cancellation is not a failure to show.
        if (failure.isCancelled()) return;
        setPhase(Phase::failed, UpdateIssue3::file);
    } catch (...) {
        setPhase(Phase::failed, UpdateIssue3::file);
    }
}

void MacUpdates3::reveal(const std::filesystem::path& archive) {
    if (reveal_) {
        reveal_(archive);
        return;
    }
    const QUrl file = QUrl::fromLocalFile(QString::fromStdString(archive.string()));
#if QUILLMAR_DBUS
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    // Used just when a file manager already offers the service, which can point out the archive in
    // its folder. Otherwise the folder is opened below.
    if (bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(service)) {
        QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"),
                                                           service, QStringLiteral("ShowItems"));
        call << QStringList{file.toString()} << QString();
        bus.asyncCall(call);
        return;
    }
#endif
    // Opens the folder, because opening the ZIP itself would start an archive program.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(archive.parent_path().string())));
}

QString MacUpdates3::statusText(bool english) const {
    switch (phase_) {
        case Phase::failed:
            // A failure without an issue reads as `file`.
            switch (issue_.value_or(UpdateIssue3::file)) {
                case UpdateIssue3::feed:
                    return tr2(english, "更新清单与此频道或设备不匹配。", "The feed did not match this channel or computer.");
                case UpdateIssue3::integrity:
                    return tr2(english, "文件不完整或已改变，请重新下载。", "The archive is incomplete or changed. Download it again.");
                case UpdateIssue3::network:
                    return tr2(english, "无法连接更新服务，请稍后重试。", "The update service is unavailable. Try again later.");
                case UpdateIssue3::file:
                    return tr2(english, "无法读取或保存安装包，请检查可用空间。",
                               "Cannot read or save the package. Check available storage.");
                case UpdateIssue3::signature:
                    // `confirm` throws `signature` for a missing key as well as for an archive it
                    // may not schedule, so the key is looked at again to choose the words.
                    if (!hasReleaseKey())
                        return tr2(english, "此版本未配置发布密钥，无法安装更新。",
                                   "This build has no release key, so it cannot install updates.");
                    return tr2(english, "无法验证开发者签名。", "Could not verify the developer signature.");
                case UpdateIssue3::install:
                    // The installer's own words, when it recorded why (a rollback, a lock in the way).
                    if (const auto reason = defaults_.string(MacInstall3::lastFailureReasonKey);
                        reason && !reason->empty())
                        return (english ? QStringLiteral("Could not finish the update: ")
                                        : QStringLiteral("未能完成上次更新：")) +
                               QString::fromStdString(*reason);
                    return tr2(english, "未能完成上次更新。请检查应用位置和签名。",
                               "Could not finish the update. Check the app location and signature.");
                case UpdateIssue3::tampered:
                    return tr2(english, "安装包的签名或校验值不符，可能已被篡改，已将其删除。",
                               "The package failed its signature or checksum check and may have been tampered with. It was deleted.");
            }
            break;
        case Phase::idle: return tr2(english, "可随时手动检查。", "You can check at any time.");
        case Phase::checking: return tr2(english, "正在检查更新…", "Checking for updates…");
        case Phase::current: return tr2(english, "此频道暂无更高版本。", "No newer release on this channel.");
        case Phase::available: return tr2(english, "发现新版本。", "An update is available.");
        case Phase::downloading: return tr2(english, "正在下载并校验…", "Downloading and checking the package…");
        case Phase::verifying: return tr2(english, "正在复查文件…", "Rechecking the file…");
        case Phase::ready: return tr2(english, "大小及 SHA-256 校验通过。", "Size and SHA-256 verified.");
        case Phase::scheduled:
            return tr2(english, "下次打开制作台时将再次验证签名并安装。",
                       "Will recheck the signature and install at the next Studio launch.");
    }
    return {};
}

QString MacUpdates3::actionText(bool english) const {
    // Matches what `confirm` does: schedule the install, or show the archive when that is not
    // possible.
    return canSchedule_ ? tr2(english, "下次启动时安装", "Install on Next Launch")
                        : tr2(english, "在文件管理器中显示 ZIP", "Show ZIP in File Manager");
}

QString MacUpdates3::explanationText(bool english) const {
    // A tampered package is never offered, not even for a manual install.
    if (phase_ == Phase::failed && issue_ == UpdateIssue3::tampered) return {};
    if (canSchedule_)
        return tr2(english, "无需立即退出。下次打开时仅安装以同一发布密钥签名的版本。",
                   "Keep working. At next launch, only a build signed with the same release key can replace this app.");
    // Without an offer the general wording is used, so the warning about an unsigned package
    // appears just when the offered one is unsigned.
    if (!offered_ || offered_->first.isSigned)
        return tr2(english, "当前版本需手动安装，请先保存作品。", "This build needs a manual install. Save your work first.");
    return tr2(english, "这是未签名的安装包，只能手动安装。请先保存作品并保留旧版本。",
               "This package is unsigned. Installation is manual. Save your music and keep your current copy.");
}

// `owner` deletes the observation as its Qt parent; with a null owner that is up to the caller.
UpdateObservation3* MacUpdates3::observe(QObject* owner) { return new UpdateObservation3(this, owner); }

MacUpdateCommands3::MacUpdateCommands3(MacUpdates3* updates, std::function<void()> openWindow, bool english,
                                       QObject* parent)
    : QObject(parent), updates_(updates), openWindow_(std::move(openWindow)), english_(english) {
    // `updates` may be null; the title then stays at the plain check wording and `open` just shows
    // the window.
    if (updates) {
        connect(updates, &MacUpdates3::phaseChanged, this, &MacUpdateCommands3::titleChanged);
        connect(updates, &MacUpdates3::offeredChanged, this, &MacUpdateCommands3::titleChanged);
    }
}

void MacUpdateCommands3::setEnglish(bool english) {
    if (english == english_) return;
    english_ = english;
    emit englishChanged();
    emit titleChanged();
}

QString MacUpdateCommands3::title() const {
    // Comes before the offer, so a failed install is not hidden behind a newer version.
    if (updates_ && updates_->phase() == MacUpdates3::Phase::failed && updates_->issue() == UpdateIssue3::install)
        return tr2(english_, "查看更新问题…", "Review update…");
    if (updates_ && updates_->offered()) {
        const QString tag = QString::fromStdString(updates_->offered()->first.version);
        return english_ ? QStringLiteral("Update to ") + tag + QStringLiteral("…")
                        : QStringLiteral("更新至 ") + tag + QStringLiteral("…");
    }
    return tr2(english_, "检查更新…", "Check for Updates…");
}

void MacUpdateCommands3::open() {
    if (openWindow_) openWindow_();
    if (!updates_) return;
    const bool failedInstall =
        updates_->phase() == MacUpdates3::Phase::failed && updates_->issue() == UpdateIssue3::install;
    // Checks just when there is nothing to show, because `check` would clear the offer or the
    // failed install the user came to see. If a check is already running, the call does nothing.
    if (!updates_->offered() && !failedInstall) updates_->check(false);
}

}  // namespace quillmar::updater
