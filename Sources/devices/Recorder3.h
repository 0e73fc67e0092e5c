#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/Bytes.h"
#include "core/GuitarRig.h"
#include "core/SerialQueue.h"
#include "core/Uuid.h"
#include "devices/AudioPort3.h"
#include "devices/Session3.h"
#include "devices/Tape3.h"

namespace quillmar::devices {

// What kind of take the recorder makes.
enum class CaptureSource3 { mic, guitar, multiple };

// The selection after the user picks `channel`: toggled in a take of several inputs, else only it.
std::set<int> selecting(CaptureSource3 source, int channel, const std::set<int>& selection);

// What one take records.
struct AudioTakePlan3 {
    CaptureSource3 source = CaptureSource3::mic;
    std::vector<int> channels;  // zero-based device channel indexes
    bool stereo = false;

    // The plan fits a device with `available` channels: a microphone or guitar take is one mono channel,
    // a take of several inputs 1 to 96 channels; distinct, in range, a stereo pair when stereo.
    bool supports(std::int64_t available) const;

    bool operator==(const AudioTakePlan3&) const = default;
};

// The recorder behind microphone, guitar and several-input takes: lists the inputs, runs one take at a
// time through a capture session, publishes a status line, the elapsed time and per-channel meters,
// stops by itself when the input breaks, stalls or fills the take, and hands the WAV files over. Lives on
// the main thread; every asynchronous answer checks that it still belongs to the current take.
class Recorder3 : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList inputs READ inputList NOTIFY inputsChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool recording READ recording NOTIFY recordingChanged)
    Q_PROPERTY(double elapsed READ elapsed NOTIFY elapsedChanged)
    Q_PROPERTY(QList<float> levels READ levels NOTIFY levelsChanged)
    Q_PROPERTY(QList<float> peaks READ peaks NOTIFY peaksChanged)
    Q_PROPERTY(QList<int> meterChannels READ meterChannels NOTIFY meterChannelsChanged)

public:
    // Receives the WAV files (in `meterChannels` order, or one stereo file) and the seconds recorded.
    using Completion = std::function<void(std::vector<Bytes> files, double seconds)>;
    using SessionMaker = std::function<std::shared_ptr<Session3>()>;

    struct Timing {
        // A take whose session has not started this long after the permission came is given up.
        std::chrono::milliseconds watchdog{7000};
        std::chrono::milliseconds tick{80};
        // A running take that gains no frame for longer than this has lost its input.
        std::chrono::milliseconds stall{3000};
    };

    // Takes through `Session3` on the process's sound server.
    explicit Recorder3(QObject* parent = nullptr);
    // Takes through the sessions `makeSession` gives (tests).
    Recorder3(SessionMaker makeSession, Timing timing, QObject* parent = nullptr);
    ~Recorder3() override;

    std::vector<AudioPort3> inputs() const { return inputs_; }
    QVariantList inputList() const;
    QString status() const { return status_; }
    bool busy() const { return busy_; }
    bool recording() const { return recording_; }
    double elapsed() const { return elapsed_; }
    QList<float> levels() const { return levels_; }
    QList<float> peaks() const { return peaks_; }
    QList<int> meterChannels() const { return meterChannels_; }

    // Lists the inputs in the background and publishes them, unless a newer scan or a take came first.
    Q_INVOKABLE void scan();

    // Starts a take unless one is under way. `input` is a stored input device id (empty: the default),
    // `duration` the seconds left in the recording range, `bytes` the audio budget left, `rig` the
    // guitar rig heard on the monitor, `output` the monitor's device id (empty: the default).
    void begin(const std::string& input, const std::vector<int>& channels, double duration, std::int64_t bytes,
               bool monitor, const std::optional<GuitarRig>& rig, bool stereo, const std::string& output,
               Completion done);

    // Ends the take; `message` (empty for a plain stop) becomes the status once the files are written.
    Q_INVOKABLE void stop(const QString& message = {});

signals:
    void inputsChanged();
    void statusChanged();
    void busyChanged();
    void recordingChanged();
    void elapsedChanged();
    void levelsChanged();
    void peaksChanged();
    void meterChannelsChanged();

private:
    struct Take {
        std::string input;
        std::vector<int> channels;
        double duration;
        std::int64_t bytes;
        bool monitor;
        std::optional<GuitarRig> rig;
        bool stereo;
        std::string output;
    };

    void answered(const std::shared_ptr<Session3>& session, bool granted, Take take);
    void started(const std::shared_ptr<Session3>& session, std::shared_ptr<Tape3> tape);
    void failed(const std::shared_ptr<Session3>& session, const QString& message);
    void tick();
    // Ends the take. With `awaitRelease` the recorder stays busy until the session has let the input go;
    // a session given up by the watchdog may never return from its start, so it is not waited for.
    void end(const QString& message, bool awaitRelease);
    // Clears `busy` once the last take's files are written and its session has let the input go.
    void settle();

    void setStatus(const QString& text);
    void setBusy(bool value);
    void setRecording(bool value);
    void setElapsed(double value);
    void setLevels(const std::vector<float>& value);
    void setPeaks(const std::vector<float>& value);
    void setMeterChannels(const std::vector<int>& value);

    SessionMaker makeSession_;
    Timing timing_;

    std::vector<AudioPort3> inputs_;
    QString status_;
    bool busy_ = false;
    bool recording_ = false;
    double elapsed_ = 0;
    QList<float> levels_;
    QList<float> peaks_;
    QList<int> meterChannels_;

    std::shared_ptr<Session3> session_;
    std::shared_ptr<Tape3> tape_;
    // The ended session until its teardown has run, and whether the last take's files are being written.
    std::shared_ptr<Session3> releasing_;
    bool writing_ = false;
    QTimer timer_;
    Completion completion_;
    std::chrono::steady_clock::time_point lastChange_;
    Uuid scanID_;

    // Scans and file writing; last, so it finishes them before the members they post to go.
    std::unique_ptr<SerialQueue> background_;
};

}  // namespace quillmar::devices
