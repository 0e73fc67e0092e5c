/*
 * Runs one lesson on screen: it owns the desk the learner edits, a second desk for hearing the
 * piece as it was, and an idea session that prepares the plug-in lesson's variation. A change on
 * the learner's desk goes through watch() to reassess(), which updates the assessment and emits
 * completed() when the lesson is first earned. Nearly everything the view reads is worked out on
 * demand from the desks and the assessment, and changed() tells it to read again. The three
 * sources share the speakers, so each method that starts one first stops the other two.
 */
#include "learning/LessonExercise3.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "core/Catalogue.h"
#include "core/Failure.h"
#include "core/Lang.h"
#include "core/Text.h"
#include "desk/Desk3.h"
#include "desk/DeskPresentation3.h"
#include "frame/Language.h"
#include "ideas/ArrangementPlugin3.h"
#include "ideas/Candidate3.h"
#include "ideas/IdeaSession3.h"
#include "ideas/Selection3.h"
#include "learning/PracticeLibrary3.h"

namespace quillmar::learning {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// The desks are built from the members attempt_ and device_, because the parameters of the same
// purpose have been moved from. Services are copied to both desks for the same reason: the second
// still needs them.
LessonExercise3::LessonExercise3(LessonAttempt3 attempt, std::string device, bool allDone,
                                 PracticeGuard3* protection, desk::DeskServices3 services, QObject* parent)
    : QObject(parent),
      attempt_(std::move(attempt)),
      device_(std::move(device)),
      allDone_(allDone),
      protection_(protection),
      d_(attempt_.desk(device_, services)),
      before_(attempt_.desk(device_, services)),
      session_(sessions() ? sessions()() : nullptr) {
    // Covers both an unset maker and one that returns null, so session_ is never null afterwards
    // and the rest of the class uses it unchecked.
    if (!session_) session_ = std::make_unique<ideas::IdeaSession3>();
    watch();
}

// Returns a reference to one shared function object, so assigning to it changes the session that
// exercises built later will use; existing ones keep theirs.
std::function<std::unique_ptr<ideas::IdeaSession3>()>& LessonExercise3::sessions() {
    static std::function<std::unique_ptr<ideas::IdeaSession3>()> maker;
    return maker;
}

// The desks are held by shared pointers and may outlive this object, so playback is stopped
// explicitly rather than left to their destruction.
LessonExercise3::~LessonExercise3() {
    d_->stop();
    before_->stop();
}

void LessonExercise3::setAllDone(bool allDone) {
    if (allDone_ == allDone) return;
    allDone_ = allDone;
    emit changed();
}

void LessonExercise3::watch() {
    const auto& s = d_->session();
    // Taken before connecting, so the first signal is compared with the starting state and not
    // mistaken for an edit.
    seenRevision_ = s.scoreRevision();
    seenFocus_ = s.current().focus;
    seenAt_ = s.current().at;
    // One signal covers edits, focus changes and playhead moves, so the handler compares three
    // remembered values to find out which it was.
    connect(d_.get(), &desk::Desk3::sessionChanged, this, [this] {
        const auto& now = d_->session();
        const bool revision = now.scoreRevision() != seenRevision_;
        const bool focus = now.current().focus != seenFocus_;
        const bool at = now.current().at != seenAt_;
        // Stored before anything reacts, so a signal raised by the calls below is compared with
        // the new state and doesn't handle the same edit twice.
        seenRevision_ = now.scoreRevision();
        seenFocus_ = now.current().focus;
        seenAt_ = now.current().at;
        if (revision) {
            before_->stop();
            if (protection_) protection_->edit(now.current().score, attempt_.baseline());
        }
        const Lesson3 l = attempt_.lesson();
        // Only these three lessons are judged by the cursor. For the others a moving playhead
        // skips the assessment, which compares whole scores and would otherwise run throughout
        // playback.
        const bool playheadMatters = l == Lesson3::listen || l == Lesson3::select || l == Lesson3::tone;
        if (revision || focus || (at && playheadMatters)) reassess();
        emit changed();
    });
    // Both desks are watched because progress, position and the error lines may come from either
    // one.
    for (desk::Desk3* desk : {d_.get(), before_.get()}) {
        connect(desk, &desk::Desk3::playingChanged, this, &LessonExercise3::changed);
        connect(desk, &desk::Desk3::errorChanged, this, &LessonExercise3::changed);
        connect(desk, &desk::Desk3::playbackFailureChanged, this, &LessonExercise3::changed);
        connect(desk, &desk::Desk3::modalChanged, this, &LessonExercise3::changed);
        connect(&desk->presentation(), &desk::DeskPresentation3::progressChanged, this, &LessonExercise3::changed);
    }
    // The second desk only refreshes the view; it is never assessed, so playing the original can't
    // earn a lesson.
    connect(before_.get(), &desk::Desk3::sessionChanged, this, &LessonExercise3::changed);
    // Whether undo is offered depends on the panel, a modal and the desk's history, so every
    // change also tells the edit source to look again.
    connect(this, &LessonExercise3::changed, &source_, &frame::EditSource3::editTargetChanged);
    connect(session_.get(), &ideas::IdeaSession3::busyChanged, this, &LessonExercise3::changed);
    connect(session_.get(), &ideas::IdeaSession3::listeningChanged, this, &LessonExercise3::changed);
    connect(session_.get(), &ideas::IdeaSession3::auditionChanged, this, &LessonExercise3::changed);
    connect(session_.get(), &ideas::IdeaSession3::clipsChanged, this, &LessonExercise3::changed);
}

void LessonExercise3::reassess() {
    ++assessments_;
    // update() returns true only the first time a lesson is earned, so passing again after an undo
    // doesn't repeat completed().
    if (assessment_.update(attempt_, *d_)) emit completed();
    emit changed();
}

// A desk that reports progress counts as running even when it isn't playing yet, so a second press
// on play() stops it instead of starting over.
bool LessonExercise3::running(const desk::Desk3& desk) {
    return desk.playing() || desk.presentation().progress().has_value();
}

std::optional<double> LessonExercise3::progress() const {
    if (const auto p = d_->presentation().progress()) return p;
    return before_->presentation().progress();
}

QVariant LessonExercise3::progressValue() const {
    const auto p = progress();
    return p ? QVariant(*p) : QVariant();
}

QString LessonExercise3::position() const {
    const desk::Desk3& heard = running(*before_) ? *before_ : *d_;
    // The piece has four beats to a bar and beats count from 0: a cursor at 6.5 floors to 6,
    // leaves 2 and shows as beat 3.
    const int beat = static_cast<int>(static_cast<long long>(std::floor(heard.cursor())) % 4) + 1;
    char text[32];
    std::snprintf(text, sizeof text, "%02d · %d", heard.bar() + 1, beat);
    return QString::fromUtf8(text);
}

bool LessonExercise3::canUndo() { return attempt_.lesson() != Lesson3::listen && commands().canUndo; }
bool LessonExercise3::canRedo() { return attempt_.lesson() != Lesson3::listen && commands().canRedo; }
QString LessonExercise3::undoTitle() { return q(commands().undoTitle); }
QString LessonExercise3::redoTitle() { return q(commands().redoTitle); }

QString LessonExercise3::undoLabel() const {
    return attempt_.lesson() == Lesson3::undo ? QString::fromUtf8(tr2("撤销", "Undo")) : QString();
}

QString LessonExercise3::hintText() const { return q(learning::hint(attempt_.lesson())); }
QString LessonExercise3::whyText() const { return q(learning::why(attempt_.lesson())); }
QString LessonExercise3::studioPathText() const { return q(studioPath(attempt_.lesson())); }
QString LessonExercise3::studioLine() const {
    return q(std::string(tr2("回到制作台 · ", "In Studio · ")) + studioPath(attempt_.lesson()));
}

// The list keeps the order of allPianoVoices, since chooseVoice() takes a position in that same
// array.
QStringList LessonExercise3::voices() const {
    QStringList list;
    for (PianoVoice v : allPianoVoices) list << q(std::string(title(v, Lang::english())));
    return list;
}

void LessonExercise3::chooseVoice(int index) {
    if (index < 0 || index >= static_cast<int>(allPianoVoices.size())) return;
    const auto& s = d_->session();
    const auto& parts = *s.current().score.parts;
    const int k = d_->index();
    if (k < 0 || k >= static_cast<int>(parts.size())) return;
    // The part is copied, changed and handed to apply(), so the new voice goes through the desk
    // like any other edit and comes back through watch().
    document::Part3 part = parts.at(static_cast<std::size_t>(k));
    part.piano = allPianoVoices.at(static_cast<std::size_t>(index));
    d_->apply(part);
}

QString LessonExercise3::stageLine() const {
    return q("0" + std::to_string(stageNumber(attempt_.lesson())) + "  ·  " + stageName(attempt_.lesson()));
}

QString LessonExercise3::titleText() const { return q(title(attempt_.lesson())); }
QString LessonExercise3::lessonName() const { return q(std::string(rawValue(attempt_.lesson()))); }
QString LessonExercise3::goalText() const { return q(goal(attempt_.lesson())); }

QString LessonExercise3::feedbackText() const {
    // Only the place lesson ever sets a placement; in the others it stays waiting, which has no
    // text.
    const auto text = feedback(assessment_.placement);
    return text ? q(*text) : QString();
}

void LessonExercise3::setHint(bool on) {
    if (hint_ == on) return;
    hint_ = on;
    emit changed();
}

// Passing hides the hint without clearing the learner's wish, so it shows again if an edit undoes
// the pass.
bool LessonExercise3::hintShown() const { return hint_ && !assessment_.passed; }

void LessonExercise3::setPanel(bool open) {
    if (panel_ == open) return;
    // Opening silences the original and rewinds the learner's desk; closing changes only the flag.
    // While the panel is open, ownsHistory() is false.
    if (open) {
        before_->stop();
        d_->seek(0);
    }
    panel_ = open;
    emit changed();
}

bool LessonExercise3::ownsHistory() const {
    return attempt_.lesson() != Lesson3::listen && !panel_ && !d_->modal();
}

bool LessonExercise3::originalShown() const {
    return d_->session().current().score != before_->session().current().score;
}

QString LessonExercise3::errorLine() const {
    // The learner's own desk comes first; the second desk's error shows only when the first has
    // none.
    const std::string e = !d_->error().empty() ? d_->error() : before_->error();
    return e.empty() ? QString() : q(frame::displayStatus(e));
}

QString LessonExercise3::statusLine() const {
    // The order of these checks is the priority: a playback failure hides all advice, and the
    // later lines appear only when no earlier one applies.
    const auto& failure = d_->playbackFailure() ? d_->playbackFailure() : before_->playbackFailure();
    if (failure)
        return q(frame::displayStatus(*failure) + " " +
                 tr2("再点一次播放，或返回课程。", "Try playback again or return to Lessons."));
    const Lesson3 l = attempt_.lesson();
    // These two lessons need the right setting and then a bar of listening, so a met goal without
    // a pass means that only playing is left.
    if ((l == Lesson3::select || l == Lesson3::tone) && !assessment_.passed && attempt_.achieved(*d_))
        return QString::fromUtf8(tr2("点播放，听完一小节。", "Press Play and listen through one bar."));
    if (assessment_.earned && !assessment_.passed)
        return QString::fromUtf8(tr2("完成标记还在，你可以继续尝试。", "You still have your checkmark. Keep experimenting."));
    // Waits until the learner has something to undo. The undo lesson is left out because its desk
    // starts with an edit already made, and the place lesson because it has its own feedback.
    if (!assessment_.passed && l != Lesson3::undo && l != Lesson3::place && d_->session().commands().peek(false) != nullptr && !hint_)
        return QString::fromUtf8(tr2("再试一次，或点下方提示。", "Try once more or open the hint below."));
    return {};
}

bool LessonExercise3::whyShown() const { return attempt_.lesson() != Lesson3::place && !assessment_.passed; }

QString LessonExercise3::nextLabel() const {
    return QString::fromUtf8(allDone_ ? tr2("完成", "Finish") : tr2("下一课", "Next lesson"));
}

void LessonExercise3::setZoom(int zoom) {
    if (zoom_ == zoom) return;
    zoom_ = zoom;
    emit changed();
}

void LessonExercise3::setPattern(const QString& text) {
    const std::string t = text.toStdString();
    if (pattern_ == t) return;
    pattern_ = t;
    emit changed();
}

double LessonExercise3::masterGain() const {
    // While the slider is being dragged gain_ holds the value shown; otherwise the score's own
    // value is used.
    return gain_ ? *gain_ : d_->session().current().score.master.gainDB;
}

QString LessonExercise3::gainReadout() const {
    const double value = masterGain();
    return q(std::string(tr2("增益 dB", "Gain dB")) + "   " + text::fixed(value, 1, true));
}

document::EditTarget3 LessonExercise3::commands() {
    // Both callbacks capture this object, so a target must not be used after the exercise is gone.
    return document::EditTarget3::score(
        d_, [this] { return ownsHistory(); }, [this] { session_->reset(); });
}

void LessonExercise3::play() {
    session_->stop();
    before_->stop();
    if (running(*d_)) {
        d_->stop();
    } else {
        // Each start is from the beginning, so reaching the second bar means that the whole first
        // bar has been played.
        d_->seek(0);
        d_->bounce("play");
    }
    emit changed();
}

void LessonExercise3::original() {
    d_->stop();
    session_->stop();
    if (running(*before_)) {
        before_->stop();
    } else {
        before_->seek(0);
        before_->bounce("play");
    }
    emit changed();
}

void LessonExercise3::step(bool forward) {
    const auto target = commands();
    if (forward ? target.canRedo : target.canUndo) target.step(forward);
}

void LessonExercise3::setPhase(int phase) {
    // Sessions are stopped here but not reset, unlike in leave(), and every phase other than 2 is
    // ignored.
    if (phase != 2) return;
    d_->stop();
    before_->stop();
    session_->stop();
}

void LessonExercise3::leave() {
    d_->stop();
    before_->stop();
    session_->reset();
}

void LessonExercise3::moveGain(double db) {
    // A value that isn't a number would pass through both the rounding and the clamp, so it is
    // dropped here.
    if (!std::isfinite(db)) return;
    // Snaps to half decibels within -12 to 0: -3.3 doubles to -6.6, rounds to -7 and gives -3.5.
    // The score isn't touched, so a drag makes no edits.
    gain_ = std::clamp(std::round(db * 2) / 2, -12.0, 0.0);
    emit changed();
}

void LessonExercise3::releaseGain() {
    // A release with no move before it installs nothing, so it adds no edit.
    if (!gain_) return;
    document::Opus project = d_->session().current().score;
    project.master.gainDB = *gain_;
    // Cleared before install(), so anything that reads masterGain() while the desk reports the
    // change gets the score's value, not the dragged one.
    gain_.reset();
    d_->install(std::move(project));
    emit changed();
}

void LessonExercise3::addAnswer(int pitch) {
    // Nothing is emitted here: a note that is added comes back through the desk's signal, which
    // reassesses and refreshes the view.
    if (assessment_.passed || assessment_.placement == LessonAttempt3::Placement::originalChanged) return;
    attempt_.addAnswer(pitch, *d_);
}

QObject* LessonExercise3::deskObject() const { return d_.get(); }
QObject* LessonExercise3::protectionObject() const { return protection_; }

void LessonExercise3::kept() {
    if (protection_) protection_->kept(d_->session().current().score, attempt_.baseline());
}

QObject* LessonExercise3::beforeObject() const { return before_.get(); }
QObject* LessonExercise3::sessionObject() const { return session_.get(); }

bool LessonExercise3::prepared() const { return session_->current() != nullptr; }

QString LessonExercise3::keptText() const {
    if (!assessment_.passed) return {};
    // The score alone tells the two choices apart: equal to the baseline means the original was
    // kept.
    return QString::fromUtf8(d_->session().current().score == attempt_.baseline()
                                 ? tr2("你保留了原版。", "You kept the original.")
                                 : tr2("你保留了变奏。", "You kept the variation."));
}

QString LessonExercise3::placementName() const {
    switch (assessment_.placement) {
    case LessonAttempt3::Placement::waiting: return QStringLiteral("waiting");
    case LessonAttempt3::Placement::originalChanged: return QStringLiteral("originalChanged");
    case LessonAttempt3::Placement::wrongBar: return QStringLiteral("wrongBar");
    case LessonAttempt3::Placement::wrongBeat: return QStringLiteral("wrongBeat");
    case LessonAttempt3::Placement::filled: return QStringLiteral("filled");
    }
    return {};
}

bool LessonExercise3::canPrepare() const {
    // Assessment::choose() refuses unless the desk holds the baseline, so preparing on an edited
    // piece would give a variation that can't be kept.
    return !session_->busy() && d_->session().current().score == attempt_.baseline();
}

void LessonExercise3::prepare() {
    if (!canPrepare()) return;
    before_->stop();
    d_->seek(0);
    d_->setError("");
    const document::Opus& baseline = attempt_.baseline();
    try {
        if (baseline.parts->empty()) throw Failure::invalid();
        // The revision, bars 0 to 4 and first part must match LessonAttempt3::scope(), or choose()
        // refuses the result.
        ideas::Selection3 scope(baseline, d_->session().scoreRevision().text(), 0, 4, {baseline.parts->front().id});
        const ideas::ArrangementPlugin3 plugin = ideas::ArrangementPlugin3::example();
        session_->generate(d_->session().current().score, scope, plugin);
    } catch (const std::exception& e) {
        d_->setError(e.what());
    }
    emit changed();
}

void LessonExercise3::listen() {
    d_->stop();
    before_->stop();
    if (session_->listening())
        session_->stop();
    else
        session_->play(d_->device(), false);
    emit changed();
}

bool LessonExercise3::canChoose() const { return session_->canKeep() && !session_->listening(); }

void LessonExercise3::keep(bool variation) {
    const ideas::Candidate3* candidate = session_->candidate();
    if (!canChoose() || !candidate) return;
    // Copied because the pointer belongs to the session, while choose() goes on to change the desk
    // that the session's signals are tied to.
    const ideas::Candidate3 chosen = *candidate;
    using Choice = LessonAttempt3::Assessment::Choice;
    try {
        // The candidate's own identifier is passed as the one heard, so canChoose() above is what
        // holds back a variation not yet ready to keep.
        if (assessment_.choose(variation ? Choice::variation : Choice::original, attempt_, *d_, chosen, chosen.id))
            emit completed();
    } catch (const std::exception& e) {
        d_->setError(e.what());
    }
    // Runs after success and failure alike, so after a refusal the variation has to be prepared
    // again; the reason stays in the desk's error.
    session_->reset();
    emit changed();
}

}  // namespace quillmar::learning
