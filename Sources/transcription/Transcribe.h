#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>
#include <vector>

#include "core/Bytes.h"
#include "core/Song.h"

namespace quillmar::platform {
class AudioPlayer;
}
namespace quillmar::stage {
class Studio;
}

namespace quillmar::transcription {

// The stage's melody transcription panel: a recorded melody, voted a pitch per sixteenth step, merged
// into the stage song's piano track or replacing part of it.
class Transcribe : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* studio READ studioObject CONSTANT)
    Q_PROPERTY(int target READ target NOTIFY changed)
    Q_PROPERTY(bool hasInput READ hasInput NOTIFY changed)
    // The file the input was read from; empty for the song's voice.
    Q_PROPERTY(QString inputName READ inputName NOTIFY changed)
    Q_PROPERTY(bool hasVoice READ hasVoice NOTIFY changed)
    Q_PROPERTY(bool hasAnalysis READ hasAnalysis NOTIFY changed)
    Q_PROPERTY(double offset READ offset WRITE setOffset NOTIFY changed)

public:
    struct Services {
        // Mono samples at 16 kHz of the audio data; a refusal counts as no samples.
        std::function<std::vector<float>(const Bytes&, std::stop_token)> decode;
        // A player of the audio data, or none when it does not decode.
        std::function<std::unique_ptr<platform::AudioPlayer>(const Bytes&)> player;
    };

    static constexpr double rate = 16000;
    static constexpr double latestOffset = 616;  // seconds: the longest audio the decoder takes
    static constexpr std::size_t mostEvents = 16384;
    static constexpr std::size_t previewedNotes = 60;

    explicit Transcribe(stage::Studio& studio, Services services = {}, QObject* parent = nullptr);
    ~Transcribe() override;

    stage::Studio& studio() const noexcept { return studio_; }
    QObject* studioObject() const;
    int target() const noexcept { return static_cast<int>(target_); }
    bool hasInput() const;
    QString inputName() const;
    bool hasVoice() const;
    bool hasAnalysis() const;
    double offset() const;
    void setOffset(double seconds);
    // A new run is waiting for its result.
    bool running() const noexcept { return running_; }

    // The line under the result: the count, three spaces, the start bar.
    Q_INVOKABLE QString resultLine(bool english) const;

    Q_INVOKABLE void analyze();
    Q_INVOKABLE void apply(bool replace);
    Q_INVOKABLE void previewNotes();
    Q_INVOKABLE void previewSource();
    Q_INVOKABLE void stopSource();
    Q_INVOKABLE void chooseFile();
    Q_INVOKABLE void useVoice();
    // The panel goes: the source preview and a running analysis stop, and the analysis is emptied.
    Q_INVOKABLE void disappear();

signals:
    void changed();

private:
    void stopWorkers();

    stage::Studio& studio_;
    QPointer<stage::Studio> stage_;  // the same stage, for a panel that outlives it
    Services services_;
    std::int64_t target_ = 0;
    // Every analysis takes the next generation; only the latest one's result is applied, so a slower,
    // older run can never land its notes or its range over a newer one.
    std::uint64_t generation_ = 0;
    bool running_ = false;
    std::vector<std::jthread> workers_;
};

}  // namespace quillmar::transcription
