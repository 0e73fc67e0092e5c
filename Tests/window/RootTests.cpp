#include <gtest/gtest.h>

#include "desk/fake/EditGroupSeam.h"
#include "support/EventLoop.h"
#include "window/Routing3.h"
#include "window/ShellFixture.h"
#include "window/WindowRoot3.h"

using namespace quillmar;
using namespace quillmar::window;
using tools::StudioTool3;

namespace {

class Root : public window::testing::ShellTest {
protected:
    std::filesystem::path current() const { return vaultFolder.path() / "current.json"; }
    void edit() { desk->add(1); }
};

}  // namespace

TEST_F(Root, LeavingTheActivePhaseWritesTheEditedProjectOnceAndNothingWithoutEdits) {
    WindowRoot3 root(studio.get(), desk);
    root.setPhase(WindowRoot3::inactive);
    EXPECT_FALSE(std::filesystem::exists(current()));

    root.setPhase(WindowRoot3::active);
    edit();
    root.setPhase(WindowRoot3::background);
    ASSERT_TRUE(std::filesystem::exists(current()));
    quillmar::testing::spin([&] { return !desk->edited(); });
    const auto written = std::filesystem::last_write_time(current());
    EXPECT_FALSE(desk->edited());
    // Nothing new to write: a second departure leaves the file alone.
    root.setPhase(WindowRoot3::active);
    root.setPhase(WindowRoot3::inactive);
    EXPECT_EQ(std::filesystem::last_write_time(current()), written);
}

TEST_F(Root, ThePhaseComesFromTheWindowsState) {
    EXPECT_EQ(WindowRoot3::phaseOf(true, QWindow::Windowed, true), WindowRoot3::active);
    EXPECT_EQ(WindowRoot3::phaseOf(true, QWindow::Maximized, false), WindowRoot3::inactive);
    EXPECT_EQ(WindowRoot3::phaseOf(true, QWindow::Minimized, false), WindowRoot3::background);
    EXPECT_EQ(WindowRoot3::phaseOf(false, QWindow::Hidden, false), WindowRoot3::background);
}

TEST_F(Root, TheStageMenuHandsAnEntryOverOnceAndARefusedToolStoresNone) {
    WindowRoot3 root(studio.get(), desk);
    root.appeared();
    EXPECT_EQ(studio->desk(), desk);
    studio->setProducing(false);
    auto target = root.stageMenu();
    ASSERT_TRUE(target);
    EXPECT_EQ(target->policy.surface, tools::StudioRouting3::Surface::performance);

    // The performance desk never opens the instrument library in the studio.
    target->open(StudioTool3::instruments);
    EXPECT_FALSE(root.hasEntry());
    EXPECT_FALSE(studio->producing());

    target->open(StudioTool3::mixer);
    EXPECT_TRUE(studio->producing());
    ASSERT_TRUE(root.hasEntry());
    const auto entry = root.consumeEntry();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->tool, StudioTool3::mixer);
    EXPECT_FALSE(root.consumeEntry());

    // A studio window that appears takes the entry and opens it.
    studio->setProducing(false);
    root.stageMenu()->directory();
    StudioView3 view(studio.get(), desk, windowDefaults);
    root.attach(&view);
    view.appeared();
    EXPECT_EQ(desk->sheet(), desk::Sheet3::tools);
    EXPECT_FALSE(root.hasEntry());
}

// The window makes its studio view while the switch back is still being told, as the root's loader does:
// the tool chosen on the desk opens in that view at once, not on a later return.
TEST_F(Root, AToolChosenOnTheDeskOpensInTheStudioViewMadeByTheSwitch) {
    WindowRoot3 root(studio.get(), desk);
    root.appeared();
    studio->setProducing(false);
    std::unique_ptr<StudioView3> view;
    QObject::connect(&root, &WindowRoot3::producingChanged, &root, [&] {
        if (!root.producing() || view) return;
        view = std::make_unique<StudioView3>(studio.get(), desk, windowDefaults);
        root.attach(view.get());
        view->appeared();
    });
    root.stageMenu()->directory();
    ASSERT_TRUE(view);
    EXPECT_EQ(desk->sheet(), desk::Sheet3::tools);
    EXPECT_FALSE(root.hasEntry());
}

TEST_F(Root, NoStageMenuWhileTheDeskShowsAnErrorOrInTheStudio) {
    WindowRoot3 root(studio.get(), desk);
    EXPECT_FALSE(root.stageMenu());  // the studio window is shown
    studio->setProducing(false);
    desk->setError("坏了");
    EXPECT_FALSE(root.stageMenu());
}

TEST_F(Root, SwitchingScreensStopsTheOtherScreensSound) {
    WindowRoot3 root(studio.get(), desk);
    desk->setPlaying(true);
    studio->setProducing(false);
    EXPECT_FALSE(desk->playing());
}

TEST_F(Root, PracticeWaitsForAnOpenEditGroup) {
    auto snapshot = [&] { return routing(*desk, tools::StudioRouting3::Surface::arrangement, false, true); };
    EXPECT_TRUE(snapshot().practiceReady);
    {
        desk::testing::EditGroupSeam group(*desk);
        EXPECT_FALSE(snapshot().practiceReady);
    }
    desk->setPlaying(true);
    EXPECT_FALSE(snapshot().practiceReady);
    desk->setPlaying(false);
    EXPECT_FALSE(routing(*desk, tools::StudioRouting3::Surface::arrangement, false, false).practiceReady);
}

TEST_F(Root, ThePerformanceDeskOffersTheStagesHistoryToTheEditMenu) {
    // The application keeps its stage in a shared pointer; the target holds it weakly.
    std::shared_ptr<stage::Studio> shared(make().release());
    WindowRoot3 root(shared.get(), desk);
    frame::EditSource3* source = root.stageCommands();
    ASSERT_TRUE(source);
    shared->setProducing(false);
    EXPECT_FALSE(source->editTarget().canUndo);

    int changes = 0;
    QObject::connect(source, &frame::EditSource3::editTargetChanged, [&] { ++changes; });
    const std::int64_t bpm = shared->song().bpm;
    shared->snapshot(document::StudioAction3::notes);
    Song song = shared->song();
    song.bpm = bpm + 7;
    shared->setSong(song);
    EXPECT_GT(changes, 0);

    document::EditTarget3 target = source->editTarget();
    ASSERT_TRUE(target.canUndo);
    target.step(false);
    EXPECT_EQ(shared->song().bpm, bpm);

    // While the studio window shows, the stage offers nothing.
    shared->setProducing(true);
    EXPECT_FALSE(source->editTarget().canRedo);

    // A stage no shared pointer holds offers nothing either.
    WindowRoot3 bare(studio.get(), desk);
    studio->setProducing(false);
    EXPECT_FALSE(bare.stageCommands()->editTarget().step);
}
