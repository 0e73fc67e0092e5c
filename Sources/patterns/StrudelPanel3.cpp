/*
 * Renders pattern text into a take on a worker thread, plays the take, compares it with the
 * original score and writes it into the open project. A preview copies the text, score and
 * settings, `prepare` runs the slow work, and its result is posted back to the main thread, where
 * `token_` and the score revision decide whether it still counts. A change to the text, bar,
 * cycles, selected draft, score or write mode goes through `invalidate`, which drops the take,
 * comparison, player and running work together. Listening and writing start from `current`, so a
 * take that no longer fits the editor is not used.
 */
#include "patterns/StrudelPanel3.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

#include "core/FailureText.h"
#include "core/Lang.h"
#include "core/Text.h"
#include "patterns/Strudel3.h"
#include "desk/Desk3.h"
#include "devices/Preview3.h"
#include "frame/Language.h"
#include "platform/defaults/Defaults.h"

#include <QVariantMap>

namespace quillmar::patterns {

namespace {

// Adapts the device preview to the panel's player interface. The bool from the preview's end
// callback is dropped, because the panel handles every end of playback the same way.
class DevicePlayer final : public StrudelPlayer3 {
public:
    void run(Bytes wav, double length, float level, std::string device, std::function<void()> finished,
             Ready ready) override {
        preview_.run(std::move(wav), 0, length, level, std::move(device),
                     [finished = std::move(finished)](bool) { finished(); }, std::move(ready));
    }
    void stop() override { preview_.stop(); }
    double position() const override { return preview_.position(); }

private:
    devices::Preview3 preview_;
};

// Shown as the error gives it, in English through the label table when it has the text.
std::string shown(const std::exception_ptr& error) {
    const bool english = Lang::english();
    return frame::label(describeFailure(error, english), english);
}

// Adds up the notes of the given parts: two parts with 12 and 30 notes give 42, and an empty list
// gives 0.
std::size_t noteCount(const std::vector<document::Part3>& parts) {
    std::size_t n = 0;
    for (const auto& part : parts) n += part.notes->size();
    return n;
}

}  // namespace

StrudelPanelServices3 StrudelPanelServices3::real() {
    StrudelPanelServices3 s;
    s.build = [](const std::string& text, const document::Opus& project, const Uuid& revision, std::int64_t bar,
                 std::int64_t cycles, bool replacing, std::stop_token stop) {
        return StrudelTake3::build(text, project, revision, bar, cycles, replacing, stop);
    };
    s.compare = [](const StrudelTake3& take, std::stop_token stop) { return take.compare(stop); };
    // Each call makes a new player, as a player serves one run. `after` stays empty here, which
    // makes `play` fall back to a Qt timer.
    s.player = [] { return std::make_shared<DevicePlayer>(); };
    return s;
}

StrudelDraftCommands3::StrudelDraftCommands3(StrudelDrafts3& drafts, QObject* parent)
    : frame::EditSource3(parent), drafts_(&drafts) {
    connect(&drafts, &StrudelDrafts3::changed, this, &StrudelDraftCommands3::editTargetChanged);
}

// Without a store the target goes back with its defaults. While unavailable, the titles are still
// filled in but both can-flags are false.
frame::EditTarget3 StrudelDraftCommands3::editTarget() {
    frame::EditTarget3 target;
    if (!drafts_) return target;
    target.undoTitle = drafts_->undoLabel();
    target.redoTitle = drafts_->redoLabel();
    target.canUndo = available_ && drafts_->canUndo();
    target.canRedo = available_ && drafts_->canRedo();
    // The lambda holds its own QPointer, so a step called after the store is gone does nothing
    // instead of following a dead pointer.
    target.step = [store = drafts_](bool forward) {
        if (store) store->step(forward);
    };
    return target;
}

void StrudelDraftCommands3::setAvailable(bool available) {
    if (available_ == available) return;
    available_ = available;
    emit editTargetChanged();
}

StrudelPanel3::StrudelPanel3(desk::Desk3& desk, StrudelDrafts3& drafts, StrudelPanelServices3 services, QObject* parent)
    : QObject(parent), desk_(desk), services_(std::move(services)), drafts_(&drafts) {
    commands_ = std::make_unique<StrudelDraftCommands3>(*drafts_);
    connect(drafts_.data(), &StrudelDrafts3::changed, this, &StrudelPanel3::storeChanged);
    connect(&desk_, &desk::Desk3::sessionChanged, this, &StrudelPanel3::sessionChanged);
    connect(&desk_, &desk::Desk3::stopAudition, this, &StrudelPanel3::auditionStopped);
    // The seen values start from the store's present state. Left at their defaults, the first
    // store notification would look like a change and throw work away.
    seenText_ = drafts_->text();
    seenBar_ = drafts_->bar();
    seenCycles_ = drafts_->cycles();
    seenSelected_ = drafts_->selected();
    seenRevision_ = desk_.session().scoreRevision();
    preset();
}

StrudelPanel3::StrudelPanel3(desk::Desk3& desk, std::string code, std::filesystem::path directory,
                             StrudelPanelServices3 services, QObject* parent)
    : QObject(parent), desk_(desk), services_(std::move(services)),
      ownStore_(std::make_unique<StrudelDrafts3>(std::move(directory))), exercise_(true),
      exerciseCode_(std::move(code)) {
    // The panel owns this store, and `drafts_` merely points at it, so the rest of the code treats
    // both layouts alike.
    drafts_ = ownStore_.get();
    // Loading comes before the connections below, so changes made by the load do not reach
    // `storeChanged`.
    drafts_->load(desk_.session().current().score, desk_.bar());
    commands_ = std::make_unique<StrudelDraftCommands3>(*drafts_);
    connect(drafts_.data(), &StrudelDrafts3::changed, this, &StrudelPanel3::storeChanged);
    connect(&desk_, &desk::Desk3::sessionChanged, this, &StrudelPanel3::sessionChanged);
    connect(&desk_, &desk::Desk3::stopAudition, this, &StrudelPanel3::auditionStopped);
    // `seenText_` is not seeded, because `storeChanged` ignores the store's text in an exercise.
    // `preset` is not needed either: it would choose false, which `update_` already holds.
    seenBar_ = drafts_->bar();
    seenCycles_ = drafts_->cycles();
    seenSelected_ = drafts_->selected();
    seenRevision_ = desk_.session().scoreRevision();
}

StrudelPanel3::~StrudelPanel3() {
    // Every thread is asked to stop before any is joined, so they wind down side by side. The
    // joins happen afterwards, when the jthread members are destroyed, and a worker that ignores
    // its stop token holds up the destructor until it ends.
    stopPlayer();
    if (render_) render_->thread.request_stop();
    for (Work& work : retired_) work.thread.request_stop();
    if (drafts_) drafts_->flush();
}

const std::string& StrudelPanel3::code() const { return exercise_ ? exerciseCode_ : drafts_->text(); }

// Setting equal text returns early, which keeps the take and stops an editor binding from looping.
// In an exercise the panel changes its own text and signals directly; otherwise the change returns
// through `storeChanged`.
void StrudelPanel3::setCode(std::string code) {
    if (code == this->code()) return;
    if (exercise_) {
        exerciseCode_ = std::move(code);
        invalidate();
        emit codeChanged();
        return;
    }
    drafts_->setText(std::move(code));  // the store tells us, and we invalidate there
}

// Sets the status text without a signal, so the caller must emit `changed` afterwards.
void StrudelPanel3::say(const char* en, const char* zh) { status_ = Lang::english() ? en : zh; }

void StrudelPanel3::storeChanged() {
    bool different = drafts_->bar() != seenBar_ || drafts_->cycles() != seenCycles_;
    const bool selected = drafts_->selected() != seenSelected_;
    const bool text = !exercise_ && drafts_->text() != seenText_;
    // The seen values are updated before `invalidate` emits, so a store notification that arrives
    // during those signals is compared with the new state and does not invalidate again.
    seenBar_ = drafts_->bar();
    seenCycles_ = drafts_->cycles();
    seenSelected_ = drafts_->selected();
    if (text) seenText_ = drafts_->text();
    if (different || selected || text) invalidate();
    // Another draft may prefer another write mode, so the mode is chosen again. This comes after
    // `invalidate`, and `preset` invalidates once more only if the mode flips.
    if (selected) preset();
    if (text) emit codeChanged();
    emit changed();
}

void StrudelPanel3::sessionChanged() {
    // Session signals that leave the score revision alone end here, so they cost neither the take
    // nor a running render.
    if (desk_.session().scoreRevision() == seenRevision_) return;
    seenRevision_ = desk_.session().scoreRevision();
    invalidate();
    preset();
    emit changed();
}

// Picks between updating the linked tracks and adding new ones, following the store's preference
// for this score. An exercise uses new tracks here. The take is dropped only when the mode
// switches, since a take is built for one mode.
void StrudelPanel3::preset() {
    const bool prefers = !exercise_ && drafts_->prefersUpdate(desk_.session().current().score);
    if (prefers != update_) {
        update_ = prefers;
        invalidate();
    }
}

void StrudelPanel3::setUpdate(bool update) {
    if (update == update_) return;
    update_ = update;
    invalidate();
    emit changed();
}

void StrudelPanel3::setShowOutput(bool show) {
    if (show == showOutput_) return;
    showOutput_ = show;
    emit changed();
}

// Returns the stored take if it still matches the write mode, score revision, bar, cycles and
// exact text, otherwise null. The pointer leads into `take_` and dies with the next `invalidate`,
// so code that may trigger one must copy the take first.
const StrudelTake3* StrudelPanel3::current() const {
    if (!take_) return nullptr;
    const bool adds = take_->project.parts->size() > take_->original.parts->size();
    const bool same = take_->project.parts->size() == take_->original.parts->size();
    // The part counts tell what kind of take it is. With 4 original parts, a take of 6 adds tracks
    // and fits only when `update_` is off; a take of 4 fits only when it is on.
    if (update_ ? !same : !adds) return nullptr;
    if (take_->revision != desk_.session().scoreRevision()) return nullptr;
    if (take_->bar != drafts_->bar() || take_->cycles != drafts_->cycles()) return nullptr;
    if (!take_->project.strudelOriginal || take_->project.strudelOriginal->view() != std::string_view(code())) return nullptr;
    return &*take_;
}

// Clearing `player_` also disarms the callbacks from `play`: they compare their player with this
// member and return when it differs.
void StrudelPanel3::stopPlayer() {
    if (!player_) return;
    player_->stop();
    player_.reset();
}

void StrudelPanel3::invalidate() {
    cancelRender();
    stopPlayer();
    comparison_.reset();
    // The other modes need a comparison, which has just been dropped, so the choice returns to the
    // plain new tracks.
    mode_ = StrudelTake3::Mode::newTracks;
    take_.reset();
    emit changed();
}

// Stops the running work without waiting for it. The thread moves to `retired_`, because
// destroying it here would join it and block the main thread until the work noticed the request.
void StrudelPanel3::cancelRender() {
    if (render_) {
        render_->thread.request_stop();
        retired_.push_back(std::move(*render_));
        // Moving out of the optional leaves it engaged, so it must be reset for `render_` to read
        // as empty.
        render_.reset();
    }
    // Threads that have wound down are joined here, so the list stays short.
    std::erase_if(retired_, [](const Work& work) { return work.done->load(); });
    // The new token is what rejects late results. A delivery already queued on the main thread
    // still runs, but finds a different token and returns.
    token_ = Uuid::make();
    status_.clear();
    busy_ = false;
    emit changed();
}

// Runs `work` on a new thread and hands its result to `ready` on the main thread. Any earlier work
// is cancelled first. `work` must use nothing but its own copies, while `ready` may touch the
// panel.
template <class T>
void StrudelPanel3::prepare(std::string text, std::function<T(std::stop_token)> work, std::function<void(T)> ready) {
    cancelRender();
    // Read after `cancelRender`, which replaces the token; a copy taken earlier would make this
    // work's own result look stale.
    const Uuid token = token_;
    const Uuid revision = desk_.session().scoreRevision();
    busy_ = true;
    status_ = std::move(text);
    emit changed();

    // Shared with the worker, so the flag stays valid whichever side lets go last.
    auto done = std::make_shared<std::atomic<bool>>(false);
    // Made here on the main thread; the worker only moves it into the posted call.
    auto deliver = [panel = QPointer<StrudelPanel3>(this), token, revision, ready = std::move(ready)](
                       std::optional<T> value, std::exception_ptr error) {
        // The panel may have been destroyed, or the work cancelled, between posting and delivery.
        if (!panel || panel->token_ != token) return;
        if (panel->desk_.session().scoreRevision() != revision) return;
        // This joins the worker. It has already posted its result and has little left besides
        // setting its flag, so the wait is short.
        panel->render_.reset();
        panel->busy_ = false;
        panel->status_.clear();
        // Busy and status are cleared before this point, so the error text or anything `ready`
        // sets stays visible. Without an error `value` holds a result, because `work` either
        // returned or threw.
        if (error) panel->status_ = shown(error);
        else ready(std::move(*value));
        emit panel->changed();
    };
    std::jthread thread([work = std::move(work), deliver = std::move(deliver), done](std::stop_token stop) mutable {
        std::optional<T> value;
        std::exception_ptr error;
        try {
            value = work(stop);
        } catch (...) {
            // An exception leaving a thread function would end the program, so it is carried to
            // the main thread and shown there as status.
            error = std::current_exception();
        }
        // A stopped worker posts nothing. If the stop arrives just after this test, the token
        // check in `deliver` still discards the result.
        if (!stop.stop_requested())
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [deliver = std::move(deliver), value = std::move(value), error]() mutable { deliver(std::move(value), error); },
                Qt::QueuedConnection);
        // Set as the last step, so `cancelRender` can join a thread whose flag is true almost
        // without waiting.
        done->store(true);
    });
    // The worker may finish before this line runs, but its delivery is queued for the main
    // thread's event loop and so finds `render_` already filled.
    render_ = Work{std::move(thread), std::move(done)};
}

void StrudelPanel3::preview(bool andListen) {
    // Drops the old take first and also resets the mode, so a preview lands on the new tracks even
    // if the mix was chosen before.
    invalidate();
    const std::string text = code();
    const document::Opus project = desk_.session().current().score;
    const Uuid revision = desk_.session().scoreRevision();
    const std::int64_t bar = drafts_->bar(), cycles = drafts_->cycles();
    const Uuid selected = drafts_->selected();
    const bool replacing = update_;
    showOutput_ = true;
    // The function is copied out, like the inputs above, so the worker lambda holds values and
    // does not reach back into the panel.
    auto build = services_.build;
    prepare<StrudelTake3>(
        Lang::english() ? "Checking and rendering…" : "正在检查并渲染…",
        [=](std::stop_token stop) { return build(text, project, revision, bar, cycles, replacing, stop); },
        [this, selected, replacing, andListen](StrudelTake3 take) {
            // Compares everything the take was built from with the present state before storing
            // it. A mismatch leaves the panel without a take.
            if (drafts_->selected() != selected || update_ != replacing ||
                take.revision != desk_.session().scoreRevision() || take.bar != drafts_->bar() ||
                take.cycles != drafts_->cycles() || !take.project.strudelOriginal ||
                take.project.strudelOriginal->view() != std::string_view(code()))
                return;
            take_ = std::move(take);
            if (andListen) play(take_->audio, take_->duration, 0.7F);
        });
}

// Works as a toggle: a playing sound is stopped and nothing else happens. Otherwise new tracks
// play straight from the take, while the original and the mix need a comparison, rendered on first
// use and kept until `invalidate`.
void StrudelPanel3::listen() {
    if (player_) {
        stopPlayer();
        emit changed();
        return;
    }
    const StrudelTake3* take = current();
    if (!take || busy_) return;
    status_.clear();
    if (mode_ == StrudelTake3::Mode::newTracks) {
        play(take->audio, take->duration, 0.7F);
        emit changed();
        return;
    }
    // Reads `mode_` when called, not when made, and returns a reference into `comparison_`, so it
    // may be called only once that is filled.
    auto clip = [this]() -> const ideas::Audition3::Clip& {
        return mode_ == StrudelTake3::Mode::original ? comparison_->original : comparison_->mix;
    };
    if (comparison_) {
        if (!clip().blocked) play(clip().wav, clip().seconds, clip().gain);
        emit changed();
        return;
    }
    auto compare = services_.compare;
    // The worker needs its own take, because `take_` can be reset on the main thread while the
    // comparison renders.
    const StrudelTake3 copy = *take;
    prepare<StrudelTake3::Comparison>(
        Lang::english() ? "Rendering original and mix…" : "正在渲染原稿与合奏…",
        [compare, copy](std::stop_token stop) { return compare(copy, stop); },
        [this, clip](StrudelTake3::Comparison result) {
            // The take may have gone stale during the render, and a comparison belongs to exactly
            // one take.
            if (!current()) return;
            comparison_ = std::move(result);
            if (mode_ != StrudelTake3::Mode::newTracks && !clip().blocked) play(clip().wav, clip().seconds, clip().gain);
        });
}

void StrudelPanel3::setSelection(int mode) {
    // The valid picks are 0 to 2, matching the cast below. Changing the mode while busy is refused
    // because a pending comparison picks its clip by the mode at delivery.
    if (mode < 0 || mode > 2 || mode == static_cast<int>(mode_) || busy_) {
        emit changed();  // a refused change puts the picker back
        return;
    }
    stopPlayer();
    mode_ = static_cast<StrudelTake3::Mode>(mode);
    status_.clear();
    emit changed();
}

// Starts a new player and guards it twice: one timer covers an output that does not start, and a
// watch covers one that stands still. Callers stop any earlier player beforehand.
void StrudelPanel3::play(Bytes wav, double seconds, float level) {
    if (!services_.player) return;
    auto player = services_.player();
    // Set before `run`, so a callback made during that call already passes `isCurrent`.
    player_ = player;
    // The callbacks hold the player weakly. A shared pointer inside them would let the player own
    // itself and keep it alive.
    const std::weak_ptr<StrudelPlayer3> weak = player;
    const QPointer<StrudelPanel3> panel(this);
    // The middle test matters: once the player is gone, `player_` and the locked pointer can both
    // be null, and two null pointers compare equal.
    auto isCurrent = [panel, weak] { return panel && panel->player_ && panel->player_ == weak.lock(); };
    auto after = services_.after;
    if (!after)
        after = [panel](double delay, std::function<void()> task) {
            // The panel is the timer's context, so Qt drops the task if the panel is destroyed
            // first. Seconds become whole milliseconds: 1.5 gives 1500.
            if (panel) QTimer::singleShot(static_cast<int>(delay * 1000), panel, std::move(task));
        };
    // Shared by the ready callback and the start timer, which both outlive this call.
    auto started = std::make_shared<bool>(false);
    player->run(
        std::move(wav), seconds, level, desk_.device(),
        [panel, isCurrent] {
            if (!isCurrent()) return;
            panel->player_.reset();
            emit panel->changed();
        },
        [panel, isCurrent, weak, after, started](std::optional<std::string> message) {
            if (!isCurrent()) return;
            *started = true;
            // A message means that playback could not start, so the player is released and the
            // text becomes the status.
            if (message) {
                panel->player_.reset();
                panel->status_ = frame::label(*message, Lang::english());
                emit panel->changed();
                return;
            }
            devices::watchListen(
                after,
                [isCurrent, weak]() -> std::optional<double> {
                    // An empty position tells the watch that this player is no longer the panel's.
                    // When the test passes, `player_` keeps the object alive, so the lock on the
                    // next line succeeds.
                    if (!isCurrent()) return std::nullopt;
                    return weak.lock()->position();
                },
                [panel] { panel->timedOut(); });
        });
    // Gives up if the ready callback has not come in time. A player stopped or replaced meanwhile
    // fails `isCurrent`, so an old timer cannot end a newer sound.
    after(devices::listenStartSeconds, [panel, isCurrent, started] {
        if (isCurrent() && !*started) panel->timedOut();
    });
    emit changed();
}

void StrudelPanel3::timedOut() {
    // The player goes first, so a late ready or finished callback finds itself outdated and cannot
    // overwrite the message.
    stopPlayer();
    say("Audio timed out. Check your output device.", "输出超时，请检查输出设备。");
    emit changed();
}

void StrudelPanel3::write() {
    // Only a take that still matches the text, settings and project is written.
    const auto current = this->current();
    if (!current) return;
    stopPlayer();
    // The install changes the session, which invalidates the panel and drops `take_` midway: work on a copy.
    const StrudelTake3 take = *current;
    try {
        take.install(desk_, code(), drafts_->bar(), drafts_->cycles());
    } catch (const std::exception& failure) {
        // A write failure is shown as the error gives it.
        status_ = describeFailure(failure, Lang::english());
        emit changed();
        return;
    }
    // Runs after the install, so the store is given the score with the new tracks in it.
    drafts_->rememberCommit(desk_.session().current().score);
    emit changed();
    // Leaving goes the one way that saves the drafts and asks first when one could not be saved.
    returnToArrangement();
}

void StrudelPanel3::returnToArrangement() {
    // Drops take, sound and work before the flush, so they are gone even when the unsaved question
    // keeps the panel open.
    invalidate();
    drafts_->flush();
    // A draft that could not be saved is not left behind silently: the user exports it or leaves knowingly.
    if (drafts_->needsExport()) {
        setUnsaved(true);
        return;
    }
    emit leaveRequested();
}

void StrudelPanel3::leaveAnyway() {
    setUnsaved(false);
    emit leaveRequested();
}

// Another sound started on the desk: this panel's listening and its render both give way.
void StrudelPanel3::auditionStopped() {
    // The take and comparison are kept, so listening again needs no new render unless one was cut
    // short.
    stopPlayer();
    cancelRender();
    emit changed();
}

void StrudelPanel3::phaseChanged(int phase) {
    if (phase == 0) return;
    stopPlayer();
    // Called only while busy, because `cancelRender` also clears the status and would wipe a
    // message the user has not read yet.
    if (busy_) cancelRender();
    if (!exercise_) drafts_->flush();
    emit changed();
}

void StrudelPanel3::disappeared() {
    invalidate();
    if (!exercise_) drafts_->flush();
}

void StrudelPanel3::setUnsaved(bool unsaved) {
    if (unsaved == unsaved_) return;
    unsaved_ = unsaved;
    emit changed();
}

void StrudelPanel3::importFile(const QString& path) {
    if (!exercise_) {
        drafts_->open(path.toStdString());
        return;
    }
    // The exercise has no draft list: the file replaces the text, and its marker gives the cycles.
    Bytes data;
    try {
        data = Strudel3::bytes(path.toStdString());
    } catch (const std::exception& failure) {
        status_ = describeFailure(failure, Lang::english());
        emit changed();
        return;
    }
    // The check precedes `setCode`, so a file that fails it leaves the text and the current take
    // untouched.
    if (!text::validUtf8(data.view())) {
        status_ = "UTF-8 required";
        emit changed();
        return;
    }
    setCode(data.string());
    // Without a marker the cycles stay as they are. In an exercise the store still holds bar and
    // cycles, though the text lives in the panel.
    if (auto cycles = Strudel3::cycleMarker(data.view())) drafts_->setCycles(*cycles);
}

// The first match wins: a status such as progress or an error, then the hint for a missing take,
// then the text for the chosen mode. With a comparison, a blocked clip's own reason replaces the
// general line.
std::string StrudelPanel3::message() const {
    const bool en = Lang::english();
    if (!status_.empty()) return status_;
    if (!take_) {
        if (!exercise_)
            return en ? "Listen to play the draft, or preview silently. You can then write it to the project."
                      : "点试听直接播放，或点预览只检查并渲染。确认后再写入工程。";
        if (update_) return en ? "Preview the linked region before updating it." : "预览关联区间，确认后再更新。";
        return en ? "Preview new tracks first, then compare the original and mix. Undo the import in one step."
                  : "先预览新轨，再选原稿或合奏试听。写入后可一次撤销。";
    }
    // Equal part counts mean the take updates linked tracks in place instead of adding some.
    const bool keeps = take_->project.parts->size() == take_->original.parts->size();
    if (mode_ == StrudelTake3::Mode::newTracks) {
        if (keeps) return en ? "Only linked notes in this region will change. Undo once to restore them." : "只更新关联区间，一次撤销即可复原。";
        const bool solo = std::any_of(take_->original.parts->begin(), take_->original.parts->end(),
                                      [](const document::Part3& part) { return part.solo; });
        if (solo) return en ? "Solo is active. New tracks may be inaudible in the mix." : "工程有独奏轨，合奏中可能听不到新轨。";
        return en ? "New tracks only. One undo removes the import." : "仅试听新轨。写入后可一次撤销。";
    }
    if (comparison_) {
        const auto& clip = mode_ == StrudelTake3::Mode::original ? comparison_->original : comparison_->mix;
        if (clip.blocked) return *clip.blocked;
        return en ? "Original and mix use the same range and matched levels." : "原稿与合奏按相同区间匹配响度。";
    }
    return en ? "Listen renders the original and mix with project routing." : "点试听渲染原稿与合奏，按工程混音比较。";
}

// Two added tracks with 30 notes over 8 seconds read "Tracks added 2 · Notes 30 · 8.00 s". An
// update leaves the note count out.
std::string StrudelPanel3::summary() const {
    if (!take_) return {};
    const bool en = Lang::english();
    const auto affected = take_->affected();
    char seconds[32];
    // Formatted apart from the locale: always a point before the decimals.
    std::snprintf(seconds, sizeof seconds, "%.2f", take_->duration);
    const std::string tail = std::string(" · ") + seconds + " s";
    const std::string tracks = std::to_string(affected.size());
    if (take_->project.parts->size() == take_->original.parts->size())
        return (en ? "Updated tracks " + tracks : "更新 " + tracks + " 轨") + tail;
    const std::string notes = std::to_string(noteCount(affected));
    return (en ? "Tracks added " + tracks + " · Notes " + notes : "新增 " + tracks + " 轨 · " + notes + " 音符") + tail;
}

std::string StrudelPanel3::trackNames() const {
    if (!take_) return {};
    std::string out;
    for (const auto& part : take_->affected()) out += (out.empty() ? "" : " / ") + part.name;
    return out;
}

StrudelToolbar3 StrudelPanel3::toolbar() const {
    StrudelToolbar3 bar;
    // Compares the whole project, so a take that would leave the score as it is shows as
    // unchanged. With no current take the default preview state stays.
    if (const StrudelTake3* take = current())
        bar.preview = take->project == desk_.session().current().score ? StrudelToolbar3::Preview::unchanged
                                                                      : StrudelToolbar3::Preview::changed;
    bar.busy = busy_;
    bar.playing = player_ != nullptr;
    if (comparison_ && mode_ != StrudelTake3::Mode::newTracks) {
        const auto& clip = mode_ == StrudelTake3::Mode::original ? comparison_->original : comparison_->mix;
        bar.blocked = clip.blocked.has_value();
    }
    return bar;
}

QString StrudelPanel3::previewLabel() const {
    const bool en = Lang::english();
    return QString::fromUtf8(busy_ ? (en ? "Cancel" : "取消") : (en ? "Preview" : "预览"));
}

QString StrudelPanel3::listenLabel() const {
    const bool en = Lang::english();
    return QString::fromUtf8(player_ ? (en ? "Stop" : "停止") : (en ? "Listen" : "试听"));
}

QString StrudelPanel3::writeLabel() const {
    const bool en = Lang::english();
    return QString::fromUtf8(update_ ? (en ? "Update linked tracks" : "更新关联轨") : (en ? "Add tracks" : "写入新轨"));
}

// Bars count from zero: 16 bars give 15, and a score without bars gives 0 rather than -1.
int StrudelPanel3::lastBar() const {
    const auto count = static_cast<int>(desk_.session().current().score.bars->size());
    return count > 0 ? count - 1 : 0;
}

QString StrudelPanel3::projectTitle() const {
    return QString::fromStdString(frame::label(desk_.session().current().score.title, Lang::english()));
}

std::string StrudelPanel3::applyHelp() const {
    return toolbar().applyHelp(writeLabel().toStdString(), Lang::english());
}

// Plain substring searches choose the tip, and the drum test goes first, so text with both "bd"
// and ".velocity(" gets the drum tip.
std::string StrudelPanel3::listeningTip() const {
    const bool en = Lang::english();
    const std::string& text = code();
    if (text.find("bd") != std::string::npos)
        return en ? "Replace a bd hit with ~ to leave a rest. Press Ctrl+Return to preview without writing tracks."
                  : "把鼓点里的 bd 换成 ~，听听空出一拍后的节奏。按 Ctrl+Return 预览，不会写入工程。";
    if (text.find(".velocity(") != std::string::npos)
        return en ? "Lower one part’s velocity. Listen to the mix and notice which instrument you can hear more clearly."
                  : "把一个声部的 velocity 调低一点。试听合奏，听听哪件乐器变得更清楚。";
    return en ? "Try replacing one note with ~ to leave a rest. Preview, then listen to the phrase."
              : "试试把一个音换成 ~，给旋律留一点空隙。先预览，再点试听。";
}

// Tips are on unless a stored boolean says otherwise; a missing value or one of another type
// counts as on.
bool StrudelPanel3::tips() const {
    const auto value = platform::defaults().object("studio.showTips");
    if (!value) return true;
    if (const bool* on = std::get_if<bool>(&*value)) return *on;
    return true;
}

std::string StrudelPanel3::cycleLabel(std::int64_t n, bool english) {
    if (!english) return std::to_string(n) + " 周期";
    return n == 1 ? "1 cycle" : std::to_string(n) + " cycles";
}

QString StrudelPanel3::cycleText(int n) { return QString::fromStdString(cycleLabel(n, Lang::english())); }

std::optional<double> StrudelPanel3::sidebar(double w, double h) {
    // Low spaces need just 548 of width; taller ones need 1010 and a wide shape. At a height of
    // 800 the width must reach 1560, as 1.95 × 800 exceeds 1010.
    const bool offered = h < 375 ? w >= 548 : (w >= 1010 && w >= 1.95 * h);
    if (!offered) return std::nullopt;
    // A width of 800 at height 360 gives 296. A width of 600 gives 222, raised to 266, and 1600 at
    // height 800 gives 592, cut to 384.
    return std::clamp(0.37 * w, 266.0, 384.0);
}

std::string StrudelPanel3::positionSummary() const {
    const bool en = Lang::english();
    // The stored bar counts from zero and the shown one from one: bar 4 with 2 cycles reads "Bar 5
    // · 2 cycles".
    const std::string bar = std::to_string(drafts_->bar() + 1);
    return (en ? "Bar " + bar : "第 " + bar + " 小节") + " · " + cycleLabel(drafts_->cycles(), en);
}

// Counts bytes, not characters, so one Chinese character usually adds 3.
std::string StrudelPanel3::sizeText() const { return "  UTF-8  ·  " + std::to_string(code().size()) + " B"; }

bool StrudelPanel3::linked() const { return desk_.session().current().score.strudelBinding.has_value(); }

std::string StrudelPanel3::destinationCaption() const {
    const auto& binding = desk_.session().current().score.strudelBinding;
    if (!binding) return {};
    const std::string b = std::to_string(binding->bar + 1), c = std::to_string(binding->cycles);
    return Lang::english() ? "Linked at bar " + b + " for " + c + " cycles. If the notes changed, choose new tracks."
                           : "关联第 " + b + " 小节起，" + c + " 周期。音符有手改时可改选新轨。";
}

QVariantList StrudelPanel3::tracks() const {
    const auto& score = desk_.session().current().score;
    QVariantList out;
    for (const auto& part : *score.parts) {
        QVariantMap row;
        row.insert("name", QString::fromStdString(frame::label(part.name, Lang::english())));
        row.insert("notes", static_cast<int>(part.notes->size()));
        // Tracks are matched to the binding by id, so reordering or renaming them does not break
        // the link.
        const bool bound = score.strudelBinding &&
                           std::find(score.strudelBinding->partIDs.begin(), score.strudelBinding->partIDs.end(), part.id) !=
                               score.strudelBinding->partIDs.end();
        row.insert("linked", bound);
        out.push_back(row);
    }
    return out;
}

bool StrudelPanel3::hasSource() const { return desk_.session().current().score.strudelOriginal.has_value(); }

void StrudelPanel3::setSaving(bool saving) {
    if (saving == saving_) return;
    saving_ = saving;
    emit changed();
}

void StrudelPanel3::save(Bytes data, std::string name) {
    // The length test comes first because `size() - 4` would wrap around for shorter names. The
    // match is case-sensitive: "pattern.wav" is audio, "pattern.WAV" plain data.
    const bool wav = name.size() >= 4 && name.compare(name.size() - 4, 4, ".wav") == 0;
    filename_ = std::move(name);
    output_ = desk::ExportFile3{std::move(data), wav ? desk::ExportFile3::Format::previewWAV : desk::ExportFile3::Format::data};
    saving_ = true;
    emit changed();
}

void StrudelPanel3::exportFinished(const QString& fileName, const QString& failure) {
    // An empty failure text means success, and the file name is shown instead.
    status_ = !failure.isEmpty() ? failure.toStdString() : std::string(tr2("已导出 ", "Exported ")) + fileName.toStdString();
    emit changed();
}

void StrudelPanel3::exportItem(int which) {
    const auto& score = desk_.session().current().score;
    switch (which) {
    case 0: save(Bytes(code()), "draft.strudel"); break;
    case 1:
        if (score.strudelOriginal) save(*score.strudelOriginal, "original.strudel");
        break;
    case 2:
        try {
            // An exception from the export text is thrown before `save` is entered, so the earlier
            // staged file stays and no dialog is requested.
            save(Strudel3::exportText(score, false), "notes.strudel");
        } catch (const std::exception& failure) {
            status_ = describeFailure(failure, Lang::english());
            emit changed();
        }
        break;
    case 3:
        // Needs a take that still fits the editor, so the exported audio matches the text on
        // screen; otherwise nothing happens.
        if (const StrudelTake3* take = current()) save(take->audio, "pattern.wav");
        break;
    default: break;
    }
}

// With 7 drafts one more may be made, and with 8 creation is refused. The creation methods test
// this themselves, so a menu item left enabled has no effect past the limit.
bool StrudelPanel3::creationAllowed() const { return !drafts_->storageBlocked() && drafts_->items().size() <= 7; }

void StrudelPanel3::newDraft() {
    if (!creationAllowed()) return;
    drafts_->insert("", Lang::english() ? "Untitled" : "未命名", desk_.bar(), 1);
}

void StrudelPanel3::exampleDraft() {
    if (!creationAllowed()) return;
    drafts_->insert(StrudelDrafts3::example(), Lang::english() ? "Example · Piano and drums" : "示例 · 钢琴与鼓");
}

void StrudelPanel3::copyNotes() {
    if (creationAllowed()) drafts_->copy(desk_.session().current().score, false);
}

void StrudelPanel3::copySource() {
    if (creationAllowed() && hasSource()) drafts_->copy(desk_.session().current().score, true);
}

}  // namespace quillmar::patterns
