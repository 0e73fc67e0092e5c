/*
 * Lists MIDI sources, keeps one connection and plays its monitor voices, with all state changed on
 * the main thread. Listing and opening run on midiSetupQueue and come back through onMainThread,
 * where a QPointer and a Uuid (scanID_ for listings, token_ for connections) drop results that a
 * newer request has overtaken. Giving the Uuid a new value is therefore how work in flight is
 * abandoned. Incoming messages pass the same token check before they reach event. The monitor
 * engine in audio_ is created by listen and given up by disconnect, and held_ links a key to the
 * voice it started.
 */
#include "devices/Keyboard3.h"

#include <QPointer>
#include <QTimer>
#include <QVariantMap>

#include <algorithm>
#include <mutex>

#include "core/Catalogue.h"
#include "core/Failure.h"
#include "core/HostTime.h"
#include "devices/AudioPort3.h"
#include "devices/Playback3.h"
#include "engine/Audio.h"

namespace quillmar::devices {

namespace {

class SystemKeyboardClock final : public KeyboardClock3 {
public:
    std::uint64_t now() override { return hostTime(); }
    void after(std::chrono::nanoseconds delay, QObject* context, std::function<void()> task) override {
        // Rounding up keeps a task from being scheduled early: 1.2 ms becomes 2 ms, not 1 ms.
        QTimer::singleShot(std::chrono::ceil<std::chrono::milliseconds>(delay), Qt::PreciseTimer, context,
                           std::move(task));
    }
};

constexpr const char* waiting = "等待 MIDI 输入";
constexpr const char* gone = "MIDI 设备已断开，请重新连接";
constexpr const char* monitorMissing = "监听输出未就绪，MIDI 仍可录入";

// The result points into the given vector and is valid only until that vector changes.
const platform::Port3* find(const std::vector<platform::Port3>& ports, std::uint32_t id) {
    for (const auto& p : ports)
        if (p.id == id) return &p;
    return nullptr;
}

}  // namespace

std::shared_ptr<KeyboardClock3> systemKeyboardClock() {
    static const auto clock = std::make_shared<SystemKeyboardClock>();
    return clock;
}

Keyboard3::Keyboard3(std::shared_ptr<platform::MIDIInput3> input, std::shared_ptr<KeyboardClock3> clock,
                     QObject* parent)
    : QObject(parent), input_(std::move(input)), clock_(std::move(clock)) {}

Keyboard3::~Keyboard3() {
    // This does not go through disconnect, so onDisconnect is not called and a running take is not
    // handed over. Setting the flag lets an opening that still waits in the queue return before it
    // opens the source.
    changes_.reset();
    if (opening_) *opening_ = true;
    link_.reset();
    if (audio_) audio_->shutdown();
    audio_.reset();
}

// ---- Published state -------------------------------------------------------------------------------

QVariantList Keyboard3::portList() const {
    QVariantList list;
    for (const auto& p : ports_) {
        QVariantMap m;
        m["id"] = static_cast<qulonglong>(p.id);
        m["name"] = QString::fromStdString(p.name);
        m["hardware"] = p.hardware;
        if (p.uniqueID) m["uniqueID"] = *p.uniqueID;
        list.push_back(m);
    }
    return list;
}

QString Keyboard3::scanIssueText() const { return scanIssue_ ? QString::fromStdString(*scanIssue_) : QString(); }
QString Keyboard3::labelText() const { return QString::fromStdString(label_); }

void Keyboard3::setMonitor(bool on) {
    // Here and in the setters below, an unchanged value returns early, so the signal marks a real
    // change.
    if (monitor_ == on) return;
    monitor_ = on;
    emit monitorChanged();
}

void Keyboard3::setScanning(bool on) {
    if (scanning_ == on) return;
    scanning_ = on;
    emit scanningChanged();
}

void Keyboard3::setConnected(bool on) {
    if (connected_ == on) return;
    connected_ = on;
    emit connectedChanged();
}

void Keyboard3::setConnecting(bool on) {
    if (connecting_ == on) return;
    connecting_ = on;
    emit connectingChanged();
}

void Keyboard3::setRunning(bool on) {
    if (running_ == on) return;
    running_ = on;
    emit runningChanged();
}

void Keyboard3::setLabel(std::string text) {
    if (label_ == text) return;
    label_ = std::move(text);
    emit labelChanged();
}

void Keyboard3::setPedal(bool on) {
    if (pedal_ == on) return;
    pedal_ = on;
    emit pedalChanged();
}

void Keyboard3::setCount(std::int64_t n) {
    if (count_ == n) return;
    count_ = n;
    emit countChanged();
}

void Keyboard3::setElapsed(double seconds) {
    if (elapsed_ == seconds) return;
    elapsed_ = seconds;
    emit elapsedChanged();
}

// ---- Sources -----------------------------------------------------------------------------------------

void Keyboard3::scan() {
    // One subscription is enough; a later scan only refreshes. The callback hops to the main
    // thread before it looks at self, because a QPointer may only be relied on in the thread that
    // destroys its object.
    if (!changes_) {
        QPointer<Keyboard3> self(this);
        changes_ = input_->changes([self] {
            onMainThread([self] {
                if (self) self->changed();
            });
        });
    }
    refresh(0);
}

// The first signal of a burst refreshes at once; later ones within the window are folded into one
// refresh when it closes, so the last change is never missed.
void Keyboard3::changed() {
    // A signal posted before shutdown can still arrive after it, and must not start a new listing.
    if (!changes_) return;
    if (throttling_) {
        throttledSignal_ = true;
        return;
    }
    throttling_ = true;
    refresh(0);
    clock_->after(throttle, this, [this] { throttleEnded(); });
}

void Keyboard3::throttleEnded() {
    // For signals at 0, 10 and 50 ms, the first refreshes at 0 and the other two share one refresh
    // at 80. That refresh opens a new window, which ends quietly at 160 if nothing more comes.
    if (throttledSignal_ && changes_) {
        throttledSignal_ = false;
        refresh(0);
        clock_->after(throttle, this, [this] { throttleEnded(); });
        return;
    }
    throttledSignal_ = false;
    throttling_ = false;
}

void Keyboard3::refresh(int attempt) {
    // The new id also cancels a retry that is still waiting, since the retry compares its own id
    // first.
    scanID_ = Uuid::make();
    // The scanning state is raised only while there is nothing to show, so routine refreshes of a
    // filled list do not toggle it.
    if (ports_.empty() && !scanning_) setScanning(true);
    QPointer<Keyboard3> self(this);
    const Uuid id = scanID_;
    // The job holds its own shared pointer to the input, so it can finish after this object is
    // gone.
    auto input = input_;
    platform::midiSetupQueue().async([self, id, input, attempt] {
        Outcome outcome;
        try {
            outcome = input->sources();
        } catch (const Failure& e) {
            outcome = e.message();
        } catch (const std::exception& e) {
            outcome = std::string(e.what());
        }
        onMainThread([self, id, attempt, outcome = std::move(outcome)]() mutable {
            if (!self || self->scanID_ != id) return;
            self->listed(std::move(outcome), attempt);
        });
    });
}

// Without a preference, an empty list is worth another try. An automatic preference retries until
// it finds its choice, and a preference that is not automatic does not ask for retries.
bool Keyboard3::wantsRetry() const {
    if (!stagePreference) return ports_.empty();
    if (!stagePreference->automatic) return false;
    return !stagePreference->choose(ports_);
}

void Keyboard3::listed(Outcome outcome, int attempt) {
    if (auto* message = std::get_if<std::string>(&outcome)) {
        // A failed listing leaves ports_ and the current connection as they were; it says nothing
        // about whether the source is still there.
        scanIssue_ = *message;
        emit scanIssueChanged();
    } else {
        auto& fresh = std::get<std::vector<platform::Port3>>(outcome);
        if (scanIssue_) {
            scanIssue_.reset();
            emit scanIssueChanged();
        }
        // This has to run before ports_ is replaced, because it compares the old entry with the
        // new one. The same id with a different uniqueID, say 5 before and 9 now, is treated as
        // another device. If either side lacks a uniqueID, the presence of the id is enough.
        if (source_ != 0) {
            const auto* before = find(ports_, source_);
            const auto* now = find(fresh, source_);
            const bool replaced = before && now && before->uniqueID && now->uniqueID &&
                                  *before->uniqueID != *now->uniqueID;
            if (!now || replaced) {
                disconnect();
                // Set after disconnect, which puts its own waiting text in the label.
                setLabel(gone);
            }
        }
        if (fresh != ports_) {
            ports_ = std::move(fresh);
            emit portsChanged();
        }
    }
    // Attempts 0, 1 and 2 wait 350, 900 and 1800 ms, so one refresh leads to at most four
    // listings. The early return leaves the scanning state untouched until the series ends.
    if (attempt < 3 && (scanIssue_ || wantsRetry())) {
        const Uuid id = scanID_;
        clock_->after(retries[static_cast<std::size_t>(attempt)], this, [this, id, attempt] {
            if (scanID_ == id) refresh(attempt + 1);
        });
        return;
    }
    setScanning(false);
}

// ---- Connection --------------------------------------------------------------------------------------

void Keyboard3::connect(std::uint32_t source, const document::Part3& track, int channel) {
    // Runs before the arguments are checked, so an invalid request also ends the current
    // connection.
    disconnect();
    if (source == 0 || channel < 0 || channel > 16 || track.instrument < 0 || track.instrument >= catalogueSize) {
        setLabel("请选择有效的 MIDI 输入和通道");
        return;
    }
    // Makes sure that changes are being watched, since listed is what notices that the connected
    // source has gone.
    scan();
    source_ = source;
    channel_ = channel;
    target_ = track;
    // Starting from an empty Song drops the previous track's sound. Only the tone slot of this
    // track's instrument is filled, and the range check above keeps that index valid.
    patch_ = Song{};
    patch_.piano = track.piano;
    patch_.rig = track.rig;
    patch_.tones[track.instrument] = track.tone;
    setConnecting(true);
    setLabel("正在连接…");

    // The flag is shared with the queue job, which cannot read token_ because that belongs to the
    // main thread.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    opening_ = cancelled;
    QPointer<Keyboard3> self(this);
    const Uuid token = token_;
    auto input = input_;
    platform::Receive3 receive = [self, token](std::uint64_t time, int status, int ch, int first, int second) {
        onMainThread([self, token, time, status, ch, first, second] {
            if (self && self->token_ == token) self->event(time, status, ch, first, second);
        });
    };
    platform::midiSetupQueue().async([self, token, input, source, cancelled, receive = std::move(receive)] {
        // Tested once, before the open. A cancellation that comes later is caught by the token
        // check when the result is delivered.
        if (*cancelled) return;
        try {
            std::shared_ptr<platform::MIDIInput3::Handle> handle = input->open(source, receive);
            // A result under an old token only drops the handle here, which closes that connection.
            onMainThread([self, token, handle]() mutable {
                if (self && self->token_ == token) self->opened(std::move(handle));
            });
        } catch (const std::exception& e) {
            std::string message = e.what();
            onMainThread([self, token, message] {
                if (!self || self->token_ != token) return;
                self->disconnect();
                self->setLabel(message);
            });
        }
    });

    // The timer is not cancelled on success or failure; it finds connected_ set or the token
    // changed and does nothing. When it does fire, disconnect renews the token, so a handle that
    // arrives later is dropped.
    clock_->after(timeout, this, [this, token] {
        if (token_ != token || connected_) return;
        disconnect();
        setLabel("连接超时，请检查 MIDI 设备");
    });
}

void Keyboard3::opened(std::shared_ptr<platform::MIDIInput3::Handle> handle) {
    opening_.reset();
    link_ = std::move(handle);
    setConnecting(false);
    setConnected(true);
    setLabel("已连接 · 可试奏");
    if (monitor_ && !onTimedPerformance) listen();
}

void Keyboard3::disconnect() {
    // Read before the flags are cleared, because onDisconnect is owed only when a connection was
    // open or opening.
    const bool wasOpen = connected_ || connecting_;
    token_ = Uuid::make();
    if (opening_) *opening_ = true;
    opening_.reset();
    source_ = 0;
    setConnecting(false);
    if (running_) stop();
    setConnected(false);
    setLabel(waiting);
    // Called after connected_ is cleared, so panic leaves the waiting label alone, and before
    // audio_ is given up, so it can still clear the mix.
    panic();
    link_.reset();
    // The move empties audio_ before the engine shuts down, so code that runs during the shutdown
    // finds no engine here.
    if (auto engine = std::move(audio_)) engine->shutdown();
    // Last, so the callback sees the connection fully closed.
    if (wasOpen && onDisconnect) onDisconnect();
}

void Keyboard3::shutdown() {
    changes_.reset();
    throttling_ = false;
    throttledSignal_ = false;
    scanID_ = Uuid::make();
    disconnect();
    // The listing abandoned by the new scanID_ will not reach the end of listed, so the scanning
    // state has to be lowered here.
    setScanning(false);
    if (scanIssue_) {
        scanIssue_.reset();
        emit scanIssueChanged();
    }
    if (!ports_.empty()) {
        ports_.clear();
        emit portsChanged();
    }
    stagePreference.reset();
}

// ---- Monitor -----------------------------------------------------------------------------------------

void Keyboard3::listen() {
    if (!monitor_) {
        held_.clear();
        if (auto engine = std::move(audio_)) {
            engine->mix().clear();
            engine->shutdown();
        }
        return;
    }
    if (audio_ || !connected_ || onTimedPerformance) return;
    // The engine's callback gets a copy, so a later change of outputUID applies only to the next
    // engine.
    const std::string uid = outputUID;
    audio_ = std::make_unique<engine::Audio>([uid](platform::OutputStream& stream) { AudioPort3::route(stream, uid); });
    // The number tells this engine from a later one, so a delayed check meant for a stopped engine
    // cannot change the label of its successor.
    const auto generation = ++engineGeneration_;
    audio_->mix().setGuitar(patch_, false);
    // The engine owns the handler and calls it on the main thread, so it never outlives the recorder.
    audio_->onOutputChanged = [this, generation](bool failed) {
        if (failed && audio_ && engineGeneration_ == generation && connected_) setLabel(monitorMissing);
    };
    audio_->start();
    clock_->after(outputCheck, this, [this, generation] {
        if (audio_ && engineGeneration_ == generation && connected_ && monitor_ &&
            audio_->state() == engine::Audio::State::silent)
            setLabel(monitorMissing);
    });
}

void Keyboard3::startVoice(int key, int pitch, int velocity) {
    if (!monitor_ || !audio_) return;
    Note note;
    note.t = target_.instrument;
    note.n = pitch;
    note.s = -1;
    note.d = 1;
    note.v = velocity;
    note.lag = 0;
    held_[key] = note.id;
    auto& mix = audio_->mix();
    // The counter is read under the mix lock, and the braces release that lock before mix.add is
    // called.
    std::int64_t frame = 0;
    {
        std::lock_guard guard(mix.lock);
        frame = mix.counter();
    }
    // The release time is not known yet, so the voice gets 7'938'000 frames, which is 180 s at
    // 44100 frames a second, and stopVoice shortens it.
    mix.add(note, frame, voiceFrames, patch_, {}, 1.0f);
}

// A voice is only ever brought forward to now; drums and timpani always ring out.
void Keyboard3::stopVoice(const Uuid& id) {
    if (!audio_) return;
    auto& mix = audio_->mix();
    std::lock_guard guard(mix.lock);
    const auto now = mix.counter();
    for (const auto& sound : mix.sounds()) {
        if (sound->id != id || sound->t == 3 || sound->t == 21) continue;
        // With now at 5000, a stop of 7'943'000 becomes 5000, while a stop of 4000 stays, so an
        // ending voice is not prolonged.
        sound->stop = std::min(sound->stop, now);
    }
}

void Keyboard3::stopHeld(int key) {
    auto it = held_.find(key);
    if (it == held_.end()) return;
    // Copied because erase destroys the map entry that holds it.
    const Uuid id = it->second;
    held_.erase(it);
    stopVoice(id);
}

void Keyboard3::silence(int channel) {
    for (auto it = held_.begin(); it != held_.end();) {
        // Keys lie in blocks of 128 per channel: 188 / 128 is 1, so key 188 belongs to channel 1.
        // Keys still pressed down keep sounding; only voices held on after their key was let go
        // are stopped.
        if (it->first / 128 == channel && !physicallyDown_.count(it->first)) {
            const Uuid id = it->second;
            it = held_.erase(it);
            stopVoice(id);
        } else {
            ++it;
        }
    }
}

void Keyboard3::panic() {
    ignoreBefore_ = clock_->now();
    if (running_) {
        const double beat = beatAt(ignoreBefore_);
        // The keys are copied first, so release can take entries out of pressed_ without breaking
        // the loop.
        std::vector<int> keys;
        for (const auto& [key, tone] : pressed_) keys.push_back(key);
        for (int key : keys) release(key, beat);
        // The closing pedal point must be written before setPedal(false) below, which clears the
        // state tested here.
        if (pedal_) point("sustain", 0, beat);
    }
    pedalChannels_.clear();
    setPedal(false);
    physicallyDown_.clear();
    held_.clear();
    if (audio_) audio_->mix().clear();
    if (connected_) setLabel("已释放全部音符");
}

}  // namespace quillmar::devices
