/*
 * Drives a RigCues3 over a Studio with no GUI and reads the results back from the song, the
 * panel's own fields and the undo history. Positions count 16 steps to a bar from 0, so the
 * four-bar song from SetUp holds steps 0 to 63. Songs are prepared with edit(), which adds nothing
 * to the history, so steps() counts the panel's commits alone. A refused or empty action is
 * therefore checked by the count standing still.
 */
#include <gtest/gtest.h>

#include "core/Text.h"
#include "scenes/RigCues3.h"
#include "stage/StageFixture.h"

namespace quillmar::scenes {
namespace {

using document::StudioAction3;
using stage::testing::StageTest;

RigScene cue(std::int64_t step, std::string name = "c") {
    RigScene c;
    c.step = step;
    c.name = std::move(name);
    // The nylon rig differs from the rig of the fixture's song, so loading such a cue is a real
    // change and costs a history step.
    c.rig = GuitarRig::nylon();
    return c;
}

class RigCues : public StageTest {
protected:
    // Must stay above the panel: members are built in declaration order, and the panel takes a
    // reference to the studio and has to be destroyed before it.
    std::unique_ptr<stage::Studio> studio = make();
    RigCues3 panel{*studio};

    void SetUp() override {
        studio->setSong(song());  // four bars
        studio->setSheetText("scenes");
        studio->setEnMode(false);
    }
    void TearDown() override { studio->setEnMode(false); }
    std::size_t steps() const { return studio->history().ledger.past.size(); }
    const Song& now() const { return studio->song(); }
    // Changes a copy and sets the whole song, bypassing the panel's checks. That is how a test can
    // plant a list the panel itself would refuse.
    void edit(const std::function<void(Song&)>& change) {
        Song s = studio->song();
        change(s);
        studio->setSong(s);
    }
    // Keeps the stored order, so comparing the result checks the sorting as well as the steps.
    std::vector<std::int64_t> cueSteps() const {
        std::vector<std::int64_t> out;
        for (const RigScene& c : now().scenes) out.push_back(c.step);
        return out;
    }
};

TEST(RigCueGrid, Locations) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "01.1.1"}, {37, "03.2.2"}, {127, "08.4.4"}, {160, "11.1.1"}, {2047, "128.4.4"}};
    // 37 is 2 * 16 + 5, so bar 3; the 5 left over is one beat of four steps plus 1, so beat 2,
    // step 2. The bar is padded to two digits and grows to three at 128.
    for (const auto& [step, text] : cases) EXPECT_EQ(location(step), text) << step;
}

TEST_F(RigCues, StepAndMaximumFollowTheBars) {
    struct Case {
        std::size_t bars;
        std::int64_t cursor, step, maximum;
    };
    // The cursor is clamped to 0 .. bars * 16 - 1, and the maximum is bars * 16 held between 1 and
    // 128. Ten bars have 160 steps, so cursor 500 reads as 159 while the maximum stays 128; no
    // bars still leave step 0 and room for one cue.
    const Case cases[] = {
        {4, -5, 0, 64}, {4, 70, 63, 64}, {4, 37, 37, 64}, {0, 9, 0, 1}, {10, 500, 159, 128}, {8, 3, 3, 128},
    };
    for (const Case& c : cases) {
        edit([&](Song& s) { s.chords = std::vector<std::string>(c.bars, "C"); });
        panel.cursor = c.cursor;
        EXPECT_EQ(panel.step(), c.step) << c.bars << " bars, cursor " << c.cursor;
        EXPECT_EQ(panel.maximum(), c.maximum) << c.bars << " bars";
    }
    // A 10-bar song takes 128 cues, not a 129th.
    edit([](Song& s) { s.chords = std::vector<std::string>(10, "C"); });
    std::vector<RigScene> full;
    // Steps 0 to 128 all fit in the song's 160, so only the count can be the reason for the
    // refusal.
    for (std::int64_t i = 0; i < 129; ++i) full.push_back(cue(i));
    EXPECT_FALSE(panel.change(full));
    EXPECT_EQ(panel.notice, "请检查小节位置和蓝图。");
    full.pop_back();
    EXPECT_TRUE(panel.change(full));
}

TEST_F(RigCues, NewCuePrefersBarStartsAndWraps) {
    edit([](Song& s) { s.scenes = {cue(48)}; });
    // 37 lies in bar 3, so the search goes on to 48 and from there to 0. The free bar start at 32
    // is behind the cursor and is not taken first.
    panel.cursor = 37;
    panel.name = "typed";
    panel.selected = now().scenes[0].id;
    panel.newCue();
    EXPECT_EQ(panel.cursor, 0);  // 48 is used: wrap to 0
    EXPECT_FALSE(panel.selected);
    EXPECT_EQ(panel.name, "");
    EXPECT_TRUE(panel.focusEditor);

    // Every bar start used: the first free step from the cursor on, wrapping.
    edit([](Song& s) { s.scenes = {cue(0), cue(16), cue(32), cue(48), cue(62), cue(63)}; });
    // 62, 63 and then 0 are taken, so the wrapped search ends at 1.
    panel.cursor = 62;
    panel.newCue();
    EXPECT_EQ(panel.cursor, 1);

    // Full: nothing happens.
    edit([](Song& s) {
        // A song without bars still has room for one cue, so the single cue at 0 fills it.
        s.chords = {};
        s.scenes = {cue(0)};
    });
    panel.cursor = 5;
    panel.focusEditor = false;
    panel.newCue();
    EXPECT_FALSE(panel.focusEditor);
    // The cursor keeps its raw 5, although step() would clamp it to 0 here.
    EXPECT_EQ(panel.cursor, 5);
}

TEST_F(RigCues, SaveCreatesNamesAndMoves) {
    studio->setEnMode(true);
    panel.activate(0);
    // Only white space counts as an empty name, so the cue is named after its location, in the
    // current language.
    panel.name = "  \n ";
    panel.save();
    ASSERT_EQ(now().scenes.size(), 1u);
    EXPECT_EQ(now().scenes[0].name, "Cue 01.1.1");
    EXPECT_EQ(now().scenes[0].rig, now().rig);
    EXPECT_EQ(panel.selected, now().scenes[0].id);
    EXPECT_EQ(panel.reveal, now().scenes[0].id);
    EXPECT_EQ(panel.notice, "Current rig captured");
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(studio->history().undoAction(), StudioAction3::rig);

    studio->setEnMode(false);
    // With a selection, activate() would only move the cursor and save() would move the first cue
    // instead of making a second.
    panel.selected.reset();
    panel.activate(37);
    EXPECT_FALSE(panel.selected);  // nothing there
    // Names are cut to 32 characters when saved.
    panel.name = std::string(40, 'n');
    panel.save();
    ASSERT_EQ(now().scenes.size(), 2u);
    EXPECT_EQ(now().scenes[1].name, std::string(32, 'n'));
    EXPECT_EQ(cueSteps(), (std::vector<std::int64_t>{0, 37}));
    panel.selected.reset();
    // 53 is 3 * 16 + 5, hence the 04.2.2 in the default name.
    panel.activate(53);
    panel.name = "";
    panel.save();
    EXPECT_EQ(now().scenes[2].name, "快照 04.2.2");

    // Moving the selected cue onto another's step collides and does nothing.
    const RigScene first = now().scenes[0];
    // `first` is a copy, so the checks after the move can still compare with the cue as it was.
    panel.choose(first, false);
    panel.activate(37);
    EXPECT_TRUE(panel.collision());
    const std::size_t before = steps();
    panel.save();
    EXPECT_EQ(steps(), before);

    // Onto a free step: same id and rig, new step, an empty name keeps the old one, the list re-sorted.
    panel.activate(60);
    EXPECT_FALSE(panel.collision());
    panel.name = "";
    panel.save();
    EXPECT_EQ(cueSteps(), (std::vector<std::int64_t>{37, 53, 60}));
    EXPECT_EQ(now().scenes[2].id, first.id);
    // The old name stays word for word, though the cue now stands at 04.4.1 and the language has
    // changed.
    EXPECT_EQ(now().scenes[2].name, "Cue 01.1.1");
    EXPECT_EQ(now().scenes[2].rig, first.rig);
    EXPECT_EQ(panel.notice, "已更新位置与名称");
}

TEST_F(RigCues, ActivateSelectsOnlyWithoutASelection) {
    edit([](Song& s) { s.scenes = {cue(16, "one"), cue(31, "two")}; });
    panel.activate(31);
    EXPECT_EQ(panel.selected, now().scenes[1].id);
    EXPECT_EQ(panel.name, "two");
    EXPECT_FALSE(panel.reveal);
    panel.activate(16);  // selected: only the cursor moves
    EXPECT_EQ(panel.selected, now().scenes[1].id);
    EXPECT_EQ(panel.cursor, 16);
    EXPECT_TRUE(panel.collision());
    // The cursor is clamped as it is stored: four bars end at step 63.
    panel.activate(-4);
    EXPECT_EQ(panel.cursor, 0);
    panel.activate(900);
    EXPECT_EQ(panel.cursor, 63);
}

TEST_F(RigCues, AnInvalidStoredListRefusesEveryCommit) {
    edit([](Song& s) { s.scenes = {cue(3), cue(200)}; });  // 200 lies past bar 4
    panel.activate(8);
    panel.save();
    EXPECT_EQ(now().scenes.size(), 2u);
    EXPECT_EQ(panel.notice, "请检查小节位置和蓝图。");
    EXPECT_EQ(steps(), 0u);
    // Deleting the good cue would leave the one at 200. The list that would result is checked as a
    // whole, so the deletion is refused too.
    panel.confirm({now().scenes[0].id, true});
    EXPECT_EQ(now().scenes.size(), 2u);
    EXPECT_EQ(steps(), 0u);
    // A rig that is not valid is refused too.
    RigScene bad = cue(5);
    bad.rig.output = 3;
    EXPECT_FALSE(panel.change({bad}));
    // Two cues may not share a step.
    EXPECT_FALSE(panel.change({cue(5), cue(5)}));
}

TEST_F(RigCues, ConfirmReplacesAndDeletes) {
    edit([](Song& s) { s.scenes = {cue(0, "a"), cue(16, "b")}; });
    // Copies, because the ids are still needed after their cues have left the list.
    const auto a = now().scenes[0];
    const auto b = now().scenes[1];
    panel.choose(a, false);
    panel.name = "typed";

    // The flag chooses the action: true deletes the cue, false replaces its rig with the song's
    // current one.
    panel.confirm({b.id, true});  // not the selected one
    EXPECT_EQ(now().scenes.size(), 1u);
    EXPECT_EQ(panel.selected, a.id);
    EXPECT_EQ(panel.name, "typed");
    EXPECT_EQ(panel.notice, "已删除快照");

    panel.confirm({a.id, false});
    EXPECT_EQ(now().scenes[0].rig, now().rig);
    EXPECT_EQ(panel.notice, "已替换快照音色");
    EXPECT_EQ(panel.reveal, a.id);

    panel.confirm({a.id, true});
    EXPECT_TRUE(now().scenes.empty());
    EXPECT_FALSE(panel.selected);
    EXPECT_EQ(panel.name, "");
    // One step each for deleting b, replacing a's rig and deleting a.
    EXPECT_EQ(steps(), 3u);
    panel.confirm({a.id, true});  // gone
    EXPECT_EQ(steps(), 3u);
}

TEST_F(RigCues, LoadPutsTheRigOnTheStageAndCloses) {
    edit([](Song& s) { s.scenes = {cue(53)}; });
    const auto c = now().scenes[0];
    // Mode and page are moved off 0 so that the return to 0 can be seen.
    studio->setMode(2);
    studio->setPage(3);
    panel.load(c.id);
    EXPECT_EQ(now().rig, c.rig);
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(studio->track(), 1);
    // Bars count from 0 here: 53 / 16 is 3, the fourth bar.
    EXPECT_EQ(studio->bar(), 3);
    EXPECT_EQ(studio->mode(), 0);
    EXPECT_EQ(studio->page(), 0);
    EXPECT_TRUE(studio->showBoard());
    EXPECT_EQ(studio->sheet(), "");

    // The same rig: no step, but the stage is still stopped, selected and closed.
    studio->setSheetText("scenes");
    studio->setShowBoard(false);
    panel.load(c.id);
    EXPECT_EQ(steps(), 1u);
    EXPECT_TRUE(studio->showBoard());
    EXPECT_EQ(studio->sheet(), "");

    // A cue past the last bar (the song shrank) selects the last bar; no bars at all selects bar 0.
    edit([](Song& s) { s.chords = {"C", "F"}; });
    panel.load(c.id);
    EXPECT_EQ(studio->bar(), 1);
    edit([](Song& s) { s.chords = {}; });
    panel.load(c.id);
    EXPECT_EQ(studio->bar(), 0);
    // An id that no cue has must simply be put up with; the call has no result to check.
    panel.load(Uuid::make());
}

TEST_F(RigCues, AutomationSwitch) {
    // Read first, so the test holds whichever way the switch starts.
    const bool was = panel.automation();
    panel.setAutomation(was);
    EXPECT_EQ(steps(), 0u);
    panel.setAutomation(!was);
    EXPECT_EQ(now().automation, !was);
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(studio->history().undoAction(), StudioAction3::rig);
}

}  // namespace
}  // namespace quillmar::scenes
