/*
 * Drives the routing window: it edits the patch, lists devices and apps, and takes a run through
 * starting, running and stopping back to idle. `start` checks the patch and claims audio,
 * `advance` brings the run up step by step, and `teardown` takes it down and turns the recordings
 * into takes. Slow work goes to pool threads, and its results return to the main thread before
 * they are published. Workspace ownership, phase, closing and waiting takes decide what may be
 * edited; `publishDerived` announces changes of that state.
 */
#include "routing/LoopSession3.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QVariantMap>

#include <algorithm>
#include <set>
#include <utility>

#include "appaudio/AppAudioCapture3.h"
#include "appaudio/PlaybackRack3.h"
#include "core/Failure.h"
#include "core/FailureText.h"
#include "core/Json.h"
#include "platform/audio/Audio.h"
#include "core/Lang.h"
#include "desk/Desk3.h"
#include "platform/defaults/Defaults.h"
#include "quillmar/AppIds.h"
#include "core/HostTime.h"
#include "document/BeatClock3.h"
#include "routing/LoopInsert3.h"
#include "routing/LoopMixer3.h"
#include "routing/LoopChecks3.h"
#include "routing/LoopPresets3.h"

namespace quillmar::routing {

namespace {

QVariantList portList(const std::vector<devices::AudioPort3>& ports) {
    QVariantList out;
    for (const auto& p : ports) {
        QStringList labels;
        for (const auto& l : p.labels) labels << QString::fromStdString(l);
        out << QVariantMap{{"id", QString::fromStdString(p.id)},
                           {"name", QString::fromStdString(p.name)},
                           {"channels", p.channels},
                           {"labels", labels}};
    }
    return out;
}

// Filled by one pool job and handed to the main thread by a queued call made after the last write,
// so the two do not use it at the same time.
struct Scan {
    std::vector<devices::AudioPort3> inputs, outputs;
    bool bus = false;
};

}  // namespace

// One start sequence: what the synchronous checks fixed, and how far it got.
struct LoopSession3::Run {
    // A copy taken in `start`, so the steps on pool threads read a patch that no edit can change
    // under them.
    LoopPatch3 patch;
    double seconds = 0;
    std::int64_t bytes = 0;
    std::optional<LoopPublish3> publication;
    std::shared_ptr<LoopMixer3> mixer;
    // The captures to start, in order: one app id each, or one whole-system capture (none).
    std::vector<std::optional<std::string>> captures;
    // Filled in step 2 of `advance`, once `mixer_` is set, because the handler ties itself to that
    // mixer.
    std::function<void(const std::string&)> failed;
    // Set by `stop` and by the destructor. `advance` and `startCapture` check it on entry, so a
    // start under way ends at its next step.
    bool cancelled = false;
    // True once no further start step will follow. `teardown` waits for this before it takes
    // devices down.
    bool ended = false;
    // Left by `teardown` when a stop arrives in the middle of a start; `endStart` calls it.
    std::function<void()> whenEnded;
};

LoopSession3::LoopSession3(platform::Defaults& preferences, std::filesystem::path leases, desk::Desk3* desk,
                           QObject* parent)
    : QObject(parent), leases_(std::move(leases)), desk_(desk), playback_(preferences) {
    // Playback routes count towards `busy`, so their changes republish the derived state. The
    // connection is kept for the destructor to cut.
    forwarding_ = connect(&playback_, &appaudio::PlaybackDesk3::changed, this, [this] {
        publishDerived();
        emit changed();
    });
    // Every published change is also a change of the session.
    for (auto signal : {&LoopSession3::paneChanged, &LoopSession3::sharedBusChanged, &LoopSession3::busInstalledChanged,
                        &LoopSession3::phaseChanged, &LoopSession3::ownsWorkspaceChanged, &LoopSession3::inputsChanged,
                        &LoopSession3::outputsChanged, &LoopSession3::appsChanged, &LoopSession3::editsChanged,
                        &LoopSession3::levelsChanged, &LoopSession3::elapsedChanged, &LoopSession3::messageChanged,
                        &LoopSession3::selectedChanged, &LoopSession3::presetNamesChanged})
        connect(this, signal, this, [this] { emit changed(); });
    // The list of monitor outputs is computed from the output devices and from the inputs the
    // patch uses, so a change of either announces it.
    connect(this, &LoopSession3::outputsChanged, this, &LoopSession3::monitorOutputsChanged);
    connect(this, &LoopSession3::editsChanged, this, &LoopSession3::monitorOutputsChanged);
    connect(this, &LoopSession3::takesChanged, this, [this] { emit changed(); });
    connect(this, &LoopSession3::checkingExportsChanged, this, [this] { emit changed(); });
    permission_ = LoopPermission3::standard();
    poll_ = new QTimer(this);
    poll_->setTimerType(Qt::PreciseTimer);
    // About 15 polls a second for the clock and the levels.
    poll_->setInterval(65);
    connect(poll_, &QTimer::timeout, this, &LoopSession3::poll);
    appsSettle_ = new QTimer(this);
    // Starting a single-shot timer again while it runs restarts its wait, so a burst becomes one
    // read: notices at 0, 50 and 100 ms lead to a single read at about 250 ms.
    appsSettle_->setSingleShot(true);
    appsSettle_->setInterval(150);
    connect(appsSettle_, &QTimer::timeout, this, &LoopSession3::appsMoved);
}

LoopSession3::LoopSession3(desk::Desk3* desk, QObject* parent)
    : LoopSession3(platform::defaults(), devices::CaptureLease3::standardDirectory(), desk, parent) {}

LoopSession3::~LoopSession3() {
    // The graph watch, the playback signal and the idle callback are cut first, so none of them
    // calls into a session that is being taken apart.
    graphWatch_.reset();
    disconnect(forwarding_);
    playback_.onIdle = nullptr;
    poll_->stop();
    if (starting_) starting_->cancelled = true;
    // Workers touch the devices; none may outlive them. Their results are dropped with the session.
    while (inflight_->load() > 0) QThread::msleep(1);
    if (mixer_) mixer_->stopReceiving();
    for (auto& stream : streams_) stream->stop();
    streams_.clear();
    publisher_.stop();
    hardware_.stop();
}

// ---- Published state ----

void LoopSession3::setPane(Pane pane) {
    if (pane_ == pane) return;
    pane_ = pane;
    emit paneChanged();
}

void LoopSession3::setPhase(Phase phase) {
    if (phase_ == phase) return;
    phase_ = phase;
    // A message given through `tell` belongs to the phase it was set in and goes when the phase
    // changes. Plain messages stay.
    if (told_) setMessage({});
    emit phaseChanged();
    publishDerived();
}

// The strict gate, for devices, presets and starting. It stays shut while takes wait to be
// inserted, saved or discarded.
bool LoopSession3::readyToEdit() const noexcept {
    return ownsWorkspace_ && !closing_ && phase_ == Phase::idle && takes_.empty();
}

// Playback routes count as well as the run, because both rely on the same audio lease.
bool LoopSession3::busy() const noexcept {
    return phase_ != Phase::idle || !playback_.states().empty();
}

// Wider than `readyToEdit`: a running route may be adjusted too, but not one that is starting or
// stopping.
bool LoopSession3::editable() const noexcept {
    return ownsWorkspace_ && !closing_ && (phase_ == Phase::running || readyToEdit());
}

// `readyToEdit` and `busy` are computed from several fields, so there is no single setter to
// signal from. This compares them with the values last announced and is called after those fields
// change.
void LoopSession3::publishDerived() {
    if (const bool ready = readyToEdit(); ready != ready_) {
        ready_ = ready;
        // Application changes put off while editing was locked are read now. If a read is still
        // under way, its completion restarts the timer instead.
        if (ready && appsStale_ && !readingApps_) {
            appsStale_ = false;
            appsSettle_->start();
        }
        emit readyToEditChanged();
    }
    if (const bool now = busy(); now != busy_) {
        busy_ = now;
        emit busyChanged();
    }
}

void LoopSession3::tell(std::string zh, std::string en) {
    std::string now = Lang::english() ? en : zh;
    setMessage(now);
    // Stored after `setMessage`, which clears `told_`; set before it, the pair would be lost.
    told_.emplace(std::move(zh), std::move(en));
}

// With a stored pair the text follows the interface language at the time of the call, so a
// language switch needs no new message.
QString LoopSession3::messageText() const {
    if (told_) return QString::fromStdString(Lang::english() ? told_->second : told_->first);
    return QString::fromStdString(message_);
}

void LoopSession3::setMessage(std::string text) {
    // Cleared even when the text is the same, because a plain message replaces a two-language one.
    told_.reset();
    if (message_ == text) return;
    message_ = std::move(text);
    emit messageChanged();
}

void LoopSession3::showFailure(std::exception_ptr error) {
    setMessage(describeFailure(error, Lang::english()));
}

void LoopSession3::setSelected(std::optional<Uuid> id) {
    if (selected_ == id) return;
    selected_ = id;
    emit selectedChanged();
}

void LoopSession3::setOwnsWorkspace(bool owns) {
    if (ownsWorkspace_ == owns) return;
    ownsWorkspace_ = owns;
    emit ownsWorkspaceChanged();
    publishDerived();
}

void LoopSession3::setPresetNames(std::vector<std::string> names) {
    if (presetNames_ == names) return;
    presetNames_ = std::move(names);
    emit presetNamesChanged();
}

// ---- Opening and closing ----

void LoopSession3::open() {
    closing_ = false;
    publishDerived();
    if (ownsWorkspace_) return;
    // A claim already held is kept. If taking it throws, the session stays without the workspace
    // and a later `open` can try again.
    if (!workspace_) {
        try {
            workspace_.emplace(true, Lang::english(), leases_);
        } catch (...) {
            showFailure(std::current_exception());
            return;
        }
    }
    setOwnsWorkspace(true);
    setMessage({});
    // Must follow `setOwnsWorkspace`, as `refresh` returns at once while the session is not ready
    // to edit.
    refresh();
    watchApps(true);
    // Unreadable presets lead to a message and nothing more; the session stays open and can still
    // route.
    try {
        json::KeptMembers unread;
        setPresetNames(LoopPresets3::names(LoopPresets3::read(LoopPresets3::file(), unread)));
        if (unread.beyond() > 0) {
            const std::string limit = std::to_string(LoopPresets3::maxPresets);
            setMessage(tr2("只列出前 " + limit + " 个路由预设，其余 " + std::to_string(unread.beyond()) + " 个保持原样。",
                           "Only the first " + limit + " routing presets are listed; " +
                               std::to_string(unread.beyond()) + " more are kept as they are."));
        }
    } catch (...) {
        showFailure(std::current_exception());
    }
}

// Does nothing while a lease is held, so a run and the playback routes share one. `release` and
// `teardown` drop it once neither is busy.
void LoopSession3::claimAudio() {
    if (!lease_) lease_.emplace(false, Lang::english(), leases_);
}

void LoopSession3::endDrag() {
    // Leaves early when no drag is open or pending, so callers can use it freely without sending a
    // needless `editsChanged`.
    if (edits_.history.depth == 0 && !edits_.history.pending) return;
    edits_.drag(false);
    emit editsChanged();
}

void LoopSession3::close() {
    closing_ = true;
    // A new token makes the result of a device scan still under way stale, so it is dropped on
    // arrival.
    scan_ = Uuid::make();
    publishDerived();
    endDrag();
    // With something still running, this asks it to stop and returns. `release` or the last step
    // of `teardown` then calls `close` again, and that call takes the idle path below.
    if (busy()) {
        if (!playback_.states().empty()) playback_.onIdle = releaser();
        // The ids are copied first, because stopping a route may change the collection this loop
        // walks over.
        std::vector<std::string> routed;
        for (const auto& route : playback_.routes()) routed.push_back(route.first);
        for (const auto& id : routed) playback_.stop(id);
        stop("");
        return;
    }
    playback_.onIdle = nullptr;
    playback_.clear();
    watchApps(false);
    workspace_.reset();
    setOwnsWorkspace(false);
}

std::function<void()> LoopSession3::releaser() {
    // Queued: the release may close the session, which replaces the callback that is running.
    QPointer<LoopSession3> self(this);
    return [self] {
        if (self) QMetaObject::invokeMethod(self.data(), [self] { if (self) self->release(); }, Qt::QueuedConnection);
    };
}

// Playback has gone idle, but a run may still be going. In that case the lease stays and
// `teardown` drops it at the end.
void LoopSession3::release() {
    if (!busy()) lease_.reset();
    publishDerived();
    if (closing_ || windowHidden_) close();
}

// Unlike `close`, this leaves playback routes going and stops just the routing run.
// `windowHidden_` makes the session close once the routes fall idle as well.
void LoopSession3::closeWindow() {
    windowHidden_ = true;
    if (!busy()) {
        close();
        return;
    }
    if (!playback_.states().empty()) playback_.onIdle = releaser();
    stop("");
}

void LoopSession3::reveal() {
    // Both flags are cleared first, so a release that is already queued does not close a window
    // that is shown again.
    windowHidden_ = false;
    closing_ = false;
    publishDerived();
    if (!ownsWorkspace_) open();
}

// ---- Devices, apps and monitoring ----

void LoopSession3::refresh() {
    if (!readyToEdit()) return;
    // A result counts if its token is still the latest one, so a slow earlier scan cannot
    // overwrite a newer one.
    const Uuid token = Uuid::make();
    scan_ = token;
    QPointer<LoopSession3> self(this);
    // The job uses just the token and a guarded pointer, not the members, and so it is not counted
    // in `inflight_`.
    QThreadPool::globalInstance()->start([self, token] {
        auto found = std::make_shared<Scan>();
        found->inputs = devices::AudioPort3::hardware(false);
        found->outputs = devices::AudioPort3::hardware(true);
        found->bus = appaudio::VirtualBus3::destination().has_value();
        auto* app = QCoreApplication::instance();
        if (!app) return;
        QMetaObject::invokeMethod(
            app,
            [self, token, found] {
                // Asked again on arrival: a run may have started since, and the device lists stay
                // as they are during one.
                if (!self || self->scan_ != token || !self->readyToEdit()) return;
                if (self->inputs_ != found->inputs) {
                    self->inputs_ = std::move(found->inputs);
                    emit self->inputsChanged();
                }
                if (self->outputs_ != found->outputs) {
                    self->outputs_ = std::move(found->outputs);
                    emit self->outputsChanged();
                }
                if (self->busInstalled_ != found->bus) {
                    self->busInstalled_ = found->bus;
                    emit self->busInstalledChanged();
                }
            },
            Qt::QueuedConnection);
    });
}

namespace {

// Chinese first, then English. `takeApps` compares the message with both, so it is recognised even
// after a switch of language.
constexpr std::string_view openFirst[] = {"请先打开音源应用。", "Open the source app first."};

std::vector<appaudio::AppEntry3> runningApps() {
    auto list = appaudio::AppAudioCapture3::apps();
    const std::string_view own = appIds::studio;
    // A test of the beginning, so ids that extend the studio's own id are left out as well.
    std::erase_if(list, [&](const appaudio::AppEntry3& app) { return app.id.starts_with(own); });
    return list;
}

}  // namespace

void LoopSession3::readApps() { takeApps(runningApps()); }

void LoopSession3::takeApps(std::vector<appaudio::AppEntry3> list) {
    if (apps_ != list) {
        apps_ = std::move(list);
        emit appsChanged();
    }
    if (!apps_.empty() && (message_ == openFirst[0] || message_ == openFirst[1])) setMessage({});
    // A start refused for an application that was gone no longer holds once every routed one runs again.
    if (!message_.empty() && (message_ == loopCheckText(LoopCheck3::launch, false) ||
                              message_ == loopCheckText(LoopCheck3::launch, true))) {
        std::set<std::string> running;
        for (const auto& app : apps_) running.insert(app.id);
        const auto routed = edits_.patch.apps();
        // With "a" and "b" routed and just "a" running, the message stays; it goes once "b" runs
        // too.
        if (std::all_of(routed.begin(), routed.end(), [&](const auto& id) { return running.contains(id); }))
            setMessage({});
    }
}

// Reads on the calling thread, unlike `appsMoved`, so `start` has the current list before its
// checks.
void LoopSession3::listApps() {
    if (!readyToEdit()) return;
    readApps();
    if (apps_.empty()) setMessage(std::string(openFirst[Lang::english() ? 1 : 0]));
}

void LoopSession3::watchApps(bool on) {
    // A pending read or a noted change belongs to the earlier state of the watch and must not fire
    // after it is switched.
    appsSettle_->stop();
    appsStale_ = false;
    if (!on) {
        graphWatch_.reset();
        return;
    }
    if (graphWatch_) return;
    QPointer<LoopSession3> self(this);
    try {
        // The notice comes on the server's thread; the timer is the main thread's.
        graphWatch_ = platform::audioSystem().watchGraph([self] {
            // The test of `graphWatch_` drops a notice that was queued before the watch ended.
            if (auto* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    app, [self] { if (self && self->graphWatch_) self->appsSettle_->start(); }, Qt::QueuedConnection);
        });
    } catch (...) {
        // Without a watch the list is what Refresh reads, as before.
    }
}

void LoopSession3::appsMoved() {
    if (!graphWatch_ || !ownsWorkspace_ || closing_) return;
    // The list stays as it is while routing runs or takes wait, as for Refresh; it is read once that is over.
    if (!readyToEdit()) {
        appsStale_ = true;
        return;
    }
    // One read at a time; changes during it call for one more.
    if (readingApps_) {
        appsStale_ = true;
        return;
    }
    readingApps_ = true;
    auto found = std::make_shared<std::vector<appaudio::AppEntry3>>();
    QPointer<LoopSession3> self(this);
    offMain([found] { *found = runningApps(); },
            [self, found](std::exception_ptr error) {
                // `offMain` calls this while the session still exists, so `self` needs no check
                // here.
                self->readingApps_ = false;
                if (!self->graphWatch_) return;
                if (!error) self->takeApps(std::move(*found));
                // The flag is read and cleared in one go. If editing is locked by the time the
                // timer fires, `appsMoved` sets it again.
                if (std::exchange(self->appsStale_, false)) self->appsSettle_->start();
            });
}

// Leaves out outputs whose id is also a routed input device: with input device "x" routed and
// outputs "x" and "y", only "y" remains. Two channels are needed because buses are stereo.
std::vector<devices::AudioPort3> LoopSession3::monitorOutputs() const {
    std::set<std::string> taken;
    for (const auto& entry : edits_.patch.graph.hardwareInputs()) taken.insert(entry.first);
    std::vector<devices::AudioPort3> out;
    for (const auto& port : outputs_)
        if (port.channels >= 2 && !port.id.empty() && !taken.contains(port.id)) out.push_back(port);
    return out;
}

void LoopSession3::setMonitor(const Uuid& bus, const std::optional<std::string>& output) {
    if (!readyToEdit()) return;
    if (output) {
        const auto usable = monitorOutputs();
        // A device that is no longer in the list is ignored, and the patch stays as it was.
        if (std::none_of(usable.begin(), usable.end(), [&](const auto& p) { return p.id == *output; })) return;
    }
    edit([&](LoopPatch3& patch) {
        auto& buses = patch.graph.buses;
        auto found = std::find_if(buses.begin(), buses.end(), [&](const LoopBus3& b) { return b.id == bus; });
        if (found == buses.end()) return;
        found->monitor = output.has_value();
        // One output serves the monitored buses together, so choosing a device for one bus moves
        // the others too. It is cleared once no bus is monitored any more.
        if (output)
            patch.graph.output = *output;
        else if (!patch.monitored())
            patch.graph.output.clear();
    });
}

// Describes what the patch takes in, for checks in both directions: `redirect` tests a new
// playback route against it, and `start` tests a new run against the existing routes.
appaudio::PlaybackDesk3::Capturing LoopSession3::capturing() const {
    const auto& patch = edits_.patch;
    appaudio::PlaybackDesk3::Capturing facts;
    facts.wholeSystem = patch.wholeSystem();
    facts.apps = patch.apps();
    for (const auto& entry : patch.graph.hardwareInputs()) facts.inputs.insert(entry.first);
    return facts;
}

void LoopSession3::redirect(appaudio::PlaybackRack3* rack) {
    if (!ownsWorkspace_ || closing_) return;
    if (!rack || playback_.selected() != rack || rack->outputLocked()) return;
    try {
        std::optional<appaudio::PlaybackDesk3::Capturing> running;
        // An idle patch captures nothing yet, so its sources are passed on just while a run is
        // starting, running or stopping.
        if (phase_ != Phase::idle) running = capturing();
        appaudio::PlaybackDesk3::check(rack->bundleID(), rack->profile().outputUID, outputs_, running);
        claimAudio();
    } catch (...) {
        playback_.setNotice(QString::fromStdString(describeFailure(std::current_exception(), Lang::english())));
        return;
    }
    // Set before the route starts, so one that ends at once still leads to `release` and gives
    // back the lease.
    playback_.onIdle = releaser();
    playback_.start(rack);
    publishDerived();
}

// ---- Edits ----

bool LoopSession3::commit(const LoopPatch3& next) {
    try {
        // A refused edit throws, and then neither the signal nor the mixer update below follows.
        // The second argument tells the edits whether a run is live.
        edits_.edit(next, phase_ == Phase::running);
    } catch (...) {
        showFailure(std::current_exception());
        return false;
    }
    emit editsChanged();
    afterEdit();
    return true;
}

void LoopSession3::edit(const std::function<void(LoopPatch3&)>& change) {
    if (!editable()) return;
    // The change works on a copy that takes effect through `commit`, so a refused change does not
    // leave the current patch half altered.
    LoopPatch3 copy = edits_.patch;
    change(copy);
    commit(copy);
}

void LoopSession3::afterEdit() {
    const auto& cables = edits_.patch.graph.cables;
    // The selected cable may be gone after a removal, an undo or a new patch.
    if (selected_ && std::none_of(cables.begin(), cables.end(), [&](const LoopCable3& c) { return c.id == *selected_; }))
        setSelected(std::nullopt);
    setMessage({});
    // A mixer exists from step 2 of a start until the end of `teardown`, so edits made during a
    // run reach the sound at once.
    if (mixer_) mixer_->update(edits_.patch.graph);
}

void LoopSession3::editSource(const LoopSource3& source, const std::function<void(LoopSourceMix3&)>& change) {
    if (!editable()) return;
    const auto key = source.trimKey();
    const auto& cables = edits_.patch.graph.cables;
    // Compared by trim key, so the trim can be changed through the right side of an application
    // even when just its left side is cabled. Sources without a cable are ignored.
    if (std::none_of(cables.begin(), cables.end(), [&](const LoopCable3& c) { return c.source.trimKey() == key; }))
        return;
    edit([&](LoopPatch3& patch) {
        // `mix` returns a copy, so the changed trim has to go back through `setMix`, which also
        // removes it when it has become neutral.
        auto mix = patch.graph.mix(source);
        change(mix);
        patch.graph.setMix(mix, source);
    });
}

// An existing cable is just selected. Nothing is edited then, so a running mixer is not touched.
void LoopSession3::patch(const LoopSource3& source, const Uuid& bus) {
    for (const auto& cable : edits_.patch.graph.cables)
        if (cable.source == source && cable.bus == bus) {
            setSelected(cable.id);
            return;
        }
    add({source}, bus);
}

void LoopSession3::add(const std::vector<LoopSource3>& sources, const Uuid& bus) {
    // The sources go in with one edit, so they are accepted or refused together.
    edit([&](LoopPatch3& patch) {
        for (const auto& source : sources) patch.connect(source, bus);
    });
    std::optional<Uuid> cable;
    // Looked up after the edit, because `connect` creates the cable and its id. If the edit was
    // refused and no such cable exists, the selection is cleared.
    if (!sources.empty())
        for (const auto& c : edits_.patch.graph.cables)
            if (c.source == sources.front() && c.bus == bus) {
                cable = c.id;
                break;
            }
    setSelected(cable);
}

// True redoes and false undoes.
void LoopSession3::history(bool forward) {
    if (!editable()) return;
    try {
        edits_.step(forward, phase_ == Phase::running);
    } catch (...) {
        showFailure(std::current_exception());
        return;
    }
    emit editsChanged();
    afterEdit();
}

void LoopSession3::drag(bool begin) {
    edits_.drag(begin);
    emit editsChanged();
}

void LoopSession3::newPatch() {
    edit([](LoopPatch3& patch) { patch = LoopPatch3::standard(); });
}

void LoopSession3::removeSources(const std::vector<LoopSource3>& sources) {
    edit([&](LoopPatch3& patch) {
        for (const auto& source : sources) patch.remove(source);
    });
}

document::EditTarget3 LoopSession3::target() {
    document::EditTarget3 target;
    target.undoTitle = tr2("撤销路由调整", "Undo routing edit");
    target.redoTitle = tr2("重做路由调整", "Redo routing edit");
    // `canStep` gets the same live flag that `history` passes to `step`, so what is offered agrees
    // with what is carried out.
    const bool live = phase_ == Phase::running;
    target.canUndo = editable() && edits_.canStep(false, live);
    target.canRedo = editable() && edits_.canStep(true, live);
    // The target may outlive the session in its holder's hands, so the step checks a guarded
    // pointer.
    QPointer<LoopSession3> self(this);
    target.step = [self](bool forward) {
        if (self) self->history(forward);
    };
    return target;
}

document::EditTarget3 LoopSession3::focusedTarget() {
    // Fixed when the target is made. Once the user has switched panes, its step does nothing, so
    // an undo cannot change the pane that is out of view.
    const Pane chosen = pane_;
    auto target = chosen == Pane::playback ? playback_.target() : this->target();
    QPointer<LoopSession3> self(this);
    target.step = [self, chosen, step = std::move(target.step)](bool forward) {
        if (!self || !self->ownsWorkspace_ || self->pane_ != chosen || !step) return;
        step(forward);
    };
    return target;
}

// ---- Inputs and labels ----

std::string LoopSession3::label(const LoopSource3& source) const {
    return view().label(source);
}

std::string LoopSession3::sourceTitle(const LoopSource3& source) const {
    return view().title(source);
}

std::string LoopSession3::cableSource(const LoopCable3& cable) const {
    return view().cableSource(cable);
}

LoopChannelMap3 LoopSession3::inputMap(const std::string& device) const {
    return view().map(device);
}

void LoopSession3::configureInputs(const std::string& device, const LoopChannelMap3& wanted) {
    if (!readyToEdit()) throw OpusError(unavailableInterfaceText());
    const auto next = view().mapped(device, wanted);
    if (!next) return;
    // Goes to `edits_` directly rather than through `commit`, so a refusal reaches the caller as
    // an exception instead of a message.
    edits_.edit(*next, false);
    emit editsChanged();
    afterEdit();
}

std::int64_t LoopSession3::budget() const {
    return LoopInputs3::budget(desk_.data());
}

// ---- Runs ----

void LoopSession3::offMain(std::function<void()> work, std::function<void(std::exception_ptr)> then) {
    QPointer<LoopSession3> self(this);
    // The counter is shared with the job, which still lowers it at its very end, when the session
    // may already be gone.
    auto flight = inflight_;
    // Raised before the job is queued. Raised inside the job, it could still be zero when the
    // destructor looks, with the job about to run.
    ++*flight;
    QThreadPool::globalInstance()->start([self, flight, work = std::move(work), then = std::move(then)] {
        std::exception_ptr error;
        // An exception must not leave the pool job, so it travels to `then`, which gets null on
        // success.
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        if (auto* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [self, then, error] { if (self) then(error); }, Qt::QueuedConnection);
        // Last, after the result is posted: from here on the destructor may go ahead and destroy
        // the members that `work` used.
        --*flight;
    });
}

// The length a run may have: the shorter of the time left in the score and the time each recorded
// bus can hold in its share of the budget.
double LoopSession3::seconds(const desk::Desk3* desk) const {
    double room = LoopMixer3::maxSeconds;
    if (desk) {
        const auto& current = desk->session().current();
        const document::BeatClock3 clock(current.score.bars);
        // From the current position to the last time of the score's clock.
        room = clock.times().back() - clock.seconds(current.at);
    }
    const int n = edits_.patch.recordings();
    // Without a recording bus no memory fills up and the score sets no end, so the mixer's own
    // maximum applies. This also avoids dividing by zero below.
    if (n == 0) return LoopMixer3::maxSeconds;
    const std::int64_t per = LoopInputs3::budget(desk) / n;
    // What remains of one bus's share after the header is spread at 192'000 bytes a second:
    // 19,200,000 bytes give 100 seconds. A share smaller than the header gives 0, not a negative
    // time.
    const double capacity = double(std::max<std::int64_t>(per - LoopMixer3::headerBytes, 0)) / 192'000.0;
    return std::min(room, capacity);
}

void LoopSession3::start(desk::Desk3* desk, const std::optional<LoopPublish3>& publication) {
    if (!ownsWorkspace_ || closing_ || phase_ != Phase::idle || !takes_.empty()) return;
    endDrag();
    // One copy serves the checks and the run, so what was checked is what starts.
    const LoopPatch3 patch = edits_.patch;
    // Reads the applications afresh, since the checks below compare the routed ones with those now
    // running.
    if (!patch.apps().empty() || publication) listApps();
    try {
        if (publication) {
            const bool receiver = std::any_of(apps_.begin(), apps_.end(),
                                              [&](const appaudio::AppEntry3& a) { return a.id == publication->excluding; });
            if (!busInstalled_ || !receiver)
                throw OpusError(tr2("请检查虚拟总线和接收应用，然后刷新。",
                                    "Check the virtual device and receiving app, then refresh."));
        }
        playback_.checkCapture(capturing());
        std::set<std::string> available;
        for (const auto& app : apps_) available.insert(app.id);
        patch.ready(inputs_, outputs_, available, publication);
        const std::size_t tracks = desk ? desk->session().current().score.parts->size() : 0;
        // Each recording bus needs a track of its own: 94 existing parts and 2 buses make 96 and
        // pass, 95 and 2 do not.
        if (tracks + std::size_t(patch.recordings()) > 96)
            throw OpusError(tr2("音轨数超限。", "Not enough tracks available."));
        // Last in the block, so a start refused by one of the checks above has not claimed audio.
        claimAudio();
    } catch (...) {
        showFailure(std::current_exception());
        return;
    }
    const std::optional<Uuid> shared = publication ? std::optional(publication->bus) : std::nullopt;
    if (sharedBus_ != shared) {
        sharedBus_ = shared;
        emit sharedBusChanged();
    }
    if (desk) {
        desk->stop();
        // Remembers where the takes belong. `insert` refuses without it, so a run started without
        // a desk cannot be inserted.
        selection_.emplace(*desk);
    } else {
        selection_.reset();
    }
    auto run = std::make_shared<Run>();
    run->patch = patch;
    run->seconds = seconds(desk);
    run->bytes = LoopInputs3::budget(desk);
    run->publication = publication;
    setPhase(Phase::starting);
    setElapsed(0);
    setLevels({});
    setMessage({});
    starting_ = run;
    QPointer<LoopSession3> self(this);
    // Queued, so `start` returns before the first step. A stop that comes in between sets
    // `cancelled`, and `advance` sees it.
    QMetaObject::invokeMethod(
        this, [self, run] { if (self) self->advance(run, 0); }, Qt::QueuedConnection);
}

void LoopSession3::endStart(const std::shared_ptr<Run>& run) {
    // Several paths may end the same start; the flag lets the first one through and ignores the
    // rest.
    if (run->ended) return;
    run->ended = true;
    if (auto then = std::move(run->whenEnded)) then();
}

void LoopSession3::failRun(const std::shared_ptr<Run>& run, std::exception_ptr error) {
    // A cancelled run is already being stopped with a message of its own, so its error is not
    // shown. Read before `endStart`, which may carry on the waiting `teardown`.
    const bool quiet = run->cancelled;
    // Ended before `stop`, so the `teardown` that follows does not wait for a start that is over.
    endStart(run);
    if (!quiet) stop(describeFailure(error, Lang::english()));
}

std::function<void(const std::string&)> LoopSession3::failureHandler() {
    QPointer<LoopSession3> self(this);
    // Held weakly so the handler does not keep the mixer alive, and compared later so that a late
    // failure from an earlier run cannot stop the current one.
    std::weak_ptr<LoopMixer3> weak = mixer_;
    return [self, weak](const std::string& message) {
        auto* app = QCoreApplication::instance();
        if (!app) return;
        QMetaObject::invokeMethod(
            app,
            [self, weak, message] {
                const auto mixer = weak.lock();
                if (!self || !mixer || self->mixer_ != mixer) return;
                self->stop(message);
            },
            Qt::QueuedConnection);
    };
}

// Steps 0 to 4 ask for permission, build the mixer, start the app captures, start the hardware
// inputs and start the publisher; after them the run begins. A step calls the next once it has
// finished, so no two overlap, and `cancelled` is checked between them.
void LoopSession3::advance(std::shared_ptr<Run> run, int step) {
    if (run->cancelled) {
        endStart(run);
        return;
    }
    QPointer<LoopSession3> self(this);
    switch (step) {
    case 0:
        // A patch without hardware channels does not need the microphone, so nobody is asked.
        if (!run->patch.needsInput()) return advance(run, 1);
        permission_->request([self, run](bool granted) {
            if (!self) return;
            if (!granted) return self->failRun(run, std::make_exception_ptr(OpusError(LoopPermission3::refusedText())));
            self->advance(run, 1);
        });
        return;
    case 1: {
        offMain(
            [run] {
                const auto bus = run->publication ? std::optional(run->publication->bus) : std::nullopt;
                run->mixer = std::make_shared<LoopMixer3>(run->patch.graph, run->seconds, run->bytes, bus);
            },
            [self, run](std::exception_ptr error) {
                if (error) return self->failRun(run, error);
                self->advance(run, 2);
            });
        return;
    }
    case 2: {
        // Before `failureHandler`, which ties itself to the current `mixer_`; made earlier, the
        // handler would hold the wrong mixer and drop the run's failures.
        mixer_ = run->mixer;
        run->failed = failureHandler();
        if (run->patch.wholeSystem()) {
            run->captures.push_back(std::nullopt);
        } else {
            for (const auto& id : run->patch.apps()) run->captures.push_back(id);  // a set: ascending
        }
        return startCapture(run, 0);
    }
    case 3:
        // `this` is captured plainly: the destructor waits for jobs from `offMain`, so `hardware_`
        // outlives this one.
        offMain([this, run] { hardware_.start(run->patch.graph, run->mixer, run->failed); },
                [self, run](std::exception_ptr error) {
                    if (error) return self->failRun(run, error);
                    self->advance(run, 4);
                });
        return;
    case 4: {
        if (!run->publication) return advance(run, 5);
        std::shared_ptr<LoopMixer3> mixer = run->mixer;
        offMain(
            [this, run, mixer] {
                // Read by when the block is heard, as the monitor is: a recording of the bus is not early
                // by the callback's wake-up.
                publisher_.start([mixer](std::span<float> left, std::span<float> right,
                                         std::int64_t heard) { mixer->read(left, right, true, heard); },
                                 run->failed);
            },
            [self, run](std::exception_ptr error) {
                if (error) return self->failRun(run, error);
                self->advance(run, 5);
            });
        return;
    }
    default:
        // Begins after the last device has started, so the recording does not open with a stretch
        // in which some sources are still missing.
        run->mixer->begin(hostTime());
        setPhase(Phase::running);
        polling_ = true;
        poll_->start();
        endStart(run);
        // Shows the first clock and level values at once instead of after the first timer
        // interval.
        poll();
        return;
    }
}

// Captures start one after another; the next begins when the one before has reported success. An
// error ends the start and leaves the rest untouched.
void LoopSession3::startCapture(std::shared_ptr<Run> run, std::size_t index) {
    if (run->cancelled) return endStart(run);
    if (index == run->captures.size()) return advance(run, 3);
    const auto& id = run->captures[index];
    auto capture = std::make_unique<appaudio::AppAudioCapture3>();
    auto* started = capture.get();
    // Stored before it starts, so `teardown` stops it even if the start fails. The raw pointer
    // stays valid, because moving the owner does not move the capture.
    streams_.push_back(std::move(capture));
    // Both sides are pushed to the mixer, whichever of them the patch has cabled.
    const LoopSource3 left = id ? LoopSource3::application(*id, 0) : LoopSource3::system(0);
    const LoopSource3 right = id ? LoopSource3::application(*id, 1) : LoopSource3::system(1);
    std::shared_ptr<LoopMixer3> mixer = run->mixer;
    QPointer<LoopSession3> self(this);
    started->start(
        id,
        [mixer, left, right](std::uint64_t time, std::vector<float> l, std::vector<float> r) {
            mixer->push(left, time, l);
            mixer->push(right, time, r);
        },
        run->failed,
        [self, run, index](std::exception_ptr error) {
            if (!self) return;
            if (error) return self->failRun(run, error);
            self->startCapture(run, index + 1);
        });
}

void LoopSession3::poll() {
    if (!mixer_ || phase_ != Phase::running) return;
    auto status = mixer_->status();
    setElapsed(status.elapsed);
    setLevels(std::move(status.levels));
    // A full recording ends like a stop by hand: no message, and the takes are made.
    if (status.full) stop("");
}

void LoopSession3::stop(const std::string& message) {
    // A stop during stopping or idle is ignored, so the message of the first one stands.
    if (phase_ != Phase::running && phase_ != Phase::starting) return;
    // Read before the phase changes, because `teardown` makes takes just for a run that had really
    // begun.
    const bool wasRunning = phase_ == Phase::running;
    endDrag();
    // The mixer takes no more audio from here on, although the captures stop later, in `teardown`.
    if (mixer_) mixer_->stopReceiving();
    setPhase(Phase::stopping);
    poll_->stop();
    polling_ = false;
    if (starting_) starting_->cancelled = true;
    QPointer<LoopSession3> self(this);
    // Queued, because `stop` may be called from inside a start step or a poll, which should finish
    // before the run is taken apart.
    QMetaObject::invokeMethod(
        this, [self, wasRunning, message] { if (self) self->teardown(wasRunning, message, 0); }, Qt::QueuedConnection);
}

void LoopSession3::teardown(bool wasRunning, std::string message, int step) {
    QPointer<LoopSession3> self(this);
    // Ignores the error it is given, so a device that fails to stop does not keep the remaining
    // steps from running.
    auto next = [self, wasRunning, message, step](std::exception_ptr) {
        if (self) self->teardown(wasRunning, message, step + 1);
    };
    switch (step) {
    case 0:
        // A start step may still be busy on a pool thread. Taking devices down now would collide
        // with it, so `endStart` continues from here.
        if (starting_ && !starting_->ended) {
            starting_->whenEnded = [next] { next(nullptr); };
            return;
        }
        return next(nullptr);
    case 1:
        starting_.reset();
        polling_ = false;
        // The publisher starts just for a run with a shared bus, so without one there is nothing
        // to stop.
        if (!sharedBus_) return next(nullptr);
        offMain([this] { publisher_.stop(); }, [self, next](std::exception_ptr error) {
            if (!self) return;
            // Cleared after the publisher has stopped, so the bus is shown as shared for as long
            // as it may still be.
            self->sharedBus_.reset();
            emit self->sharedBusChanged();
            next(error);
        });
        return;
    case 2:
        // The captures stop on this thread and the hardware on a pool thread; the next step waits
        // for both, so no source is left when the mixer closes.
        for (auto& stream : streams_) stream->stop();
        streams_.clear();
        offMain([this] { hardware_.stop(); }, next);
        return;
    case 3: {
        // A start that was stopped before it ran has recorded nothing worth keeping.
        if (!mixer_ || !wasRunning) return next(nullptr);
        // The job holds the mixer itself, so it does not depend on the member.
        auto mixer = mixer_;
        auto made = std::make_shared<std::vector<LoopTake3>>();
        offMain(
            [mixer, made] {
                for (const auto& take : mixer->close()) made->push_back(LoopTake3::make(take));
            },
            [self, next, made](std::exception_ptr error) {
                if (!self) return;
                if (error)
                    self->showFailure(error);
                else
                    self->setTakes(std::move(*made), {});
                next(nullptr);
            });
        return;
    }
    default:
        // Set after the takes, so the reason for the stop replaces a message about takes that
        // could not be made.
        if (!message.empty()) setMessage(message);
        setLevels({});
        mixer_.reset();
        setPhase(Phase::idle);
        // With playback routes still going the lease stays, and `release` drops it when they fall
        // idle.
        if (!busy()) {
            lease_.reset();
            publishDerived();
            if (closing_ || windowHidden_) close();
        }
        return;
    }
}

void LoopSession3::setLevels(std::vector<float> levels) {
    if (levels_ == levels) return;
    levels_ = std::move(levels);
    emit levelsChanged();
}

void LoopSession3::setElapsed(double elapsed) {
    if (elapsed_ == elapsed) return;
    elapsed_ = elapsed;
    emit elapsedChanged();
}

// ---- Takes ----

void LoopSession3::setTakes(std::vector<LoopTake3> takes, LoopExports3 saved) {
    takes_ = std::move(takes);
    savedTakes_ = std::move(saved);
    emit takesChanged();
    // Waiting takes lock editing, so setting or clearing them changes `readyToEdit`.
    publishDerived();
}

namespace {

// The pointer leads into `takes` and holds until that list changes. Null for text that is not an
// id as well as for an unknown one.
const LoopTake3* findTake(const std::vector<LoopTake3>& takes, const QString& id) {
    const auto parsed = Uuid::parse(id.toStdString());
    if (!parsed) return nullptr;
    for (const auto& take : takes)
        if (take.id == *parsed) return &take;
    return nullptr;
}

}  // namespace

desk::ExportFile3 LoopSession3::exportFile(const QString& take) const {
    const auto* found = findTake(takes_, take);
    if (!found) return {};
    return {found->wav, desk::ExportFile3::Format::wav};
}

QString LoopSession3::exportName(const QString& take) const {
    const auto* found = findTake(takes_, take);
    return found ? QString::fromStdString(found->name + ".wav") : QString();
}

void LoopSession3::exported(const QString& take, const QUrl& location, const QString& error) {
    if (!error.isEmpty()) {
        setMessage(error.toStdString());
        return;
    }
    const auto parsed = Uuid::parse(take.toStdString());
    const std::filesystem::path file = location.toLocalFile().toStdString();
    // A location that is not a local file gives an empty path, and nothing is marked as saved.
    if (file.empty()) return;
    if (parsed) {
        recordExport(savedTakes_, takes_, *parsed, file);
        emit takesChanged();
    }
    setMessage(file.filename().string());
}

void LoopSession3::exportTake(const LoopTake3& take, const std::filesystem::path& file) {
    writeTake(take, file);
    // Follows the write, so a write that throws leaves the take unsaved.
    recordExport(savedTakes_, takes_, take.id, file);
    emit takesChanged();
    setMessage(file.filename().string());
}

// Discards the takes once their exports have been checked on a pool thread. A check already under
// way is not started twice.
void LoopSession3::finishSavedTakes() {
    if (!allTakesSaved() || checkingExports_) return;
    checkingExports_ = true;
    emit checkingExportsChanged();
    // Snapshots, so the job reads lists that the main thread does not change meanwhile.
    auto takes = std::make_shared<const std::vector<LoopTake3>>(takes_);
    auto saved = std::make_shared<const LoopExports3>(savedTakes_);
    auto kept = std::make_shared<LoopExports3>();
    QPointer<LoopSession3> self(this);
    offMain([takes, saved, kept] { *kept = checkedExports(*takes, *saved); },
            [self, takes, saved, kept](std::exception_ptr error) {
                self->checkingExports_ = false;
                emit self->checkingExportsChanged();
                const auto& now = self->takes_;
                const bool same = std::equal(now.begin(), now.end(), takes->begin(), takes->end(),
                                             [](const LoopTake3& a, const LoopTake3& b) { return a.id == b.id; });
                // The takes or their exports changed during the check, so its verdict is about
                // something else and is dropped.
                if (!same || self->savedTakes_ != *saved) return;
                if (error) return self->showFailure(error);
                // Equal counts mean that each export passed. With three saved and two kept, the
                // takes stay and one of them counts as unsaved again.
                if (kept->size() == saved->size()) return self->discard();
                self->savedTakes_ = *kept;
                emit self->takesChanged();
                self->setMessage(exportChangedText());
            });
}

void LoopSession3::discard() {
    setTakes({}, {});
    // The remembered place goes with the takes, so `insert` refuses until a new run has set it.
    selection_.reset();
    // The clock told the length of the takes; the next run starts it afresh.
    setElapsed(0);
    setMessage({});
}

bool LoopSession3::insert(desk::Desk3* desk) {
    if (!playback_.states().empty() || !selection_ || !desk) return false;
    try {
        insertRoutes(*desk, takes_, *selection_);
    } catch (...) {
        showFailure(std::current_exception());
        return false;
    }
    // Reached after a successful insert; if it throws, the takes stay for another try or an
    // export.
    discard();
    return true;
}

QVariantList LoopSession3::takeList() const {
    QVariantList out;
    for (const auto& take : takes_)
        out << QVariantMap{{"id", QString::fromStdString(take.id.text())},
                           {"name", QString::fromStdString(take.name)},
                           {"duration", take.duration},
                           {"saved", savedTakes_.contains(take.id)}};
    return out;
}

// ---- Presets ----

void LoopSession3::savePreset(const std::string& typed) {
    if (!readyToEdit()) return;
    const std::string name = LoopPresets3::trimmed(typed);
    try {
        json::KeptMembers unread;
        // The file decides, not the list on show, as it may have changed since. Kept members count
        // towards the limit: 30 presets and 2 unread ones leave no room.
        auto presets = LoopPresets3::read(LoopPresets3::file(), unread);
        // A name kept unread is taken too: saving under it would replace that preset unseen.
        if (!LoopPresets3::admits(presets, name) || unread.contains(name) ||
            presets.size() + unread.size() >= LoopPresets3::maxPresets)
            throw OpusError(tr2("名称重复或预设已满。最多 32 个。", "Use a new name. Up to 32 presets are allowed."));
        presets.emplace(name, edits_.patch);
        LoopPresets3::write(presets);
        setPresetNames(LoopPresets3::names(presets));
        setMessage({});
    } catch (...) {
        showFailure(std::current_exception());
    }
}

void LoopSession3::loadPreset(const std::string& name) {
    if (!readyToEdit()) return;
    try {
        const auto presets = LoopPresets3::read();
        const auto found = presets.find(name);
        if (found == presets.end()) throw Failure::invalid();
        // Goes around `commit`: the selection is cleared outright below, and with the session
        // ready to edit there is no mixer to update.
        edits_.edit(found->second, false);
    } catch (...) {
        showFailure(std::current_exception());
        return;
    }
    // The preset's applications are named as they run now, not by the ids it stored.
    if (!edits_.patch.apps().empty()) readApps();
    emit editsChanged();
    setSelected(std::nullopt);
    setMessage(tr2("请核对声音来源和监听设备，再手动启动。", "Check sources and monitoring before starting."));
}

void LoopSession3::removePreset(const std::string& name) {
    if (!readyToEdit()) return;
    try {
        auto presets = LoopPresets3::read();
        // Works on presets that could be read. A name kept unread is not in the map, so nothing is
        // erased and the write puts that member back.
        presets.erase(name);
        LoopPresets3::write(presets);
        setPresetNames(LoopPresets3::names(presets));
        setMessage({});
    } catch (...) {
        showFailure(std::current_exception());
    }
}

// ---- Published values for the views ----

QString LoopSession3::sharedBusText() const {
    return sharedBus_ ? QString::fromStdString(sharedBus_->text()) : QString();
}

QVariantList LoopSession3::inputList() const {
    return portList(inputs_);
}

QVariantList LoopSession3::outputList() const {
    return portList(outputs_);
}

// Computed anew on each call, because it depends on the patch as well as on the devices.
QVariantList LoopSession3::monitorOutputList() const {
    return portList(monitorOutputs());
}

QVariantList LoopSession3::appList() const {
    QVariantList out;
    for (const auto& app : apps_)
        out << QVariantMap{{"id", QString::fromStdString(app.id)}, {"name", QString::fromStdString(app.name)}};
    return out;
}

// The same JSON form in which a preset is stored.
QString LoopSession3::patchText() const {
    return QString::fromStdString(json::write(edits_.patch.toJson()));
}

QVariantList LoopSession3::levelList() const {
    QVariantList out;
    for (float level : levels_) out << double(level);
    return out;
}

// Empty text stands for no selection, as it does for the shared bus above.
QString LoopSession3::selectedText() const {
    return selected_ ? QString::fromStdString(selected_->text()) : QString();
}

QStringList LoopSession3::presetNameList() const {
    QStringList out;
    for (const auto& name : presetNames_) out << QString::fromStdString(name);
    return out;
}

}  // namespace quillmar::routing
