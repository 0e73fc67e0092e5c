/*
 * Connects a MIDI keyboard to the studio and offers its state to the interface as texts, lists and
 * flags. Keyboard, studio, desk and language signals are gathered into stateChanged, after which
 * the getters compute their answers afresh. A usual run is open, which scans and shows the panel,
 * then a choice of source and channel, then connectChosen, which binds the studio before the
 * keyboard connects. While a connection exists or is being made, source and channel are locked.
 * Whenever the stage stops taking MIDI or practice begins or ends, sounding notes are released.
 */
#include "instruments/PerformanceMIDI.h"

#include <QCoreApplication>
#include <QThreadPool>

#include "core/Catalogue.h"
#include "desk/Desk3.h"
#include "frame/Language.h"
#include "frame/StudioLanguage.h"
#include "platform/audio/Audio.h"
#include "stage/Studio.h"

namespace quillmar::instrument {

// Returns the factory by reference so it can be replaced. A replacement affects only objects
// constructed afterwards, since the constructor calls it once.
std::function<std::shared_ptr<platform::MIDIInput3>()>& PerformanceMIDI::inputFactory() {
    static std::function<std::shared_ptr<platform::MIDIInput3>()> factory = [] { return platform::systemMIDI(); };
    return factory;
}

PerformanceMIDI::PerformanceMIDI(QObject* parent)
    : QObject(parent), keyboard_(std::make_unique<devices::Keyboard3>(inputFactory()())) {
    auto& k = *keyboard_;
    connect(&k, &devices::Keyboard3::portsChanged, this, [this] {
        const auto& ports = keyboard_->ports();
        // If the chosen port has gone from the list, the choice falls back to 0, the value of the
        // "Select MIDI port" row.
        if (std::none_of(ports.begin(), ports.end(), [this](const auto& p) { return p.id == source_; })) source_ = 0;
        emit stateChanged();
    });
    connect(&k, &devices::Keyboard3::connectedChanged, this, [this] {
        if (keyboard_->connected())
            if (auto* s = studio()) {
                // Start reports its failures through the engine's output signal, never by throwing.
                s->audio().start();
                // fallback is read after start, so that it reflects the output this start ended up
                // with.
                s->setSilent(s->audio().fallback());
            }
        emit stateChanged();
    });
    for (auto signal : {&devices::Keyboard3::connectingChanged, &devices::Keyboard3::labelChanged,
                        &devices::Keyboard3::scanningChanged, &devices::Keyboard3::scanIssueChanged})
        connect(&k, signal, this, &PerformanceMIDI::stateChanged);
    connect(&frame::StudioLanguage::shared(), &frame::StudioLanguage::englishChanged, this, &PerformanceMIDI::stateChanged);
}

PerformanceMIDI::~PerformanceMIDI() {
    // Runs in the destructor body, while the members still exist and the connections to this
    // object are still in place. QObject's own destructor drops those only later.
    if (keyboard_) keyboard_->shutdown();
}

QObject* PerformanceMIDI::stage() const { return stage_; }

stage::Studio* PerformanceMIDI::studio() const { return qobject_cast<stage::Studio*>(stage_.data()); }

void PerformanceMIDI::setStage(QObject* stage) {
    if (stage_ == stage) return;
    links_.clear();
    stage_ = stage;
    if (auto* s = studio()) {
        // Recorded before the practice signal is connected, so the first change is compared with
        // the state this stage came with.
        hadPractice_ = s->practice() != nullptr;
        // The keyboard is silenced and the studio's MIDI notes are released together, because each
        // side keeps its own record of what is down. The connection itself stays open.
        links_.add(connect(s, &stage::Studio::acceptsPerformanceMIDIChanged, this, [this] {
            auto* s = studio();
            if (s && !s->acceptsPerformanceMIDI() && engaged()) {
                keyboard_->panic();
                s->releaseMIDI();
            }
        }));
        links_.add(connect(s, &stage::Studio::practiceChanged, this, [this] {
            auto* s = studio();
            const bool now = s && s->practice();
            // Only a step between practice and no practice counts. Swapping one practice for
            // another leaves held notes alone.
            if (now == hadPractice_) return;
            hadPractice_ = now;
            if (engaged()) {
                keyboard_->panic();
                s->releaseMIDI();
            }
        }));
        links_.follow(s, {&stage::Studio::midiPedalsChanged, &stage::Studio::runningChanged,
                          &stage::Studio::heldChanged}, this, &PerformanceMIDI::stateChanged);
        if (auto desk = s->desk())
            links_.add(connect(desk.get(), &desk::Desk3::deviceChanged, this, &PerformanceMIDI::stateChanged));
    }
    emit stageChanged();
    emit stateChanged();
}

// Turning inactive hides the panel and shuts the keyboard down. Turning active only records the
// flag; connecting is left to connectChosen or connectInput.
void PerformanceMIDI::setActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    if (!active) {
        setShowing(false);
        keyboard_->shutdown();
    }
    emit activeChanged();
    emit stateChanged();
}

void PerformanceMIDI::setShowing(bool showing) {
    if (showing_ == showing) return;
    showing_ = showing;
    emit showingChanged();
}

bool PerformanceMIDI::english() const { return frame::StudioLanguage::shared().english(); }

// Connecting counts as engaged, so the port cannot be changed under a pending connection.
bool PerformanceMIDI::engaged() const { return keyboard_->connected() || keyboard_->connecting(); }
bool PerformanceMIDI::connected() const { return keyboard_->connected(); }

bool PerformanceMIDI::pedal() const {
    auto* s = studio();
    return s && !s->midiPedals().empty();
}

QString PerformanceMIDI::symbol() const { return pedal() ? QStringLiteral("pianokeys") : QStringLiteral("cable.connector"); }

// The first match wins: a scan problem, then the keyboard's label if ports are known, then the
// search text, then the advice to reconnect. A rescan with ports already listed therefore keeps
// showing the label.
QString PerformanceMIDI::status() const {
    const bool en = english();
    const auto shown = [en](const std::string& text) { return QString::fromStdString(frame::displayStatus(text, en)); };
    if (const auto& issue = keyboard_->scanIssue()) return shown(*issue);
    if (!keyboard_->ports().empty()) return shown(keyboard_->label());
    if (keyboard_->scanning()) return en ? QStringLiteral("Looking for MIDI inputs…") : QStringLiteral("正在查找 MIDI 输入…");
    return en ? QStringLiteral("No MIDI inputs found. Unlock the device, reconnect the USB data cable and refresh.")
              : QStringLiteral("未发现 MIDI 输入。请解锁设备，重新插入 USB 数据线后刷新。");
}

QString PerformanceMIDI::label() const {
    return QString::fromStdString(frame::displayStatus(keyboard_->label(), english()));
}

QString PerformanceMIDI::hint() const {
    // The advice appears only while there is a port to choose and nothing is connected or
    // connecting.
    if (keyboard_->scanIssue() || keyboard_->ports().empty() || engaged()) return {};
    return english() ? QStringLiteral("Choose the MIDI port for notes. Skip DAW and MCU/HUI.")
                     : QStringLiteral("选择标有 MIDI 的音符端口，避开 DAW 和 MCU/HUI。");
}

QVariantList PerformanceMIDI::sources() const {
    // Value 0 means no port, the same 0 that connectChosen refuses.
    QVariantList out{QVariantMap{{"label", english() ? QStringLiteral("Select MIDI port") : QStringLiteral("选择 MIDI 端口")},
                                 {"value", qint64(0)}}};
    for (const auto& p : keyboard_->ports())
        out.push_back(QVariantMap{{"label", QString::fromStdString(p.name)}, {"value", qint64(p.id)}});
    return out;
}

QVariantList PerformanceMIDI::channels() const {
    // Value 0 stands for all channels; single channels keep their usual numbers 1 to 16.
    QVariantList out{QVariantMap{{"label", english() ? QStringLiteral("All") : QStringLiteral("全部")}, {"value", 0}}};
    for (int c = 1; c <= 16; ++c) out.push_back(QVariantMap{{"label", QStringLiteral("CH %1").arg(c)}, {"value", c}});
    return out;
}

QString PerformanceMIDI::device() const {
    auto* s = studio();
    auto desk = s ? s->desk() : nullptr;
    return desk ? QString::fromStdString(desk->device()) : QString();
}

bool PerformanceMIDI::hasDesk() const {
    auto* s = studio();
    return s && s->desk();
}

QVariantList PerformanceMIDI::outputRows() const {
    const bool en = english();
    QVariantList out{QVariantMap{{"label", en ? QStringLiteral("System default") : QStringLiteral("系统默认")}, {"value", QString()}}};
    const auto stored = device().toStdString();
    // A stored device that is not in the current list gets a row of its own, so the selected value
    // always has a match. An empty id is the system default and is covered by the first row.
    if (!stored.empty() && std::none_of(outputs_.begin(), outputs_.end(), [&](const auto& d) { return d.id == stored; }))
        out.push_back(QVariantMap{{"label", en ? QStringLiteral("Unavailable") : QStringLiteral("设备不可用")},
                                  {"value", QString::fromStdString(stored)}});
    for (const auto& d : outputs_)
        out.push_back(QVariantMap{{"label", QString::fromStdString(d.name)}, {"value", QString::fromStdString(d.id)}});
    return out;
}

// Stricter than chooseOutput, which refuses while running or with notes held but does not look at
// the MIDI connection.
bool PerformanceMIDI::outputEnabled() const {
    auto* s = studio();
    return s && !s->running() && s->held().empty() && !engaged();
}

QVariantMap PerformanceMIDI::texts() const {
    const bool en = english();
    const auto t = [en](const char* zh, const char* english) { return QString::fromUtf8(en ? english : zh); };
    return {{"title", t("MIDI 键盘", "MIDI keyboard")}, {"done", t("完成", "Done")},
            {"input", t("输入", "Input")},              {"channel", t("通道", "Channel")},
            {"output", t("音频输出", "Audio output")},  {"pedal", t("延音踏板按下", "Sustain pedal down")},
            {"disconnect", t("断开", "Disconnect")},    {"allOff", t("全部松开", "All notes off")},
            {"refresh", t("刷新", "Refresh")},          {"connect", t("连接", "Connect")}};
}

void PerformanceMIDI::open() {
    refresh();
    setShowing(true);
}

void PerformanceMIDI::refresh() {
    keyboard_->scan();
    // The device list can take a while on a busy server; it comes back to this object only if it lives.
    QThreadPool::globalInstance()->start([self = QPointer<PerformanceMIDI>(this)] {
        // Runs on a pool thread, so it must not touch this object. The QPointer is merely carried
        // along here.
        auto list = devices::AudioPort3::hardware(true);
        // Posting to the application object moves the result to the main thread, where self is
        // tested and used. The lambda is mutable so that the list can be moved out of it.
        QMetaObject::invokeMethod(qApp, [self, list = std::move(list)]() mutable {
            if (self) self->setOutputs(std::move(list));
        });
    });
}

void PerformanceMIDI::setOutputs(std::vector<devices::AudioPort3> outputs) {
    outputs_ = std::move(outputs);
    emit stateChanged();
}

void PerformanceMIDI::connectInput(qint64 source, int channel) {
    auto* s = studio();
    if (!s) return;
    // Without a studio nothing is connected. Binding comes first, so the studio is already
    // attached when the keyboard starts to connect.
    s->bindPerformanceMIDI(*keyboard_);
    const auto track = s->track();
    document::Part3 target;
    target.id = Uuid::make();
    // A track outside the catalogue leaves the name as it was, which avoids indexing past the name
    // table. The name follows the studio's language mode, not the interface language.
    if (track >= 0 && track < catalogueSize) target.name = (s->enMode() ? en() : cn())[std::size_t(track)];
    target.instrument = track;
    // Negative ids become 0 before the unsigned cast; otherwise -1 would turn into 4294967295.
    keyboard_->connect(std::uint32_t(std::max<qint64>(source, 0)), target, channel);
}

void PerformanceMIDI::chooseSource(qint64 source) {
    // Ignored without a signal while engaged, so source_ keeps its value during a connection.
    if (engaged()) return;
    choice_.automatic = false;
    source_ = std::uint32_t(std::max<qint64>(source, 0));
    emit stateChanged();
}

void PerformanceMIDI::chooseChannel(int channel) {
    if (engaged()) return;
    choice_.automatic = false;
    channel_ = channel;
    emit stateChanged();
}

void PerformanceMIDI::connectChosen() {
    if (source_ == 0) return;
    choice_.automatic = false;
    connectInput(source_, channel_);
}

void PerformanceMIDI::disconnectInput() { keyboard_->disconnect(); }

// Releases notes on both sides but keeps the connection, unlike disconnectInput.
void PerformanceMIDI::allNotesOff() {
    keyboard_->panic();
    if (auto* s = studio()) s->releaseMIDI();
}

void PerformanceMIDI::chooseOutput(const QString& id) {
    auto* s = studio();
    auto desk = s ? s->desk() : nullptr;
    if (!desk) return;
    const auto value = id.toStdString();
    // Choosing the current device again returns here, before playback or practice is interrupted.
    if (value == desk->device()) return;
    if (s->running() || !s->held().empty()) return;  // the choice is dropped
    // The stage is brought to rest before the output changes: a practice is only paused, anything
    // else is stopped.
    if (!s->practice()) s->stop(true, false);
    else s->pausePractice(false);
    desk->setDevice(value);
    // The lambda holds its own copy of the id, so it does not depend on this call still being
    // active. An empty id sets no route and leaves the stream on the system default.
    s->audio().chooseOutput(value, [value](platform::OutputStream& stream) {
        if (!value.empty()) devices::AudioPort3::route(stream, value);
    });
    emit stateChanged();
}

}  // namespace quillmar::instrument
