/*
 * Checks a small call-and-reply duet in two layers. Duet3 is a plain value: edits move it through
 * call, reply and together, and score() turns it into a project of bars, tracks and notes.
 * DuetSession3 wraps one such draft with undo history, a revision, a rendered piece and a kept
 * copy, and announces changes by signal. Undo and redo go through short-lived targets obtained
 * from commands(), so the tests ask for a new one after each change. Texts are fixed in the
 * language set when a score or target is built.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/Lang.h"
#include "learning/Duet3.h"
#include "learning/DuetSession3.h"
#include "platform/defaults/Folders.h"

namespace quillmar::learning {
namespace {

using Choice = Duet3::Choice;
using Edit = Duet3::Edit;
using Step = Duet3::Step;
using document::Opus;

// Holds the language for one scope and restores the former one on exit, also when an ASSERT leaves
// the test early. Scores take their texts at build time, so the guard must exist before score() is
// called.
struct Language {
    explicit Language(bool english) : was(Lang::english()) { Lang::setEnglish(english); }
    ~Language() { Lang::setEnglish(was); }
    bool was;
};

// Sets the fields directly instead of going through apply(), so a test can start from any state
// and the expected values don't depend on the code under test.
Duet3 duet(Step step, std::optional<Choice> call, std::optional<Choice> reply, bool guzheng = true) {
    Duet3 d;
    d.step = step;
    d.call = call;
    d.reply = reply;
    d.guzheng = guzheng;
    return d;
}

// Pitch and start of every note of a track, with its velocity.
std::vector<std::tuple<std::int64_t, double, std::int64_t>> notes(const Opus& score, std::size_t track) {
    std::vector<std::tuple<std::int64_t, double, std::int64_t>> out;
    // at() throws for a missing track, so a wrong track index fails the test instead of reading
    // out of bounds.
    for (const auto& n : *score.parts->at(track).notes) out.emplace_back(n.pitch, n.start, n.velocity);
    return out;
}

// Runs a command and returns its standard output. The exit status is not looked at: a command that
// can't run shows up as empty output, which then fails the comparison in the caller.
std::string shell(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
    return out;
}

TEST(Duet, RawValuesAndOfferedChoices) {
    EXPECT_EQ(Duet3::stepOf(0), Step::call);
    EXPECT_EQ(Duet3::stepOf(2), Step::together);
    EXPECT_EQ(Duet3::stepOf(3), std::nullopt);
    EXPECT_EQ(Duet3::stepOf(-1), std::nullopt);
    // Choices are stored as their pitch, with 0 for the rest, so the conversion has to work both
    // ways. Other numbers, including neighbours such as 59 and 64, are no choice.
    for (int raw : {0, 60, 65, 67}) EXPECT_EQ(Duet3::raw(*Duet3::choiceOf(raw)), raw);
    for (int raw : {1, 59, 62, 64, 127, -60}) EXPECT_EQ(Duet3::choiceOf(raw), std::nullopt) << raw;
    // Fa belongs to the call and Sol to the reply, while Do and the rest are offered in both. At
    // together there is nothing left to pick.
    EXPECT_EQ(Duet3::offered(Step::call), (std::vector<Choice>{Choice::doNote, Choice::fa, Choice::rest}));
    EXPECT_EQ(Duet3::offered(Step::reply), (std::vector<Choice>{Choice::doNote, Choice::sol, Choice::rest}));
    EXPECT_TRUE(Duet3::offered(Step::together).empty());
}

// An edit that is not allowed in the current step is silently ignored, so those rows have the same
// state before and after. The session relies on this equality to tell whether anything changed.
TEST(Duet, ApplyFollowsTheTable) {
    const Duet3 start;
    const Duet3 called = duet(Step::call, Choice::fa, std::nullopt);
    const Duet3 replying = duet(Step::reply, Choice::fa, std::nullopt);
    const Duet3 replied = duet(Step::reply, Choice::fa, Choice::doNote);
    const Duet3 together = duet(Step::together, Choice::fa, Choice::doNote);
    const Duet3 twoPianos = duet(Step::together, Choice::fa, Choice::doNote, false);
    struct Case {
        const char* name;
        Duet3 before;
        Edit edit;
        Duet3 after;
    };
    // Two pairs are easy to mix up: revise goes back to the reply and keeps both choices and the
    // instrument, while restart clears everything, including a swapped instrument.
    const std::vector<Case> cases{
        {"pick at call", start, Edit::pick(Choice::fa), called},
        {"pick again replaces", called, Edit::pick(Choice::rest), duet(Step::call, Choice::rest, std::nullopt)},
        {"sol is not offered at call", start, Edit::pick(Choice::sol), start},
        {"advance without a call", start, Edit::advance(), start},
        {"advance with a call", called, Edit::advance(), replying},
        {"fa is not offered at reply", replying, Edit::pick(Choice::fa), replying},
        {"pick at reply", replying, Edit::pick(Choice::doNote), replied},
        {"advance without a reply", replying, Edit::advance(), replying},
        {"advance with a reply", replied, Edit::advance(), together},
        {"pick at together", together, Edit::pick(Choice::doNote), together},
        {"advance at together", together, Edit::advance(), together},
        {"swap before together", replied, Edit::swap(), replied},
        {"swap at together", together, Edit::swap(), twoPianos},
        {"revise before together", replied, Edit::revise(), replied},
        {"revise keeps choices and instrument", twoPianos, Edit::revise(),
         duet(Step::reply, Choice::fa, Choice::doNote, false)},
        {"restart turns the guzheng back on", twoPianos, Edit::restart(), start},
        {"restart at the start", start, Edit::restart(), start},
    };
    for (const Case& c : cases) {
        // apply() changes the duet in place, so each case works on its own copy.
        Duet3 d = c.before;
        d.apply(c.edit);
        EXPECT_EQ(d, c.after) << c.name;
    }
}

// The first argument selects the reply, the second the original without the learner's note. The
// choice is the third note of the call (60, 64, choice, 67) and the last of the reply (67, 64, 62,
// choice). A chosen rest is 0, while an empty optional means that no choice is in the line.
TEST(Duet, LinesLeaveTheChoiceOutForTheOriginal) {
    const Duet3 d = duet(Step::together, Choice::rest, Choice::sol);
    EXPECT_EQ(d.line(false, false), (Duet3::Line{60, 64, 0, 67}));
    EXPECT_EQ(d.line(true, false), (Duet3::Line{67, 64, 62, 67}));
    EXPECT_EQ(d.line(false, true), (Duet3::Line{60, 64, std::nullopt, 67}));
    EXPECT_EQ(d.line(true, true), (Duet3::Line{67, 64, 62, std::nullopt}));
    // A choice not made yet looks the same as one left out for the original.
    EXPECT_EQ(Duet3{}.line(true, false), (Duet3::Line{67, 64, 62, std::nullopt}));
}

TEST(Duet, WorkedExampleScore) {
    Language english(true);
    const Duet3 d = duet(Step::together, Choice::fa, Choice::doNote);
    const Opus score = d.score(false);
    EXPECT_EQ(score.title, "A little duet");
    // Checked with ASSERT because the lines below use at(0) and at(1).
    ASSERT_EQ(score.bars->size(), 2u);
    for (const auto& bar : *score.bars) {
        EXPECT_EQ(bar.n, 4);
        EXPECT_EQ(bar.d, 4);
        EXPECT_EQ(bar.bpm, 100);
        EXPECT_EQ(bar.endBPM, 100);
        ASSERT_TRUE(bar.keySignature);
        EXPECT_EQ(bar.keySignature->fifths, 0);
        EXPECT_EQ(bar.keySignature->mode, "major");
    }
    EXPECT_EQ(score.bars->at(0).label, "Call");
    EXPECT_EQ(score.bars->at(1).label, "Reply");
    ASSERT_EQ(score.parts->size(), 2u);
    const auto& call = score.parts->at(0);
    const auto& reply = score.parts->at(1);
    EXPECT_EQ(call.name, "Piano · Call");
    EXPECT_EQ(call.instrument, 0);
    EXPECT_EQ(reply.name, "Guzheng · Reply");
    EXPECT_EQ(reply.instrument, 7);
    using N = std::tuple<std::int64_t, double, std::int64_t>;
    // Each tuple is pitch, start in beats and velocity. Fa (65) fills beat 2 of the call, and the
    // first note of each bar is stronger, 83 against 74.
    EXPECT_EQ(notes(score, 0), (std::vector<N>{{60, 0, 83}, {64, 1, 74}, {65, 2, 74}, {67, 3, 74}}));
    // The reply sits in the second 4/4 bar, so its starts are offset by 4 and the chosen Do (60)
    // lands on beat 7.
    EXPECT_EQ(notes(score, 1), (std::vector<N>{{67, 4, 83}, {64, 5, 74}, {62, 6, 74}, {60, 7, 74}}));
    for (const auto& part : *score.parts) {
        EXPECT_EQ(part.volume, 0.67);
        EXPECT_EQ(part.sendA, 0.06);
        EXPECT_EQ(part.sendB, 0);
        EXPECT_EQ(part.pan, 0);
        EXPECT_EQ(part.piano, PianoVoice::concert);
        EXPECT_EQ(part.tone, (std::vector<double>{0.75, 0.5, 0.5, 0.15}));
        EXPECT_EQ(part.root, 60);
        EXPECT_FALSE(part.au);
        EXPECT_TRUE(part.clips->empty());
        EXPECT_TRUE(part.curves->empty());
        for (const auto& n : *part.notes) {
            // Notes start one beat apart and last 0.82, which leaves a gap of 0.18 before the
            // next.
            EXPECT_EQ(n.duration, 0.82);
            EXPECT_EQ(n.style, "normal");
            EXPECT_EQ(n.bend, 0);
        }
    }
    // The blank project's halls and master stay.
    const Opus blank;
    EXPECT_EQ(score.halls, blank.halls);
    EXPECT_EQ(score.master, blank.master);
    EXPECT_NO_THROW(score.checked());

    const Opus original = d.score(true);
    // Leaving out the choice doesn't close the gap: in the call, 67 stays on beat 3 after the
    // missing beat 2. The reply simply ends one note earlier.
    EXPECT_EQ(notes(original, 0), (std::vector<N>{{60, 0, 83}, {64, 1, 74}, {67, 3, 74}}));
    EXPECT_EQ(notes(original, 1), (std::vector<N>{{67, 4, 83}, {64, 5, 74}, {62, 6, 74}}));
}

TEST(Duet, ScoreOfOneStepAndTwoPianos) {
    Language english(true);
    // Before together, the score holds just the bar and track of the current step. The reply then
    // starts at beat 0, not at 4 as in the full duet.
    const Opus reply = duet(Step::reply, Choice::rest, Choice::sol).score(false);
    ASSERT_EQ(reply.bars->size(), 1u);
    EXPECT_EQ(reply.bars->at(0).label, "Reply");
    ASSERT_EQ(reply.parts->size(), 1u);
    EXPECT_EQ(reply.parts->at(0).name, "Guzheng · Reply");
    EXPECT_DOUBLE_EQ(reply.parts->at(0).notes->front().start, 0);

    // A rest is no note.
    const Opus call = duet(Step::call, Choice::rest, std::nullopt).score(false);
    EXPECT_EQ(call.parts->at(0).notes->size(), 3u);

    // With the guzheng off, the second track turns into a piano in both name and instrument
    // number, 0 instead of 7. The rest leaves it with three notes.
    const Opus pianos = duet(Step::together, Choice::doNote, Choice::rest, false).score(false);
    ASSERT_EQ(pianos.parts->size(), 2u);
    EXPECT_EQ(pianos.parts->at(0).name, "Piano · Call");
    EXPECT_EQ(pianos.parts->at(1).name, "Piano · Reply");
    EXPECT_EQ(pianos.parts->at(1).instrument, 0);
    EXPECT_EQ(pianos.parts->at(1).notes->size(), 3u);
}

TEST(Duet, TextsFollowTheLanguageWhenBuilt) {
    Language chinese(false);
    const Opus score = duet(Step::together, Choice::fa, Choice::doNote).score(false);
    EXPECT_EQ(score.title, "小小二重奏");
    EXPECT_EQ(score.bars->at(0).label, "提问");
    EXPECT_EQ(score.bars->at(1).label, "回答");
    EXPECT_EQ(score.parts->at(0).name, "钢琴 · 提问");
    EXPECT_EQ(score.parts->at(1).name, "古筝 · 回答");
}

// Reads the file with an independent JSON tool, so a mistake shared by the project's own writer
// and reader can't hide. It needs jq on the path.
TEST(Duet, TheWrittenProjectReadsBackWithJq) {
    Language english(true);
    platform::TemporaryFolder folder("quillmar-duet");
    const std::string file = (folder.path() / "duet.json").string();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before jq opens it.
    std::ofstream(file, std::ios::binary) << duet(Step::together, Choice::fa, Choice::doNote).score(false).data3().view();
    // The -c option prints the result on one line, and jq ends it with a newline, hence the \n in
    // the expected text.
    EXPECT_EQ(shell("jq -c '[.parts[].name]' '" + file + "'"), "[\"Piano · Call\",\"Guzheng · Reply\"]\n");
    EXPECT_EQ(shell("jq -c '[.parts[].instrument]' '" + file + "'"), "[0,7]\n");
    EXPECT_EQ(shell("jq -c '[.parts[].notes[] | [.pitch, .start, .velocity]]' '" + file + "'"),
              "[[60,0,83],[64,1,74],[65,2,74],[67,3,74],[67,4,83],[64,5,74],[62,6,74],[60,7,74]]\n");
    EXPECT_EQ(shell("jq -c '[.bars[].label]' '" + file + "'"), "[\"Call\",\"Reply\"]\n");
    // And the studio reads it as a valid project.
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(Opus::read(text).parts->at(1).notes->size(), 4u);
}

// --- The session ---

std::size_t undoCount(const DuetSession3& s) { return s.history().ledger.past.size(); }
std::size_t redoCount(const DuetSession3& s) { return s.history().ledger.future.size(); }
// Builds a target for the session as it is now; step(false) undoes and step(true) redoes. The flag
// is captured by value because the target outlives this call.
document::EditTarget3 target(DuetSession3& s, bool active = true) {
    return s.commands([active] { return active; }, [] {});
}

TEST(DuetSession, StartsAtTheStartState) {
    Language english(true);
    DuetSession3 s;
    EXPECT_EQ(s.draft(), Duet3{});
    EXPECT_FALSE(s.saved());
    EXPECT_FALSE(s.needsSave());
    ASSERT_EQ(s.piece().bars->size(), 1u);
    EXPECT_EQ(s.piece().bars->at(0).label, "Call");
    using N = std::tuple<std::int64_t, double, std::int64_t>;
    // With no call chosen yet, the piece is already playable: beat 2 is just silent.
    EXPECT_EQ(notes(s.piece(), 0), (std::vector<N>{{60, 0, 83}, {64, 1, 74}, {67, 3, 74}}));
    const auto t = target(s);
    EXPECT_FALSE(t.canUndo);
    EXPECT_FALSE(t.canRedo);
    EXPECT_EQ(t.undoTitle, "Undo duet edit");
    EXPECT_EQ(t.redoTitle, "Redo duet edit");
    // The titles are made when commands() runs, so a new target is needed to see the other
    // language.
    Language chinese(false);
    EXPECT_EQ(target(s).undoTitle, "撤销二重奏编辑");
    EXPECT_EQ(target(s).redoTitle, "重做二重奏编辑");
}

TEST(DuetSession, AChangeThatChangesNothingLeavesNoTrace) {
    DuetSession3 s;
    int drafts = 0;
    QObject::connect(&s, &DuetSession3::draftChanged, [&] { ++drafts; });
    const Uuid revision = s.revision();
    const Uuid piece = s.piece().id;
    // Each edit is refused or has no effect at the start: Sol is not offered, advance lacks a
    // call, swap and revise need together, and restart is already there. None may add an undo
    // step, renew the revision or rebuild the piece.
    for (const Edit& e : {Edit::pick(Choice::sol), Edit::advance(), Edit::swap(), Edit::revise(), Edit::restart()})
        s.change(e);
    EXPECT_EQ(drafts, 0);
    EXPECT_EQ(undoCount(s), 0u);
    EXPECT_EQ(s.revision(), revision);
    EXPECT_EQ(s.piece().id, piece);

    s.change(Edit::pick(Choice::rest));
    s.change(Edit::advance());
    EXPECT_EQ(s.draft().step, Step::reply);
    EXPECT_EQ(s.piece().bars->at(0).label.empty(), false);
    const Uuid before = s.revision();
    s.change(Edit::pick(Choice::fa));  // not offered at the reply
    EXPECT_EQ(s.revision(), before);
    EXPECT_EQ(undoCount(s), 2u);
    EXPECT_EQ(drafts, 2);
}

// Listeners read piece() as soon as the draft is announced, so the piece has to be rebuilt first.
// In the other order the slot would still count the three notes of the empty call instead of the
// four with Fa.
TEST(DuetSession, ShowRenewsThePieceBeforeTheDraftIsAnnounced) {
    DuetSession3 s;
    std::size_t notesSeen = 0;
    QObject::connect(&s, &DuetSession3::draftChanged, [&] { notesSeen = s.piece().parts->at(0).notes->size(); });
    s.change(Edit::pick(Choice::fa));
    EXPECT_EQ(notesSeen, 4u);
    // An undo entry pairs the edit with the state from before it, here the untouched start.
    EXPECT_EQ(s.history().ledger.past.back().label, Edit::pick(Choice::fa));
    EXPECT_EQ(s.history().ledger.past.back().state, Duet3{});
}

TEST(DuetSession, KeepsFortyUndoSteps) {
    DuetSession3 s;
    // 41 changes: alternate the call between Do and Fa.
    for (int i = 0; i < 41; ++i) s.change(Edit::pick(i % 2 == 0 ? Choice::doNote : Choice::fa));
    EXPECT_EQ(undoCount(s), 40u);
    // A new target is taken on each pass, as one from before the last step would be stale. Of the
    // 45 steps 40 undo something and the last 5 find nothing left.
    for (int i = 0; i < 45; ++i) target(s).step(false);
    // The first draft (nothing chosen) is gone; the oldest kept one holds Do.
    EXPECT_EQ(s.draft().call, Choice::doNote);
    EXPECT_EQ(undoCount(s), 0u);
    EXPECT_EQ(redoCount(s), 40u);
}

// Undo and redo restore the whole draft, including its step, but never bring back an old revision.
// Anything that remembers a revision thus sees each restore as a new state.
TEST(DuetSession, UndoRedoRestoreWholeDraftsWithNewRevisions) {
    DuetSession3 s;
    s.change(Edit::pick(Choice::fa));
    s.change(Edit::advance());
    const Duet3 reply = s.draft();
    const Uuid r0 = s.revision();
    target(s).step(false);
    EXPECT_EQ(s.draft(), duet(Step::call, Choice::fa, std::nullopt));
    const Uuid r1 = s.revision();
    EXPECT_NE(r1, r0);
    // The piece must follow the restored draft, so its bar label is compared with a freshly built
    // score.
    EXPECT_EQ(s.piece().bars->at(0).label, s.draft().score(false).bars->at(0).label);
    EXPECT_TRUE(target(s).canRedo);
    target(s).step(true);
    EXPECT_EQ(s.draft(), reply);
    EXPECT_NE(s.revision(), r1);
    EXPECT_EQ(redoCount(s), 0u);
    EXPECT_EQ(undoCount(s), 2u);
    // Redo with nothing to redo does nothing.
    const Uuid r2 = s.revision();
    target(s).step(true);
    EXPECT_EQ(s.revision(), r2);

    // Undo then a change clears redo.
    target(s).step(false);
    EXPECT_EQ(redoCount(s), 1u);
    // The undo went back to the call, where Do is offered, so this is a real change. A refused
    // edit would prove nothing here.
    s.change(Edit::pick(Choice::doNote));
    EXPECT_EQ(redoCount(s), 0u);
    EXPECT_FALSE(target(s).canRedo);
}

TEST(DuetSession, StaleOrInactiveTargetsDoNothing) {
    DuetSession3 s;
    s.change(Edit::pick(Choice::fa));
    // Taken before the next change, so it describes a state that is gone by the time it is used.
    const auto early = target(s);
    s.change(Edit::advance());
    int stops = 0;
    const Duet3 now = s.draft();
    early.step(false);
    EXPECT_EQ(s.draft(), now);
    // An inactive target returns before the stop callback, so playback or whatever else the caller
    // stops is left alone.
    s.commands([] { return false; }, [&] { ++stops; }).step(false);
    EXPECT_EQ(s.draft(), now);
    EXPECT_EQ(stops, 0);
    EXPECT_EQ(undoCount(s), 2u);
    // A step that goes through calls the stop callback once.
    s.commands([] { return true; }, [&] { ++stops; }).step(false);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(s.draft().step, Step::call);

    // A target that outlives its session does nothing.
    document::EditTarget3 orphan;
    {
        DuetSession3 gone;
        gone.change(Edit::pick(Choice::doNote));
        // The session ends with this scope while the target lives on, so the target has to notice
        // that and must not touch the session.
        orphan = target(gone);
    }
    orphan.step(false);
}

// Saving is needed when the draft differs from the kept duet, or when nothing is kept, except that
// a draft with no choice made never needs it.
TEST(DuetSession, NeedsSaveFollowsTheKeptDuet) {
    DuetSession3 s;
    EXPECT_FALSE(s.needsSave());
    s.change(Edit::pick(Choice::doNote));
    EXPECT_TRUE(s.needsSave());
    s.setSaved(s.draft());
    EXPECT_FALSE(s.needsSave());
    s.change(Edit::advance());
    EXPECT_TRUE(s.needsSave());
    // Undoing the advance gives back exactly the kept draft, so nothing needs saving although the
    // history has changed.
    target(s).step(false);
    EXPECT_FALSE(s.needsSave());
    // Back before any choice: nothing worth keeping, whatever was kept.
    target(s).step(false);
    EXPECT_FALSE(s.needsSave());
}

TEST(DuetSession, DiscardChangesForgetsTheHistory) {
    DuetSession3 s;
    s.change(Edit::pick(Choice::fa));
    s.change(Edit::advance());
    target(s).step(false);
    // One step on each side first, so that the checks below show both lists being cleared.
    ASSERT_EQ(undoCount(s), 1u);
    ASSERT_EQ(redoCount(s), 1u);
    s.discardChanges();
    EXPECT_EQ(s.draft(), Duet3{});
    EXPECT_EQ(undoCount(s), 0u);
    EXPECT_EQ(redoCount(s), 0u);

    // With a kept duet it goes back to that, renewing the revision even when nothing differs.
    s.change(Edit::pick(Choice::rest));
    s.setSaved(s.draft());
    const Uuid r = s.revision();
    int drafts = 0;
    QObject::connect(&s, &DuetSession3::draftChanged, [&] { ++drafts; });
    // The draft already equals the kept duet, yet the revision is renewed and the signal sent
    // once. This differs from change(), which stays silent when nothing differs.
    s.discardChanges();
    EXPECT_EQ(s.draft(), *s.saved());
    EXPECT_NE(s.revision(), r);
    EXPECT_EQ(drafts, 1);
    EXPECT_FALSE(target(s).canUndo);
}

// The map carries raw numbers rather than enum names: step 0 is the call and Fa is 65. A choice
// not made is a null value, which keeps it apart from a rest, whose number is 0.
TEST(DuetSession, PublishesTheDraftAsAMap) {
    DuetSession3 s;
    EXPECT_TRUE(s.property("saved").isNull());
    s.change(Edit::pick(Choice::fa));
    const QVariantMap m = s.property("draft").toMap();
    EXPECT_EQ(m.value("step").toInt(), 0);
    EXPECT_EQ(m.value("call").toInt(), 65);
    EXPECT_TRUE(m.value("reply").isNull());
    EXPECT_TRUE(m.value("guzheng").toBool());
    s.setSaved(s.draft());
    EXPECT_EQ(s.property("saved").toMap().value("call").toInt(), 65);
}

}  // namespace
}  // namespace quillmar::learning
