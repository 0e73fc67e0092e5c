/*
 * Tests the draft that a rig session keeps between opening a rig and pressing Done. A session
 * starts from `original`; edit replaces `rig` and records a step in `history`, step walks those
 * steps, and apply writes the draft to a desk or a studio. The first tests work on the draft
 * alone, without a target. The RigApply tests check that a write is one step in the target's own
 * history, and that a refused write leaves the target's rig without the draft's change.
 */
#include <gtest/gtest.h>

#include "core/Failure.h"
#include "core/Lang.h"
#include "rigs/RigFixture.h"
#include "rigs/RigSession3.h"
#include "support/Screens.h"

namespace quillmar::rigs {
namespace {

using document::StudioAction3;
using testing::pedals;

GuitarRig louder(GuitarRig rig, double output) {
    rig.output = output;
    return rig;
}

// The target is just a fresh id with no studio behind it, which is enough for tests that never
// call apply.
RigSession3 stageSession(GuitarRig rig = GuitarRig::crunch()) { return RigSession3(RigSession3::Stage{Uuid::make()}, rig); }

TEST(RigSession, EditsDropUnchangedAndInvalidRigsAndRecordOneStepEach) {
    RigSession3 s = stageSession();
    s.edit(s.rig);
    EXPECT_FALSE(s.history.undoAction());
    GuitarRig broken = s.rig;
    // Output 2 makes the rig invalid, so edit drops it and the draft stays equal to the original.
    broken.output = 2;
    s.edit(broken);
    EXPECT_EQ(s.rig, s.original);
    GuitarRig loop = s.rig;
    loop.links = std::vector<Cable>{{"in", "out"}, {"out", "in"}};
    s.edit(loop);
    EXPECT_EQ(s.rig, s.original);
    EXPECT_FALSE(s.history.undoAction());

    s.edit(louder(s.rig, 0.7));
    s.edit(louder(s.rig, 0.7));
    // The second 0.7 equals the draft it would replace, so two calls leave one step.
    ASSERT_EQ(s.history.ledger.past.size(), 1u);
    EXPECT_EQ(s.history.undoAction(), StudioAction3::rig);
    s.step(false);
    EXPECT_EQ(s.rig, s.original);
    EXPECT_EQ(s.history.redoAction(), StudioAction3::rig);
    s.step(true);
    EXPECT_EQ(s.rig.output, 0.7);
    // An edit after an undo empties the redo side.
    s.step(false);
    s.edit(louder(s.rig, 0.2));
    EXPECT_FALSE(s.history.redoAction());
}

TEST(RigSession, FortyOneEditsKeepForty) {
    RigSession3 s = stageSession();
    // Outputs run from 0.01 to 0.41. The 41st step pushes out the oldest, original → 0.01, so undo
    // bottoms out at 0.01 and the original is out of reach; the last 5 of the 45 undos change
    // nothing.
    for (int i = 1; i <= 41; ++i) s.edit(louder(s.rig, i / 100.0));
    EXPECT_EQ(s.history.ledger.past.size(), 40u);
    for (int i = 0; i < 45; ++i) s.step(false);
    EXPECT_EQ(s.rig.output, 0.01);
    EXPECT_NE(s.rig, s.original);
}

TEST(RigSession, OneDragIsOneStepAndADragBackIsNone) {
    RigSession3 s = stageSession();
    s.beginAdjustment();
    s.edit(louder(s.rig, 0.6));
    s.edit(louder(s.rig, 0.7));
    // The drag ends on the value it began with, so closing it leaves no step although three edits
    // went through.
    s.edit(louder(s.rig, s.original.output));
    s.endAdjustment();
    EXPECT_FALSE(s.history.undoAction());

    s.beginAdjustment();
    for (double v : {0.55, 0.6, 0.65}) s.edit(louder(s.rig, v));
    // While the drag holds its step, redo is off and undo returns to where the drag began.
    EXPECT_FALSE(s.history.redoAction());
    s.endAdjustment();
    ASSERT_EQ(s.history.ledger.past.size(), 1u);
    s.step(false);
    EXPECT_EQ(s.rig, s.original);

    // Undo in the middle of a drag closes it first.
    s.beginAdjustment();
    s.edit(louder(s.rig, 0.9));
    s.step(false);
    EXPECT_EQ(s.rig, s.original);
    // Depth back at 0 shows that the undo closed the open adjustment, with no endAdjustment call.
    EXPECT_EQ(s.history.depth, 0);
}

class RigApply : public testing::RigTest {};

TEST_F(RigApply, DoneWithoutAChangeWritesNothingEvenAfterTheProjectChanged) {
    RigSession3 s(*desk);
    // The focus moves off the session's track, which would make apply refuse a changed draft. The
    // undo below brings the draft back to the original, so there is nothing to write and no
    // refusal.
    desk->setFocus(track(0).id);
    const auto revision = desk->session().scoreRevision();
    s.edit(louder(s.rig, 0.8));
    s.step(false);
    EXPECT_NO_THROW(s.apply(*desk));
    EXPECT_EQ(desk->session().scoreRevision(), revision);
    EXPECT_FALSE(desk->session().commands().undoAction());
}

TEST_F(RigApply, AppliesToTheFocusedTrackAsOneProjectStep) {
    RigSession3 s(*desk);
    EXPECT_EQ(std::get<RigSession3::Score>(s.target).track, track(1).id);
    EXPECT_EQ(s.original, GuitarRig::crunch());
    s.edit(louder(s.rig, 0.8));
    s.edit(louder(s.rig, 0.9));
    s.apply(*desk);
    EXPECT_EQ(track(1).rig.output, 0.9);
    EXPECT_EQ(track(0).rig, document::Part3{}.rig);
    EXPECT_EQ(desk->session().commands().undoAction(), StudioAction3::rig);
    // One undo on the desk takes back both draft edits (0.8, then 0.9), since apply wrote them as
    // a single step.
    desk->history(false);
    EXPECT_EQ(track(1).rig, GuitarRig::crunch());
}

// A view may write a focus that names no track: the session then opened on the first track, and Done
// must still reach it.
TEST_F(RigApply, AFocusThatNamesNoTrackAppliesToTheFirstTrack) {
    desk->setFocus(Uuid::make());
    RigSession3 s(*desk);
    EXPECT_EQ(std::get<RigSession3::Score>(s.target).track, track(0).id);
    s.edit(louder(s.rig, 0.8));
    EXPECT_NO_THROW(s.apply(*desk));
    EXPECT_EQ(track(0).rig.output, 0.8);
}

TEST_F(RigApply, ATargetThatMovedOnFailsWithTheDraftIntact) {
    struct Case {
        const char* name;
        std::function<void(desk::Desk3&, const testing::RigTest&)> change;
    };
    const std::vector<Case> cases = {
        {"another track focused", [](desk::Desk3& d, const testing::RigTest& t) { d.setFocus(t.track(0).id); }},
        {"another edit", [](desk::Desk3& d, const testing::RigTest& t) {
             auto next = d.session().current().score;
             next.parts.edit()[0].name = "Organ";
             d.install(next);
         }},
    };
    for (const bool english : {false, true}) {
        for (const Case& c : cases) {
            // Each case changes the focus or the score, so each gets a fixture of its own.
            // TestBody is pure virtual in gtest's Test and must be defined before the fixture can
            // be made by hand.
            struct Fresh : testing::RigTest {
                void TestBody() override {}
            } fresh;
            // After the fixture, which starts every test in Chinese.
            quillmar::testing::English language(english);
            RigSession3 s(*fresh.desk);
            s.edit(louder(s.rig, 0.8));
            const RigSession3 before = s;
            c.change(*fresh.desk, fresh);
            try {
                s.apply(*fresh.desk);
                ADD_FAILURE() << c.name << " applied";
            } catch (const OpusError& e) {
                EXPECT_EQ(e.message(), english ? "The project changed. Your draft is still open. Review it before discarding."
                                               : "工程已更改，蓝图草稿仍在。请检查后再决定是否放弃。")
                    << c.name;
            }
            EXPECT_EQ(s.rig, before.rig) << c.name;
            // The refused apply also keeps the undo step, so the user can go on editing from where
            // the draft stood.
            EXPECT_EQ(s.history.ledger.past.size(), 1u) << c.name;
            EXPECT_EQ(fresh.track(1).rig, GuitarRig::crunch()) << c.name;
        }
    }
}

TEST_F(RigApply, ASessionOfOneKindRefusesTheOtherTarget) {
    RigSession3 score(*desk);
    // The draft has to differ from the original: an unchanged one writes nothing and need not be
    // refused.
    score.edit(louder(score.rig, 0.8));
    EXPECT_THROW(score.apply(*studio), OpusError);
    RigSession3 stage(*studio);
    stage.edit(louder(stage.rig, 0.8));
    EXPECT_THROW(stage.apply(*desk), OpusError);
    EXPECT_EQ(track(1).rig, GuitarRig::crunch());
}

TEST_F(RigApply, AppliesToTheStageAsOneStageStep) {
    RigSession3 s(*studio);
    const GuitarRig was = studio->song().rig;
    s.edit(louder(s.rig, 0.8));
    // Counted just before apply, so the check holds whatever steps the studio's history already
    // has.
    const auto steps = studio->history().ledger.past.size();
    s.apply(*studio);
    EXPECT_EQ(studio->song().rig.output, 0.8);
    EXPECT_EQ(studio->history().ledger.past.size(), steps + 1);
    EXPECT_EQ(studio->stageUndoAction(), StudioAction3::rig);
    studio->moveHistory(false);
    EXPECT_EQ(studio->song().rig, was);
}

TEST_F(RigApply, AStageThatRecordsOrIsBusyOrChangedRefuses) {
    const std::vector<std::pair<const char*, std::function<void(stage::Studio&)>>> cases = {
        {"recording", [](stage::Studio& s) { s.setRec(true); }},
        {"busy", [](stage::Studio& s) { s.setBusy(true); }},
        {"another song", [](stage::Studio& s) {
             Song song = s.song();
             song.title = "Other";
             s.setSong(song);
         }},
    };
    for (const auto& [name, change] : cases) {
        // A studio for each case, so that a flag or song set by one cannot cause the refusal in
        // the next.
        auto local = make();
        RigSession3 s(*local);
        s.edit(louder(s.rig, 0.8));
        change(*local);
        EXPECT_THROW(s.apply(*local), OpusError) << name;
        EXPECT_NE(local->song().rig.output, 0.8) << name;
        local->setRec(false);
        local->setBusy(false);
    }
}

}  // namespace
}  // namespace quillmar::rigs
