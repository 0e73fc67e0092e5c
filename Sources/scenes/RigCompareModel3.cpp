/*
 * Runs a listening comparison between the original passage and two presets, A and B. prepare()
 * snapshots the request and the score, renders on a worker thread and posts the result back to the
 * application's thread; listen() plays one clip, played() records how it ended, and keep() applies
 * the selected version to the desk. A request value ties these steps together: whenever the
 * current one no longer equals the one a comparison was made for, that comparison is dropped.
 * Members are touched only on the application's side, and the worker gets copies.
 */
#include "scenes/RigCompareModel3.h"

#include <QCoreApplication>
#include <QTimer>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <thread>

#include "core/FailureText.h"
#include "core/Text.h"
#include "desk/Desk3.h"
#include "devices/Preview3.h"
#include "frame/Language.h"
#include "frame/StudioLanguage.h"

namespace quillmar::scenes {

RigCompareModel3::RigCompareModel3(QObject* parent) : QObject(parent) {
    connect(&frame::StudioLanguage::shared(), &frame::StudioLanguage::englishChanged, this, &RigCompareModel3::changed);
}

RigCompareModel3::~RigCompareModel3() {
    // The worker is detached and cannot be joined, so it is only asked to stop. A result it still
    // posts finds its QPointer null and is dropped.
    render_.request_stop();
    if (player_) player_->stop();
}

QObject* RigCompareModel3::deskObject() const { return desk_; }

void RigCompareModel3::setDeskObject(QObject* object) {
    auto* desk = qobject_cast<desk::Desk3*>(object);
    if (desk == desk_) return;
    if (desk_) disconnect(desk_, nullptr, this, nullptr);
    desk_ = desk;
    if (desk_) {
        // Appearing: the desk stops, and the passage starts at its bar.
        desk_->stop();
        first_ = std::max(desk_->bar(), 0);
        // Recorded with the new starting bar, so a later sessionChanged that leaves the request
        // equal does not count as a change.
        last_ = request();
        connect(desk_, &desk::Desk3::sessionChanged, this, &RigCompareModel3::requestChanged);
    }
    emit deskChanged();
    emit changed();
}

bool RigCompareModel3::english() const { return frame::StudioLanguage::shared().english(); }
QString RigCompareModel3::t(const char* zh, const char* en) const { return QString::fromUtf8(english() ? en : zh); }
QString RigCompareModel3::shown(const std::string& text) const {
    return QString::fromStdString(frame::label(text, english()));
}

RigRequest3 RigCompareModel3::request() const {
    if (!desk_) return {};
    return RigRequest3::of(*desk_, first_, a_, b_);
}

void RigCompareModel3::requestChanged() {
    if (!desk_) return;
    // The score may have lost bars: with 8 bars left, a first_ of 9 becomes 7. The inner max keeps
    // the upper bound from falling below 0, as std::clamp requires.
    first_ = std::clamp(first_, 0, std::max(lastBar(), 0));
    const RigRequest3 now = request();
    if (last_ && *last_ == now) {
        // The request is equal, but names or other shown texts may differ, so QML still reads
        // again.
        emit changed();
        return;
    }
    last_ = now;
    // With nothing prepared, running or reported there is nothing to discard, and the user sees no
    // message. Otherwise reset() comes first, because it clears status_ and would wipe the
    // message.
    if (comparison_ || preparing_ || !status_.isEmpty()) {
        reset();
        status_ = t("选择或工程已改变，请重新生成试听。", "The selection or project changed. Prepare a new comparison.");
    }
    emit changed();
}

void RigCompareModel3::setFirst(int first) {
    if (first == first_) return;
    first_ = first;
    requestChanged();
}
void RigCompareModel3::setA(int a) {
    if (a == a_) return;
    a_ = a;
    requestChanged();
}
void RigCompareModel3::setB(int b) {
    if (b == b_) return;
    b_ = b;
    requestChanged();
}

QString RigCompareModel3::trackName() const {
    if (!desk_) return {};
    const auto& parts = *desk_->session().current().score.parts;
    const auto i = std::size_t(desk_->index());
    // A negative index turns into a huge unsigned number and fails the same range test, giving no
    // name.
    return i < parts.size() ? shown(parts[i].name) : QString();
}

int RigCompareModel3::lastBar() const {
    return desk_ ? std::max(int(desk_->session().current().score.bars->size()) - 1, 0) : 0;
}

QString RigCompareModel3::bars() const {
    if (!desk_) return {};
    const int count = int(desk_->session().current().score.bars->size());
    // first_ counts from 0, so this exclusive end is also the number of the last bar shown. With
    // first_ 2 and 10 bars it is 6, shown as "Bars 3–6"; with only 3 bars it is 3, shown as "Bar
    // 3".
    const int last = std::min(first_ + 4, count);
    if (last == first_ + 1) return english() ? QStringLiteral("Bar %1").arg(last) : QStringLiteral("第 %1 小节").arg(last);
    return english() ? QStringLiteral("Bars %1–%2").arg(first_ + 1).arg(last)
                     : QStringLiteral("第 %1–%2 小节").arg(first_ + 1).arg(last);
}

QStringList RigCompareModel3::presets() const {
    QStringList out;
    for (const RigPreset& p : GuitarRig::presets()) out.push_back(QString::fromStdString(english() ? p.en : p.cn));
    return out;
}

QString RigCompareModel3::pedals(int preset) const {
    const auto& presets = GuitarRig::presets();
    if (preset < 0 || std::size_t(preset) >= presets.size()) return {};
    QStringList on;
    for (const Pedal& p : presets[std::size_t(preset)].rig.pedals) {
        // Only pedals switched on are listed, in the order the rig holds them.
        if (p.on) on.push_back(QString::fromUtf8(std::string(title(p.kind, english())).c_str()));
    }
    return on.isEmpty() ? t("无效果器", "No pedals") : on.join(QStringLiteral(" → "));
}
QString RigCompareModel3::pedalsA() const { return pedals(a_); }
QString RigCompareModel3::pedalsB() const { return pedals(b_); }

// The player exists only from listen() until stop() or reset(), so its presence is the playing
// state.
bool RigCompareModel3::playing() const { return player_ != nullptr; }

QString RigCompareModel3::versionName(int index) const {
    if (index == 0) return t("原稿", "Original");
    return index == 1 ? QStringLiteral("A") : QStringLiteral("B");
}

QVariantList RigCompareModel3::versions() const {
    QVariantList out;
    for (int i = 0; i < 3; ++i) {
        QVariantMap m;
        m["name"] = versionName(i);
        m["playing"] = selected_ == i && player_ != nullptr;
        m["selected"] = selected_ == i;
        QString state;
        if (comparison_ && std::size_t(i) < comparison_->clips.size()) {
            const auto& clip = comparison_->clips[std::size_t(i)];
            // The order of the tests sets the priority: a blocked clip is never shown as heard,
            // and the gain appears only until the clip has been heard.
            if (clip.blocked) {
                state = t("不可用", "Unavailable");
            } else if (comparison_->heard.count(i)) {
                state = t("已听完", "Heard");
            } else {
                // Turns a linear gain into decibels: 0.5 gives 20 × log10(0.5), about -6.0 dB, and
                // 1 gives 0.
                state = QString::fromStdString(text::fixed(20 * std::log10(double(clip.gain)), 1, true) + " dB");
            }
        }
        m["state"] = state;
        m["heard"] = comparison_ && comparison_->heard.count(i) > 0;
        out.push_back(m);
    }
    return out;
}

bool RigCompareModel3::canKeep() const {
    // Builds the request afresh, so the answer reflects the desk as it is now and not as it was at
    // the render.
    return comparison_ && !preparing_ && comparison_->canKeep(selected_, request());
}

QString RigCompareModel3::keepTitle() const {
    if (selected_ == 0) return t("采纳", "Keep");
    return t("采纳 ", "Keep ") + versionName(selected_);
}

void RigCompareModel3::stop() {
    // With no player the status is left alone, so a call from listen() or setPhase() does not
    // overwrite another message.
    if (!player_) return;
    status_ = t("已停止试听。", "Playback stopped.");
    player_->stop();
    player_.reset();
    emit changed();
}

void RigCompareModel3::setPhase(int phase) {
    // Returning to phase 0 does not resume what was stopped.
    if (phase != 0) stop();
}

void RigCompareModel3::listen(int index) {
    stop();
    // A comparison made for another request is thrown away here instead of being played.
    if (!comparison_ || !(comparison_->request == request())) {
        reset();
        return;
    }
    if (index < 0 || std::size_t(index) >= comparison_->clips.size()) return;
    // Set before the blocked test, so an unavailable version still becomes the selected one while
    // its reason is shown.
    selected_ = index;
    const auto& clip = comparison_->clips[std::size_t(index)];
    if (clip.blocked) {
        status_ = shown(*clip.blocked);
        emit changed();
        return;
    }
    player_ = std::make_unique<devices::Preview3>();
    devices::Preview3* player = player_.get();
    status_ = t("正在试听 ", "Playing ") + versionName(index);
    const RigRequest3 asked = comparison_->request;
    QPointer<RigCompareModel3> self(this);
    // Shared by the start callback and the timer below, both of which outlive this call.
    auto started = std::make_shared<bool>(false);
    player->run(
        clip.wav, 0, clip.seconds, clip.gain, desk_ ? desk_->device() : std::string(),
        [self, player, index, asked](bool ok) {
            // Compares addresses only, so a late callback from a player already stopped or
            // replaced is ignored.
            if (!self || self->player_.get() != player) return;
            self->stop();
            // If the request changed while the clip played, the run does not count as heard and
            // the comparison goes.
            if (!(asked == self->request())) {
                self->reset();
                return;
            }
            self->played(index, ok);
        },
        [self, player, started](std::optional<std::string> message) {
            if (!self || self->player_.get() != player) return;
            *started = true;
            if (message) {
                self->stop();
                self->status_ = self->shown(*message);
                emit self->changed();
                return;
            }
            devices::watchListen(
                [self](double seconds, std::function<void()> task) {
                    // Rounds up to whole milliseconds, so 0.0125 s waits 13 ms and the wait is not
                    // cut short.
                    if (self) QTimer::singleShot(int(std::ceil(seconds * 1000)), self, std::move(task));
                },
                [self, player]() -> std::optional<double> {
                    if (!self || self->player_.get() != player) return std::nullopt;
                    return player->position();
                },
                [self] { self->timedOut(); });
        });
    // Gives up if no start callback has come in time. The pointer test keeps a timer left from an
    // earlier listen() from ending a newer playback, and `this` as context cancels it when the
    // model is destroyed.
    QTimer::singleShot(int(std::ceil(devices::listenStartSeconds * 1000)), this, [this, player, started] {
        if (player_.get() == player && !*started) timedOut();
    });
    emit changed();
}

void RigCompareModel3::timedOut() {
    // Goes first because stop() writes its own status, which the next line then replaces.
    stop();
    status_ = t("音频输出超时，请检查设备。", "Audio output timed out. Check the selected device.");
    emit changed();
}

void RigCompareModel3::played(int index, bool ok) {
    if (!comparison_) return;
    // The comparison keeps the record of what was heard, which versions() and canKeep() consult.
    comparison_->finished(index, ok);
    status_ = ok ? t("试听结束。", "Playback complete.") : t("试听中断，请重试。", "Playback interrupted. Try again.");
    emit changed();
}

void RigCompareModel3::reset() {
    // A new id makes the result of any render still under way stale: prepare()'s callback compares
    // ids and drops it.
    generation_ = Uuid::make();
    render_.request_stop();
    // A stop source stays stopped once asked, so the next render needs a fresh one.
    render_ = std::stop_source();
    preparing_ = false;
    if (player_) {
        player_->stop();
        player_.reset();
    }
    selected_ = 0;
    comparison_.reset();
    status_.clear();
    emit changed();
}

void RigCompareModel3::prepare() {
    if (!desk_) return;
    // Has to precede the copies below: it replaces generation_ and render_, and the worker must
    // carry the new ones.
    reset();
    const Uuid token = generation_;
    const document::Opus score = desk_->session().current().score;
    const RigRequest3 asked = request();
    const bool en = english();
    status_ = t("正在渲染原稿与两套效果…", "Rendering the original mix and both alternatives…");
    preparing_ = true;
    emit changed();
    QPointer<RigCompareModel3> self(this);
    std::thread([self, token, score, asked, en, stop = render_.get_token()] {
        std::optional<RigComparison3> made;
        std::string error;
        bool cancelled = false;
        // An exception leaving a thread's function ends the program, so failures are turned into
        // text and carried back.
        try {
            made = RigComparison3::render(asked, score, en, stop);
        } catch (const Failure& f) {
            cancelled = f.isCancelled();
            error = describeFailure(f, en);
        } catch (const std::exception& e) {
            error = e.what();
        }
        // Queued on the application object, so the members are used on its thread and not on the
        // worker.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, token, asked, made = std::move(made), error, cancelled]() mutable {
                // The result is accepted only if the model still lives, no reset() came since, and
                // the request is still the same.
                if (!self || self->generation_ != token || !(self->request() == asked)) return;
                self->preparing_ = false;
                if (made) {
                    self->comparison_ = std::move(made);
                    self->status_ = self->t("点按版本试听。响度补偿仅用于试听，完整听完某版后可采纳。",
                                            "Play any version. Levels are matched for preview only. Hear a take in full to keep it.");
                } else if (!cancelled) {
                    self->status_ = self->shown(error);
                }
                emit self->changed();
            },
            Qt::QueuedConnection);
    }).detach();
}

bool RigCompareModel3::keep() {
    // A version cannot be kept while one is playing.
    if (!comparison_ || player_ || !desk_) return false;
    // The install renews the request, and with it this sheet's comparison: keep from a copy.
    const RigComparison3 comparison = *comparison_;
    try {
        // The current request is passed along with the selection, so apply() can compare it with
        // the one rendered.
        comparison.apply(selected_, request(), *desk_, english());
    } catch (const Failure& f) {
        status_ = shown(describeFailure(f, english()));
        emit changed();
        return false;
    }
    // Also clears the status that a session change during the install may have left through
    // requestChanged().
    reset();
    return true;
}

}  // namespace quillmar::scenes
