#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "core/Song.h"
#include "core/Uuid.h"
#include "devices/StageMIDIChoice3.h"
#include "document/BeatClock3.h"
#include "document/Opus.h"
#include "platform/midi/MIDIInput3.h"

namespace quillmar::engine {
class Audio;
}

namespace quillmar::devices {

// Where the keyboard recorder takes its host time and its delayed work from. The system one reads the
// monotonic clock and runs tasks from the main event loop; tests install one they move by hand.
class KeyboardClock3 {
public:
    virtual ~KeyboardClock3() = default;
    // Host time now (core/HostTime.h ticks).
    virtual std::uint64_t now() = 0;
    // Runs `task` on the main thread once `delay` has passed, unless `context` is gone by then.
    virtual void after(std::chrono::nanoseconds delay, QObject* context, std::function<void()> task) = 0;
};

std::shared_ptr<KeyboardClock3> systemKeyboardClock();

// The controller of one MIDI keyboard: the published source list, one connection at a time to a source
// and channel, the monitor that plays what the keyboard sends, and the take recorder that writes a
// performance into a project track. Lives on the main thread.
class Keyboard3 : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList ports READ portList NOTIFY portsChanged)
    Q_PROPERTY(bool scanning READ scanning NOTIFY scanningChanged)
    Q_PROPERTY(QString scanIssue READ scanIssueText NOTIFY scanIssueChanged)
    Q_PROPERTY(bool connected READ connected NOTIFY connectedChanged)
    Q_PROPERTY(bool connecting READ connecting NOTIFY connectingChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(QString label READ labelText NOTIFY labelChanged)
    Q_PROPERTY(bool monitor READ monitor WRITE setMonitor NOTIFY monitorChanged)
    Q_PROPERTY(int count READ countValue NOTIFY countChanged)
    Q_PROPERTY(bool pedal READ pedal NOTIFY pedalChanged)
    Q_PROPERTY(double elapsed READ elapsed NOTIFY elapsedChanged)

public:
    using TimedPerformance = std::function<void(std::uint64_t time, int status, int channel, int first, int second)>;

    // The schedule of the recorder's delayed work.
    static constexpr auto throttle = std::chrono::milliseconds(80);
    static constexpr std::array<std::chrono::milliseconds, 3> retries{std::chrono::milliseconds(350),
                                                                      std::chrono::milliseconds(900),
                                                                      std::chrono::milliseconds(1800)};
    static constexpr auto timeout = std::chrono::milliseconds(6000);
    static constexpr auto outputCheck = std::chrono::milliseconds(3000);
    static constexpr auto tick = std::chrono::milliseconds(50);
    // Monitor voices are started this long (180 s); a key or pedal release ends them early.
    static constexpr std::int64_t voiceFrames = 7'938'000;
    // The shortest recorded note, and the margin before the project end where a note is dropped.
    static constexpr double shortest = 1.0 / 3840.0;
    // Automation points closer than this replace one another.
    static constexpr double sameBeat = 0.000001;

    explicit Keyboard3(std::shared_ptr<platform::MIDIInput3> input = platform::systemMIDI(),
                       std::shared_ptr<KeyboardClock3> clock = systemKeyboardClock(), QObject* parent = nullptr);
    ~Keyboard3() override;

    // Published state.
    const std::vector<platform::Port3>& ports() const noexcept { return ports_; }
    bool scanning() const noexcept { return scanning_; }
    const std::optional<std::string>& scanIssue() const noexcept { return scanIssue_; }
    bool connected() const noexcept { return connected_; }
    bool connecting() const noexcept { return connecting_; }
    bool running() const noexcept { return running_; }
    // The status line, always one of the recorder's Chinese texts (or an error's message); views show it
    // through the label table.
    const std::string& label() const noexcept { return label_; }
    bool monitor() const noexcept { return monitor_; }
    // Whether the keyboard is heard; call `listen()` after changing it.
    void setMonitor(bool on);
    std::int64_t count() const noexcept { return count_; }
    bool pedal() const noexcept { return pedal_; }
    double elapsed() const noexcept { return elapsed_; }

    // Set by the owner. With `onTimedPerformance` set, every accepted message goes to it and the recorder
    // neither monitors nor records.
    TimedPerformance onTimedPerformance;
    // Called when an open or opening connection ends.
    std::function<void()> onDisconnect;
    // The monitor's output device; empty for the system default.
    std::string outputUID;
    // A remembered stage choice that steers whether an empty listing is tried again. Nothing in the
    // program sets it yet; `shutdown()` clears it.
    std::optional<StageMIDIChoice3> stagePreference;

    // Watches the input for source changes and lists the sources now.
    Q_INVOKABLE void scan();
    // Opens `source` asynchronously for `channel` (0 every channel, 1 … 16 one), recording into `track`.
    void connect(std::uint32_t source, const document::Part3& track, int channel);
    // Closes the connection and the monitor and ends a take.
    Q_INVOKABLE void disconnect();
    // Disconnects, stops watching and forgets the source list.
    Q_INVOKABLE void shutdown();
    // Brings the monitor engine in line with `monitor`.
    Q_INVOKABLE void listen();
    // Releases every note and the pedal; messages stamped before now are dropped.
    Q_INVOKABLE void panic();

    // Starts a take at `beat` of the project `clock` that records at most `capacity` notes; `done` gets
    // the whole merged track when it ends.
    void begin(const document::BeatClock3& clock, double beat, std::int64_t capacity,
               std::function<void(document::Part3)> done);
    // Ends the take, merges it into the target track and hands that track over.
    Q_INVOKABLE void stop();
    // One message on the main thread; the connection's receive path calls it for every message of the
    // current connection.
    void event(std::uint64_t time, int status, int channel, int first, int second);

    // The track takes merge into, with every take so far.
    const document::Part3& target() const noexcept { return target_; }
    // The monitor engine while it runs.
    engine::Audio* audio() const noexcept { return audio_.get(); }

signals:
    void portsChanged();
    void scanningChanged();
    void scanIssueChanged();
    void connectedChanged();
    void connectingChanged();
    void runningChanged();
    void labelChanged();
    void monitorChanged();
    void countChanged();
    void pedalChanged();
    void elapsedChanged();

private:
    using Outcome = std::variant<std::vector<platform::Port3>, std::string>;

    QVariantList portList() const;
    QString scanIssueText() const;
    QString labelText() const;
    int countValue() const noexcept { return static_cast<int>(count_); }

    void setScanning(bool on);
    void setConnected(bool on);
    void setConnecting(bool on);
    void setRunning(bool on);
    void setLabel(std::string text);
    void setPedal(bool on);
    void setCount(std::int64_t n);
    void setElapsed(double seconds);

    void changed();        // one throttled change signal
    void throttleEnded();
    void refresh(int attempt);
    void listed(Outcome outcome, int attempt);
    bool wantsRetry() const;
    void opened(std::shared_ptr<platform::MIDIInput3::Handle> handle);

    void startVoice(int key, int pitch, int velocity);
    void stopVoice(const Uuid& id);
    void stopHeld(int key);
    void silence(int channel);

    double beatAt(std::uint64_t time) const;
    double startBeat() const;
    double endBeat() const;
    void release(int key, double beat);
    void point(const std::string& lane, double value, double beat);
    void scheduleTick(std::uint64_t generation);

    std::shared_ptr<platform::MIDIInput3> input_;
    std::shared_ptr<KeyboardClock3> clock_;

    std::vector<platform::Port3> ports_;
    bool scanning_ = false;
    std::optional<std::string> scanIssue_;
    bool connected_ = false;
    bool connecting_ = false;
    bool running_ = false;
    std::string label_ = "等待 MIDI 输入";
    bool monitor_ = true;
    std::int64_t count_ = 0;
    bool pedal_ = false;
    double elapsed_ = 0;

    std::unique_ptr<engine::Audio> audio_;
    std::uint64_t engineGeneration_ = 0;
    Song patch_;
    std::unique_ptr<platform::Subscription3> changes_;
    bool throttling_ = false;
    bool throttledSignal_ = false;
    Uuid scanID_ = Uuid::make();
    std::uint32_t source_ = 0;
    std::shared_ptr<platform::MIDIInput3::Handle> link_;
    std::shared_ptr<std::atomic<bool>> opening_;  // set to cancel the pending opening
    Uuid token_ = Uuid::make();
    std::uint64_t ignoreBefore_ = 0;

    document::Part3 target_;
    document::BeatClock3 clockOfTake_;
    double offset_ = 0;
    std::uint64_t origin_ = 0;
    std::map<int, document::Tone3> pressed_;
    std::set<int> physicallyDown_;
    std::int64_t maximumNotes_ = 100'000;
    std::map<int, Uuid> held_;
    std::vector<document::Tone3> notes_;
    std::map<std::string, std::vector<document::Knot3>> points_;
    int channel_ = 0;
    std::uint64_t timer_ = 0;  // generation of the running take clock; 0 when none runs
    std::uint64_t timers_ = 0;
    std::function<void(document::Part3)> complete_;
    std::set<int> pedalChannels_;
};

}  // namespace quillmar::devices
