/*
 * Keeps the draft and everything derived from it in step: the built piece, the revision and the
 * undo history. Edits, discards and undo steps all end in show(), which replaces the draft and
 * signals. The kept duet is set separately and is compared with the draft to tell whether a save
 * is due.
 */
#include "learning/DuetSession3.h"

#include <QPointer>

#include <utility>

#include "core/Lang.h"

namespace quillmar::learning {

DuetSession3::History DuetSession3::fresh() {
    return History(limit, [](const Duet3& a, const Duet3& b) { return a == b; });
}

// Relies on draft_ being declared before piece_, so the draft exists when its score is built.
DuetSession3::DuetSession3(QObject* parent) : QObject(parent), piece_(draft_.score(false)) {}

QVariantMap DuetSession3::map(const Duet3& duet) {
    const auto choice = [](const std::optional<Duet3::Choice>& c) {
        return c ? QVariant(Duet3::raw(*c)) : QVariant();
    };
    return {{QStringLiteral("step"), Duet3::raw(duet.step)},
            {QStringLiteral("call"), choice(duet.call)},
            {QStringLiteral("reply"), choice(duet.reply)},
            {QStringLiteral("guzheng"), duet.guzheng}};
}

void DuetSession3::setSaved(std::optional<Duet3> duet) {
    if (saved_ == duet) return;
    saved_ = std::move(duet);
    emit savedChanged();
}

void DuetSession3::show(const Duet3& duet) {
    revision_ = Uuid::make();
    piece_ = duet.score(false);
    draft_ = duet;
    // Sent last, so a listener reads a piece, draft and revision that belong together.
    emit draftChanged();
}

bool DuetSession3::needsSave() const {
    if (!draft_.call) return false;
    // Equality covers the step and the instrument too, so moving on after a save makes the draft
    // unsaved again.
    return !saved_ || *saved_ != draft_;
}

void DuetSession3::discardChanges() {
    // Cleared before show(), so listeners to the draft signal already find the new history.
    history_ = fresh();
    show(saved_ ? *saved_ : Duet3{});
}

void DuetSession3::change(const Duet3::Edit& edit) {
    Duet3 next = draft_;
    next.apply(edit);
    if (next == draft_) return;
    // Must come before show(), which overwrites the draft being recorded.
    history_.capture(draft_, edit);
    show(next);
}

document::EditTarget3 DuetSession3::commands(std::function<bool()> active, std::function<void()> stop) {
    document::EditTarget3 target;
    target.undoTitle = tr2("撤销二重奏编辑", "Undo duet edit");
    target.redoTitle = tr2("重做二重奏编辑", "Redo duet edit");
    target.canUndo = history_.undoAction().has_value();
    target.canRedo = history_.redoAction().has_value();
    QPointer<DuetSession3> session(this);
    target.step = [session, active = std::move(active), stop = std::move(stop), captured = revision_](bool forward) {
        // A step that succeeds renews the revision, so one target works once and a further undo
        // needs a newly built target.
        if (!session || !active || !active() || session->revision_ != captured) return;
        if (!session->history_.peek(forward)) return;
        std::optional<Duet3> restored = session->history_.step(forward, session->draft_);
        if (!restored) return;
        if (stop) stop();
        // `stop` may have ended the session's owner.
        if (session) session->show(*restored);
    };
    return target;
}

}  // namespace quillmar::learning
