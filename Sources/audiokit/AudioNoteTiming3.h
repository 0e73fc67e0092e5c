#pragma once

#include <QObject>
#include <QQmlEngine>

#include <functional>
#include <memory>

#include "frame/Feedback3.h"

class QTimer;

// When the playback note in a source's corner starts and ends. Sounding starts it once on the media clock;
// a gap ends it after 0.38 s unless sound returns first; stopped, reduced motion and leaving the screen end
// it at once. The clock and the wait are injected so tests run without real time.
namespace quillmar::audiokit {

// A cancellable single-shot wait.
class NoteWait3 {
public:
    virtual ~NoteWait3() = default;
    virtual void start(int ms, std::function<void()> done) = 0;
    virtual void cancel() = 0;
    virtual bool running() const = 0;
};

class AudioNoteTiming3 : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Signal signalState READ signalState WRITE setSignalState NOTIFY changed)
    Q_PROPERTY(bool reduced READ reduced WRITE setReduced NOTIFY changed)
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY changed)
    Q_PROPERTY(Signal effective READ effective NOTIFY changed)
    Q_PROPERTY(QObject* feedback READ feedbackObject CONSTANT)

public:
    enum Signal { Stopped, Sounding, Gap };
    Q_ENUM(Signal)

    static constexpr int gapMs = 380;

    explicit AudioNoteTiming3(QObject* parent = nullptr);
    AudioNoteTiming3(std::function<double()> clock, std::unique_ptr<NoteWait3> wait, QObject* parent = nullptr);
    ~AudioNoteTiming3() override;

    Signal signalState() const { return signal_; }
    void setSignalState(Signal signal);
    bool reduced() const { return reduced_; }
    void setReduced(bool reduced);
    bool shown() const { return shown_; }
    void setShown(bool shown);
    // Stopped under reduced motion, else the signal.
    Signal effective() const { return reduced_ ? Stopped : signal_; }

    frame::PlaybackFeedback3& feedback() { return feedback_; }
    QObject* feedbackObject() { return &feedback_; }
    bool waiting() const { return wait_->running(); }

signals:
    void changed();

private:
    void run();
    void clear();

    std::function<double()> clock_;
    std::unique_ptr<NoteWait3> wait_;
    frame::PlaybackFeedback3 feedback_;
    Signal signal_ = Stopped;
    bool reduced_ = false;
    bool shown_ = false;
    Signal ran_ = Stopped;
};

}  // namespace quillmar::audiokit
