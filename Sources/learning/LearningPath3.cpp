/*
 * Runs the index, one lesson and the duet as a set of pages, with progress kept in stored
 * settings. open() builds an attempt, gives its baseline to the guard and creates the exercise;
 * when that reports completion, the progress text is rewritten and the setting's signal refreshes
 * the pages. leave() goes straight to exit() or, with edits pending, waits for keepPlaying(),
 * discard() or saveThenLeave(). Changes in the settings, the duet session and the guard all end in
 * changed(), and the getters work out their answers on demand.
 */
#include "learning/LearningPath3.h"

#include <utility>

#include "core/Lang.h"
#include "frame/PreferenceHistory3.h"
#include "learning/DuetView3.h"
#include "learning/LessonExercise3.h"
#include "platform/defaults/Defaults.h"

namespace quillmar::learning {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }
QString say(const char* zh, const char* en) { return QString::fromUtf8(tr2(zh, en)); }
QString id(Lesson3 lesson) { return QString::fromLatin1(rawValue(lesson).data(), static_cast<int>(rawValue(lesson).size())); }

}  // namespace

LearningPathModel3::LearningPathModel3(QObject* parent)
    : QObject(parent),
      done_(std::make_unique<frame::TrackedSetting3>(platform::defaults(), QString::fromLatin1(progressDoneKey.data()),
                                                     frame::TrackedSetting3::Kind::text, QString())),
      recent_(std::make_unique<frame::TrackedSetting3>(platform::defaults(),
                                                       QString::fromLatin1(progressCurrentKey.data()),
                                                       frame::TrackedSetting3::Kind::text, QString())) {
    connect(done_.get(), &frame::TrackedSetting3::valueChanged, this, [this] {
        if (exercise_) exercise_->setAllDone(!progress().next());
        emit changed();
    });
    connect(recent_.get(), &frame::TrackedSetting3::valueChanged, this, &LearningPathModel3::changed);
    connect(&duet_, &DuetSession3::draftChanged, this, &LearningPathModel3::changed);
    connect(&duet_, &DuetSession3::savedChanged, this, &LearningPathModel3::changed);
    connect(&protection_, &PracticeGuard3::writingChanged, this, &LearningPathModel3::changed);
    connect(&protection_, &PracticeGuard3::changedChanged, this, &LearningPathModel3::changed);
    // The related lesson is derived from the inputs but notifies through changed(), so an input
    // change has to be passed on to it.
    connect(this, &LearningPathModel3::inputChanged, this, &LearningPathModel3::changed);
}

// The exercise is a child of this object and was given a pointer to protection_. Left to ~QObject
// it would be deleted after the members, so it goes first; with no exercise the delete does
// nothing.
LearningPathModel3::~LearningPathModel3() { delete exercise_.data(); }

void LearningPathModel3::setRelatedTab(int tab) {
    if (relatedTab_ == tab) return;
    relatedTab_ = tab;
    emit inputChanged();
}

void LearningPathModel3::setRelatedInstrument(int instrument) {
    if (relatedInstrument_ == instrument) return;
    relatedInstrument_ = instrument;
    emit inputChanged();
}

void LearningPathModel3::setFirstDuet(bool on) {
    if (firstDuet_ == on) return;
    firstDuet_ = on;
    emit changed();
}

QString LearningPathModel3::page() const {
    if (firstDuet_) return QStringLiteral("duet");
    return attempt_ ? QStringLiteral("lesson") : QStringLiteral("index");
}

QString LearningPathModel3::pageKey() const {
    if (firstDuet_) return QStringLiteral("duet");
    return attempt_ ? q(attempt_->baseline().id.text()) : QString();
}

const LearningProgress3& LearningPathModel3::progress() const {
    // Every published value asks for it; a long stored list is read once per change of its text.
    const QString stored = done_->value().toString();
    // The first call must parse even if the stored text equals the initial progressText_, hence
    // the test for an empty cache. A new text replaces the object in place, so a returned
    // reference must not be held across a change.
    if (!progress_ || stored != progressText_) {
        progress_.emplace(stored.toStdString());
        progressText_ = stored;
    }
    return *progress_;
}

QStringList LearningPathModel3::doneIds() const {
    QStringList list;
    for (Lesson3 lesson : progress().completed) list << id(lesson);
    return list;
}

// Prefers the lesson opened last until it is completed: with "mix" stored, mix is offered until it
// is done, then next() decides. A stored name that matches no lesson also falls through to next().
std::optional<Lesson3> LearningPathModel3::resume() const {
    const LearningProgress3& p = progress();
    if (const auto named = lessonNamed(recent_->value().toString().toStdString()); named && !p.completed.contains(*named))
        return named;
    return p.next();
}

QString LearningPathModel3::resumeId() const {
    const auto lesson = resume();
    return lesson ? id(*lesson) : QString();
}

QString LearningPathModel3::resumeText() const {
    const auto lesson = resume();
    if (!lesson) return {};
    const bool begun = !done_->value().toString().isEmpty() || !recent_->value().toString().isEmpty();
    return (begun ? say("接着练", "Next practice") : say("开始", "Start")) + QStringLiteral(" · ") + q(title(*lesson));
}

QString LearningPathModel3::relatedId() const { return id(related()); }
// An empty resume() also differs from the related lesson, so the suggestion stays visible once
// nothing is left to resume.
bool LearningPathModel3::relatedShown() const { return resume() != related(); }
QString LearningPathModel3::relatedText() const {
    return say("当前工具练习 · ", "For this tool · ") + q(title(related()));
}

bool LearningPathModel3::hasEdits() const {
    return firstDuet_ ? duet_.needsSave() : protection_.hasChanged();
}

QObject* LearningPathModel3::exerciseObject() const { return exercise_.data(); }

void LearningPathModel3::setExercise(LessonExercise3* exercise) {
    // The page that shows the old one goes with this change; it is deleted once the page let go.
    if (exercise_) exercise_->deleteLater();
    exercise_ = exercise;
    if (exercise) connect(exercise, &LessonExercise3::completed, this, &LearningPathModel3::completed);
}

void LearningPathModel3::open(const QString& lesson) {
    if (const auto l = lessonNamed(lesson.toStdString())) open(*l);
}

void LearningPathModel3::open(Lesson3 lesson) {
    recent_->setValue(id(lesson));
    // The attempt comes first, as both the guard's baseline and the exercise are taken from it.
    attempt_.emplace(lesson);
    protection_.begin(attempt_->baseline());
    setExercise(new LessonExercise3(*attempt_, device_.toStdString(), !progress().next(), &protection_,
                                    exerciseServices3(), this));
    emit changed();
}

void LearningPathModel3::completed() {
    // exit() to the index drops the attempt while the old exercise still waits for its deferred
    // deletion, so a late signal can find none.
    if (!attempt_) return;
    LearningProgress3 p = progress();
    p.completed.insert(attempt_->lesson());
    done_->setValue(q(p.storage()));
}

void LearningPathModel3::leave(int destination) {
    if (protection_.writing() || destination < Studio || destination > Next) return;
    if (hasEdits()) {
        destination_ = static_cast<Destination>(destination);
        confirmExit_ = true;
        emit changed();
        return;
    }
    exit(destination);
}

// Carries out the departure without asking, so edits must have been dealt with beforehand. open()
// emits changed() itself, which is why the paths through it return early.
void LearningPathModel3::exit(int destination) {
    saveError_.clear();
    switch (static_cast<Destination>(destination)) {
        case Studio:
            // changed() goes out first because a listener to closeRequested() may end this object;
            // nothing here touches it afterwards.
            emit changed();
            emit closeRequested();
            return;
        case Index:
            protection_.begin(std::nullopt);
            firstDuet_ = false;
            attempt_.reset();
            setExercise(nullptr);
            break;
        case Retry:
            if (attempt_) {
                open(attempt_->lesson());
                return;
            }
            break;
        case Next:
            if (const auto next = progress().next()) {
                open(*next);
                return;
            }
            exit(Index);
            return;
    }
    emit changed();
}

void LearningPathModel3::keepPlaying() {
    confirmExit_ = false;
    emit changed();
}

void LearningPathModel3::discard() {
    confirmExit_ = false;
    // The duet session outlives its page, so it has to be told to drop its changes. A lesson needs
    // no such call: Index, Retry and Next give the guard a new baseline.
    if (firstDuet_) duet_.discardChanges();
    exit(destination_);
}

void LearningPathModel3::saveThenLeave() {
    confirmExit_ = false;
    if (protection_.writing()) {
        emit changed();
        return;
    }
    const bool onDuet = firstDuet_;
    std::optional<Duet3> remembered;
    document::Opus piece;
    if (onDuet) {
        remembered = duet_.draft();
        // The step is set on a copy, so that `remembered` can still equal the draft when the
        // callback compares them.
        Duet3 whole = *remembered;
        whole.step = Duet3::Step::together;
        piece = whole.score(false);
    } else if (protection_.changed()) {
        piece = *protection_.changed();
    } else {
        emit changed();
        return;
    }
    const std::string chosenTitle = attempt_ ? title(attempt_->lesson()) : piece.title;
    // Set before the work starts: while writing is on, leave() and a second saveThenLeave() turn
    // away.
    protection_.setWriting(true);
    saveError_.clear();
    emit changed();
    const auto library = practiceLibrary3();
    library->run([library, piece, chosenTitle] { library->keep(piece, chosenTitle); }, this,
                 [this, onDuet, remembered, piece](PracticeLibrary3::Outcome<PracticeLibrary3::Done> outcome) {
                     if (outcome.failure) {
                         // The attempt and the draft are left as they are and destination_ is not
                         // followed, so the learner can save again.
                         saveError_ = say("保存失败，作品还在这里。请重试。",
                                          "Save failed. Your music is still here. Try again.");
                         protection_.setWriting(false);
                         emit changed();
                         return;
                     }
                     bool unchanged = false;
                     if (onDuet) {
                         // Edits made during the save are not in the kept copy. Only a draft still
                         // equal to the snapshot is marked as saved and left; otherwise the page
                         // stays open with the newer work.
                         unchanged = firstDuet_ && duet_.draft() == *remembered;
                         if (unchanged) duet_.setSaved(*remembered);
                     } else {
                         unchanged = protection_.changed() && *protection_.changed() == piece;
                     }
                     // Cleared before leaving: leaving for the studio may end this centre.
                     protection_.setWriting(false);
                     if (unchanged) exit(destination_);
                     else emit changed();
                 });
}

}  // namespace quillmar::learning
