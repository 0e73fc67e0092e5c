/*
 * Runs one audition session: plan candidates, render them beside the original, play them, and
 * record which ones have been heard in full. Both ways of generating end in prepare, which renders
 * on a worker and publishes the clips. Each run gets a fresh token and a task, and late results
 * are dropped unless both still hold. Workers never touch the session's state; they queue their
 * results to the object's own thread. Selection 0 is the original and selection i is candidate i -
 * 1, an offset that clips, ideas and the keep rule all share.
 */
#include "ideas/IdeaSession3.h"

#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include "core/Failure.h"
#include "core/FailureText.h"
#include "core/Lang.h"
#include "devices/Preview3.h"
#include "frame/Language.h"
#include "ideas/ArrangementHost3.h"
#include "ideas/PhrasePlanner3.h"

namespace quillmar::ideas {

namespace {

// Adapts the device preview to the player interface, so that play can work with a substitute
// supplied through the seams.
class PreviewPlayer final : public IdeaSession3::Player {
public:
    void run(Bytes data, double from, double length, float level, std::string device,
             std::function<void(bool)> finished, std::function<void(std::optional<std::string>)> ready) override {
        preview_.run(std::move(data), from, length, level, std::move(device), std::move(finished), std::move(ready));
    }
    void stop() override { preview_.stop(); }
    double position() const override { return preview_.position(); }

private:
    devices::Preview3 preview_;
};

std::string interruptedText() { return tr2("试听中断，请重试。", "Audition interrupted. Try again."); }

std::string listenText() {
    return tr2("完整听完此版后可采纳。", "Listen to this take in full before keeping it.");
}

QStringList listOf(const std::set<std::string>& ids) {
    QStringList out;
    // The set is ordered, so the list comes out sorted by id and not in the order of listening.
    for (const auto& id : ids) out << QString::fromStdString(id);
    return out;
}

}  // namespace

IdeaSession3::IdeaSession3(QObject* parent) : IdeaSession3(Seams{}, parent) {}

IdeaSession3::IdeaSession3(Seams seams, QObject* parent) : QObject(parent), seams_(std::move(seams)) {
    // Each seam left empty gets its real implementation, so a caller can replace just one of them.
    if (!seams_.player) seams_.player = [] { return std::make_shared<PreviewPlayer>(); };
    if (!seams_.after)
        seams_.after = [this](double seconds, std::function<void()> task) {
            // Precise: a coarse timer fired the start check up to 5 % early.
            QTimer::singleShot(static_cast<int>(seconds * 1000), Qt::PreciseTimer, this, std::move(task));
        };
    if (!seams_.render) seams_.render = &Audition3::render;
    if (!seams_.plugin)
        seams_.plugin = [](const ArrangementPlugin3& plugin, const document::Opus& project, const Selection3& scope,
                           std::stop_token stop) {
            // Runs on the worker ahead of the plug-in, so an unsuitable phrase is refused before
            // the plug-in is asked for anything.
            Audition3::preflight(project, scope);
            return ArrangementHost3::plan(plugin, project, scope, stop);
        };
    if (!seams_.model) seams_.model = platform::systemModel();
}

IdeaSession3::~IdeaSession3() {
    // All workers are asked to stop before the first join, so they wind down together rather than
    // one after another. The joins have to happen here, while the members the workers rely on
    // still exist.
    for (auto& worker : workers_) worker.thread.request_stop();
    for (auto& worker : workers_)
        if (worker.thread.joinable()) worker.thread.join();
    if (preview_) preview_->stop();
}

// Runs work on a new thread and delivers its outcome to land on the session's thread: either a
// result with no error, or an error with no result. The landing runs even after a cancellation, so
// land itself must check whether the run is still wanted.
template <class T>
void IdeaSession3::onWorker(const std::shared_ptr<Task>& task, std::function<T(std::stop_token)> work,
                            std::function<void(std::optional<T>, std::exception_ptr)> land) {
    // Erasing an entry joins its thread. That wait is short, because the flag is the last thing a
    // worker sets.
    std::erase_if(workers_, [](const Worker& w) { return w.done->load(); });
    auto done = std::make_shared<std::atomic<bool>>(false);
    // The worker's stop is the task's, so cancelling the task cancels the work.
    std::jthread thread([this, work = std::move(work), land = std::move(land), done](std::stop_token stop) mutable {
        std::optional<T> result;
        std::exception_ptr error;
        // An exception that left the thread function would end the program, so it is carried over
        // to land instead.
        try {
            result.emplace(work(stop));
        } catch (...) {
            error = std::current_exception();
        }
        // The destructor joins every worker before the object goes, so `this` is still alive here.
        QMetaObject::invokeMethod(
            this,
            [land = std::move(land), result = std::move(result), error]() mutable {
                land(std::move(result), error);
            },
            Qt::QueuedConnection);
        done->store(true);
    });
    // Set before control returns to the event loop, so the queued landing and any later reset see
    // this worker's stop state and not the task's initial one.
    task->stop = thread.get_stop_source();
    workers_.push_back({std::move(thread), std::move(done)});
}

// The token catches a newer run and the stop state a cancelled task. Direction drops its task
// without stopping it, and from then on only the token marks that run as old.
bool IdeaSession3::wanted(const Uuid& token, const std::shared_ptr<Task>& task) const {
    return token_ == token && !task->stop.stop_requested();
}

void IdeaSession3::fail(std::exception_ptr error, bool lookup) {
    setBusy(false);
    auto text = describeFailure(error, Lang::english());
    // With lookup the text passes through the label translation; without it, the text is shown as
    // it stands.
    setStatus(lookup ? frame::label(text) : text);
}

// Returns to the empty state and disowns whatever is still running. The new token makes late
// landings fail the wanted test even if their work ignores the stop request. The compare bar is
// left alone, since prepare sets it.
void IdeaSession3::reset() {
    // Comes first because it may set a status of its own, which the clearing below then removes.
    stop();
    token_ = Uuid::make();
    if (task_) task_->stop.request_stop();
    task_.reset();
    setBusy(false);
    setClips({});
    setIdeas({});
    setHeard({});
    setExported({});
    setSelected(0);
    setStatus({});
    setOrigin({});
    // Sent even when no setter saw a difference: the token is part of the export stamp, so the
    // stamp has changed anyway.
    emit auditionChanged();
}

// Plans by local rules or the on-device model. The preflight is queued rather than called, so this
// function returns with the busy state set before that work starts. Project and scope are captured
// by value, so later changes by the caller do not reach the run.
void IdeaSession3::generate(const document::Opus& project, const Selection3& scope, const std::string& prompt,
                            bool model, Idea3 method) {
    reset();
    setBusy(true);
    setStatus(tr2("正在规划乐句…", "Planning the phrase…"));
    const auto token = token_;
    auto task = std::make_shared<Task>();
    task_ = task;
    QPointer<IdeaSession3> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, task, token, project, scope, prompt, model, method] {
            if (!self || !self->wanted(token, task)) return;
            try {
                Audition3::preflight(project, scope);
            } catch (...) {
                self->fail(std::current_exception(), true);
                return;
            }
            PhrasePlanner3::choose(
                prompt, model, method,
                [self, task, token, project, scope](PhrasePlanner3::Choice choice) {
                    // Tested again because the choice may arrive after another run has begun.
                    if (!self || !self->wanted(token, task)) return;
                    if (choice.error) {
                        self->fail(choice.error, true);
                        return;
                    }
                    self->direction(project, scope, choice.idea, choice.byModel, token, task);
                },
                self->seams_.model);
        },
        Qt::QueuedConnection);
}

// Builds the list to audition: the chosen idea, the first other idea that can be planned with
// different edits, and the two merged if they fit together. That makes one to three candidates,
// the number the renderer accepts. Only a failure of the chosen idea ends the run.
void IdeaSession3::direction(const document::Opus& project, const Selection3& scope, Idea3 idea, bool byModel,
                             const Uuid& token, const std::shared_ptr<Task>& task) {
    if (!wanted(token, task)) return;
    std::vector<Candidate3> list;
    try {
        list.push_back(idea.plan(project, scope));
    } catch (...) {
        fail(std::current_exception(), true);
        return;
    }
    for (Idea3 other : {Idea3::reply, Idea3::space, Idea3::swell, Idea3::soften}) {
        if (other == idea) continue;
        std::optional<Candidate3> alternative;
        try {
            alternative.emplace(other.plan(project, scope));
        } catch (...) {
            continue;
        }
        // Equal ids mean equal edits, and hearing the same take twice would compare nothing.
        if (alternative->id == list.front().id) continue;
        list.push_back(*alternative);
        try {
            // The merge is optional. It fails, for example, when both ideas edit the same note,
            // and the two separate takes then stand alone.
            list.push_back(list.front().merged(*alternative, project));
        } catch (...) {
        }
        break;
    }
    // Dropped, not cancelled: `prepare` resets, which would otherwise cancel the work calling it.
    task_.reset();
    prepare(project, std::move(list),
            byModel ? tr2("设备端模型", "On-device model") : tr2("本地规则", "Local rules"));
}

// Has the plug-in plan on a worker. Nothing is checked here beforehand: the default plug-in seam
// does its own preflight, and a refusal arrives as the landing's error.
void IdeaSession3::generate(const document::Opus& project, const Selection3& scope,
                            const ArrangementPlugin3& plugin) {
    reset();
    const auto token = token_;
    setBusy(true);
    setStatus(tr2("正在生成插件提案…", "Preparing the plug-in proposal…"));
    auto task = std::make_shared<Task>();
    task_ = task;
    auto plan = seams_.plugin;
    QPointer<IdeaSession3> self(this);
    onWorker<Candidate3>(
        task, [plan, plugin, project, scope](std::stop_token stop) { return plan(plugin, project, scope, stop); },
        [self, task, token, project, name = plugin.name()](std::optional<Candidate3> result, std::exception_ptr error) {
            if (!self || !self->wanted(token, task)) return;
            // Lets go of the finished task, so that the reset inside prepare has nothing left to
            // stop.
            self->task_.reset();
            if (error) {
                self->fail(error, false);   // exactly as thrown
                return;
            }
            self->prepare(project, {std::move(*result)}, name);
        });
}

// Publishes the candidates at once and renders them in the background. Candidates come in by value
// because the reset at the top empties the session's own list. Clips are missing until the render
// lands, so current returns null and nothing can be played or kept before then.
void IdeaSession3::prepare(const document::Opus& project, std::vector<Candidate3> candidates,
                           const std::string& origin) {
    reset();
    setOrigin(origin);
    setCompareBar(candidates.empty() ? 0 : static_cast<int>(candidates.front().selection.first));
    setIdeas(candidates);
    setBusy(true);
    // Index 1 is the first candidate, since index 0 stands for the unchanged project.
    setSelected(1);
    setStatus(tr2("正在渲染原稿与候选…", "Rendering the original and alternatives…"));
    const auto token = token_;
    auto task = std::make_shared<Task>();
    task_ = task;
    auto render = seams_.render;
    QPointer<IdeaSession3> self(this);
    onWorker<std::vector<Audition3::Clip>>(
        task,
        [render, project, candidates = std::move(candidates)](std::stop_token stop) {
            // False leaves the loudness gain out of the audio; play hands it to the player
            // instead.
            return render(project, candidates, false, stop);
        },
        [self, task, token](std::optional<std::vector<Audition3::Clip>> result, std::exception_ptr error) {
            if (!self || !self->wanted(token, task)) return;
            self->setBusy(false);
            if (error) {
                // Without clips the candidates could be neither heard nor kept, so they are
                // withdrawn before the error is shown.
                self->setIdeas({});
                self->setSelected(0);
                self->fail(error, true);
                return;
            }
            self->setClips(std::move(*result));
            const auto* clip = self->current();
            self->setStatus(clip && clip->blocked ? *clip->blocked : listenText());
        });
}

void IdeaSession3::select(int index) {
    // Choosing the take already selected does nothing, so it does not interrupt playback either.
    if (busy_ || index < 0 || index >= static_cast<int>(clips_.size()) || index == selected_) return;
    stop();
    setSelected(index);
    const auto* clip = current();
    // The order of the cases matters: a blocked clip gives its reason first, even when it is the
    // original.
    if (clip && clip->blocked) setStatus(*clip->blocked);
    else if (canKeep()) setStatus(tr2("已完整试听此版。", "You have heard this take in full."));
    else if (index == 0) setStatus(tr2("正在查看原稿。", "Original selected."));
    else setStatus(listenText());
}

// Dropping the player also disowns its callbacks, since play's callbacks act only for the current
// one. The status changes only if something was playing, so calling this while idle leaves the
// message in place.
void IdeaSession3::stop() {
    if (listening_) setStatus(tr2("已停止试听。", "Audition stopped."));
    if (preview_) preview_->stop();
    preview_.reset();
    setListening(false);
}

// Plays the selected clip, either whole or, for a comparison, from the marked bar to the end. Only
// a whole candidate played to a successful finish counts as heard. Each call makes a new player,
// and its callbacks compare themselves with the current one before they touch the session.
void IdeaSession3::play(const std::string& device, bool compare) {
    stop();
    const auto* clip = current();
    if (!clip) return;
    if (clip->blocked) {
        setStatus(*clip->blocked);
        return;
    }
    double offset = 0;
    if (compare) {
        if (ideas_.empty()) return;
        auto at = ideas_.front().selection.offset(compareBar_);
        // A bar that has no offset in this phrase starts nothing.
        if (!at) return;
        offset = *at;
    }
    std::optional<std::string> mark;
    // The id is copied now, so the finish credits the take that was played. Comparisons and the
    // original leave it empty and credit nothing.
    if (!compare && candidate()) mark = candidate()->id;
    // A 20 s clip compared from 6 s plays the remaining 14 s.
    const double length = clip->seconds - offset;

    auto player = seams_.player();
    preview_ = player;
    setListening(true);
    setStatus(tr2("正在打开音频输出…", "Opening audio output…"));
    auto started = std::make_shared<bool>(false);
    QPointer<IdeaSession3> self(this);
    // The player receives these callbacks, so a shared pointer inside them could make it keep
    // itself alive.
    std::weak_ptr<Player> weak = player;
    auto mine = [self, weak] { return self && self->preview_ && self->preview_ == weak.lock(); };

    auto finished = [self, mine, mark, compare](bool ok) {
        if (!mine()) return;
        // Stops before setting a status, because stop writes its own message while listening.
        self->stop();
        if (!ok) {
            self->setStatus(interruptedText());
            return;
        }
        if (mark) {
            // Works on a copy, because the setter compares old with new to decide whether to
            // signal.
            auto heard = self->heard_;
            heard.insert(*mark);
            self->setHeard(std::move(heard));
        }
        self->setStatus(compare ? tr2("对比结束。采纳前请完整试听。",
                                       "Comparison finished. Listen in full before keeping a take.")
                                : tr2("试听结束", "Audition complete"));
    };
    auto ready = [self, mine, weak, started, compare](std::optional<std::string> message) {
        if (!mine()) return;
        *started = true;
        if (message) {
            self->stop();
            self->setStatus(frame::label(*message));
            return;
        }
        self->setStatus(compare ? tr2("正在从对比小节试听。", "Comparing from the marked bar.")
                                : tr2("正在试听 · 响度已匹配", "Listening · level matched"));
        devices::watchListen(
            self->seams_.after,
            [mine, weak]() -> std::optional<double> {
                // Gives no position once this playback is over or replaced. After the test the
                // lock cannot be empty, since the session still holds the player.
                if (!mine()) return std::nullopt;
                return weak.lock()->position();
            },
            [self] {
                self->stop();
                self->setStatus(interruptedText());
            });
    };
    player->run(clip->wav, offset, length, clip->gain, device, std::move(finished), std::move(ready));
    // If the player has not reported within three seconds, the attempt is given up. Started is
    // shared with the ready callback, so a playback under way is left alone.
    seams_.after(3, [self, mine, started] {
        if (!mine() || *started) return;
        self->stop();
        self->setStatus(tr2("设备未响应，可导出 WAV 试听。", "Device timed out. Export a WAV to listen."));
    });
}

// Marks the take as heard without playing it here, but only if its id is among the exported ones
// and its clip is not blocked.
void IdeaSession3::confirmExternal() {
    const auto* take = candidate();
    const auto* clip = current();
    if (!take || !clip || clip->blocked || !exported_.contains(take->id)) return;
    // Copied before stop, whose signals may run handlers that replace the candidates take points
    // into.
    const auto id = take->id;
    stop();
    auto heard = heard_;
    heard.insert(id);
    setHeard(std::move(heard));
    setStatus(tr2("已确认在外部听完此版。", "External audition confirmed for this take."));
}

// Null while no clip exists for the selection, as during a render. The pointer is good only until
// the clips are replaced.
const Audition3::Clip* IdeaSession3::current() const {
    if (selected_ < 0 || selected_ >= static_cast<int>(clips_.size())) return nullptr;
    return &clips_[static_cast<std::size_t>(selected_)];
}

// Null for the original; selection 1 maps to the first candidate.
const Candidate3* IdeaSession3::candidate() const {
    if (selected_ < 1 || selected_ > static_cast<int>(ideas_.size())) return nullptr;
    return &ideas_[static_cast<std::size_t>(selected_ - 1)];
}

// A take may be kept only when it is rendered, not blocked, heard in full or confirmed externally,
// and no work is running.
bool IdeaSession3::canKeep() const {
    const auto* take = candidate();
    const auto* clip = current();
    return take && clip && !clip->blocked && !busy_ && heard_.contains(take->id);
}

// Joins the run's token to the take's id. The same edits planned again give the same id, so the id
// alone could not tell an export of an earlier run from one of this run.
std::optional<IdeaSession3::ExportStamp> IdeaSession3::exportStamp() const {
    const auto* take = candidate();
    const auto* clip = current();
    if (!take || !clip || clip->blocked) return std::nullopt;
    return ExportStamp{token_, take->id};
}

// The setters share one pattern: do nothing for an equal value, store it, then signal, so handlers
// read the new state. Those whose value feeds the current clip, the candidate or the keep rule
// also send auditionChanged.
void IdeaSession3::setIdeas(std::vector<Candidate3> ideas) {
    if (ideas == ideas_) return;
    ideas_ = std::move(ideas);
    emit ideasChanged();
    emit auditionChanged();
}

void IdeaSession3::setClips(std::vector<Audition3::Clip> clips) {
    if (clips == clips_) return;
    clips_ = std::move(clips);
    emit clipsChanged();
    emit auditionChanged();
}

void IdeaSession3::setSelected(int index) {
    if (index == selected_) return;
    selected_ = index;
    emit selectedChanged();
    emit auditionChanged();
}

void IdeaSession3::setCompareBar(int bar) {
    if (bar == compareBar_) return;
    compareBar_ = bar;
    emit compareBarChanged();
}

void IdeaSession3::setBusy(bool busy) {
    if (busy == busy_) return;
    busy_ = busy;
    emit busyChanged();
    emit auditionChanged();
}

void IdeaSession3::setStatus(const std::string& text) {
    if (text == status_) return;
    status_ = text;
    emit statusChanged();
}

void IdeaSession3::setOrigin(const std::string& origin) {
    if (origin == origin_) return;
    origin_ = origin;
    emit originChanged();
}

void IdeaSession3::setHeard(std::set<std::string> ids) {
    if (ids == heard_) return;
    heard_ = std::move(ids);
    emit heardChanged();
    emit auditionChanged();
}

// Sends no auditionChanged, because neither the keep rule nor the export stamp reads this set.
void IdeaSession3::setExported(std::set<std::string> ids) {
    if (ids == exported_) return;
    exported_ = std::move(ids);
    emit exportedChanged();
}

void IdeaSession3::setListening(bool listening) {
    if (listening == listening_) return;
    listening_ = listening;
    emit listeningChanged();
}

// Row i here belongs to row i + 1 of the clip list, whose first row is the original.
QVariantList IdeaSession3::ideaList() const {
    QVariantList out;
    for (const auto& idea : ideas_)
        out << QVariantMap{{"id", QString::fromStdString(idea.id)}, {"name", QString::fromStdString(idea.name)}};
    return out;
}

QVariantList IdeaSession3::clipList() const {
    QVariantList out;
    for (const auto& clip : clips_)
        out << QVariantMap{{"gain", clip.gain},
                           {"lufs", clip.lufs},
                           {"peak", clip.peak},
                           {"seconds", clip.seconds},
                           {"blocked", clip.blocked ? QVariant(QString::fromStdString(*clip.blocked)) : QVariant()}};
    return out;
}

QStringList IdeaSession3::heardList() const { return listOf(heard_); }
QStringList IdeaSession3::exportedList() const { return listOf(exported_); }

// Replaces the whole set rather than adding to it; repeated ids collapse into one.
void IdeaSession3::setExportedList(const QStringList& ids) {
    std::set<std::string> out;
    for (const auto& id : ids) out.insert(id.toStdString());
    setExported(std::move(out));
}

QVariantMap IdeaSession3::currentMap() const {
    const auto* clip = current();
    if (!clip) return {};
    // The index is in range because current has just returned a clip for it.
    return clipList().at(selected_).toMap();
}

QVariantMap IdeaSession3::candidateMap() const {
    const auto* take = candidate();
    if (!take) return {};
    return {{"id", QString::fromStdString(take->id)}, {"name", QString::fromStdString(take->name)}};
}

// Empty when there is nothing to export, that is for the original, an unrendered take or a blocked
// clip.
QVariantMap IdeaSession3::exportStampMap() const {
    auto stamp = exportStamp();
    if (!stamp) return {};
    return {{"generation", QString::fromStdString(stamp->generation.text())}, {"id", QString::fromStdString(stamp->id)}};
}

}  // namespace quillmar::ideas
