/*
 * Plays each chosen application through its own effect rack to an output, and keeps the rows,
 * selection and route states that a window shows. The desk works on the main thread, while each
 * route's driver is built, changed and torn down on its connection's queue, and slow lookups run
 * on background threads. Answers return through `onMain` and are checked against the current token
 * or route before they change anything. A scan loads the favorites, then the playing applications,
 * and both end in `populate`, which rebuilds the rows and racks. A route goes from starting to
 * playing to stopping, and its entry stays until the connection reports that it has stopped.
 */
#include "appaudio/PlaybackDesk3.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <thread>

#include "core/Failure.h"
#include "core/FailureText.h"
#include "core/Lang.h"
#include "core/Uuid.h"
#include "platform/appicons/DesktopEntries.h"
#include "platform/audio/Audio.h"
#include "platform/audio/VirtualDevices.h"
#include "platform/defaults/Defaults.h"

namespace quillmar::appaudio {

namespace {

// Playback errors are picked out first because they carry their own text, read in the language of
// the moment; other exceptions get the general description.
std::string messageOf(const std::exception& error) {
    if (const auto* playback = dynamic_cast<const PlaybackError3*>(&error)) return playback->message();
    return describeFailure(error, Lang::english());
}

// Runs `work` on the main thread, unless the desk is gone by then.
template <class F>
void onMain(QPointer<PlaybackDesk3> desk, F work) {
    // Without an application object there is no event loop to run the work, so it is dropped and a
    // caller's callback inside it does not run.
    auto* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(app, [desk, work = std::move(work)]() mutable {
        // The call is posted to the application object and the desk is tested only here, on the
        // main thread, so a desk destroyed while the call was waiting is simply skipped.
        if (desk) work(*desk);
    }, Qt::QueuedConnection);
}

bool passes(const AppEntry3& entry) { return PlaybackProfile3::validID(entry.id) && !isOwnAppId(entry.id); }

bool contains(const std::vector<AppEntry3>& list, std::string_view id) {
    return std::any_of(list.begin(), list.end(), [&](const AppEntry3& e) { return e.id == id; });
}

// A capture of the whole system clashes with every route. Otherwise the clash is by application or
// by device: a capture with "mpv" among its apps blocks an mpv route on whatever output, and one
// that records from an output blocks each route playing to it.
bool conflicts(const PlaybackDesk3::Capturing& patch, const std::string& id, const std::string& output) {
    return patch.wholeSystem || patch.apps.contains(id) || patch.inputs.contains(output);
}

}  // namespace

// An empty factory falls back to the PipeWire driver, so a caller passes one only to replace it.
PlaybackConnection3::PlaybackConnection3(PlaybackDriverFactory3 makeDriver)
    : makeDriver_(makeDriver ? std::move(makeDriver) : PlaybackDriverFactory3([] {
          return std::unique_ptr<AppPlaybackDriver3>(std::make_unique<PlaybackHAL3>());
      })),
      queue_("studio.quillmar.playback-route") {}

PlaybackConnection3::~PlaybackConnection3() = default;

void PlaybackConnection3::start(std::string bundleID, PlaybackProfile3 profile, std::function<void()> started,
                                std::function<void(std::string)> failed) {
    // The work holds a bare `this`, so the connection has to outlive what it has queued. `started`
    // runs once `begin` has returned; `failed` may still come after that, because the driver keeps
    // it for its failure signal.
    queue_.async([this, bundleID = std::move(bundleID), profile = std::move(profile), started = std::move(started),
                  failed = std::move(failed)] {
        try {
            if (!platform::audioSystem().available()) throw PlaybackError3(PlaybackError3::unsupported);
            auto driver = makeDriver_();
            // The busy check comes before `tap_` is touched, so a second start leaves the running
            // driver alone and the new one is destroyed unused.
            if (tap_.active) throw PlaybackError3(PlaybackError3::busy);
            const std::string& output = profile.outputUID;
            if (output.empty() || platform::isOwnDevice(output)) throw PlaybackError3(PlaybackError3::output);
            // The driver is stored before its first step, so that a throw from a later step finds
            // it in `tap_` and the half-built route can be ended and destroyed.
            tap_.active = std::move(driver);
            try {
                tap_.active->createTap(bundleID);
                tap_.active->createAggregate(output);
                tap_.active->install(
                    [this, profile](double rate) -> PlaybackEffect3 {
                        // The chain can be made only here, because the rate is known once the
                        // driver has negotiated its formats. The effect keeps a plain pointer to
                        // it, while `processor_` owns it.
                        processor_ = std::make_unique<PlaybackRackDSP3>(rate, profile);
                        PlaybackRackDSP3* chain = processor_.get();
                        return [chain](std::span<float> left, std::span<float> right, double) {
                            chain->process(left, right);
                        };
                    },
                    failed);
                tap_.active->begin();
            } catch (...) {
                // The driver goes before the processor: its process callback uses the chain
                // through that plain pointer, so freeing the chain first would leave the callback
                // reading freed memory.
                tap_.stop();
                processor_.reset();
                throw;
            }
        } catch (const std::exception& error) {
            failed(messageOf(error));
            return;
        }
        started();
    });
}

void PlaybackConnection3::update(PlaybackProfile3 profile) {
    queue_.async([this, profile = std::move(profile)] {
        // A change that arrives with no chain in place, or with a profile that is not valid, is
        // dropped and the sound stays as it was.
        if (!processor_ || !processor_->supported || !profile.valid()) return;
        // The new chain is built here for the processor's own rate and then handed over. Mute
        // travels as a gain: a profile with gain 0.8 that is muted posts 0.0, while its stored
        // gain stays 0.8 for the unmute.
        processor_->post({PlaybackRackDSP3::Chain(profile, processor_->rate), profile.muted ? 0.0 : profile.gain});
    });
}

void PlaybackConnection3::stop(std::function<void()> completion) {
    queue_.async([this, completion = std::move(completion)] {
        // With no driver this does nothing, yet `completion` still runs. The desk relies on that
        // to clear a route whose start failed and has already been torn down.
        tap_.stop();
        processor_.reset();
        completion();
    });
}

// Reads on the queue that also writes `processor_`, so the caller waits for the answer. The result
// is empty before a start has laid out its effect and after a stop.
std::optional<double> PlaybackConnection3::processorRate() {
    return queue_.sync([this]() -> std::optional<double> {
        if (!processor_) return std::nullopt;
        return processor_->rate;
    });
}

const std::vector<std::string>& PlaybackDesk3::defaultFavorites() {
    static const std::vector<std::string> ids{"org.gnome.Rhythmbox3", "google-chrome", "mpv",     "spotify",
                                              "firefox-esr",          "vlc",           "org.gnome.Totem", "chromium"};
    return ids;
}

PlaybackDesk3::PlaybackDesk3(platform::Defaults& preferences, QObject* parent)
    : QObject(parent), preferences_(preferences), token_(Uuid::make().text()) {
    // Keys left by a run that died name sinks that went with it.
    PlaybackHAL3::sweepStaleTargets();
}

// Joins every background thread, so destruction waits for a lookup in progress. Answers already
// posted find the desk gone and do nothing.
PlaybackDesk3::~PlaybackDesk3() {
    QObject::disconnect(observing_);
    for (Scan& scan : scans_) scan.thread.join();
}

// The rack belongs to `profiles_` and is destroyed when `populate` drops its row, so don't keep
// the pointer across a rebuild.
PlaybackRack3* PlaybackDesk3::profile(std::string_view id) const {
    const auto found = profiles_.find(std::string(id));
    return found == profiles_.end() ? nullptr : found->second.get();
}

std::optional<AppEntry3> PlaybackDesk3::installed(std::string_view id) {
    if (!PlaybackProfile3::validID(id) || isOwnAppId(id)) return std::nullopt;
    const auto entry = platform::desktopEntries().entry(id);
    // The entry must carry exactly the id asked for, since that id is the key of rows, racks and
    // routes.
    if (!entry || entry->id != id || !entry->visibleApplication()) return std::nullopt;
    // An entry without a name is shown by its file's stem, so "mpv.desktop" gives "mpv".
    return AppEntry3{entry->id, entry->name.empty() ? entry->path.stem().string() : entry->displayName(processLocale())};
}

void PlaybackDesk3::scan() {
    setScanning(true);
    // A fresh token outdates the answers of earlier scans and refreshes, which compare the token
    // they were given with the current one.
    token_ = Uuid::make().text();
    QPointer<PlaybackDesk3> self(this);
    background([self, token = token_] {
        bool up = false;
        try {
            // A lookup that throws counts as no audio system, since `up` stays false.
            up = platform::audioSystem().available();
        } catch (...) {
        }
        onMain(self, [token, up](PlaybackDesk3& desk) {
            if (desk.token_ != token) return;
            if (desk.supported_ != up) {
                desk.supported_ = up;
                emit desk.changed();
            }
            if (!up) return desk.setScanning(false);
            desk.listFavorites();
        });
    });
}

void PlaybackDesk3::listFavorites() {
    std::vector<AppEntry3> list;
    // A stored list wins even when it is empty, so someone who removed every favorite does not get
    // the defaults back.
    if (const auto stored = preferences_.list(favoriteKey)) {
        // The limit applies to stored positions, not to accepted entries: items that are not
        // strings or not installed are skipped but still use up a place.
        for (std::size_t i = 0; i < std::min(stored->size(), maxFavorites); ++i) {
            const auto* id = std::get_if<std::string>(&(*stored)[i]);
            if (!id) continue;
            if (auto entry = installed(*id)) list.push_back(std::move(*entry));
        }
    } else {
        // Order is preference: candidates that are not installed are passed over, and the first
        // ones found fill the list up to its limit.
        for (const auto& id : defaultFavorites()) {
            if (list.size() == maxDefaultFavorites) break;
            if (auto entry = installed(id)) list.push_back(std::move(*entry));
        }
    }
    // Has to be set before `refreshPlayers`, which does no lookup while the desk is not watching.
    watching_ = true;
    populate(players_, std::move(list));
    // `populate` has just cleared the flag. Raising it again makes the coming refresh call
    // `populate` even if the players are unchanged, and that call ends the scan.
    setScanning(true);
    refreshPlayers();
}

void PlaybackDesk3::background(std::function<void()> work) {
    // Finished threads are joined before a new one is added, so the list does not grow with each
    // refresh. A thread counts as finished once its flag is set, which is its last step, so this
    // join hardly waits.
    std::erase_if(scans_, [](Scan& scan) {
        if (!scan.done->load()) return false;
        scan.thread.join();
        return true;
    });
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([work = std::move(work), finished] {
        // `work` must not throw: an exception leaving a thread's function ends the whole process,
        // so callers catch what their lookups throw.
        work();
        finished->store(true);
    });
    scans_.push_back({std::move(thread), std::move(finished)});
}

void PlaybackDesk3::refreshPlayers(std::function<void()> done) {
    QPointer<PlaybackDesk3> self(this);
    if (!watching_) {
        // Queued rather than called directly, so `done` runs after this function has returned, as
        // it does on the path with a lookup.
        if (done) QMetaObject::invokeMethod(this, [done = std::move(done)] { done(); }, Qt::QueuedConnection);
        return;
    }
    const std::string token = token_;
    // The function is copied here on the main thread, so the worker does not read the desk's
    // member.
    auto list = listPlayers ? listPlayers : std::function<std::vector<AppEntry3>()>(&PlaybackHAL3::playingApps);
    background([self, token, list = std::move(list), done = std::move(done)]() mutable {
        std::vector<AppEntry3> found;
        try {
            // If listing throws, `found` stays empty and the desk treats it as nothing playing.
            found = list();
        } catch (...) {
        }
        onMain(self, [token, found = std::move(found), done = std::move(done)](PlaybackDesk3& desk) mutable {
            // An unchanged list is skipped to avoid a needless rebuild, except during a scan,
            // which needs `populate` to end it. `done` runs either way.
            if (desk.token_ == token && (desk.scanning_ || found != desk.players_))
                desk.populate(std::move(found), desk.favorites_);
            if (done) done();
        });
    });
}

void PlaybackDesk3::populate(std::vector<AppEntry3> players, std::vector<AppEntry3> favorites) {
    setScanning(false);
    std::vector<AppEntry3> keptFavorites;
    // The first of any duplicate favorites is kept, in the given order.
    for (auto& entry : favorites)
        if (passes(entry) && !contains(keptFavorites, entry.id)) keptFavorites.push_back(std::move(entry));
    std::vector<AppEntry3> keptPlayers;
    for (auto& entry : players)
        if (passes(entry)) keptPlayers.push_back(std::move(entry));
    favorites_ = std::move(keptFavorites);
    players_ = std::move(keptPlayers);

    // Rows are favorites, then other players, then old rows that still have a route. With
    // favorites A and B, players B and C, and an earlier row D still playing, the rows become A,
    // B, C, D.
    std::vector<AppEntry3> rows = favorites_;
    for (const auto& entry : players_)
        if (!contains(rows, entry.id)) rows.push_back(entry);
    for (const auto& entry : apps_)
        if (!contains(rows, entry.id) && states_.contains(entry.id)) rows.push_back(entry);
    const bool listChanged = rows != apps_;
    apps_ = std::move(rows);
    std::set<std::string> listed;
    for (const auto& entry : apps_) listed.insert(entry.id);

    // The selection has to be let go before the loop below erases racks, because `selected_`
    // points at one that `profiles_` owns.
    if (selected_ && !listed.contains(selected_->bundleID())) {
        selected_->drag(false);
        setSelected(nullptr);
    }
    if (effectsID_ && !listed.contains(*effectsID_)) setEffectsID(std::nullopt);
    for (auto it = profiles_.begin(); it != profiles_.end();)
        it = listed.contains(it->first) ? std::next(it) : profiles_.erase(it);
    // Racks are made only for rows that have none; the others keep their object, and with it the
    // route callback set by `start`.
    std::set<std::string> missing;
    for (const auto& id : listed)
        if (!profiles_.contains(id)) missing.insert(id);
    for (auto& [id, rack] : PlaybackRack3::rows(missing)) profiles_.emplace(id, std::move(rack));
    if (listChanged) {
        emit appsChanged();
        emit changed();
    }
    // Comes last because `select` looks the id up in the new rows and racks.
    if (!selected_ && !apps_.empty()) select(apps_.front().id);
}

void PlaybackDesk3::saveFavorites(const std::vector<AppEntry3>& list) {
    if (list.size() > maxFavorites) {
        setNotice(QString::fromStdString(tr2("最多可收藏 32 个应用。", "You can keep up to 32 favorites.")));
        return;
    }
    platform::DefaultsList ids;
    for (const auto& entry : list) ids.emplace_back(entry.id);
    try {
        // Saved before it is shown: if storing fails, the rows stay as they were and the notice
        // gives the reason.
        preferences_.set(favoriteKey, std::move(ids));
    } catch (const std::exception& error) {
        setNotice(QString::fromStdString(describeFailure(error, Lang::english())));
        return;
    }
    populate(players_, list);
}

void PlaybackDesk3::addFavorite(const std::filesystem::path& file) {
    const auto chosen = platform::desktopEntries().file(file);
    const auto entry = chosen ? installed(chosen->id) : std::nullopt;
    if (!entry) {
        setNotice(QString::fromStdString(tr2("请选择已安装的播放器或浏览器。", "Choose an installed player or browser.")));
        return;
    }
    if (!contains(favorites_, entry->id)) {
        auto next = favorites_;
        next.push_back(*entry);
        saveFavorites(next);
    }
    // Also reached for an application that is already a favorite. If saving was refused and the
    // application has no row, `select` finds nothing and changes nothing.
    select(entry->id);
}

void PlaybackDesk3::toggleFavorite(const std::string& id) {
    const auto listed = std::find_if(apps_.begin(), apps_.end(), [&](const AppEntry3& e) { return e.id == id; });
    if (listed == apps_.end()) return;
    auto next = favorites_;
    if (!contains(favorites_, id)) {
        next.push_back(*listed);
    } else {
        std::erase_if(next, [&](const AppEntry3& e) { return e.id == id; });
    }
    // Removing a favorite takes its row away only if the application is not playing and has no
    // route; `populate` decides that.
    saveFavorites(next);
}

void PlaybackDesk3::select(const std::string& id) {
    if (selected_ && selected_->bundleID() == id) return;
    if (!contains(apps_, id)) return;
    if (selected_) selected_->drag(false);
    auto& rack = profiles_[id];
    if (!rack) rack = std::make_unique<PlaybackRack3>(id);
    setSelected(rack.get());
}

void PlaybackDesk3::toggleEffects(const std::string& id) {
    if (!profiles_.contains(id)) return;
    select(id);
    // Asking for the open one closes it: with effects open for "mpv", toggling "mpv" closes them
    // and toggling "vlc" moves them there.
    setEffectsID(effectsID_ == id ? std::nullopt : std::optional<std::string>(id));
}

std::string PlaybackDesk3::name(const std::string& id) const {
    for (const auto& entry : apps_)
        if (entry.id == id) return entry.name;
    return id;
}

void PlaybackDesk3::start(PlaybackRack3* rack) {
    if (!rack || rack != selected_) return;
    const std::string id = rack->bundleID();
    if (routes_.contains(id)) return;
    // Checked against the last refreshed list, so an application that began playing since then is
    // refused until the next refresh.
    if (!contains(players_, id)) {
        setNotice(QString::fromStdString(tr2("请先在此应用中播放声音。", "Start playback in this app first.")));
        if (states_.empty()) idle();
        return;
    }
    rack->drag(false);
    auto connection = std::make_shared<PlaybackConnection3>(makeDriver);
    // From here until the stop completes, `routes_` and `states_` hold the same ids. The callbacks
    // read `states_.at(id)` after finding the route, and that would throw if the two drifted
    // apart.
    routes_[id] = connection;
    setState(id, State::starting);
    setNotice({});
    rack->setTransitioning(true);
    rack->setOutputLocked(true);
    // The callbacks hold the connection weakly, so neither the rack nor a late answer keeps it
    // alive after the desk drops it.
    std::weak_ptr<PlaybackConnection3> weak = connection;
    rack->onChange = [weak](const PlaybackProfile3& profile) {
        if (auto c = weak.lock()) c->update(profile);
    };
    QPointer<PlaybackDesk3> self(this);
    connection->start(
        id, rack->profile(),
        [self, weak, id] {
            onMain(self, [weak, id](PlaybackDesk3& desk) {
                const auto c = weak.lock();
                const auto route = desk.routes_.find(id);
                // Comparing the connection, not just the id, rejects an answer from an earlier
                // route of the same application.
                if (!c || route == desk.routes_.end() || route->second != c) return;
                // A stop requested while the route was starting has already moved the state on,
                // and a late `started` must not turn it back to playing.
                if (desk.states_.at(id) != State::starting) return;
                desk.setState(id, State::playing);
                if (auto* r = desk.profile(id)) r->setTransitioning(false);
            });
        },
        [self, weak, id](std::string message) {
            onMain(self, [weak, id, message = std::move(message)](PlaybackDesk3& desk) {
                const auto c = weak.lock();
                const auto route = desk.routes_.find(id);
                if (!c || route == desk.routes_.end() || route->second != c) return;
                if (desk.states_.at(id) == State::stopping) return;
                desk.setNotice(QString::fromStdString(desk.name(id) + " \u00B7 " + message));
                // A failed route takes the normal stop path, which unlocks the rack and removes
                // the entry even if no driver was left.
                desk.stop(id);
            });
        });
}

void PlaybackDesk3::stop(const std::string& id) {
    const auto route = routes_.find(id);
    if (route == routes_.end()) return;
    if (states_.at(id) == State::stopping) return;
    auto* rack = profile(id);
    if (rack) {
        rack->drag(false);
        rack->setTransitioning(true);
    }
    setState(id, State::stopping);
    // Edits made while stopping no longer reach the connection.
    if (rack) rack->onChange = nullptr;
    QPointer<PlaybackDesk3> self(this);
    std::weak_ptr<PlaybackConnection3> weak = route->second;
    route->second->stop([self, weak, id] {
        onMain(self, [weak, id](PlaybackDesk3& desk) {
            const auto found = desk.routes_.find(id);
            if (found == desk.routes_.end() || found->second != weak.lock()) return;
            // The connection may be the last one held; drop it after the lists are consistent.
            auto connection = std::move(found->second);
            desk.routes_.erase(found);
            if (auto* r = desk.profile(id)) {
                r->setOutputLocked(false);
                r->setTransitioning(false);
            }
            // The state goes before the row check below, since `populate` keeps any row that still
            // has one. An application that is neither playing nor a favorite then loses its row.
            desk.setState(id, std::nullopt);
            if (!contains(desk.players_, id) && !contains(desk.favorites_, id))
                desk.populate(desk.players_, desk.favorites_);
            if (desk.states_.empty()) desk.idle();
        });
    });
}

void PlaybackDesk3::clear() {
    watching_ = false;
    token_ = Uuid::make().text();
    setScanning(false);
    // Live routes keep their rows, racks and notice; only the watching and any pending answers
    // end.
    if (!states_.empty()) return;
    populate({}, {});
    setNotice({});
}

document::EditTarget3 PlaybackDesk3::target() {
    document::EditTarget3 target;
    target.undoTitle = tr2("撤销应用混音", "Undo app mix");
    target.redoTitle = tr2("重做应用混音", "Redo app mix");
    // Both flags are taken at the moment of the call, so a new target is needed after the rack
    // changes.
    target.canUndo = selected_ && selected_->canStep(false);
    target.canRedo = selected_ && selected_->canStep(true);
    QPointer<PlaybackDesk3> self(this);
    QPointer<PlaybackRack3> rack(selected_);
    target.step = [self, rack](bool forward) {
        // Undo is refused once another rack is selected, so an old target can't change a rack that
        // is no longer shown.
        if (!self || !rack || self->selected_ != rack.data()) return;
        rack->history(forward);
    };
    return target;
}

void PlaybackDesk3::checkCapture(const Capturing& patch) const {
    // Routes that are starting or stopping count as well as playing ones.
    for (const auto& [id, state] : states_) {
        const auto* rack = profile(id);
        if (!rack) throw Failure::invalid();
        if (conflicts(patch, id, rack->profile().outputUID))
            throw OpusError(tr2("请在应用混音器中停止冲突的输出。", "Stop the conflicting output in App mixer."));
    }
}

void PlaybackDesk3::check(const std::string& id, const std::string& output,
                          const std::vector<devices::AudioPort3>& outputs, const std::optional<Capturing>& capturing) {
    const bool usable = !output.empty() && !platform::isOwnDevice(output) &&
                        std::any_of(outputs.begin(), outputs.end(), [&](const devices::AudioPort3& port) {
                            // A mono port is not accepted, although the output may have more than
                            // two channels.
                            return port.id == output && port.channels >= 2;
                        });
    if (!usable) throw OpusError(tr2("请选择在线的立体声输出。", "Choose an available stereo output."));
    if (!capturing) return;
    if (conflicts(*capturing, id, output))
        throw OpusError(tr2("此应用或设备正用于采集。请先停止冲突的路由。",
                            "This app or device is in use. Stop the conflicting route first."));
}

QVariantList PlaybackDesk3::appList() const {
    QVariantList list;
    for (const auto& entry : apps_)
        list.append(QVariantMap{{"id", QString::fromStdString(entry.id)}, {"name", QString::fromStdString(entry.name)}});
    return list;
}

QVariantMap PlaybackDesk3::stateMap() const {
    QVariantMap map;
    for (const auto& [id, state] : states_)
        map.insert(QString::fromStdString(id), state == State::starting  ? QStringLiteral("starting")
                                               : state == State::playing ? QStringLiteral("playing")
                                                                         : QStringLiteral("stopping"));
    return map;
}

void PlaybackDesk3::setNotice(QString text) {
    if (notice_ == text) return;
    notice_ = std::move(text);
    emit noticeChanged();
    emit changed();
}

void PlaybackDesk3::setScanning(bool scanning) {
    if (scanning_ == scanning) return;
    scanning_ = scanning;
    emit scanningChanged();
    emit changed();
}

void PlaybackDesk3::setSelected(PlaybackRack3* rack) {
    // The old rack's link is cut first, so that only the selected rack's changes are passed on as
    // the desk's own.
    QObject::disconnect(observing_);
    observing_ = {};
    selected_ = rack;
    if (rack) observing_ = connect(rack, &PlaybackRack3::changed, this, &PlaybackDesk3::changed);
    emit selectedChanged();
    emit changed();
}

void PlaybackDesk3::setEffectsID(std::optional<std::string> id) {
    if (effectsID_ == id) return;
    effectsID_ = std::move(id);
    emit effectsIDChanged();
    emit changed();
}

void PlaybackDesk3::setState(const std::string& id, std::optional<State> state) {
    if (state) {
        states_[id] = *state;
    } else {
        // Erasing matters: an empty `states_` is how the desk knows that no route is left and that
        // `idle` may run.
        states_.erase(id);
    }
    emit statesChanged();
    emit changed();
}

void PlaybackDesk3::idle() {
    if (onIdle) onIdle();
}

}  // namespace quillmar::appaudio
