/*
 * Turns signal changes into the start time kept in feedback_. The setters store their value,
 * announce it and call run(), which acts when the effective signal differs from ran_, the last one
 * handled. Hiding skips run(): it cancels the wait and clears at once.
 */
#include "audiokit/AudioNoteTiming3.h"

#include <QTimer>

#include "frame/BlueprintTicks3.h"

namespace quillmar::audiokit {

namespace {

class TimerWait final : public NoteWait3 {
public:
    TimerWait() {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // Moving the callback out first lets it start or cancel this wait without destroying
            // the function being run.
            if (auto done = std::move(done_)) done();
        });
    }
    void start(int ms, std::function<void()> done) override {
        done_ = std::move(done);
        timer_.start(ms);
    }
    void cancel() override {
        timer_.stop();
        done_ = nullptr;
    }
    bool running() const override { return timer_.isActive(); }

private:
    QTimer timer_;
    std::function<void()> done_;
};

}  // namespace

AudioNoteTiming3::AudioNoteTiming3(QObject* parent)
    : AudioNoteTiming3([] { return frame::mediaTime(); }, std::make_unique<TimerWait>(), parent) {}

AudioNoteTiming3::AudioNoteTiming3(std::function<double()> clock, std::unique_ptr<NoteWait3> wait, QObject* parent)
    : QObject(parent), clock_(std::move(clock)), wait_(std::move(wait)) {}

// The pending callback captures this object, so it must not outlive it.
AudioNoteTiming3::~AudioNoteTiming3() { wait_->cancel(); }

void AudioNoteTiming3::setSignalState(Signal signal) {
    if (signal_ == signal) return;
    signal_ = signal;
    emit changed();
    run();
}

void AudioNoteTiming3::setReduced(bool reduced) {
    if (reduced_ == reduced) return;
    reduced_ = reduced;
    emit changed();
    run();
}

void AudioNoteTiming3::setShown(bool shown) {
    if (shown_ == shown) return;
    shown_ = shown;
    emit changed();
    if (!shown_) {
        wait_->cancel();
        clear();
        return;
    }
    // Forgets the signal handled before hiding. Otherwise a signal still at Sounding would match
    // ran_ and run() would not start the note again.
    ran_ = Stopped;
    run();
}

void AudioNoteTiming3::clear() {
    feedback_.pending = false;
    feedback_.setStartedAt(std::nullopt);
}

// Runs for each new effective signal while shown; a change cancels the wait of the one before.
void AudioNoteTiming3::run() {
    if (!shown_) return;
    const Signal now = effective();
    // A repeated signal needs no work, except Stopped while a start time is still set, which must
    // be cleared.
    if (now == ran_ && (now != Stopped || !feedback_.startedAt())) return;
    ran_ = now;
    wait_->cancel();
    switch (now) {
    case Stopped: clear(); break;
    case Sounding:
        // Sound that returns 200 ms into a gap finds the start time still set: the 380 ms wait was
        // cancelled above, and the note continues without restarting.
        if (!feedback_.startedAt()) {
            feedback_.setStartedAt(clock_());
            feedback_.pending = false;
        }
        break;
    case Gap:
        if (feedback_.startedAt()) wait_->start(gapMs, [this] { clear(); });
        break;
    }
}

}  // namespace quillmar::audiokit
