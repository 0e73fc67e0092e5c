/*
 * Checks the undo and redo offer that a menu shows, for a score desk and for a stage. Building a
 * target takes a snapshot of what can be undone or redone and under which titles; step later tests
 * the conditions again before it moves the history. The two fakes count or record the moves that
 * reach them, so a test can tell a refused step from one that ran. Tests change the fake between
 * building and stepping to make a target out of date.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/Failure.h"
#include "document/EditTarget3.h"

using namespace quillmar;
using namespace quillmar::document;

namespace {

// A desk over a real session: an edit is one committed title change.
struct Desk final : EditTarget3::Desk {
    // Starts from a default score, so undoing the first rename brings back the default title.
    ProjectSession3 project{Opus{}};
    bool sheet = false;
    std::string problem;
    int steps = 0;

    const ProjectSession3& session() const override { return project; }
    bool modal() const override { return sheet; }
    std::string error() const override { return problem; }
    std::string undoTitle() const override {
        // The first argument of title is the direction, true for redo, and the last picks English.
        // The desk asks for English and the stage below for Chinese, which is why their expected
        // titles differ.
        return EditTarget3::title(false, project.commands().undoAction(), true);
    }
    std::string redoTitle() const override { return EditTarget3::title(true, project.redoAction(), true); }
    void history(bool forward) override {
        // Counted before the attempt, so a step that fails in the session still shows up. Its
        // failure lands in problem, and a desk with an error offers no further steps.
        ++steps;
        try {
            project.apply(ProjectSession3::Edit::history(forward));
        } catch (const Failure& f) {
            problem = f.message();
        }
    }

    // Commits a changed copy of the current score, so each call adds one undo step named after the
    // title action.
    void rename(const std::string& title) {
        Opus next = project.current().score;
        next.title = title;
        project.apply(ProjectSession3::Edit::score(next, StudioAction3::title));
    }
    std::string title() const { return project.current().score.title; }
};

// The history here is set by hand: a move is recorded but leaves undo and redo as they were, so
// tests choose what is offered.
struct Stage final : EditTarget3::Stage {
    bool shown = false;
    bool historyOn = true;
    Uuid revision = Uuid::make();
    std::optional<StudioAction3> undo = StudioAction3::notes;
    std::optional<StudioAction3> redo;
    std::vector<bool> moves;

    bool producing() const override { return shown; }
    bool stageHistoryAvailable() const override { return historyOn; }
    Uuid stageRevision() const override { return revision; }
    std::optional<StudioAction3> stageUndoAction() const override { return undo; }
    std::optional<StudioAction3> stageRedoAction() const override { return redo; }
    std::string undoTitle() const override { return EditTarget3::title(false, undo, false); }
    std::string redoTitle() const override { return EditTarget3::title(true, redo, false); }
    void moveHistory(bool forward) override {
        moves.push_back(forward);
        // A new revision after each move puts targets built earlier out of date.
        revision = Uuid::make();
    }
};

}  // namespace

TEST(EditTargetScore, OffersTheSessionHistoryUnderTheActionsName) {
    auto desk = std::make_shared<Desk>();
    desk->rename("One");
    int before = 0;
    // The second argument tells whether the desk is active, and the third runs when a step is
    // really taken, not when it is refused.
    EditTarget3 t = EditTarget3::score(desk, [] { return true; }, [&] { ++before; });
    EXPECT_TRUE(t.canUndo);
    EXPECT_FALSE(t.canRedo);
    EXPECT_EQ(t.undoTitle, "Undo Rename");
    EXPECT_EQ(t.redoTitle, "Redo");

    t.step(true);  // not offered
    EXPECT_EQ(desk->steps, 0);
    t.step(false);
    EXPECT_EQ(desk->steps, 1);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(desk->title(), Opus{}.title);

    // Built anew because the step changed the session, and a target serves just the state it was
    // built on.
    EditTarget3 again = EditTarget3::score(desk, [] { return true; }, {});
    EXPECT_FALSE(again.canUndo);
    EXPECT_TRUE(again.canRedo);
    EXPECT_EQ(again.redoTitle, "Redo Rename");
    again.step(true);
    EXPECT_EQ(desk->title(), "One");
}

TEST(EditTargetScore, IsUnavailableWhileSomethingElseHoldsTheDesk) {
    struct Case {
        const char* name;
        std::function<void(Desk&, bool&)> block;
    };
    const Case cases[] = {
        {"inactive", [](Desk&, bool& active) { active = false; }},
        {"modal sheet", [](Desk& d, bool&) { d.sheet = true; }},
        {"error", [](Desk& d, bool&) { d.problem = "音频未响应"; }},
        {"open drag group", [](Desk& d, bool&) { d.project.openGroup(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto desk = std::make_shared<Desk>();
        desk->rename("One");
        desk->rename("Two");
        // Two renames and one undo leave a step in both directions, so a false flag below comes
        // from the block and not from an empty history.
        desk->history(false);  // one step each way
        // Drops the setup's own undo from the count.
        desk->steps = 0;
        bool active = true;
        auto isActive = [&] { return active; };

        c.block(*desk, active);
        EditTarget3 blocked = EditTarget3::score(desk, isActive, {});
        EXPECT_FALSE(blocked.canUndo);
        EXPECT_FALSE(blocked.canRedo);
        blocked.step(false);
        blocked.step(true);
        EXPECT_EQ(desk->steps, 0);

        // Offered while free, then blocked before the item is chosen: still nothing.
        auto fresh = std::make_shared<Desk>();
        fresh->rename("One");
        bool freshActive = true;
        // The flag is captured by reference, so step sees the change that the block makes after
        // the target was built.
        EditTarget3 offered = EditTarget3::score(fresh, [&] { return freshActive; }, {});
        ASSERT_TRUE(offered.canUndo);
        c.block(*fresh, freshActive);
        offered.step(false);
        EXPECT_EQ(fresh->steps, 0);
        EXPECT_EQ(fresh->title(), "One");
    }
}

TEST(EditTargetScore, AMenuBuiltBeforeAnotherEditDoesNothing) {
    auto desk = std::make_shared<Desk>();
    desk->rename("One");
    int before = 0;
    // An empty activity function counts as active, as the next line shows.
    EditTarget3 stale = EditTarget3::score(desk, {}, [&] { ++before; });
    ASSERT_TRUE(stale.canUndo);
    desk->rename("Two");  // lands meanwhile
    stale.step(false);
    EXPECT_EQ(desk->steps, 0);
    // The revision is compared before the callback runs, so a stale menu has no side effect at
    // all.
    EXPECT_EQ(before, 0);
    EXPECT_EQ(desk->title(), "Two");
}

TEST(EditTargetScore, AGoneDeskIsNotReached) {
    auto desk = std::make_shared<Desk>();
    desk->rename("One");
    EditTarget3 t = EditTarget3::score(desk, {}, {});
    desk.reset();
    t.step(false);  // must not touch freed memory
    // The flags are a snapshot and outlive the desk; step has to find out for itself that it is
    // gone.
    EXPECT_TRUE(t.canUndo);
    // Without a desk, step is an empty function, so a caller must test it before calling.
    EXPECT_FALSE(EditTarget3::score(nullptr, {}, {}).step);
}

TEST(EditTargetStage, FollowsTheStageHistoryUnlessTheStudioWindowIsShown) {
    auto studio = std::make_shared<Stage>();
    EditTarget3 t = EditTarget3::stage(studio);
    EXPECT_TRUE(t.canUndo);
    EXPECT_FALSE(t.canRedo);
    EXPECT_EQ(t.undoTitle, "撤销 编辑音符");
    EXPECT_EQ(t.redoTitle, "重做");
    t.step(true);
    EXPECT_TRUE(studio->moves.empty());
    t.step(false);
    ASSERT_EQ(studio->moves, std::vector<bool>{false});
    t.step(false);  // the revision moved with the step
    // The fake still offers undo, so the changed revision alone stops this second step.
    EXPECT_EQ(studio->moves.size(), 1u);

    studio->shown = true;
    EditTarget3 producing = EditTarget3::stage(studio);
    EXPECT_FALSE(producing.canUndo);
    EXPECT_FALSE(producing.canRedo);
    producing.step(false);
    EXPECT_EQ(studio->moves.size(), 1u);

    studio->shown = false;
    studio->historyOn = false;
    EXPECT_FALSE(EditTarget3::stage(studio).canUndo);

    studio->historyOn = true;
    // The action alone is enough for the fake to offer redo; its tracks value plays no part in the
    // checks below.
    studio->redo = StudioAction3::tracks;
    EditTarget3 offered = EditTarget3::stage(studio);
    ASSERT_TRUE(offered.canRedo);
    studio->shown = true;  // the studio window opened before the item was chosen
    offered.step(true);
    EXPECT_EQ(studio->moves.size(), 1u);
}

TEST(EditTargetTitles, NameTheActionInEitherLanguage) {
    // Without an action the title is the bare verb, with no trailing space.
    EXPECT_EQ(EditTarget3::title(false, std::nullopt, false), "撤销");
    EXPECT_EQ(EditTarget3::title(true, std::nullopt, true), "Redo");
    EXPECT_EQ(EditTarget3::title(false, StudioAction3::mix, true), "Undo Mix change");
    EXPECT_EQ(EditTarget3::title(true, StudioAction3::mix, false), "重做 混音调整");
}
