/*
 * Carries a phrase recording or preview from a selection to its end through a chain of callbacks.
 * `start` hands the score to a worker thread, which posts its buffer back to `rendered`; that
 * begins playback, whose start report leads to `ready` and whose end report leads to `finished`.
 * `arm` sets a timeout over each wait for the player. Once playback is under way, failure,
 * interruption and normal end all pass through `cancel`, which clears the operation and renews
 * `token_`.
 */
#include "phrase/PhraseSession3.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QVariantMap>

#include <cmath>
#include <thread>

#include "core/Failure.h"
#include "core/FailureText.h"
#include "core/Lang.h"
#include "desk/Desk3.h"
#include "frame/Language.h"

namespace quillmar::phrase {

PhraseSession3::PhraseSession3(MakePlayer makePlayer, std::shared_ptr<devices::KeyboardClock3> clock,
                               Renderer renderer, QObject* parent)
    : QObject(parent), makePlayer_(std::move(makePlayer)), clock_(std::move(clock)), renderer_(std::move(renderer)) {
    if (!makePlayer_) makePlayer_ = [] { return std::static_pointer_cast<PhraseTransport3>(PhrasePlayer3::make()); };
    if (!clock_) clock_ = devices::systemKeyboardClock();
    if (!renderer_) renderer_ = &PhrasePlayer3::render;
}

// The stop request comes before the join, so a renderer that honours it returns early instead of
// holding up destruction for the whole render. A result already queued on the application then
// finds its QPointer null and does nothing.
PhraseSession3::~PhraseSession3() {
    if (render_) render_->request_stop();
    if (worker_.joinable()) worker_.join();
    if (player_) player_->stop();
}

std::string PhraseSession3::describe(std::exception_ptr error) {
    const bool english = Lang::english();
    const std::string text = describeFailure(error, english);
    return english ? frame::displayStatus(text, true) : text;
}

void PhraseSession3::fail(std::exception_ptr error) {
    const std::string text = describe(error);
    cancel();
    setMessage(text);
}

void PhraseSession3::start(const PhraseSelection3& selection, const desk::Desk3& desk, std::int64_t instrument,
                           bool preview) {
    if (active_) return;
    PhraseTiming3 timing;
    try {
        selection.validate(desk);
        timing = selection.timing();
    } catch (...) {
        setMessage(describe(std::current_exception()));
        return;
    }
    if (preview && !take_) return;
    const document::Opus score = preview ? take_->score : selection.score;

    Operation op;
    op.selection = selection;
    op.instrument = instrument;
    op.preview = preview;
    if (preview) op.heard = take_->id;
    op.device = desk.device();
    op.first = timing.first;
    operation_ = op;

    setActive(true);
    setMessage(tr2("正在准备伴奏…", "Preparing backing…"));
    const Uuid token = token_;

    // A recording reuses the kept backing when both revision and first match, so a second pass
    // over an unchanged selection skips the renderer. A preview neither reads nor replaces it,
    // since its score comes from the take.
    PhraseBuffer reused;
    if (!preview && backing_ && backing_->revision == selection.revision && backing_->first == timing.first)
        reused = backing_->buffer;

    std::stop_source stop;
    // A render still running belongs to an operation that was replaced: stop it and wait for it.
    if (render_) render_->request_stop();
    // Assigning over a joinable std::thread ends the program, so even a worker that has already
    // finished must be joined first. `cancel` only requests the stop, so this wait can block the
    // main thread until the renderer returns.
    if (worker_.joinable()) worker_.join();
    render_ = stop;
    QPointer<PhraseSession3> self(this);
    Renderer renderer = renderer_;
    // The worker gets copies and never looks into `self`; the QPointer is tested only in the
    // queued call on the main thread. Even a reused buffer takes this route, so `rendered` always
    // runs after `start` has returned.
    worker_ = std::thread([self, token, reused, score, timing, preview, renderer, stop = stop.get_token()] {
        PhraseBuffer buffer = reused;
        std::exception_ptr error;
        if (!buffer) {
            try {
                buffer = renderer(score, timing, !preview, stop);
            } catch (...) {
                error = std::current_exception();
            }
        }
        QObject* main = QCoreApplication::instance();
        if (!main) return;
        QMetaObject::invokeMethod(
            main,
            [self, token, buffer, error] {
                if (self) self->rendered(token, buffer, error);
            },
            Qt::QueuedConnection);
    });
}

void PhraseSession3::rendered(const Uuid& token, PhraseBuffer buffer, std::exception_ptr error) {
    if (!(token == token_) || !operation_) return;
    render_.reset();
    if (error || !buffer) {
        fail(error ? error : std::make_exception_ptr(Failure::invalid()));
        return;
    }
    if (!operation_->preview) backing_ = Backing{operation_->selection.revision, operation_->first, buffer};
    player_ = makePlayer_();
    // Armed before `play`, so a player that never reports its start is also caught. `ready` arms
    // again, which makes this first watch stale.
    arm(startWatch);
    QPointer<PhraseSession3> self(this);
    const double duration = static_cast<double>(buffer->frames()) / phraseRate;
    player_->play(
        buffer, operation_->device, !operation_->preview,
        [self, token, duration](std::optional<std::uint64_t> start, std::exception_ptr error) {
            if (!self) return;
            if (error || !start) {
                if (token == self->token_) self->fail(error ? error : std::make_exception_ptr(Failure::invalid()));
                return;
            }
            if (!(token == self->token_)) return;
            // Seconds become nanoseconds, on the scale that `finished` compares with the clock: a
            // start of 2,000,000,000 and a 9.5 second buffer give an expected end of
            // 11,500,000,000.
            self->expectedEnd_ = *start + static_cast<std::uint64_t>(std::llround(duration * 1e9));
            self->ready(token, start, nullptr);
        },
        [self, token] {
            if (self) self->finished(token);
        });
}

void PhraseSession3::ready(const Uuid& token, std::optional<std::uint64_t> start, std::exception_ptr) {
    if (!(token == token_) || !operation_ || !start) return;
    const std::uint64_t length = *expectedEnd_ - *start;
    // The second watch covers the buffer's length plus `endSlack`: 9.5 seconds of sound allow 12.5
    // seconds before playback counts as stalled.
    arm(std::chrono::nanoseconds(length) + endSlack);
    setReviewing(operation_->preview);
    setMessage("");
    if (operation_->preview) return;
    // The monitor holds the player weakly because the recording can outlive it: `finished` keeps
    // the recording while `cancel` drops the player.
    std::weak_ptr<PhraseTransport3> player = player_;
    try {
        setRecording(std::make_shared<PhraseRecording3>(
            operation_->selection, operation_->instrument, *start, [player](const PhraseRecording3::Monitor& m) {
                if (const auto p = player.lock()) p->monitor(m);
            }));
    } catch (...) {
        fail(std::current_exception());
    }
}

void PhraseSession3::finished(const Uuid& token) {
    if (!(token == token_) || !operation_) return;
    // An end report that comes before the expected end, or before a start was reported, counts as
    // an interruption: the recording is dropped and an earlier take stays.
    if (!expectedEnd_ || clock_->now() < *expectedEnd_) {
        cancel();
        setMessage(tr2("播放中断，请重试。", "Playback interrupted. Try again."));
        return;
    }
    // `cancel` clears `operation_` and `recording_`, so the heard take is marked and the recording
    // copied out before it runs.
    if (operation_->preview) setAuditioned(operation_->heard);
    const std::shared_ptr<PhraseRecording3> recording = recording_;
    cancel();
    if (!recording || recording->end() < recording->origin()) return;
    try {
        setTake(recording->finish(recording->end()));
        // A new take has not been heard yet, so the mark of the previous one goes. If `finish`
        // throws, neither changes.
        setAuditioned(std::nullopt);
    } catch (...) {
        setMessage(describe(std::current_exception()));
    }
}

// Only the latest watch counts. An older timer is not withdrawn; it fires, finds that `timeout_`
// or `token_` has moved on, and does nothing.
void PhraseSession3::arm(std::chrono::nanoseconds delay) {
    const Uuid watch = Uuid::make();
    timeout_ = watch;
    const Uuid token = token_;
    QPointer<PhraseSession3> self(this);
    clock_->after(delay, this, [self, token, watch] {
        if (!self || !(self->token_ == token) || !(self->timeout_ == std::optional<Uuid>(watch))) return;
        self->cancel();
        self->setMessage(tr2("音频输出无响应，请检查输出设备。", "Audio output stalled. Check the device."));
    });
}

void PhraseSession3::cancel() {
    // Renewed first, so that anything the player reports while it is being stopped already fails
    // the token test.
    token_ = Uuid::make();
    timeout_.reset();
    if (render_) render_->request_stop();
    render_.reset();
    if (player_) player_->stop();
    player_.reset();
    expectedEnd_.reset();
    operation_.reset();
    setActive(false);
    setRecording(nullptr);
    setReviewing(false);
    setPressed({});
    setMessage("");
}

void PhraseSession3::discard() {
    cancel();
    setTake(std::nullopt);
    setAuditioned(std::nullopt);
}

void PhraseSession3::touch(std::int64_t id, std::optional<std::int64_t> pitch) {
    if (!recording_) return;
    recording_->touch(id, pitch, clock_->now());
    refreshPressed();
}

void PhraseSession3::refreshPressed() {
    if (recording_) setPressed(recording_->pressed());
}

void PhraseSession3::setTake(std::optional<PhraseTake3> take) {
    // Two takes with the same id count as the same: the value is still replaced, but no signal
    // goes out.
    const bool same = take_.has_value() == take.has_value() && (!take || take_->id == take->id);
    take_ = std::move(take);
    if (!same) emit takeChanged();
}

void PhraseSession3::setAuditioned(std::optional<Uuid> id) {
    if (auditioned_ == id) return;
    auditioned_ = id;
    emit auditionedChanged();
}

void PhraseSession3::setActive(bool on) {
    if (active_ == on) return;
    active_ = on;
    emit activeChanged();
}

void PhraseSession3::setReviewing(bool on) {
    if (reviewing_ == on) return;
    reviewing_ = on;
    emit reviewingChanged();
}

void PhraseSession3::setRecording(std::shared_ptr<PhraseRecording3> recording) {
    if (recording_ == recording) return;
    recording_ = std::move(recording);
    emit recordingChanged();
}

void PhraseSession3::setPressed(std::set<std::int64_t> pitches) {
    if (pressed_ == pitches) return;
    pressed_ = std::move(pitches);
    emit pressedChanged();
}

void PhraseSession3::setMessage(std::string text) {
    if (message_ == text) return;
    message_ = std::move(text);
    emit messageChanged();
}

QVariant PhraseSession3::takeValue() const {
    if (!take_) return {};
    QVariantMap map;
    map["id"] = QString::fromStdString(take_->id.text());
    map["name"] = QString::fromStdString(take_->part.name);
    map["notes"] = static_cast<int>(take_->part.notes->size());
    return map;
}

QString PhraseSession3::auditionedText() const {
    return auditioned_ ? QString::fromStdString(auditioned_->text()) : QString();
}

QVariantList PhraseSession3::pressedList() const {
    QVariantList list;
    // The set keeps pitches sorted, so the list is ascending and without duplicates.
    for (std::int64_t p : pressed_) list.push_back(static_cast<int>(p));
    return list;
}

}  // namespace quillmar::phrase
