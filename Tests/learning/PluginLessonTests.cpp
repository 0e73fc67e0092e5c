// The plug-in lesson on real exercise desks: the expected variation, the refusals of `choose`, a kept
// variation as one proposal step, and a desk that refuses the commit.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Failure.h"
#include "core/Lang.h"
#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "ideas/ArrangementHost3.h"
#include "ideas/ArrangementPlugin3.h"
#include "ideas/Candidate3.h"
#include "ideas/Selection3.h"
#include "learning/LessonAttempt3.h"

namespace quillmar::learning {
namespace {

using desk::Desk3;
using document::Opus;
using document::Part3;
using document::StudioAction3;
using document::Tone3;
using ideas::ArrangementHost3;
using ideas::ArrangementPlugin3;
using ideas::Candidate3;
using ideas::Selection3;
using Assessment = LessonAttempt3::Assessment;
using Choice = Assessment::Choice;

// Sets the language flag shared by the whole process and puts the old value back on scope exit, so
// a failed ASSERT that returns early cannot leave the next test in the wrong language.
struct Language {
    explicit Language(bool english) : was(Lang::english()) { Lang::setEnglish(english); }
    ~Language() { Lang::setEnglish(was); }
    // Filled in the initialiser list, before the constructor body switches the language; read any
    // later, it would hold the new value and restore nothing.
    bool was;
};

// One exercise desk over fake services, with the attempt it is judged against. The member order
// matters: `desk` is built from `attempt` and `fakes`, so both come first, and in reverse order
// the desk is released before either of them.
struct Lesson {
    desk::testing::FakeDeskServices3 fakes;
    LessonAttempt3 attempt;
    std::shared_ptr<Desk3> desk;

    explicit Lesson(Lesson3 lesson = Lesson3::plugins) : attempt(lesson), desk(attempt.desk("", fakes.services())) {}

    // Hands out a reference into the live session, so a test that compares across an edit takes a
    // copy first, as `before` does in the refusal test.
    const Opus& project() const { return desk->session().current().score; }
    // The ids are read from the piece and not from the desk, so they hold whatever the test has
    // done to the desk since.
    Uuid piano() const { return attempt.baseline().parts->at(0).id; }
    Uuid guitar() const { return attempt.baseline().parts->at(1).id; }
    // Changes a copy of the desk's current part `k` and applies it as a normal edit. That makes a
    // step `history(false)` can take back and moves the score revision on, which the
    // stale-candidate case depends on.
    void edit(std::size_t k, const std::function<void(Part3&)>& change) {
        Part3 p = project().parts->at(k);
        change(p);
        desk->apply(p);
    }
    // What the idea session prepares: a plug-in over the piece for a phrase of the current revision.
    Candidate3 prepare(const ArrangementPlugin3& plugin, std::int64_t bars = 4, std::set<Uuid> tracks = {}) const {
        // An empty set stands for the phrase the lesson asks for, the piano alone.
        if (tracks.empty()) tracks = {piano()};
        // The notes come from the piece but the revision comes from the desk. After an edit the
        // candidate is therefore still current by revision, even though the desk holds another
        // score.
        const Selection3 scope(attempt.baseline(), desk->session().scoreRevision().text(), 0, bars, tracks);
        return ArrangementHost3::plan(plugin, attempt.baseline(), scope);
    }
    Candidate3 prepare() const { return prepare(ArrangementPlugin3::example()); }
};

// Compares with the state of a newly made assessment, so it proves "unchanged" only when the
// assessment had taken no choice before the call under test.
void expectUntouched(const Assessment& a) {
    EXPECT_FALSE(a.passed);
    EXPECT_FALSE(a.earned);
    EXPECT_FALSE(a.originalRevision);
    EXPECT_FALSE(a.chosenVariation);
    EXPECT_FALSE(a.heard);
}

// Checks the variation note by note against the piece: ids, starts and pitches stay, and notes at
// odd indexes become softer and shorter.
TEST(PluginLesson, TheVariationPulsesEveryOtherPianoNoteOfThePiece) {
    const LessonAttempt3 attempt(Lesson3::plugins);
    const Opus& b = attempt.baseline();
    const Uuid revision = Uuid::make();
    const Opus v = attempt.variation(revision);

    EXPECT_EQ(v.id, b.id);
    EXPECT_EQ(*v.bars, *b.bars);
    ASSERT_EQ(v.parts->size(), 2u);
    EXPECT_EQ(v.parts->at(1), b.parts->at(1)) << "the guitar is outside the phrase";
    const auto& before = *b.parts->at(0).notes;
    const auto& after = *v.parts->at(0).notes;
    // Fatal on purpose: the loop indexes `after` by the size of `before` and would read past the
    // end if a note were missing.
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after[i].id, before[i].id);
        EXPECT_EQ(after[i].start, before[i].start);
        EXPECT_EQ(after[i].pitch, before[i].pitch);
        // Indexes count from zero, so notes 1, 3, 5 change and 0, 2, 4 must be equal in every
        // compared field. Velocity drops by 20, and a length of 0.8 is gated to 60 percent, 0.48.
        if (i % 2 == 1) {
            EXPECT_EQ(after[i].velocity, before[i].velocity - 20);
            EXPECT_NEAR(after[i].duration, 0.8 * 0.6, 1e-12);
        } else {
            EXPECT_EQ(after[i], before[i]);
        }
    }
    // Always made from the piece: only the revision differs between calls.
    EXPECT_EQ(attempt.variation(Uuid::make()), v);
}

// Shows that `achieved` follows what the desk holds now: it turns false on a change outside the
// phrase, comes back with one undo and goes again with the second.
TEST(PluginLesson, AchievedWhileTheDeskHoldsTheVariation) {
    Lesson lesson;
    EXPECT_FALSE(lesson.attempt.achieved(*lesson.desk));
    lesson.desk->install(lesson.attempt.variation(lesson.desk->session().scoreRevision()));
    ASSERT_EQ(lesson.desk->error(), "");
    EXPECT_TRUE(lesson.attempt.achieved(*lesson.desk));

    // The piano part still matches the variation here, so a comparison of that part alone would
    // wrongly report success.
    lesson.edit(1, [](Part3& p) { p.volume = 0.5; });
    EXPECT_FALSE(lesson.attempt.achieved(*lesson.desk)) << "the guitar changed too";
    lesson.desk->history(false);
    EXPECT_TRUE(lesson.attempt.achieved(*lesson.desk));
    lesson.desk->history(false);
    EXPECT_FALSE(lesson.attempt.achieved(*lesson.desk)) << "back to the piece";
}

// Every refusal throws the one message, changes neither the assessment nor the desk, and adds no step.
TEST(PluginLesson, ChooseRefusesAStaleUnheardOrForeignCandidate) {
    // Ten softer on every note, where the lesson's variation takes 20 off every other one. Scope
    // and revision will be right, so only the resulting notes give it away.
    const ArrangementPlugin3 softer = ArrangementPlugin3::parse(
        R"({"api":1,"id":"test.softer","name":"Softer","version":1,"steps":[{"op":"velocity","value":-10,"every":1,"offset":0}]})");
    struct Case {
        std::string name;
        Lesson3 lesson;
        // Prepares the candidate and says which take was heard.
        std::function<std::pair<Candidate3, std::optional<std::string>>(Lesson&)> setUp;
    };
    using Setup = std::pair<Candidate3, std::optional<std::string>>;
    // Each entry breaks one condition and leaves the others met where it can, so that a dropped
    // check shows up under its own name. Eight entries, two languages and two choices make 32
    // runs.
    const std::vector<Case> cases{
        {"nothing heard", Lesson3::plugins, [](Lesson& l) -> Setup { return {l.prepare(), std::nullopt}; }},
        {"another take heard", Lesson3::plugins,
         [](Lesson& l) -> Setup {
             // Two bars instead of four give a different take; its id is reported as heard while
             // the four-bar candidate is the one offered.
             const Candidate3 other = l.prepare(ArrangementPlugin3::example(), 2);
             return {l.prepare(), other.id};
         }},
        {"made for an older revision", Lesson3::plugins,
         [](Lesson& l) -> Setup {
             // Must be prepared before the edit. The undo restores the notes but not the revision,
             // so the candidate matches the piece in content and still counts as stale.
             Candidate3 stale = l.prepare();
             l.edit(0, [](Part3& p) { p.volume = 0.5; });
             l.desk->history(false);  // the piece again, at a new revision
             return {stale, stale.id};
         }},
        {"the desk no longer holds the piece", Lesson3::plugins,
         [](Lesson& l) -> Setup {
             // The edit comes first this time, so the candidate carries the current revision and
             // the refusal has to come from the desk's changed guitar.
             l.edit(1, [](Part3& p) { p.volume = 0.5; });
             Candidate3 c = l.prepare();
             return {c, c.id};
         }},
        {"a shorter phrase", Lesson3::plugins,
         [](Lesson& l) -> Setup {
             Candidate3 c = l.prepare(ArrangementPlugin3::example(), 3);
             return {c, c.id};
         }},
        {"the guitar in the phrase", Lesson3::plugins,
         [](Lesson& l) -> Setup {
             Candidate3 c = l.prepare(ArrangementPlugin3::example(), 4, {l.piano(), l.guitar()});
             return {c, c.id};
         }},
        {"another plug-in's variation", Lesson3::plugins,
         [&](Lesson& l) -> Setup {
             // `softer` is captured by reference and outlives the table, so the late call from the
             // loop is valid.
             Candidate3 c = l.prepare(softer);
             return {c, c.id};
         }},
        {"another lesson", Lesson3::tone,
         [](Lesson& l) -> Setup {
             Candidate3 c = l.prepare();
             return {c, c.id};
         }},
    };
    for (bool english : {false, true}) {
        Language language(english);
        const std::string message = english ? "Prepare the variation again and listen in full before choosing."
                                            : "请用当前练习曲重新生成变奏，完整试听后再选择。";
        for (const Case& c : cases) {
            for (Choice choice : {Choice::variation, Choice::original}) {
                SCOPED_TRACE(c.name + (choice == Choice::variation ? " / variation" : " / original") +
                             (english ? " / en" : " / zh"));
                // A new desk for each run, since several set-ups leave edits and undo steps behind
                // that would otherwise decide the next case.
                Lesson lesson(c.lesson);
                const auto [candidate, heard] = c.setUp(lesson);
                // Taken after the set-up, which may itself have edited the desk. In the
                // changed-guitar case there is already a step to undo, so the test compares with
                // this snapshot and not with an empty history.
                const Opus before = lesson.project();
                const Uuid revision = lesson.desk->session().scoreRevision();
                const auto undo = lesson.desk->session().commands().undoAction();
                Assessment a;
                try {
                    a.choose(choice, lesson.attempt, *lesson.desk, candidate, heard);
                    // Reached only if `choose` returns. It records the failure without throwing,
                    // and the checks after the `catch` still run.
                    ADD_FAILURE() << "chosen";
                } catch (const OpusError& e) {
                    EXPECT_EQ(e.message(), message);
                }
                expectUntouched(a);
                EXPECT_EQ(lesson.project(), before);
                // Equal scores alone would also pass if `choose` had committed and then undone a
                // step; the revision rules that out.
                EXPECT_EQ(lesson.desk->session().scoreRevision(), revision);
                EXPECT_EQ(lesson.desk->session().commands().undoAction(), undo);
            }
        }
    }
}

// Follows a kept variation through `choose`, `update` and undo. The first success returns true,
// later updates return false, and `earned` stays set after `passed` is gone.
TEST(PluginLesson, AGoodVariationIsOneProposalStepAndPasses) {
    Lesson lesson;
    const Candidate3 candidate = lesson.prepare();
    Assessment a;
    EXPECT_TRUE(a.choose(Choice::variation, lesson.attempt, *lesson.desk, candidate, candidate.id));
    EXPECT_TRUE(a.passed);
    EXPECT_TRUE(a.earned);
    ASSERT_TRUE(a.chosenVariation);
    EXPECT_EQ(*a.chosenVariation, candidate.score);
    EXPECT_FALSE(a.originalRevision);
    EXPECT_EQ(lesson.project(), candidate.score);
    EXPECT_EQ(lesson.desk->error(), "");
    EXPECT_TRUE(lesson.attempt.achieved(*lesson.desk));
    EXPECT_EQ(lesson.desk->session().commands().undoAction(), StudioAction3::proposal);
    EXPECT_FALSE(a.update(lesson.attempt, *lesson.desk)) << "earned once";
    EXPECT_TRUE(a.passed);

    lesson.desk->history(false);
    EXPECT_EQ(lesson.project(), lesson.attempt.baseline()) << "one step undoes it all";
    // No step is left after one undo, so the choice did not split its change over several steps.
    EXPECT_FALSE(lesson.desk->session().commands().undoAction());
    EXPECT_FALSE(a.update(lesson.attempt, *lesson.desk));
    EXPECT_FALSE(a.passed);
    EXPECT_TRUE(a.earned);
}

// Keeping the original leaves the score alone, so the assessment remembers the revision it was
// made at. The next edit changes that revision, and `update` then drops both the pass and the
// stored revision.
TEST(PluginLesson, KeepingTheOriginalPassesUntilTheNextEdit) {
    Lesson lesson;
    const Candidate3 candidate = lesson.prepare();
    const Uuid revision = lesson.desk->session().scoreRevision();
    Assessment a;
    EXPECT_TRUE(a.choose(Choice::original, lesson.attempt, *lesson.desk, candidate, candidate.id));
    EXPECT_EQ(a.originalRevision, revision);
    EXPECT_FALSE(a.chosenVariation);
    EXPECT_TRUE(a.passed);
    EXPECT_EQ(lesson.project(), lesson.attempt.baseline());
    EXPECT_FALSE(lesson.desk->session().commands().undoAction()) << "keeping the original is no edit";

    lesson.edit(0, [](Part3& p) { p.volume = 0.5; });
    EXPECT_FALSE(a.update(lesson.attempt, *lesson.desk));
    EXPECT_FALSE(a.passed);
    EXPECT_FALSE(a.originalRevision);
}

// The desk takes the step and then loses it with an error of its own, as a refused commit leaves it.
TEST(PluginLesson, ARefusedCommitThrowsTheDesksErrorAndChangesNothing) {
    Lesson lesson;
    const Candidate3 candidate = lesson.prepare();
    Opus broken = lesson.attempt.baseline();
    broken.parts.edit()[1].sidechain = Uuid::make();  // a track that does not exist
    bool refused = false;
    // With sender and receiver the same desk on this thread, the handler runs inside the signal,
    // before `choose` returns. It can therefore take the step away while the choice is still being
    // checked.
    QObject::connect(lesson.desk.get(), &Desk3::sessionChanged, lesson.desk.get(), [&] {
        // Waits for the moment the candidate lands. The flag is set before the undo and the
        // install, so signals from those two calls do not enter the handler's work again.
        if (refused || !(lesson.project() == candidate.score)) return;
        refused = true;
        lesson.desk->history(false);
        lesson.desk->install(broken);
    });

    Assessment a;
    try {
        a.choose(Choice::variation, lesson.attempt, *lesson.desk, candidate, candidate.id);
        ADD_FAILURE() << "chosen";
    } catch (const OpusError& e) {
        EXPECT_EQ(e.message(), "侧链来源无效");
        // The caller sees the desk's own reason and not the general request to prepare the
        // variation again.
        EXPECT_EQ(e.message(), lesson.desk->error());
    }
    // Proves that the candidate did reach the desk; without it, a refusal before the commit could
    // look like the same result.
    EXPECT_TRUE(refused);
    expectUntouched(a);
    EXPECT_EQ(lesson.project(), lesson.attempt.baseline());
}

// Run on its own with a resource folder that lacks the example plug-in (learning_tests_without_plugin).
TEST(PluginLessonWithoutThePlugin, NothingIsAchievedAndChooseFailsWithThePluginError) {
    try {
        (void)ArrangementPlugin3::example();
        GTEST_SKIP() << "the example plug-in is installed";
    } catch (const OpusError&) {
    }
    Language english(true);
    Lesson lesson;
    // The same steps as the example, so the candidate passes every check before the variation.
    const ArrangementPlugin3 pulse = ArrangementPlugin3::parse(
        R"({"api":1,"id":"studio.chamber-pulse","name":"Chamber Pulse","version":1,"steps":[)"
        R"({"op":"velocity","value":-20,"every":2,"offset":1},{"op":"gate","value":60,"every":2,"offset":1}]})");
    const Opus variation = lesson.prepare(pulse).score;
    // The desk now holds what the example's steps produce, yet `achieved` must be false, because
    // the attempt cannot read the plug-in to make its own variation for comparison.
    lesson.desk->install(variation);
    ASSERT_EQ(lesson.project(), variation);
    EXPECT_FALSE(lesson.attempt.achieved(*lesson.desk));
    lesson.desk->history(false);

    // Planned afresh after the undo: the install and the undo moved the revision on, and a
    // candidate from before them would be refused as stale before the plug-in is needed.
    const Candidate3 candidate = lesson.prepare(pulse);
    Assessment a;
    try {
        a.choose(Choice::variation, lesson.attempt, *lesson.desk, candidate, candidate.id);
        ADD_FAILURE() << "chosen";
    } catch (const OpusError& e) {
        EXPECT_EQ(e.message(), ArrangementPlugin3::message(true));
    }
    expectUntouched(a);
    EXPECT_EQ(lesson.project(), lesson.attempt.baseline());
}

}  // namespace
}  // namespace quillmar::learning
