/*
 * Runs a take as a chain of steps that hop between threads: `begin` makes a session, `answered`
 * sends the blocking start to that session's queue, `started` or `failed` brings the outcome back
 * to the main thread, `tick` polls the tape, and `end` takes everything apart. The pointer in
 * `session_` identifies the current take, so an answer carrying another session is dropped. Device
 * scans and file closing run on `background_` and post their results back. `busy_` covers the
 * whole span, until both `releasing_` and `writing_` are clear.
 */
#include "devices/Recorder3.h"

#include <QCoreApplication>
#include <QPointer>
#include <QVariantMap>

#include <exception>

#include "core/Failure.h"

namespace quillmar::devices {

namespace {

const QString idleText = QStringLiteral("选择输入后开始录音");
const QString badSelection = QStringLiteral("输入通道不可用，请刷新声卡或减少通道数");
const QString waitingPermission = QStringLiteral("等待麦克风权限…");
const QString permissionRefused = QStringLiteral("麦克风权限未开启，请在系统隐私设置中允许访问");
const QString connecting = QStringLiteral("正在连接输入设备…");
const QString timedOut = QStringLiteral("设备连接超时，请检查声卡");
// Serves two cases in `tick`: a tape marked invalid, and one whose seconds have stopped growing.
const QString interrupted = QStringLiteral("输入中断，请检查声卡");
const QString reachedEnd = QStringLiteral("已到录音区间或容量上限");
const QString writing = QStringLiteral("正在写入录音…");
const QString kept = QStringLiteral("已保留本次录音");
const QString nothingArrived = QStringLiteral("未收到音频");
const QString cancelledText = QStringLiteral("已取消");

// The rate is cut to whole hertz, so 48000.0 with two channels reads "录制中 · 48000 Hz · 2 通道".
QString recordingText(double hz, std::size_t channels) {
    return QStringLiteral("录制中 · %1 Hz · %2 通道").arg(qint64(hz)).arg(qulonglong(channels));
}

QString describe(const std::exception& e) { return QString::fromUtf8(e.what()); }

}  // namespace

std::set<int> selecting(CaptureSource3 source, int channel, const std::set<int>& selection) {
    if (source != CaptureSource3::multiple) return {channel};
    std::set<int> next = selection;
    // `erase` returns 0 when the channel was absent, and only then is it inserted. From {0, 2},
    // picking 2 gives {0} and picking 1 gives {0, 1, 2}. Removing the last channel leaves an empty
    // set, which `supports` refuses.
    if (!next.erase(channel)) next.insert(channel);
    return next;
}

bool AudioTakePlan3::supports(std::int64_t available) const {
    if (source == CaptureSource3::multiple) {
        if (channels.empty() || channels.size() > AudioPort3::maxSelection) return false;
    } else if (stereo || channels.size() != 1) {
        // A stereo pair is accepted only for `multiple`: a microphone plan with channels {0, 1}
        // and `stereo` set fails here whatever the device offers.
        return false;
    }
    return AudioPort3::supports(channels, stereo, available);
}

Recorder3::Recorder3(QObject* parent)
    : Recorder3([] { return std::make_shared<Session3>(); }, Timing{}, parent) {}

// The timer is only configured here; `started` sets it running once there is a tape to poll.
Recorder3::Recorder3(SessionMaker makeSession, Timing timing, QObject* parent)
    : QObject(parent),
      makeSession_(std::move(makeSession)),
      timing_(timing),
      status_(idleText),
      lastChange_(std::chrono::steady_clock::now()),
      scanID_(Uuid::make()),
      background_(std::make_unique<SerialQueue>("studio.quillmar.recorder")) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(int(timing_.tick.count()));
    connect(&timer_, &QTimer::timeout, this, &Recorder3::tick);
}

Recorder3::~Recorder3() = default;

QVariantList Recorder3::inputList() const {
    QVariantList list;
    for (const auto& port : inputs_) {
        QStringList labels;
        for (const auto& l : port.labels) labels.push_back(QString::fromStdString(l));
        list.push_back(QVariantMap{{"id", QString::fromStdString(port.id)},
                                   {"name", QString::fromStdString(port.name)},
                                   {"channels", port.channels},
                                   {"labels", labels},
                                   {"sampleRate", port.sampleRate},
                                   {"isDefault", port.isDefault},
                                   {"objectID", port.objectID},
                                   {"description", QString::fromStdString(port.description())}});
    }
    return list;
}

void Recorder3::scan() {
    scanID_ = Uuid::make();
    const Uuid id = scanID_;
    QPointer<Recorder3> guard(this);
    QObject* context = QCoreApplication::instance();
    // The worker never looks inside `guard`; it is tested on the main thread, where the recorder
    // lives. Posting to the application object avoids touching a recorder that may have gone in
    // the meantime.
    background_->async([guard, context, id] {
        auto list = AudioPort3::hardware(false);
        if (!context) return;
        QMetaObject::invokeMethod(
            context, [guard, id, list = std::move(list)]() mutable {
                if (!guard || guard->scanID_ != id || guard->busy_) return;
                guard->inputs_ = std::move(list);
                emit guard->inputsChanged();
            },
            Qt::QueuedConnection);
    });
}

void Recorder3::begin(const std::string& input, const std::vector<int>& channels, double duration, std::int64_t bytes,
                      bool monitor, const std::optional<GuitarRig>& rig, bool stereo, const std::string& output,
                      Completion done) {
    // A refused call, here or at the channel check below, drops `done` without calling it.
    if (busy_) return;
    // The device's channel count is not known yet; the session checks the selection against it
    // once the stream's format is negotiated.
    if (!AudioPort3::supports(channels, stereo)) {
        setStatus(badSelection);
        return;
    }
    setBusy(true);
    setElapsed(0);
    setLevels({});
    setPeaks({});
    setMeterChannels(channels);

    // A fresh session for each take, since an ended one refuses to start again.
    auto session = makeSession_();
    session_ = session;
    completion_ = std::move(done);

    // Capture needs no permission on Linux; the answer still comes later, as a permission answer would,
    // so a stop in between is honoured the same way.
    setStatus(waitingPermission);
    Take take{input, channels, duration, bytes, monitor, rig, stereo, output};
    QMetaObject::invokeMethod(
        this, [this, session, take = std::move(take)]() mutable { answered(session, true, std::move(take)); },
        Qt::QueuedConnection);
}

void Recorder3::answered(const std::shared_ptr<Session3>& session, bool granted, Take take) {
    if (session_ != session) return;
    if (!granted) {
        stop(permissionRefused);
        return;
    }
    setStatus(connecting);
    // The timer is not cancelled when the take starts or ends; the test inside turns it into a
    // no-op. Holding `session` also keeps its address from being reused, so the comparison cannot
    // match a later take.
    QTimer::singleShot(timing_.watchdog, Qt::PreciseTimer, this, [this, session] {
        if (session_ == session && !recording_) end(timedOut, false);
    });
    QPointer<Recorder3> guard(this);
    QObject* context = QCoreApplication::instance();
    session->queue().async([guard, context, session, take = std::move(take)] {
        std::function<void()> answer;
        try {
            auto tape = session->start(take.input, take.channels, take.duration, take.bytes, take.monitor, take.rig,
                                       take.stereo, take.output);
            answer = [guard, session, tape] {
                if (guard) guard->started(session, tape);
            };
        } catch (const std::exception& e) {
            answer = [guard, session, message = describe(e)] {
                if (guard) guard->failed(session, message);
            };
        }
        if (context) QMetaObject::invokeMethod(context, std::move(answer), Qt::QueuedConnection);
    });
}

void Recorder3::started(const std::shared_ptr<Session3>& session, std::shared_ptr<Tape3> tape) {
    if (session_ != session) return;
    tape_ = std::move(tape);
    setRecording(true);
    // Starts the stall countdown at this moment, so time spent connecting does not count against
    // the input.
    lastChange_ = std::chrono::steady_clock::now();
    setStatus(recordingText(tape_->hz(), tape_->channels().size()));
    timer_.start();
}

// A failed start still leaves the session holding what it had built, so the take goes through
// `stop` to have it torn down. With no tape, `end` shows the message at once and the completion is
// not called.
void Recorder3::failed(const std::shared_ptr<Session3>& session, const QString& message) {
    if (session_ != session) return;
    stop(message);
}

void Recorder3::tick() {
    if (!tape_) return;
    auto now = std::chrono::steady_clock::now();
    auto state = tape_->status();
    // Must precede `setElapsed`, which overwrites the value compared here. At the default timing,
    // a tape that stands still from the start is given up around the 38th tick: 3040 ms is the
    // first multiple of 80 above 3000.
    if (state.seconds != elapsed_) lastChange_ = now;
    setElapsed(state.seconds);
    setLevels(state.levels);
    setPeaks(tape_->peakLevels());
    if (tape_->invalidated()) {
        stop(interrupted);
    } else if (state.full) {
        stop(reachedEnd);
    } else if (now - lastChange_ > timing_.stall) {
        stop(interrupted);
    }
}

// Called from both the release and the writing answer, which may come in either order; whichever
// comes last clears `busy_`.
void Recorder3::settle() {
    if (!releasing_ && !writing_) setBusy(false);
}

void Recorder3::stop(const QString& message) { end(message, true); }

void Recorder3::end(const QString& message, bool awaitRelease) {
    // `session_` is cleared below, so a second stop for the same take does nothing.
    if (!busy_ || !session_) return;
    timer_.stop();
    Completion completion = std::move(completion_);
    completion_ = nullptr;
    auto session = std::move(session_);
    session_.reset();
    // Queues the teardown, so it must come before the release task below, which reports that the
    // teardown ahead of it has run.
    session->end();
    setRecording(false);

    // The session releases the capture lease on its own queue, after a start still connecting there has
    // returned. The recorder stays busy until then, so that a take begun at once cannot find the lease
    // still held.
    QPointer<Recorder3> guard(this);
    QObject* context = QCoreApplication::instance();
    if (awaitRelease) releasing_ = session;
    // The task holds the session weakly, leaving `releasing_` to keep it alive until the main
    // thread lets go.
    if (awaitRelease) session->queue().async([guard, context, released = std::weak_ptr<Session3>(session)] {
        QMetaObject::invokeMethod(
            context,
            [guard, released] {
                if (!guard || !guard->releasing_ || guard->releasing_ != released.lock()) return;
                guard->releasing_.reset();
                guard->settle();
            },
            Qt::QueuedConnection);
    });

    // The take ended before `started` ran, so there is nothing to write. After a watchdog timeout
    // `releasing_` is empty too, and `settle` clears `busy_` at once.
    if (!tape_) {
        setStatus(message.isEmpty() ? cancelledText : message);
        settle();
        return;
    }
    auto tape = std::move(tape_);
    tape_.reset();
    setStatus(writing);
    writing_ = true;
    // The task shares ownership of the tape, so the session's teardown can drop its own reference
    // while the files are still being made.
    background_->async([guard, context, tape, message, completion = std::move(completion)]() mutable {
        auto files = tape->close();
        auto state = tape->status();
        auto peaks = tape->peakLevels();
        if (!context) return;
        QMetaObject::invokeMethod(
            context,
            [guard, message, completion = std::move(completion), files = std::move(files), state = std::move(state),
             peaks = std::move(peaks)]() mutable {
                if (!guard) return;
                guard->writing_ = false;
                guard->settle();
                guard->setElapsed(state.seconds);
                guard->setLevels(state.levels);
                guard->setPeaks(peaks);
                // A given message wins even when files were kept, so a take stopped by a full tape
                // shows that reason. Only a plain stop reports whether anything was recorded.
                guard->setStatus(!message.isEmpty() ? message : !files.empty() ? kept : nothingArrived);
                // Runs after `settle`, so if the session has already let go, the completion finds
                // the recorder free for another take.
                if (!files.empty() && completion) completion(std::move(files), state.seconds);
            },
            Qt::QueuedConnection);
    });
}

// Like the setters below, stores the value before emitting and stays silent when nothing changed,
// so the frequent ticks cause no needless updates.
void Recorder3::setStatus(const QString& text) {
    if (status_ == text) return;
    status_ = text;
    emit statusChanged();
}

void Recorder3::setBusy(bool value) {
    if (busy_ == value) return;
    busy_ = value;
    emit busyChanged();
}

void Recorder3::setRecording(bool value) {
    if (recording_ == value) return;
    recording_ = value;
    emit recordingChanged();
}

void Recorder3::setElapsed(double value) {
    if (elapsed_ == value) return;
    elapsed_ = value;
    emit elapsedChanged();
}

void Recorder3::setLevels(const std::vector<float>& value) {
    QList<float> next(value.begin(), value.end());
    if (levels_ == next) return;
    levels_ = std::move(next);
    emit levelsChanged();
}

void Recorder3::setPeaks(const std::vector<float>& value) {
    QList<float> next(value.begin(), value.end());
    if (peaks_ == next) return;
    peaks_ = std::move(next);
    emit peaksChanged();
}

// Set from the selection in `begin` and left alone when the take ends, so the last meters keep
// their channel numbers.
void Recorder3::setMeterChannels(const std::vector<int>& value) {
    QList<int> next(value.begin(), value.end());
    if (meterChannels_ == next) return;
    meterChannels_ = std::move(next);
    emit meterChannelsChanged();
}

}  // namespace quillmar::devices
