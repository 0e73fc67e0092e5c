#include "routing/LoopSession3.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QVariantMap>

#include <algorithm>
#include <set>
#include <utility>

#include "appaudio/AppAudioCapture3.h"
#include "appaudio/PlaybackRack3.h"
#include "core/Failure.h"
#include "core/FailureText.h"
#include "core/Json.h"
#include "core/Lang.h"
#include "desk/Desk3.h"
#include "platform/defaults/Defaults.h"
#include "quillmar/AppIds.h"
#include "routing/LoopMixer3.h"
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

struct Scan {
    std::vector<devices::AudioPort3> inputs, outputs;
    bool bus = false;
};

}  // namespace

LoopSession3::LoopSession3(platform::Defaults& preferences, std::filesystem::path leases, desk::Desk3* desk,
                           QObject* parent)
    : QObject(parent), leases_(std::move(leases)), desk_(desk), playback_(preferences) {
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
    connect(this, &LoopSession3::outputsChanged, this, &LoopSession3::monitorOutputsChanged);
    connect(this, &LoopSession3::editsChanged, this, &LoopSession3::monitorOutputsChanged);
}

LoopSession3::LoopSession3(desk::Desk3* desk, QObject* parent)
    : LoopSession3(platform::defaults(), devices::CaptureLease3::standardDirectory(), desk, parent) {}

LoopSession3::~LoopSession3() {
    disconnect(forwarding_);
    playback_.onIdle = nullptr;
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
    emit phaseChanged();
    publishDerived();
}

bool LoopSession3::readyToEdit() const noexcept {
    // Held takes come with the run; until then a session never holds any.
    return ownsWorkspace_ && !closing_ && phase_ == Phase::idle;
}

bool LoopSession3::busy() const noexcept {
    return phase_ != Phase::idle || !playback_.states().empty();
}

bool LoopSession3::editable() const noexcept {
    return ownsWorkspace_ && !closing_ && (phase_ == Phase::running || readyToEdit());
}

void LoopSession3::publishDerived() {
    if (const bool ready = readyToEdit(); ready != ready_) {
        ready_ = ready;
        emit readyToEditChanged();
    }
    if (const bool now = busy(); now != busy_) {
        busy_ = now;
        emit busyChanged();
    }
}

void LoopSession3::setMessage(std::string text) {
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
    refresh();
    try {
        setPresetNames(LoopPresets3::names(LoopPresets3::read()));
    } catch (...) {
        showFailure(std::current_exception());
    }
}

void LoopSession3::claimAudio() {
    if (!lease_) lease_.emplace(false, Lang::english(), leases_);
}

void LoopSession3::endDrag() {
    if (edits_.history.depth == 0 && !edits_.history.pending) return;
    edits_.drag(false);
    emit editsChanged();
}

void LoopSession3::close() {
    closing_ = true;
    scan_ = Uuid::make();
    publishDerived();
    endDrag();
    if (busy()) {
        if (!playback_.states().empty()) playback_.onIdle = releaser();
        std::vector<std::string> routed;
        for (const auto& route : playback_.routes()) routed.push_back(route.first);
        for (const auto& id : routed) playback_.stop(id);
        stop("");
        return;
    }
    playback_.onIdle = nullptr;
    playback_.clear();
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

void LoopSession3::release() {
    if (!busy()) lease_.reset();
    publishDerived();
    if (closing_ || windowHidden_) close();
}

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
    windowHidden_ = false;
    closing_ = false;
    publishDerived();
    if (!ownsWorkspace_) open();
}

void LoopSession3::stop(const std::string&) {
    // A run ends through its own teardown, which releases the lease and finishes a pending close.
    if (phase_ == Phase::idle) return;
}

// ---- Devices, apps and monitoring ----

void LoopSession3::refresh() {
    if (!readyToEdit()) return;
    const Uuid token = Uuid::make();
    scan_ = token;
    QPointer<LoopSession3> self(this);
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

void LoopSession3::listApps() {
    if (!readyToEdit()) return;
    auto list = appaudio::AppAudioCapture3::apps();
    const std::string_view own = appIds::studio;
    std::erase_if(list, [&](const appaudio::AppEntry3& app) { return app.id.starts_with(own); });
    if (apps_ != list) {
        apps_ = std::move(list);
        emit appsChanged();
    }
    if (apps_.empty()) setMessage(tr2("请先打开音源应用。", "Open the source app first."));
}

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
        if (std::none_of(usable.begin(), usable.end(), [&](const auto& p) { return p.id == *output; })) return;
    }
    edit([&](LoopPatch3& patch) {
        auto& buses = patch.graph.buses;
        auto found = std::find_if(buses.begin(), buses.end(), [&](const LoopBus3& b) { return b.id == bus; });
        if (found == buses.end()) return;
        found->monitor = output.has_value();
        if (output)
            patch.graph.output = *output;
        else if (!patch.monitored())
            patch.graph.output.clear();
    });
}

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
        if (phase_ != Phase::idle) running = capturing();
        appaudio::PlaybackDesk3::check(rack->bundleID(), rack->profile().outputUID, outputs_, running);
        claimAudio();
    } catch (...) {
        playback_.setNotice(QString::fromStdString(describeFailure(std::current_exception(), Lang::english())));
        return;
    }
    playback_.onIdle = releaser();
    playback_.start(rack);
    publishDerived();
}

// ---- Edits ----

bool LoopSession3::commit(const LoopPatch3& next) {
    try {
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
    LoopPatch3 copy = edits_.patch;
    change(copy);
    commit(copy);
}

void LoopSession3::afterEdit() {
    const auto& cables = edits_.patch.graph.cables;
    if (selected_ && std::none_of(cables.begin(), cables.end(), [&](const LoopCable3& c) { return c.id == *selected_; }))
        setSelected(std::nullopt);
    setMessage({});
    if (mixer_) mixer_->update(edits_.patch.graph);
}

void LoopSession3::editSource(const LoopSource3& source, const std::function<void(LoopSourceMix3&)>& change) {
    if (!editable()) return;
    const auto key = source.trimKey();
    const auto& cables = edits_.patch.graph.cables;
    if (std::none_of(cables.begin(), cables.end(), [&](const LoopCable3& c) { return c.source.trimKey() == key; }))
        return;
    edit([&](LoopPatch3& patch) {
        auto mix = patch.graph.mix(source);
        change(mix);
        patch.graph.setMix(mix, source);
    });
}

void LoopSession3::patch(const LoopSource3& source, const Uuid& bus) {
    for (const auto& cable : edits_.patch.graph.cables)
        if (cable.source == source && cable.bus == bus) {
            setSelected(cable.id);
            return;
        }
    add({source}, bus);
}

void LoopSession3::add(const std::vector<LoopSource3>& sources, const Uuid& bus) {
    edit([&](LoopPatch3& patch) {
        for (const auto& source : sources) patch.connect(source, bus);
    });
    std::optional<Uuid> cable;
    if (!sources.empty())
        for (const auto& c : edits_.patch.graph.cables)
            if (c.source == sources.front() && c.bus == bus) {
                cable = c.id;
                break;
            }
    setSelected(cable);
}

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
    const bool live = phase_ == Phase::running;
    target.canUndo = editable() && edits_.canStep(false, live);
    target.canRedo = editable() && edits_.canStep(true, live);
    QPointer<LoopSession3> self(this);
    target.step = [self](bool forward) {
        if (self) self->history(forward);
    };
    return target;
}

document::EditTarget3 LoopSession3::focusedTarget() {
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

LoopChannelMap3 LoopSession3::inputMap(const std::string& device) const {
    return view().map(device);
}

void LoopSession3::configureInputs(const std::string& device, const LoopChannelMap3& wanted) {
    if (!readyToEdit()) throw OpusError(unavailableInterfaceText());
    const auto next = view().mapped(device, wanted);
    if (!next) return;
    edits_.edit(*next, false);
    emit editsChanged();
    afterEdit();
}

std::int64_t LoopSession3::budget() const {
    return LoopInputs3::budget(desk_.data());
}

// ---- Presets ----

void LoopSession3::savePreset(const std::string& typed) {
    if (!readyToEdit()) return;
    const std::string name = LoopPresets3::trimmed(typed);
    try {
        auto presets = LoopPresets3::read();
        if (!LoopPresets3::admits(presets, name))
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
        edits_.edit(found->second, false);
    } catch (...) {
        showFailure(std::current_exception());
        return;
    }
    emit editsChanged();
    setSelected(std::nullopt);
    setMessage(tr2("请核对声音来源和监听设备，再手动启动。", "Check sources and monitoring before starting."));
}

void LoopSession3::removePreset(const std::string& name) {
    if (!readyToEdit()) return;
    try {
        auto presets = LoopPresets3::read();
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

QVariantList LoopSession3::monitorOutputList() const {
    return portList(monitorOutputs());
}

QVariantList LoopSession3::appList() const {
    QVariantList out;
    for (const auto& app : apps_)
        out << QVariantMap{{"id", QString::fromStdString(app.id)}, {"name", QString::fromStdString(app.name)}};
    return out;
}

QString LoopSession3::patchText() const {
    return QString::fromStdString(json::write(edits_.patch.toJson()));
}

QVariantList LoopSession3::levelList() const {
    QVariantList out;
    for (float level : levels_) out << double(level);
    return out;
}

QString LoopSession3::selectedText() const {
    return selected_ ? QString::fromStdString(selected_->text()) : QString();
}

QStringList LoopSession3::presetNameList() const {
    QStringList out;
    for (const auto& name : presetNames_) out << QString::fromStdString(name);
    return out;
}

}  // namespace quillmar::routing
