/*
 * Carries out the changes of the open project. `apply` sends each request to the handler for its
 * kind, which rejects it or records the current state in the history, then passes the next
 * snapshot to `finish`. `finish` repairs focus and playhead, replaces the current state and renews
 * the revisions. The history must be called before `finish`, while `current_` still holds the old
 * state.
 */
#include "document/ProjectSession3.h"

#include <algorithm>
#include <cmath>

#include "document/BeatClock3.h"

namespace quillmar::document {

namespace {

// Focus and playhead are left out, so states that differ only there count as the same to the
// history.
bool equivalent(const ProjectSession3::Snapshot& a, const ProjectSession3::Snapshot& b) {
    return a.loop == b.loop && a.score == b.score;
}

bool hasTrack(const Opus& score, const Uuid& id) {
    const auto& parts = *score.parts;
    return std::any_of(parts.begin(), parts.end(), [&](const Part3& p) { return p.id == id; });
}

}  // namespace

ProjectSession3::ProjectSession3(Opus document)
    : commands_(historyLimit, &equivalent), controlRevision_(Uuid::make()), scoreRevision_(controlRevision_) {
    // The focus is read before the document is moved from. The initializer above copies
    // `controlRevision_` into `scoreRevision_`, which relies on their declaration order.
    current_.focus = document.parts->empty() ? Uuid() : document.parts->front().id;
    current_.at = 0;
    current_.score = std::move(document);
}

bool ProjectSession3::apply(const Edit& edit) {
    return std::visit(
        [this](const auto& change) -> bool {
            using T = std::decay_t<decltype(change)>;
            if constexpr (std::is_same_v<T, Edit::Score>) return applyScore(change);
            else if constexpr (std::is_same_v<T, Edit::Loop>) return applyLoop(change.loop);
            else return applyHistory(change.forward);
        },
        edit.change);
}

bool ProjectSession3::applyScore(const Edit::Score& edit) {
    const Opus& next = edit.score;
    next.checked();  // throws before anything changes
    if (next == current_.score) return false;

    const bool sameProject = next.id == current_.score.id;
    // A changed document drops the bar loop; the playhead survives only within the same project.
    // The focus may name a track that is gone until `finish` corrects it.
    Snapshot snapshot{next, current_.focus, sameProject ? current_.at : 0.0, std::nullopt};
    // Another project or a named edit is always a step of its own.
    const bool separate = !sameProject || edit.action.has_value();
    commands_.change(current_, snapshot, edit.action, separate,
                     [&] { return identify(current_.score, next); });
    return finish(std::move(snapshot), true);
}

bool ProjectSession3::applyLoop(const std::optional<BarLoop3>& loop) {
    if (!loop) {
        if (!current_.loop) return false;
        Snapshot next = current_;
        next.loop.reset();
        commands_.capture(current_, StudioAction3::loop);
        return finish(std::move(next), false);
    }
    const std::int64_t bars = static_cast<std::int64_t>(current_.score.bars->size());
    // Written so that no sum can overflow for any pair of 64-bit values.
    if (loop->first < 0 || loop->first >= bars || loop->count <= 0 || loop->count > bars - loop->first)
        return false;
    if (current_.loop == loop) return false;
    Snapshot next = current_;
    next.loop = loop;
    // Setting a loop moves the playhead to its first bar; clearing one leaves it alone.
    next.at = BeatClock3(current_.score.bars).beats()[static_cast<std::size_t>(loop->first)];
    commands_.capture(current_, StudioAction3::loop);
    return finish(std::move(next), false);
}

bool ProjectSession3::applyHistory(bool forward) {
    const Snapshot* target = commands_.peek(forward);
    if (!target) return false;
    // A stored step that no longer passes today's limits is not restored; both stacks stay.
    target->score.checked();
    // Copied before `step`, which changes the stacks `target` points into.
    Snapshot next = *target;
    // Undoing a loop change leaves the score equal, so `scoreRevision_` is then kept.
    const bool changed = !(next.score == current_.score);
    commands_.step(forward, current_);
    return finish(std::move(next), changed);
}

bool ProjectSession3::finish(Snapshot next, bool documentChanged) {
    if (!hasTrack(next.score, next.focus) && !next.score.parts->empty()) next.focus = next.score.parts->front().id;
    // Keeps the playhead just short of the end: 16 beats allow at most about 15.99974. The maximum
    // stops a very short score from giving a negative bound.
    const double end = std::max(0.0, next.score.length() - 1.0 / 3840.0);
    if (!(next.at >= 0)) next.at = 0;  // NaN too
    if (next.at > end) next.at = end;
    current_ = std::move(next);
    controlRevision_ = Uuid::make();
    // After a document change both tokens are equal; after a loop change only the control token is
    // new.
    if (documentChanged) scoreRevision_ = controlRevision_;
    return true;
}

bool ProjectSession3::setFocus(const Uuid& track) {
    if (!hasTrack(current_.score, track)) return false;
    current_.focus = track;
    return true;
}

}  // namespace quillmar::document
