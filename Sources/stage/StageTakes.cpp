#include <QMetaObject>
#include <QPointer>

#include "core/Failure.h"
#include "desk/Desk3.h"
#include "stage/Studio.h"

namespace quillmar::stage {

void Studio::insertTake(const Uuid& id, const Uuid& revision, double beat) {
    const auto desk = this->desk();
    if (!desk || !producing_ || rec_ || !lastTake_ || !(lastTake_->id == id) ||
        !(desk->session().scoreRevision() == revision)) {
        throw OpusError(enMode_ ? "Take or project changed. Reopen the insert panel." : "录音或工程已改变，请重新打开。");
    }
    const PerformanceTake3 take = *lastTake_;
    document::Opus inserted = take.adding(desk->session().current().score, beat);
    desk->install(inserted);
    if (!(desk->session().current().score == inserted)) throw OpusError(desk->error());

    const auto& first = take.parts.front();
    desk->setFocus(first.id);
    desk->seek(beat);
    desk->setTab(first.instrument == 4 ? 4 : 0);
    desk->setHint(enMode_ ? "Take inserted. Undo removes the entire take." : "已插入演奏，可一步撤销。");
    setLastTake(std::nullopt);
    takeGeneration_ = Uuid::make();
}

void Studio::voiceRecord() {
    if (practice_) return;
    if (running_) {
        stop(true, false);
        return;
    }
    const Uuid token = Uuid::make();
    voiceRequest_ = token;
    const Uuid revision = stageRevision_;
    // Linux grants the microphone to every program; the answer still comes later, as it does where the
    // system asks the user, so whatever changed meanwhile is checked before recording.
    const bool granted = true;
    QPointer<Studio> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, token, revision, granted] {
            if (!self) return;
            Studio& s = *self;
            if (!(s.voiceRequest_ == std::optional<Uuid>(token))) return;
            s.voiceRequest_.reset();
            if (s.producing_ || s.running_ || s.track_ != 4 || !(s.stageRevision_ == revision) ||
                !s.stageHistoryAvailable()) {
                return;
            }
            if (!granted) {
                s.setAlert(s.enMode_ ? "Allow microphone access in Settings" : "请在系统设置中允许麦克风");
                return;
            }
            const auto [lo, hi] = s.loopRange();
            s.micBar_ = s.song_.loop && (s.bar_ < lo || s.bar_ > hi) ? lo : s.bar_;
            s.start(true, false, false);
        },
        Qt::QueuedConnection);
}

}  // namespace quillmar::stage

namespace quillmar::stage {

void Studio::replacePerformance(Song song) {
    stop(true, false);
    const StageStep before = currentStep();
    const History saved = history_;
    std::optional<Workspace> target;
    if (song.genre != song_.genre) {
        if (auto found = workspaces_.find(song.genre); found != workspaces_.end()) target = found->second;
    }
    install(std::move(song));
    // A recorded step is an unsaved change like any other: the opened song is not in the stage files yet,
    // so it must be protected by a draft and reported as unsaved.
    if (song_.genre == before.song.genre) {
        history_ = saved;
        history_.capture(before, document::StudioAction3::project);
        setDirty(true);
    } else if (target) {
        StageStep step{target->song, target->track, target->bar, std::nullopt, takeGeneration_, Uuid::make()};
        history_ = target->history;
        history_.capture(std::move(step), document::StudioAction3::project);
        setDirty(true);
    }
    historyChanged();
}

}  // namespace quillmar::stage
