/*
 * Undo and redo for the stage. An edit calls snapshot() while the old state is still in place, so
 * the step put into history_ is the one undo returns to. moveHistory() goes the other way: it
 * looks at the target step, gets its recording ready, then trades the current step for the target
 * and installs it. While an audition is open, the song and track from before it stand in for the
 * live ones in both directions.
 */
#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "platform/media/Media.h"
#include "stage/Studio.h"

namespace quillmar::stage {

namespace {

using document::StudioAction3;

// The label `snapshot()` gives while a panel is open, in the order the panels are compared.
constexpr std::array<std::pair<std::string_view, StudioAction3>, 9> panelLabels{{
    {"library", StudioAction3::tracks},
    {"reverb", StudioAction3::space},
    {"blueprint", StudioAction3::rig},
    {"scenes", StudioAction3::rig},
    {"title", StudioAction3::title},
    {"section", StudioAction3::timeline},
    {"chord", StudioAction3::timeline},
    {"loop", StudioAction3::timeline},
    {"bpm", StudioAction3::timeline},
}};

}  // namespace

// Bar, take and revision are read live even during an audition; only song and track come from
// before it.
Studio::StageStep Studio::currentStep() const {
    StageStep step;
    if (auditionBase_) {
        step.song = auditionBase_->song;
        step.track = auditionBase_->track;
    } else {
        step.song = song_;
        step.track = track_;
    }
    step.bar = bar_;
    step.take = lastTake_;
    step.takeGeneration = takeGeneration_;
    step.revision = stageRevision_;
    return step;
}

// Call this before changing the song. While recording, calls after the first return at once, so
// the notes of a take share one undo step, labelled as a recording whatever action was passed.
void Studio::snapshot(StudioAction3 action) {
    if (rec_) {
        if (recordingSnapshotted_) return;
        recordingSnapshotted_ = true;
    }
    // During an audition the step holds the stage from before it, so it takes the place of the
    // audition's own step rather than repeating it.
    if (auditionBase_) history_ = auditionBase_->history;
    StageStep step = currentStep();
    history_.capture(std::move(step), rec_ ? StudioAction3::recording : action);
    setDirty(true);
    historyChanged();
}

// Labels the step by the open panel: with "bpm" open it is a timeline edit, and with no match it
// stays a notes edit.
void Studio::snapshot() {
    StudioAction3 action = StudioAction3::notes;
    for (const auto& [panel, label] : panelLabels) {
        if (sheet_ == panel) {
            action = label;
            break;
        }
    }
    snapshot(action);
}

bool Studio::stageHistoryAvailable() const {
    return !rec_ && !busy_ && !opening_ && !exporting_ && alert_.empty() && sheet_.empty() && !practice_;
}

namespace {

// The prefix follows the stage's own language; the action's name the shared one.
std::string title(std::string_view prefix, std::optional<StudioAction3> action) {
    std::string text(prefix);
    if (action) {
        text += ' ';
        text += document::name(*action);
    }
    return text;
}

}  // namespace

// When the history gives no action, the title is the bare prefix.
std::string Studio::undoTitle() const { return title(enMode_ ? "Undo" : "撤销", history_.undoAction()); }
std::string Studio::redoTitle() const { return title(enMode_ ? "Redo" : "重做", history_.redoAction()); }

void Studio::moveHistory(bool forward) {
    if (!stageHistoryAvailable()) return;
    StageStep current = currentStep();
    // Only a look. The pointer is used before step() below and not after it, since step() changes
    // the history.
    const StageStep* target = history_.peek(forward);
    if (!target) return;

    // The recording of the target is read before anything moves, so a bad one changes nothing.
    engine::Take samples = mic_;
    // Three cases: the target drops the recording, so the samples become empty; it has a different
    // one, which is decoded; or nothing differs, and the loaded samples are kept without decoding
    // again.
    const auto& was = current.song.voice;
    const auto& wanted = target->song.voice;
    if (!wanted && was) {
        samples = std::make_shared<const std::vector<float>>();
    } else if (wanted && !(was && *was == *wanted)) {
        try {
            samples = std::make_shared<const std::vector<float>>(platform::decode(wanted->span(), rate));
        } catch (const std::exception&) {
            setAlert(enMode_ ? "Could not read the recording. Your performance is unchanged."
                             : "录音无法读取，当前演奏未变。");
            return;
        }
    }

    // The current step is handed over so that a move the other way can come back to it. It is
    // moved from here, so the references into it must not be read afterwards.
    std::optional<StageStep> restored = history_.step(forward, std::move(current));
    if (!restored) return;
    stop(true, false);
    // A take from another generation is not brought back with its step.
    setLastTake(restored->takeGeneration == takeGeneration_ ? restored->take : std::nullopt);
    mic_ = std::move(samples);
    setSong(std::move(restored->song));
    emit micChanged();
    historyFeedback_.moved(forward);
    setDirty(true);

    const auto tracks = song_.tracks();
    // The restored song may lack the step's track or bar. An absent track falls back to 0, and
    // with 8 chords a bar of 9 becomes 7; a song without chords gives bar 0.
    const std::int64_t track =
        std::find(tracks.begin(), tracks.end(), restored->track) != tracks.end() ? restored->track : 0;
    const std::int64_t last = std::max<std::int64_t>(std::int64_t(song_.chords.size()) - 1, 0);
    select(track, std::clamp<std::int64_t>(restored->bar, 0, last));
    historyChanged();
}

}  // namespace quillmar::stage
