/*
 * Checks what Desk3 does around an edit: which edits reach the session, which stop playback, which
 * drop data measured or proposed for the old document, and which schedule a save. Tests alter a
 * copy of a small baseline document, hand it to the desk through commit or a wrapper such as
 * install, and read the outcome from the session, the error text and the emitted signals. The fake
 * services supply the renderer and the clock, so a test decides when a mix arrives and when time
 * passes. Rendering and saving finish through the event loop, so tests wait for them before
 * checking results.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

#include "core/Catalogue.h"
#include "core/Failure.h"
#include "core/Files3.h"
#include "core/Lang.h"
#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "engine/Library3.h"
#include "support/Tools.h"

namespace quillmar::desk {
namespace {

using document::Opus;
using document::Part3;
using document::ProjectSession3;
using document::StudioAction3;
using document::Tone3;
using Edit = ProjectSession3::Edit;

// Each call makes a fresh id, so two tracks with the same name remain distinct. The 96-track test
// relies on this when it fills a document with tracks that are all named "T".
Part3 track(std::string name) {
    Part3 part;
    part.id = Uuid::make();
    part.name = std::move(name);
    return part;
}

// Three tracks; "Bass" and "Pad" are ducked by "Lead", the first track.
struct Fixture {
    Opus opus;
    // The ids are kept apart from the document so that a test can still name a track after an edit
    // has moved or removed it.
    Uuid lead, bass, pad;

    Fixture() {
        Part3 l = track("Lead"), b = track("Bass"), p = track("Pad");
        b.sidechain = l.id;
        b.ducking = 0.5;
        p.sidechain = l.id;
        lead = l.id;
        bass = b.id;
        pad = p.id;
        opus.title = "Fixture";
        opus.parts.set({l, b, p});
        // The checked result replaces the plain one because tests compare the session's whole
        // score with this value. The baseline must therefore be in the form that checked()
        // returns.
        opus = opus.checked();
    }
};

// Adds one note to the first track, so the document needs at least one. The document is taken by
// value, which leaves the caller's copy as the expected result of a later undo.
Opus withNote(Opus opus, double start = 0) {
    Tone3 tone;
    tone.id = Uuid::make();
    tone.start = start;
    opus.parts.edit()[0].notes.edit().push_back(tone);
    return opus;
}

// A real candidate over the first bar of `track` that adds one note at `start`.
Candidate3 proposalOf(const Opus& opus, const Uuid& track, std::string base, double start = 0) {
    Selection3 selection(opus, std::move(base), 0, 1, {track});
    Tone3 tone;
    tone.id = Uuid::make();
    tone.start = start;
    // The revision is read back from the selection because `base` was moved from when the
    // selection was built. Selection and proposal thus carry the same base.
    const ideas::NoteProposal3 proposal{1, selection.base, {{"note", track, tone.id, tone}}};
    return Candidate3(opus, selection, proposal, "Idea");
}

// Sets the language for one scope. The old value is captured in the initialiser list, before the
// body changes it, and the destructor puts it back even when a failed ASSERT or an exception
// leaves the scope early, so later tests don't inherit it.
struct Language {
    explicit Language(bool english) : was(Lang::english()) { Lang::setEnglish(english); }
    ~Language() { Lang::setEnglish(was); }
    bool was;
};

struct DeskCommitTest : ::testing::Test {
    testing::FakeDeskServices3 fakes;
    Fixture fixture;
    // Must stay below `fakes` and `fixture`: members are built in declaration order, and this
    // initialiser reads both.
    Desk3 desk{fixture.opus, fakes.services()};
    // Number of stopAudition signals since the last reset. Counting starts in SetUp, after the
    // desk has been constructed.
    int stops = 0;

    void SetUp() override { QObject::connect(&desk, &Desk3::stopAudition, [this] { ++stops; }); }

    // Plays once so that the desk holds a rendered mix.
    void renderCache() {
        fakes.renderer->setImmediate(testing::FakeRenderer3::silence());
        desk.bounce("play");
        ASSERT_TRUE(QTest::qWaitFor([&] { return desk.cache().has_value(); }, 30'000));
        // Starting playback may itself emit stops, so the count restarts here and tests see only
        // what their own edits cause.
        stops = 0;
    }
};

// Tries four edits that leave the session as it is: the same score through commit, the same score
// through install, an undo with empty history, and clearing a loop that isn't set. None may emit a
// signal or move the control revision.
TEST_F(DeskCommitTest, AnEqualDocumentChangesNothingAndKeepsPlaying) {
    QSignalSpy session(&desk, &Desk3::sessionChanged);
    const Uuid control = desk.session().controlRevision();
    EXPECT_FALSE(desk.commit(Edit::score(fixture.opus)));
    desk.install(fixture.opus);
    EXPECT_FALSE(desk.commit(Edit::history(false)));  // nothing to undo
    EXPECT_FALSE(desk.commit(Edit::loop(std::nullopt)));
    EXPECT_EQ(stops, 0);
    EXPECT_EQ(session.count(), 0);
    EXPECT_EQ(desk.session().controlRevision(), control);
    EXPECT_EQ(desk.error(), "");
    EXPECT_FALSE(desk.edited());
}

TEST_F(DeskCommitTest, ADocumentChangeStopsForgetsTheMixAndMarksTheDeskEdited) {
    renderCache();
    desk.setMeters("-14.0 LUFS   ·   -1.00 dBTP");
    // The idea is based on the current score revision, so it is still current when the desk
    // receives it and only the commit below can make it outdated.
    const Candidate3 idea = proposalOf(fixture.opus, fixture.lead, desk.session().scoreRevision().text());
    desk.setInvitation(idea.selection);
    desk.setIncomingIdea(idea);
    // Given a value other than distantPast so that the reset checked below is visible.
    desk.inviteDeadline = Desk3::Clock::now();

    EXPECT_TRUE(desk.commit(Edit::score(withNote(fixture.opus))));
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(desk.cache(), std::nullopt);
    EXPECT_EQ(desk.meters(), "尚未测量");
    EXPECT_EQ(desk.invitation(), std::nullopt);
    EXPECT_EQ(desk.incomingIdea(), std::nullopt);
    EXPECT_EQ(desk.inviteDeadline, Desk3::distantPast);
    EXPECT_TRUE(desk.edited());
    // The edit names no action. The desk's history still reports a note change, which is the only
    // difference between the two documents.
    EXPECT_EQ(desk.session().commands().undoAction(), StudioAction3::notes);
}

// Loop edits and history steps that only move the loop stop playback but keep the mix, the readout
// and the invitation; an undo of a note change forgets them.
TEST_F(DeskCommitTest, OnlyDocumentChangesForgetTheMixAndTheReadout) {
    // Puts one document step at the bottom of the history, beneath the loop steps. It comes before
    // the render because a document change would forget the mix.
    desk.install(withNote(fixture.opus));
    renderCache();
    desk.setMeters("measured");
    desk.setInvitation(Selection3(fixture.opus, "base", 0, 1, {fixture.lead}));
    const Uuid score = desk.session().scoreRevision();

    struct Case {
        const char* name;
        std::function<void()> act;
        bool forgets;
    };
    // The order matters, as each case starts from the state the last one left. After "loop off"
    // the history holds the note change, the loop and the loop removal; the three undos then take
    // these back in reverse, so only the last one touches the document.
    const std::vector<Case> cases{
        {"loop", [&] { desk.setLoop(BarLoop3{1, 2}); }, false},
        {"undo of the loop", [&] { desk.history(false); }, false},
        {"redo of the loop", [&] { desk.history(true); }, false},
        {"loop off", [&] { desk.setLoop(std::nullopt); }, false},
        {"undo of loop off", [&] { desk.history(false); }, false},
        {"undo of the loop", [&] { desk.history(false); }, false},
        {"undo of the note change", [&] { desk.history(false); }, true},
    };
    for (const Case& c : cases) {
        stops = 0;
        c.act();
        // A lower bound, because the rule is that playback stops, not how many times the signal is
        // sent.
        EXPECT_GE(stops, 1) << c.name;
        EXPECT_EQ(desk.cache().has_value(), !c.forgets) << c.name;
        EXPECT_EQ(desk.meters() == "measured", !c.forgets) << c.name;
        EXPECT_EQ(desk.invitation().has_value(), !c.forgets) << c.name;
        EXPECT_EQ(desk.session().scoreRevision() == score, !c.forgets) << c.name;
        EXPECT_EQ(desk.error(), "") << c.name;
    }
    EXPECT_EQ(desk.session().current().score, fixture.opus);
}

TEST_F(DeskCommitTest, HistoryStepsTellTheFeedbackAndTheTitlesFollowTheLanguage) {
    QSignalSpy undo(&desk.historyFeedback(), &frame::HistoryFeedback3::undoChanged);
    QSignalSpy redo(&desk.historyFeedback(), &frame::HistoryFeedback3::redoChanged);
    {
        Language chinese(false);
        EXPECT_EQ(desk.undoTitle(), "撤销");
        EXPECT_EQ(desk.redoTitle(), "重做");
    }
    Opus faster = fixture.opus;
    faster.bars.edit()[0].bpm = 120;
    desk.install(faster);
    desk.history(false);
    EXPECT_EQ(desk.historyFeedback().undo(), 1);
    EXPECT_EQ(undo.count(), 1);
    EXPECT_EQ(redo.count(), 0);
    {
        Language english(true);
        // The same history step reads differently in each language, so the title is put together
        // when asked for and not stored with the step.
        EXPECT_EQ(desk.redoTitle(), "Redo Bar edit");
        // The only step has been undone, so there is no action to name and the bare word remains.
        EXPECT_EQ(desk.undoTitle(), "Undo");
    }
    {
        Language chinese(false);
        EXPECT_EQ(desk.redoTitle(), "重做 编辑小节");
    }
    desk.history(true);
    EXPECT_EQ(desk.historyFeedback().redo(), 1);
    EXPECT_EQ(desk.session().current().score, faster);
    desk.history(true);  // nothing to redo: no step, no feedback
    EXPECT_EQ(desk.historyFeedback().redo(), 1);
}

TEST_F(DeskCommitTest, ARefusedDocumentThrowsFromCommitAndShowsFromTheWrappers) {
    Opus broken = fixture.opus;
    broken.parts.edit()[1].sidechain = Uuid::make();  // a track that does not exist
    desk.setMeters("measured");
    QSignalSpy session(&desk, &Desk3::sessionChanged);

    try {
        // Reaching the next line means that commit accepted the document. The same document goes
        // through install afterwards, which catches the refusal and shows its message in error().
        desk.commit(Edit::score(broken));
        ADD_FAILURE() << "no refusal";
    } catch (const OpusError& e) {
        EXPECT_EQ(e.message(), "侧链来源无效");
    }
    EXPECT_EQ(desk.error(), "");  // the caller handles what commit throws

    desk.install(broken);
    EXPECT_EQ(desk.error(), "侧链来源无效");
    EXPECT_EQ(stops, 0);
    EXPECT_EQ(session.count(), 0);
    EXPECT_EQ(desk.meters(), "measured");
    EXPECT_EQ(desk.session().current().score, fixture.opus);
    EXPECT_FALSE(desk.edited());
}

TEST_F(DeskCommitTest, ApplyReplacesTheTrackWithTheSameIdOnly) {
    Part3 stranger = track("Stranger");
    // The fresh id matches no track, so the call is ignored without an error and is not treated as
    // an append.
    desk.apply(stranger);
    EXPECT_EQ(desk.session().current().score, fixture.opus);
    EXPECT_EQ(desk.error(), "");
    EXPECT_EQ(stops, 0);

    Part3 louder = (*fixture.opus.parts)[1];
    louder.volume = 0.5;
    desk.apply(louder);
    EXPECT_EQ((*desk.session().current().score.parts)[1], louder);
    EXPECT_EQ(desk.session().current().score.parts->size(), 3u);
    EXPECT_EQ(desk.session().commands().undoAction(), StudioAction3::mix);
}

TEST_F(DeskCommitTest, AddBuildsTheNewTrackDefaultsAfterTheFocusedTrack) {
    struct Case {
        int instrument;
        std::string name;
        std::vector<document::Zone3> zones;
    };
    // Instrument 4 has its own name instead of the one in the cn() table, 8 and 7 come with
    // library zones, and 1 stands for an instrument without zones.
    const std::vector<Case> cases{
        {4, "音频", {}},
        {8, cn()[8], engine::Library3::erhu()},
        {7, cn()[7], engine::Library3::guzheng()},
        {1, cn()[1], {}},
    };
    for (const Case& c : cases) {
        // Adding moves the focus to the new track. Without this reset the second track would land
        // after the first added one, at index 2, and the check of parts[1] would read the wrong
        // track.
        desk.setFocus(fixture.lead);
        const std::size_t before = desk.session().current().score.parts->size();
        desk.add(c.instrument);
        ASSERT_EQ(desk.error(), "") << c.instrument;
        const auto& parts = *desk.session().current().score.parts;
        ASSERT_EQ(parts.size(), before + 1);
        const Part3& added = parts[1];
        EXPECT_EQ(desk.session().current().focus, added.id);
        EXPECT_EQ(added.name, c.name);
        EXPECT_EQ(added.instrument, c.instrument);
        EXPECT_EQ(*added.zones, c.zones);
        EXPECT_EQ(added.volume, 0.83);
        EXPECT_EQ(added.sendA, 0.22);
        EXPECT_EQ(added.tone, (std::vector<double>{0.75, 0.5, 0.5, 0.15}));
        EXPECT_EQ(added.root, 60);
        EXPECT_FALSE(added.sidechain || added.sample || added.au || added.auInstrument);
        EXPECT_TRUE(added.notes->empty() && added.clips->empty() && added.curves->empty());
        EXPECT_EQ(added.rig, GuitarRig{});
        EXPECT_EQ(desk.session().commands().undoAction(), StudioAction3::addTrack);
    }
}

TEST_F(DeskCommitTest, AnAppendTheProjectRefusesLeavesTheFocus) {
    Opus full = fixture.opus;
    while (full.parts->size() < 96) full.parts.edit().push_back(track("T"));
    desk.install(full);
    ASSERT_EQ(desk.error(), "");
    desk.setFocus(fixture.bass);
    // Read after the focus is set, so that the comparison covers the refused append alone.
    const Uuid control = desk.session().controlRevision();

    desk.append(track("97th"));
    EXPECT_EQ(desk.error(), "最多 96 条独立音轨和 100000 个音符，轨道 ID 不能重复");
    EXPECT_EQ(desk.session().current().focus, fixture.bass);
    EXPECT_EQ(desk.session().controlRevision(), control);

    // A track whose id is already taken is refused too, and the focus must not move to its namesake.
    desk.setError("");
    Part3 twin = track("Twin");
    twin.id = fixture.pad;
    // The last track is one of the fillers, so the drop frees a place while Pad, whose id the twin
    // copies, stays in the document.
    desk.setFocus(desk.session().current().score.parts->back().id);
    desk.drop();  // room for one more
    // With 95 tracks one more would fit the limit of 96. The refusal below can then come only from
    // the repeated id, although both cases share one message.
    ASSERT_EQ(desk.session().current().score.parts->size(), 95u);
    desk.setFocus(fixture.bass);
    desk.append(twin);
    EXPECT_EQ(desk.error(), "最多 96 条独立音轨和 100000 个音符，轨道 ID 不能重复");
    EXPECT_EQ(desk.session().current().focus, fixture.bass);
}

// A default document holds a single track. Dropping it is ignored quietly, with no signal and no
// error.
TEST_F(DeskCommitTest, DropNeverRemovesTheLastTrack) {
    Desk3 single(Opus{}, fakes.services());
    QSignalSpy session(&single, &Desk3::sessionChanged);
    single.drop();
    EXPECT_EQ(single.session().current().score.parts->size(), 1u);
    EXPECT_EQ(session.count(), 0);
    EXPECT_EQ(single.error(), "");
}

// The removed track is the focused one, or the first when the focus names no track; in both cases the
// tracks it ducked lose their sidechain in the same step, and one undo brings everything back.
TEST_F(DeskCommitTest, DropClearsTheSidechainsKeyedToTheRemovedTrack) {
    struct Case {
        const char* name;
        std::optional<Uuid> focus;  // none: a focus that names no track
        Uuid removed;
        std::vector<std::optional<Uuid>> sidechains;  // of the tracks that remain
    };
    // Removing Lead leaves Bass and Pad, both without a key. Removing Bass leaves Lead, which
    // never had one, and Pad, which is still keyed to Lead.
    const std::vector<Case> cases{
        {"focus on the leader", fixture.lead, fixture.lead, {std::nullopt, std::nullopt}},
        {"focus names no track", std::nullopt, fixture.lead, {std::nullopt, std::nullopt}},
        {"focus on a follower", fixture.bass, fixture.bass, {std::nullopt, fixture.lead}},
    };
    for (const Case& c : cases) {
        // A new desk for each case keeps the drop as the only history step, so the check after one
        // undo can expect an empty history.
        Desk3 d(fixture.opus, fakes.services());
        d.setFocus(c.focus.value_or(Uuid::make()));
        d.drop();
        ASSERT_EQ(d.error(), "") << c.name;
        const auto& parts = *d.session().current().score.parts;
        ASSERT_EQ(parts.size(), 2u) << c.name;
        std::vector<std::optional<Uuid>> sidechains;
        for (const Part3& p : parts) {
            EXPECT_NE(p.id, c.removed) << c.name;
            sidechains.push_back(p.sidechain);
        }
        EXPECT_EQ(sidechains, c.sidechains) << c.name;
        for (const Part3& p : parts) {
            if (p.id == fixture.bass) {
                EXPECT_EQ(p.ducking, 0.5) << c.name;  // only the key goes
            }
        }
        EXPECT_EQ(d.session().commands().undoAction(), StudioAction3::removeTrack) << c.name;
        d.history(false);
        EXPECT_EQ(d.session().current().score, fixture.opus) << c.name;
        EXPECT_FALSE(d.session().commands().undoAction().has_value()) << c.name;
    }
}

TEST_F(DeskCommitTest, AdoptTakesOnlyACandidateMadeFromTheCurrentDocumentAndHeard) {
    const Candidate3 candidate = proposalOf(fixture.opus, fixture.lead, desk.session().scoreRevision().text(), 2);
    const Opus& idea = candidate.score;

    struct Case {
        bool english;
        std::string message;
    };
    for (const Case& c : std::vector<Case>{{false, "请基于当前工程重新试听。"},
                                           {true, "Audition this candidate against the current project."}}) {
        Language language(c.english);
        try {
            // The base is current here, so the mismatched id alone causes the refusal.
            desk.adopt(candidate, "take-2");  // not the one heard (ids are digests)
            ADD_FAILURE() << "adopted an unheard candidate";
        } catch (const OpusError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    EXPECT_EQ(desk.session().current().score, fixture.opus);

    // A loop change keeps the document, so the candidate is still current.
    desk.setLoop(BarLoop3{0, 1});
    desk.adopt(candidate, candidate.id);
    EXPECT_EQ(desk.session().current().score, idea);
    EXPECT_EQ(desk.session().commands().undoAction(), StudioAction3::proposal);

    // Made before the edit just adopted: stale, even though it was heard.
    const Candidate3 stale = proposalOf(idea, fixture.lead, candidate.selection.base, 3);
    Language english(true);
    try {
        desk.adopt(stale, stale.id);
        ADD_FAILURE() << "adopted a stale candidate";
    } catch (const OpusError& e) {
        EXPECT_EQ(e.message(), "Audition this candidate against the current project.");
    }
    EXPECT_EQ(desk.session().current().score, idea);
}

// Only a document change asks for an autosave, and it waits for the clock.
TEST_F(DeskCommitTest, ADocumentChangeSchedulesOneAutosaveAndALoopChangeNone) {
    quillmar::testing::TempFolder folder;
    auto vault = std::make_shared<document::Vault3>(folder.path(), document::Vault3::studioByteLimit);
    Desk3 saved(vault, fakes.services());
    saved.install(fixture.opus, StudioAction3::project);
    ASSERT_EQ(saved.error(), "");
    ASSERT_EQ(fakes.clock->waiting(), 1u);
    // One second on the fake clock is past the 0.55 s autosave delay, so the waiting task runs.
    // The write itself ends later, hence the wait for edited() to clear.
    fakes.clock->advance(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !saved.edited(); }, 30'000));

    saved.setLoop(BarLoop3{0, 2});
    saved.history(false);
    // Neither the loop change nor its undo may leave a task on the clock, since the stored
    // document would be the same.
    EXPECT_EQ(fakes.clock->waiting(), 0u);
    EXPECT_FALSE(saved.edited());

    saved.install(withNote(saved.session().current().score));
    EXPECT_TRUE(saved.edited());
    EXPECT_EQ(fakes.clock->waiting(), 1u);
    fakes.clock->advance(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !saved.edited(); }, 30'000));
    // Reads the stored file back to show that edited() cleared because the new note reached the
    // disk.
    EXPECT_EQ(Opus::read(Files3::read(folder.path() / "current.json")), saved.session().current().score);
    // The store's work may still hold the vault on its queue; the vault must not end there.
    vault->io().sync([] {});
}

// Unlike a refused document, which sets the error text, a loop that doesn't fit is dropped
// silently and playback goes on.
TEST_F(DeskCommitTest, ALoopOutsideTheBarsChangesNothing) {
    desk.setLoop(BarLoop3{7, 2});  // runs past the last bar
    EXPECT_EQ(desk.session().current().loop, std::nullopt);
    EXPECT_EQ(desk.error(), "");
    EXPECT_EQ(stops, 0);
}

}  // namespace
}  // namespace quillmar::desk
