/*
 * Backs two QML views of the practice library: one keeps the current score as a new piece, the
 * other lists the kept pieces and opens one. Both hand the work to the library's `run` with a
 * second function that receives the outcome, and a flag (`writing_` or `reading_`) refuses another
 * start until that function has finished. Labels are put together in the getters, so a language
 * switch only has to emit the signal that makes QML read them again.
 */
#include "learning/PracticeViews3.h"

#include <QUrl>

#include "core/FailureText.h"
#include "core/Lang.h"
#include "desk/Desk3.h"
#include "frame/StudioLanguage.h"
#include "frame/ViewRegistry3.h"

namespace quillmar::learning {

namespace fs = std::filesystem;
using document::Opus;

namespace {

QString pick(const char* zh, const char* en) { return QString::fromUtf8(tr2(zh, en)); }

QString described(const std::exception_ptr& failure) {
    return QString::fromStdString(describeFailure(failure, Lang::english()));
}

}  // namespace

// ---- Keep sheet ----

KeepPracticeModel3::KeepPracticeModel3(QObject* parent) : QObject(parent) {
    connect(&frame::StudioLanguage::shared(), &frame::StudioLanguage::englishChanged, this,
            &KeepPracticeModel3::stateChanged);
}

QObject* KeepPracticeModel3::deskObject() const { return desk_.data(); }

// Follows the new desk before announcing it, so a listener of `deskChanged` already sees that
// desk's score.
void KeepPracticeModel3::setDesk(QObject* desk) {
    auto* d = qobject_cast<desk::Desk3*>(desk);
    if (desk_ == d) return;
    if (desk_) disconnect(desk_, nullptr, this, nullptr);
    desk_ = d;
    if (desk_) connect(desk_, &desk::Desk3::sessionChanged, this, &KeepPracticeModel3::follow);
    follow();
    emit deskChanged();
}

// Without a desk the score is left as it is, so one given through `setScore` is not wiped.
void KeepPracticeModel3::follow() {
    if (desk_) setScore(desk_->session().current().score);
}

void KeepPracticeModel3::setProtection(QObject* guard) {
    auto* g = qobject_cast<PracticeGuard3*>(guard);
    if (protection_ == g) return;
    protection_ = g;
    emit protectionChanged();
}

// `saved_` stays untouched, so `kept()` turns false when the score is edited after a save and true
// again when the edit is undone.
void KeepPracticeModel3::setScore(std::optional<Opus> score) {
    if (score_ == score) return;
    score_ = std::move(score);
    emit stateChanged();
}

// Always emits, because callers rely on it to publish `problem_` and `saved_` too; set those
// before calling it.
void KeepPracticeModel3::setWriting(bool writing) {
    writing_ = writing;
    if (protection_) protection_->setWriting(writing);
    emit stateChanged();
}

QString KeepPracticeModel3::text() const {
    if (writing_) return pick("保存中", "Saving");
    return kept() ? pick("已保存", "Saved") : pick("保存一份", "Save a copy");
}

QString KeepPracticeModel3::status() const {
    if (!problem_.isEmpty()) return problem_;
    return pick("本机共享 · 学习中心 → 我的作品", "Shared on this device · Learn → My pieces");
}

void KeepPracticeModel3::keep() {
    if (writing_ || !score_) return;
    problem_.clear();
    setWriting(true);
    // The score can change while the write runs, so the task works on a copy. Comparing that copy
    // later leaves `kept()` false if an edit came in between.
    const Opus captured = *score_;
    const std::string title = title_.toStdString();
    const auto library = practiceLibrary3();
    library->run([library, captured, title] { library->keep(captured, title); }, this,
                 [this, captured](PracticeLibrary3::Outcome<PracticeLibrary3::Done> outcome) {
                     if (outcome.failure) {
                         problem_ = pick("保存失败，请重试。", "Could not save. Try again.") + QStringLiteral(" ") +
                                    described(outcome.failure);
                         // `saved_` keeps its earlier value here, and neither `onSaved` nor
                         // `saved` runs for a failed write.
                         setWriting(false);
                         return;
                     }
                     // Set before the callbacks so that they already find `kept()` true.
                     // `writing_` drops only after them, so a `keep` called from inside one
                     // returns at once.
                     saved_ = captured;
                     if (onSaved) onSaved(captured);
                     emit saved();
                     setWriting(false);
                 });
}

// ---- Shelf ----

PracticeShelfModel3::PracticeShelfModel3(QObject* parent) : QObject(parent) {
    // The label depends on the language as well as on the files, and this is the signal it
    // notifies through.
    connect(&frame::StudioLanguage::shared(), &frame::StudioLanguage::englishChanged, this,
            &PracticeShelfModel3::filesChanged);
}

// Takes the first piece as the date and drops the last: "D · A · B · Z" gives title "A · B" and
// date "D", so a title may itself contain the separator. "A · B" has only two pieces and becomes
// the title whole, with no date.
PracticeShelfModel3::RowTitle PracticeShelfModel3::rowTitle(const QString& stem) {
    const QString dot = QStringLiteral(" · ");
    const QStringList pieces = stem.split(dot);
    if (pieces.size() < 3) return {stem, {}};
    return {pieces.mid(1, pieces.size() - 2).join(dot), pieces.front()};
}

QVariantList PracticeShelfModel3::rows() const {
    QVariantList list;
    for (const fs::path& file : files_) {
        const RowTitle row = rowTitle(QString::fromStdString(file.stem().string()));
        // `file` carries the full path, the form that `select` and `load` turn back into a path.
        list.append(QVariantMap{{"file", QString::fromStdString(file.string())}, {"title", row.title}, {"date", row.date}});
    }
    return list;
}

QString PracticeShelfModel3::label() const {
    return pick("我的作品", "My pieces") + QStringLiteral(" · ") + QString::number(count());
}

// Lists again on each call, even when the shelf is already visible; only the signal is limited to
// a real change.
void PracticeShelfModel3::appear() {
    if (!visible_) {
        visible_ = true;
        emit visibleChanged();
    }
    const auto library = practiceLibrary3();
    library->run([library] { return library->list(); }, this,
                 [this](PracticeLibrary3::Outcome<std::vector<fs::path>> outcome) {
                     // A failed listing empties the shelf, replacing rows from an earlier one.
                     files_ = outcome.value ? std::move(*outcome.value) : std::vector<fs::path>{};
                     emit filesChanged();
                 });
}

void PracticeShelfModel3::disappear() {
    if (!visible_) return;
    visible_ = false;
    emit visibleChanged();
}

void PracticeShelfModel3::select(const QString& file) {
    selection_ = fs::path(file.toStdString());
    emit selectionChanged();
}

void PracticeShelfModel3::dismiss() {
    if (!selection_) return;
    selection_.reset();
    emit selectionChanged();
}

void PracticeShelfModel3::setReading(bool reading) {
    if (reading_ == reading) return;
    reading_ = reading;
    emit readingChanged();
}

void PracticeShelfModel3::setError(QString error) {
    if (error_ == error) return;
    error_ = std::move(error);
    emit errorChanged();
}

// Visibility is tested when the read ends, not when it starts: a shelf hidden by then drops the
// piece, yet a failure is still recorded in `error_`.
void PracticeShelfModel3::load(const QString& file) {
    if (reading_) return;
    setError({});
    setReading(true);
    const auto library = practiceLibrary3();
    const fs::path path(file.toStdString());
    library->run([library, path] { return library->read(path); }, this,
                 [this](PracticeLibrary3::Outcome<Opus> outcome) {
                     if (outcome.failure) {
                         setError(pick("无法打开这份练习。", "Could not open this copy.") + QStringLiteral(" ") +
                                  described(outcome.failure));
                     } else if (visible_) {
                         if (open) open(*outcome.value);
                         emit opened(QString::fromStdString(outcome.value->id.text()));
                         emit openedProject(QString::fromStdString(std::string(outcome.value->data3().view())));
                     }
                     // Reached after failure, opening and dropping alike. Coming last, it also
                     // makes a `load` started from one of the handlers above return without
                     // effect.
                     setReading(false);
                 });
}

}  // namespace quillmar::learning
