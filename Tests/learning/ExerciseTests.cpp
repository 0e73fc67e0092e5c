// The lesson runner on real exercise desks over fakes: the Original button, the actions row, the Edit
// menu target, the assessment triggers, the phases, the master slider and the plug-in lesson's gates.
#include <gtest/gtest.h>

#include <functional>

#include <QCoreApplication>

#include "core/Lang.h"
#include "desk/Desk3.h"
#include "desk/DeskPresentation3.h"
#include "desk/fake/EditGroupSeam.h"
#include "desk/fake/FakeDeskServices3.h"
#include "ideas/IdeaSession3.h"
#include "learning/LessonExercise3.h"
#include "support/CommaLocale.h"

namespace quillmar::learning {
namespace {

using desk::Desk3;
using document::Opus;
using document::Part3;

// Puts the language back when the scope ends. `was` is initialised before the body sets the new
// value, so it holds the earlier one, and nested guards unwind in reverse order: a Chinese guard
// inside an English one returns to English first.
struct Language {
    explicit Language(bool english) : was(Lang::english()) { Lang::setEnglish(english); }
    ~Language() { Lang::setEnglish(was); }
    bool was;
};

// `fakes` has to be declared before `ex`: the exercise is built from its services, and members are
// destroyed in reverse order, so the services outlive both desks.
struct Runner {
    desk::testing::FakeDeskServices3 fakes;
    LessonExercise3 ex;
    int completions = 0;

    explicit Runner(Lesson3 lesson, bool allDone = false)
        : ex(LessonAttempt3(lesson), "", allDone, nullptr, fakes.services()) {
        QObject::connect(&ex, &LessonExercise3::completed, [this] { ++completions; });
    }
    // No render thread outlives the test.
    ~Runner() {
        // Both desks are stopped before the wait, so that neither is still playing while the
        // renders are awaited one by one. The queued events then run while the desks and fakes
        // still exist, since members are destroyed only after this body.
        ex.d().stop();
        ex.before().stop();
        for (std::size_t i = 0; i < fakes.renderer->calls(); ++i) EXPECT_TRUE(fakes.renderer->waitForEnd(i));
        QCoreApplication::processEvents();
    }
    Desk3& d() { return ex.d(); }
    const Opus& project() { return d().session().current().score; }
    // Changes a copy of part `k` and hands the whole part to the desk, so the edit takes the
    // desk's own path and can be undone. An index past the last part throws from `at`.
    void edit(std::size_t k, const std::function<void(Part3&)>& change) {
        Part3 p = project().parts->at(k);
        change(p);
        d().apply(p);
    }
};

TEST(LessonRunner, StartsAtItsInitialValues) {
    Language en(true);
    Runner r(Lesson3::tempo);
    EXPECT_EQ(r.ex.stageLine(), QString::fromStdString("01  ·  " + stageName(Lesson3::tempo)));
    EXPECT_EQ(r.ex.zoom(), 1);
    EXPECT_EQ(r.ex.pattern(), "s(\"bd ~ sd ~\")");
    EXPECT_FALSE(r.ex.gain());
    EXPECT_FALSE(r.ex.hint());
    EXPECT_FALSE(r.ex.panel());
    EXPECT_FALSE(r.ex.passed());
    EXPECT_EQ(r.ex.assessments(), 0);
    EXPECT_EQ(r.d().session().current().score, r.ex.before().session().current().score);
    EXPECT_NE(&r.ex.d(), &r.ex.before());
    EXPECT_EQ(r.ex.nextLabel(), "Next lesson");
    EXPECT_EQ(Runner(Lesson3::tempo, true).ex.nextLabel(), "Finish");
    Language zh(false);
    EXPECT_EQ(Runner(Lesson3::tempo, true).ex.nextLabel(), QString::fromUtf8("完成"));
}

TEST(LessonRunner, OriginalOnlyWhileTheProjectDiffers) {
    Runner r(Lesson3::mix);
    EXPECT_FALSE(r.ex.originalShown());
    r.edit(0, [](Part3& p) { p.volume = 0.3; });
    EXPECT_TRUE(r.ex.originalShown());
    // `step(false)` undoes and `step(true)` redoes. The undone edit stays available for redo even
    // though the Original button is gone.
    r.ex.step(false);
    EXPECT_FALSE(r.ex.originalShown());
    EXPECT_TRUE(r.ex.commands().canRedo);
}

TEST(LessonRunner, PlayAndOriginalStopTheOtherDesk) {
    Runner r(Lesson3::mix);
    r.ex.before().setPlaying(true);
    // The cursor is moved off the start so that the check for 0 below proves that playing rewinds.
    r.d().seek(3);
    r.ex.play();
    EXPECT_FALSE(r.ex.before().playing());
    EXPECT_EQ(r.d().cursor(), 0);
    EXPECT_TRUE(LessonExercise3::running(r.d()));
    r.ex.original();
    EXPECT_FALSE(LessonExercise3::running(r.d()));
    EXPECT_TRUE(LessonExercise3::running(r.ex.before()));
    r.ex.play();
    EXPECT_FALSE(LessonExercise3::running(r.ex.before()));
    r.ex.play();  // running: stops
    EXPECT_FALSE(LessonExercise3::running(r.d()));
    // Three renders began, each on a thread of its own.
    EXPECT_TRUE(r.fakes.renderer->waitForCalls(3));
}

TEST(LessonRunner, ListenNeverPublishesAndAPanelWithdraws) {
    Runner listen(Lesson3::listen);
    EXPECT_FALSE(listen.ex.ownsHistory());
    Runner r(Lesson3::mix);
    r.edit(0, [](Part3& p) { p.volume = 0.3; });
    EXPECT_TRUE(r.ex.ownsHistory());
    EXPECT_TRUE(r.ex.commands().canUndo);
    r.ex.setPanel(true);
    EXPECT_FALSE(r.ex.ownsHistory());
    EXPECT_FALSE(r.ex.commands().canUndo);
    // With the panel open the step is ignored: the volume edit is still in the project, so the
    // Original button still shows.
    r.ex.step(false);
    EXPECT_TRUE(r.ex.originalShown());
    r.ex.setPanel(false);
    EXPECT_TRUE(r.ex.commands().canUndo);
}

TEST(LessonRunner, PanelOpeningStopsAndSeeks) {
    Runner r(Lesson3::strudel);
    r.ex.before().setPlaying(true);
    r.d().seek(5);
    r.d().setPlaying(true);
    // The pattern is set before the panel opens, to show that neither opening nor closing it
    // resets the text.
    r.ex.setPattern("s(\"hh*4\")");
    r.ex.setPanel(true);
    EXPECT_FALSE(r.ex.before().playing());
    EXPECT_FALSE(r.d().playing());
    EXPECT_EQ(r.d().cursor(), 0);
    r.ex.setPanel(false);
    EXPECT_EQ(r.ex.pattern(), "s(\"hh*4\")");
}

TEST(LessonRunner, PlayheadReassessesOnlyTheListeningLessons) {
    // `expected` is the assessment count after a seek alone. The focus change that follows adds
    // one in each lesson, so listen goes from 1 to 2 and tempo from 0 to 1.
    struct Case {
        Lesson3 lesson;
        int expected;
    };
    for (const Case& c : {Case{Lesson3::listen, 1}, Case{Lesson3::select, 1}, Case{Lesson3::tone, 1},
                          Case{Lesson3::tempo, 0}, Case{Lesson3::mix, 0}, Case{Lesson3::master, 0}}) {
        Runner r(c.lesson);
        r.d().seek(2);
        EXPECT_EQ(r.ex.assessments(), c.expected) << rawValue(c.lesson);
        const auto& parts = *r.project().parts;
        // Picks whichever of the first two parts is not focused, so that the focus really changes.
        r.d().setFocus(parts.at(0).id == r.d().session().current().focus ? parts.at(1).id : parts.at(0).id);
        EXPECT_EQ(r.ex.assessments(), c.expected + 1) << rawValue(c.lesson);
    }
}

TEST(LessonRunner, PassedThenEditedBackKeepsTheCheckmark) {
    Language en(true);
    Runner r(Lesson3::mix);
    // Copied before the edit, because `project()` refers to the desk's current score and would
    // give the new volume afterwards.
    const double volume = r.project().parts->at(1).volume;
    r.edit(1, [](Part3& p) { p.volume = 0.6; });
    EXPECT_TRUE(r.ex.passed());
    EXPECT_EQ(r.completions, 1);
    EXPECT_FALSE(r.ex.whyShown());
    r.edit(1, [volume](Part3& p) { p.volume = volume; });
    EXPECT_FALSE(r.ex.passed());
    EXPECT_EQ(r.ex.statusLine(), "You still have your checkmark. Keep experimenting.");
    // Passing a second time must not emit `completed` again, so the count stays at 1.
    r.edit(1, [](Part3& p) { p.volume = 0.6; });
    EXPECT_EQ(r.completions, 1);
}

TEST(LessonRunner, StatusLineRules) {
    Language en(true);
    Runner r(Lesson3::mix);
    EXPECT_EQ(r.ex.statusLine(), "");
    r.edit(0, [](Part3& p) { p.volume = 0.3; });
    EXPECT_EQ(r.ex.statusLine(), "Try once more or open the hint below.");
    // Opening the hint silences the "try once more" line, but a playback failure is still reported
    // while the hint is open.
    r.ex.setHint(true);
    EXPECT_TRUE(r.ex.hintShown());
    EXPECT_EQ(r.ex.statusLine(), "");
    r.ex.before().setPlaybackFailure("boom");
    EXPECT_TRUE(r.ex.statusLine().endsWith(" Try playback again or return to Lessons.")) << r.ex.statusLine().toStdString();
}

TEST(LessonRunner, BackgroundStopsEverythingInactiveNothing) {
    Runner r(Lesson3::mix);
    r.d().setPlaying(true);
    r.ex.before().setPlaying(true);
    // Phase 1 leaves both desks playing, while phase 2 stops both.
    r.ex.setPhase(1);
    EXPECT_TRUE(r.d().playing());
    EXPECT_TRUE(r.ex.before().playing());
    r.ex.setPhase(2);
    EXPECT_FALSE(r.d().playing());
    EXPECT_FALSE(r.ex.before().playing());
}

TEST(LessonRunner, EditMenuTargetActsOnTheLessonDeskOnly) {
    Runner r(Lesson3::mix);
    r.edit(0, [](Part3& p) { p.volume = 0.3; });
    // The commands belong to the state they were taken from. After the next edit the old `step`
    // does nothing: the volume stays at 0.2 instead of going back to 0.3.
    const auto stale = r.ex.commands();
    r.edit(0, [](Part3& p) { p.volume = 0.2; });
    stale.step(false);
    EXPECT_DOUBLE_EQ(r.project().parts->at(0).volume, 0.2);
    {
        // While an edit group is open there is nothing to undo. The inner scope closes the group
        // before fresh commands are taken, and those undo 0.2 to 0.3.
        desk::testing::EditGroupSeam group(r.d());
        const auto held = r.ex.commands();
        EXPECT_FALSE(held.canUndo);
    }
    const auto fresh = r.ex.commands();
    ASSERT_TRUE(fresh.canUndo);
    fresh.step(false);
    EXPECT_DOUBLE_EQ(r.project().parts->at(0).volume, 0.3);
}

TEST(LessonRunner, MasterSliderCommitsOnRelease) {
    // The readout has to keep its decimal point, "-3.5", whatever separator the locale uses.
    testing::CommaLocale comma;
    Language en(true);
    Runner r(Lesson3::master);
    // A release without a move must not leave an undo step.
    r.ex.releaseGain();
    EXPECT_FALSE(r.ex.commands().canUndo);
    // The slider's upper limit is 0 dB, so a move to 4 is held at 0.
    r.ex.moveGain(4);
    EXPECT_EQ(*r.ex.gain(), 0);
    r.ex.moveGain(-3.5);
    EXPECT_EQ(r.ex.gainReadout(), "Gain dB   -3.5");
    // During the drag the value lives only in `gain()`. The release writes it to the project as
    // one edit and empties `gain()`, after which the readout shows the same number from the
    // project.
    EXPECT_EQ(r.project().master.gainDB, 0);
    r.ex.releaseGain();
    EXPECT_FALSE(r.ex.gain());
    EXPECT_EQ(r.project().master.gainDB, -3.5);
    EXPECT_EQ(r.ex.gainReadout(), "Gain dB   -3.5");
    EXPECT_TRUE(r.ex.commands().canUndo);
    EXPECT_EQ(r.completions, 1);
}

TEST(LessonRunner, PrepareOnlyOnTheUntouchedPiece) {
    Runner r(Lesson3::plugins);
    EXPECT_TRUE(r.ex.canPrepare());
    r.edit(0, [](Part3& p) { p.volume = 0.3; });
    EXPECT_FALSE(r.ex.canPrepare());
    // The gate depends on the piece and not on its history: undoing the edit opens it again.
    r.ex.step(false);
    EXPECT_TRUE(r.ex.canPrepare());
    EXPECT_FALSE(r.ex.canChoose());
    r.ex.keep(true);  // nothing heard: nothing happens
    EXPECT_FALSE(r.ex.passed());
    EXPECT_EQ(r.project(), r.ex.attempt().baseline());
}

TEST(LessonRunner, ProgressOfTheLessonDeskWinsAndPositionOfTheHeardDesk) {
    Runner r(Lesson3::mix);
    EXPECT_FALSE(r.ex.progress());
    // The lesson desk has no progress yet, so the original desk's 0.7 is shown until the lesson
    // desk reports its own 0.2.
    r.ex.before().presentation().setProgress(0.7);
    EXPECT_EQ(*r.ex.progress(), 0.7);
    r.d().presentation().setProgress(0.2);
    EXPECT_EQ(*r.ex.progress(), 0.2);
    r.d().presentation().setProgress(std::nullopt);
    r.ex.before().presentation().setProgress(std::nullopt);
    // With four beats to a bar, beat 4.5 lies in the second bar on its first beat, "02 · 1". Beat
    // 2.2 is the third beat of the first bar, "01 · 3".
    r.d().seek(4.5);
    EXPECT_EQ(r.ex.position(), QString::fromUtf8("02 · 1"));
    // Moving the silent original desk does not change the position shown; it counts only once that
    // desk plays.
    r.ex.before().seek(2.2);
    EXPECT_EQ(r.ex.position(), QString::fromUtf8("02 · 1"));
    r.ex.before().setPlaying(true);
    EXPECT_EQ(r.ex.position(), QString::fromUtf8("01 · 3"));
}

TEST(LessonRunner, UndoButtonsFollowTheTarget) {
    Language en(true);
    Runner listen(Lesson3::listen);
    EXPECT_FALSE(listen.ex.canUndo());
    Runner undo(Lesson3::undo);
    EXPECT_EQ(undo.ex.undoLabel(), "Undo");
    Runner r(Lesson3::mix);
    EXPECT_EQ(r.ex.undoLabel(), "");
    EXPECT_FALSE(r.ex.canUndo());
    r.edit(0, [](Part3& p) { p.volume = 0.3; });
    EXPECT_TRUE(r.ex.canUndo());
    EXPECT_FALSE(r.ex.canRedo());
    EXPECT_EQ(r.ex.undoTitle().toStdString(), r.d().undoTitle());
    r.ex.step(false);
    EXPECT_TRUE(r.ex.canRedo());
    r.ex.step(true);
    EXPECT_DOUBLE_EQ(r.project().parts->at(0).volume, 0.3);
}

TEST(LessonRunner, VoicePickerIsOneUndoStep) {
    Runner r(Lesson3::tone);
    ASSERT_EQ(r.ex.voices().size(), 10);
    const auto focused = r.d().index();
    r.ex.chooseVoice(4);
    EXPECT_EQ(r.project().parts->at(static_cast<std::size_t>(focused)).piano, PianoVoice::felt);
    // The ten voices are numbered from 0, so 99 is out of range and is ignored. If it had added an
    // undo step, the single step below would not get back to the baseline.
    r.ex.chooseVoice(99);
    r.ex.step(false);
    EXPECT_EQ(r.project(), r.ex.attempt().baseline());
    EXPECT_FALSE(r.ex.canUndo());
}

TEST(LessonRunner, AnswerButtonsStopAfterPassing) {
    Runner r(Lesson3::place);
    r.ex.addAnswer(60);
    EXPECT_TRUE(r.ex.passed());
    // A copy, not a reference, since `project()` follows the desk and would otherwise be compared
    // with itself.
    const Opus passed = r.project();
    r.ex.addAnswer(62);
    EXPECT_EQ(r.project(), passed);
}

}  // namespace
}  // namespace quillmar::learning
