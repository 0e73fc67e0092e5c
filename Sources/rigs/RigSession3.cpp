/*
 * Holds a draft of one rig and writes it back only if its source has not moved on. A constructor
 * notes where the rig came from, with ids and a revision, and keeps the rig both as read and as a
 * working copy. Edits and undo steps touch only the copy and the session's own history. Each
 * `apply` compares the notes with the live desk or studio and throws `OpusError` on a mismatch.
 */
#include "rigs/RigSession3.h"

#include "core/Failure.h"
#include "core/Lang.h"
#include "desk/Desk3.h"
#include "document/Opus.h"
#include "stage/Studio.h"

namespace quillmar::rigs {

using document::StudioAction3;

// `original` is declared before `rig`, so it copies the parameter before the move empties it;
// swapping the two fields would break this.
RigSession3::RigSession3(Target target, GuitarRig rig) : target(std::move(target)), original(rig), rig(std::move(rig)) {}

namespace {

const document::Part3& selectedTrack(const desk::Desk3& desk) {
    const auto& parts = *desk.session().current().score.parts;
    // A negative index becomes a huge unsigned number here, so it too falls back to track 0. With
    // no parts at all, `at(0)` throws.
    const auto i = static_cast<std::size_t>(desk.index());
    return parts.at(i < parts.size() ? i : 0);
}

RigSession3 fromDesk(const desk::Desk3& desk) {
    const auto& session = desk.session();
    const document::Part3& track = selectedTrack(desk);
    return RigSession3(RigSession3::Score{session.current().score.id, track.id, session.scoreRevision()}, track.rig);
}

}  // namespace

RigSession3::RigSession3(const desk::Desk3& desk) : RigSession3(fromDesk(desk)) {}

RigSession3::RigSession3(const stage::Studio& studio) : RigSession3(Stage{studio.stageRevision()}, studio.song().rig) {}

RigSession3::History RigSession3::emptyHistory() {
    return History(limit, [](const GuitarRig& a, const GuitarRig& b) { return a == b; });
}

void RigSession3::edit(GuitarRig next) {
    if (next == rig) return;
    if (!next.valid()) return;
    // Must run before the move below, which leaves `next` unspecified.
    history.change(rig, next, std::nullopt, false, [] { return StudioAction3::rig; });
    rig = std::move(next);
}

void RigSession3::step(bool forward) {
    if (auto restored = history.step(forward, rig)) rig = std::move(*restored);
}

void RigSession3::beginAdjustment() {
    // Closes a group left open by an earlier drag, so that two drags don't merge into one step.
    history.closeGroup();
    history.openGroup(StudioAction3::rig);
}

void RigSession3::endAdjustment() { history.closeGroup(); }

std::string RigSession3::changedMessage() {
    return tr2("工程已更改，蓝图草稿仍在。请检查后再决定是否放弃。",
               "The project changed. Your draft is still open. Review it before discarding.");
}

void RigSession3::apply(desk::Desk3& desk) const {
    // An unchanged draft returns before the target is checked, so it never throws, even when the
    // project has moved on.
    if (rig == original) return;
    const auto* score = std::get_if<Score>(&target);
    if (!score) throw OpusError(changedMessage());
    const auto& session = desk.session();
    const document::Opus& project = session.current().score;
    if (session.scoreRevision() != score->revision || project.id != score->project) throw OpusError(changedMessage());
    // The focus as the session read it: a focus that names no track means the first track.
    if (project.parts->empty() || selectedTrack(desk).id != score->track) throw OpusError(changedMessage());
    document::Opus next = project;
    auto& parts = next.parts.edit();
    auto found = std::find_if(parts.begin(), parts.end(), [&](const document::Part3& p) { return p.id == score->track; });
    if (found == parts.end() || found->rig != original) throw OpusError(changedMessage());
    found->rig = rig;
    desk.install(next, StudioAction3::rig);
    // A refusal by the desk is detected by comparing its score with the one installed.
    if (!(desk.session().current().score == next)) throw OpusError(desk.error());
}

void RigSession3::apply(stage::Studio& studio) const {
    if (rig == original) return;
    const auto* stage = std::get_if<Stage>(&target);
    if (!stage) throw OpusError(changedMessage());
    if (stage->revision != studio.stageRevision() || studio.rec() || studio.busy() || studio.song().rig != original)
        throw OpusError(changedMessage());
    // Taken while the song still has the old rig, so it must come before `setSong`.
    studio.snapshot(StudioAction3::rig);
    Song song = studio.song();
    song.rig = rig;
    studio.setSong(std::move(song));
}

}  // namespace quillmar::rigs
