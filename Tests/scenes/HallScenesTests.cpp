/*
 * Drives the hall reverb panel over a studio from the stage fixture and checks what its actions
 * leave in the song, the undo history and the panel's notice. A test typically shapes the song
 * with edit, chooses a bar, acts on the panel and reads the result through now and steps. Changes
 * made with edit record no undo step, so the steps counted come from the panel. The panel holds
 * the chosen bar and the name between calls, so their order matters.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/Text.h"
#include "scenes/HallScenes3.h"
#include "stage/StageFixture.h"
#include "support/CommaLocale.h"

namespace quillmar::scenes {
namespace {

using document::StudioAction3;
using stage::testing::StageTest;

// Finds a preset by its English name and returns a reference into the preset list. An unknown name
// throws, so a test can't go on with a wrong hall.
const Hall& preset(std::string_view en) {
    for (const HallPreset& p : Hall::presets()) {
        if (p.en == en) return p.hall;
    }
    throw std::runtime_error("no such hall");
}

class HallScenes : public StageTest {
protected:
    std::unique_ptr<stage::Studio> studio = make();
    // The panel is bound to *studio as it is constructed, so studio must be declared first; it is
    // then also destroyed after the panel.
    HallScenes3 panel{*studio};

    void SetUp() override {
        Song s = song();
        s.chords = std::vector<std::string>(10, "C");
        studio->setSong(s);
        studio->setSheetText("reverb");
        studio->setEnMode(false);
    }
    void TearDown() override { studio->setEnMode(false); }
    // The stage undoes only with no panel open.
    void undo() {
        studio->setSheetText("");
        studio->moveHistory(false);
        studio->setSheetText("reverb");
    }
    std::size_t steps() const { return studio->history().ledger.past.size(); }
    const Song& now() const { return studio->song(); }
    void edit(const std::function<void(Song&)>& change) {
        Song s = studio->song();
        change(s);
        studio->setSong(s);
    }
};

TEST(HallReadouts, PercentAndPresetNames) {
    // Halves round away from zero: 12.5 gives 13 and -0.5 gives -1, while 0.4 falls to 0. NaN
    // reads as 0%.
    EXPECT_EQ(percent(0.125), "13%");
    EXPECT_EQ(percent(0.004), "0%");
    EXPECT_EQ(percent(0.5), "50%");
    EXPECT_EQ(percent(0.005), "1%");
    EXPECT_EQ(percent(-0.005), "-1%");
    EXPECT_EQ(percent(std::nan("")), "0%");

    Hall wood = preset("Wood room");
    wood.enabled = false;  // not compared
    EXPECT_EQ(presetName(wood, true), "Wood room");
    EXPECT_EQ(presetName(wood, false), "木质琴房");
    wood.legacy = true;  // compared
    EXPECT_EQ(presetName(wood, true), "Custom");
    EXPECT_EQ(presetName(wood, false), "自定义");
    // Wood room's read-outs.
    const Hall& w = preset("Wood room");
    EXPECT_EQ(percent(w.mix), "35%");
    EXPECT_EQ(percent(w.damping), "65%");
}

TEST_F(HallScenes, ChosenBarStaysInsideTheSong) {
    edit([](Song& s) { s.chords = {"C"}; });
    for (std::int64_t b : {5, -3, 0}) {
        panel.choose(b);
        EXPECT_EQ(panel.bar(), 0);
    }
    studio->setEnMode(true);
    EXPECT_EQ(panel.barTitle(), "Bar 1");
    studio->setEnMode(false);
    EXPECT_EQ(panel.barTitle(), "第 1 小节");
    edit([](Song& s) { s.chords = std::vector<std::string>(4, "C"); });
    // Setting target directly goes round choose, so this shows that bar clamps as well: 9 in a
    // song of four bars gives 3, and with no bars the result is 0, not -1.
    panel.target = 9;
    EXPECT_EQ(panel.bar(), 3);
    edit([](Song& s) { s.chords.clear(); });
    EXPECT_EQ(panel.bar(), 0);
}

TEST_F(HallScenes, CaptureNamesTrimsAndDropsLegacy) {
    edit([](Song& s) {
        s.reverb = preset("Valley");
        s.reverb.legacy = true;
        s.extraTracks = {7, 9};
        s.tones[3] = {0.7, 0.5, 0.5, 0.42};
    });
    // Only spaces: the preset's name, in the language of the moment. Legacy is on: no preset matches.
    panel.choose(2);
    panel.name = "   ";
    panel.capture(std::nullopt);
    ASSERT_EQ(now().halls.size(), 1u);
    EXPECT_EQ(now().halls[0].name, "山谷长响");  // legacy dropped first, then named
    EXPECT_FALSE(now().halls[0].hall.legacy);
    EXPECT_FALSE(now().reverb.legacy);
    EXPECT_EQ(now().halls[0].bar, 2);
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(studio->history().undoAction(), StudioAction3::space);
    // Seven sends, track 7 without a tone list at 0.15.
    const auto& sends = now().halls[0].sends;
    EXPECT_EQ(sends.size(), 7u);
    EXPECT_EQ(sends.at(7), 0.15);
    EXPECT_EQ(sends.at(3), 0.42);
    EXPECT_EQ(panel.notice, "已保存混响和各轨发送量");

    // One undo restores the base hall and the scene list.
    undo();
    EXPECT_TRUE(now().halls.empty());
    EXPECT_TRUE(now().reverb.legacy);

    // A typed name: trimmed, cut at 40 characters, shown back.
    studio->setEnMode(true);
    panel.choose(5);
    panel.name = "  " + std::string(50, 'x') + " ";
    panel.capture(std::nullopt);
    EXPECT_EQ(now().halls.back().name, std::string(40, 'x'));
    EXPECT_EQ(panel.name, std::string(40, 'x'));
    EXPECT_EQ(panel.notice, "Hall and track sends captured");

    // A hall no preset matches.
    edit([](Song& s) { s.reverb.mix = 0.01; });
    // Choosing an empty bar drops the typed name; otherwise the 40 x's would name this scene
    // instead of Custom.
    panel.choose(0);
    panel.capture(std::nullopt);
    EXPECT_EQ(now().halls.front().name, "Custom");
    // Bar 2 goes between bars 0 and 5.
    panel.choose(2);
    panel.capture(std::nullopt);
    std::vector<std::int64_t> bars;
    for (const HallScene& h : now().halls) bars.push_back(h.bar);
    EXPECT_EQ(bars, (std::vector<std::int64_t>{0, 2, 5}));
}

TEST_F(HallScenes, CaptureRefusalsAndReplacement) {
    panel.choose(1);
    panel.capture(std::nullopt);
    const HallScene first = now().halls.at(0);
    panel.choose(4);
    panel.capture(std::nullopt);
    const std::size_t before = steps();
    const auto halls = now().halls;

    // Without an id, capture only adds to a bar that has no scene. With one, it only replaces, and
    // the id must belong to the scene of the chosen bar. A refusal changes neither the list nor
    // the history.
    panel.choose(1);
    panel.capture(std::nullopt);            // the bar has a scene
    panel.capture(halls[1].id);             // not this bar's scene
    panel.choose(3);
    panel.capture(first.id);                // this bar has none
    EXPECT_EQ(now().halls, halls);
    EXPECT_EQ(steps(), before);

    panel.choose(1);
    panel.name = "Again";
    panel.capture(first.id);
    ASSERT_EQ(now().halls.size(), 2u);
    EXPECT_EQ(now().halls[0].bar, 1);
    EXPECT_EQ(now().halls[0].name, "Again");
    // A replacement gets an id of its own, so an id taken before it no longer finds a scene.
    EXPECT_NE(now().halls[0].id, first.id);
    EXPECT_EQ(steps(), before + 1);
}

TEST_F(HallScenes, AFullListRefusesNewScenesButReplaces) {
    edit([](Song& s) {
        s.chords = std::vector<std::string>(130, "C");
        // The scenes fill bars 0 to 127 of 130, so bar 129 is free and only the limit of 128 can
        // refuse it.
        for (std::int64_t b = 0; b < 128; ++b) {
            HallScene h;
            h.id = Uuid::make();
            h.bar = b;
            h.name = "s";
            s.halls.push_back(h);
        }
    });
    panel.choose(129);
    panel.notice = "kept";
    panel.capture(std::nullopt);
    EXPECT_EQ(now().halls.size(), 128u);
    EXPECT_EQ(panel.notice, "kept");
    EXPECT_EQ(steps(), 0u);
    panel.choose(7);
    panel.capture(now().halls[7].id);
    EXPECT_EQ(now().halls.size(), 128u);
    EXPECT_EQ(steps(), 1u);
}

TEST_F(HallScenes, LoadClampsSkipsAndKeeps) {
    edit([](Song& s) {
        s.tones[2] = {0.1, 0.2, 0.3, 0.66};
    });
    HallScene x;
    x.id = Uuid::make();
    x.bar = 12;  // beyond the 10 bars
    x.name = "far";
    x.hall = preset("Cathedral");
    // One send in range, one above it, one that is no number and one for a track the song lacks.
    // They end as 0.3, 1.0, 0.0 and no entry.
    x.sends = {{0, 0.3}, {3, 1.4}, {1, std::nan("")}, {9, 0.9}};
    panel.load(x);
    EXPECT_EQ(panel.bar(), 9);
    EXPECT_EQ(now().reverb, x.hall);
    EXPECT_EQ(now().tones.at(0)[3], 0.3);
    EXPECT_EQ(now().tones.at(0)[0], 0.75);  // the default list otherwise
    EXPECT_EQ(now().tones.at(3)[3], 1.0);
    EXPECT_EQ(now().tones.at(1)[3], 0.0);
    EXPECT_EQ(now().tones.at(2)[3], 0.66);  // not in the scene: kept
    EXPECT_EQ(now().tones.count(9), 0u);    // not a track of the song
    // Loading applies a scene to the song's reverb and sends but doesn't add it to the list.
    EXPECT_EQ(now().halls.size(), 0u);
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(panel.notice, "已载入，可调节后替换场景");
}

TEST_F(HallScenes, RemoveAndConfirm) {
    panel.choose(1);
    panel.name = "one";
    panel.capture(std::nullopt);
    panel.choose(3);
    panel.name = "three";
    panel.capture(std::nullopt);
    const auto halls = now().halls;
    const std::size_t before = steps();

    panel.remove(Uuid::make());
    EXPECT_EQ(steps(), before);

    panel.remove(halls[0].id);  // another bar's: the name stays
    EXPECT_EQ(panel.name, "three");
    EXPECT_EQ(panel.notice, "已移除场景");

    // The pending request is set by hand. confirm(false) drops it and keeps the scene;
    // confirm(true) removes the scene, and since it is the chosen bar's own, the name is cleared
    // too.
    panel.pending = HallScenes3::Confirmation{halls[1].id, true, "three"};
    panel.confirm(false);
    EXPECT_FALSE(panel.pending);
    EXPECT_EQ(now().halls.size(), 1u);
    panel.pending = HallScenes3::Confirmation{halls[1].id, true, "three"};
    panel.confirm(true);
    EXPECT_TRUE(now().halls.empty());
    EXPECT_EQ(panel.name, "");
    EXPECT_EQ(steps(), before + 2);
}

TEST_F(HallScenes, PreviewStartsThenStops) {
    panel.choose(2);
    // preview is a switch: the first call starts playback, the next stops it. None of this is an
    // edit, so no undo step is recorded.
    panel.preview();
    EXPECT_TRUE(panel.listening);
    EXPECT_TRUE(studio->running());
    panel.preview();
    EXPECT_FALSE(panel.listening);
    EXPECT_FALSE(studio->running());
    // Choosing ends the audition.
    panel.preview();
    panel.choose(4);
    EXPECT_FALSE(panel.listening);
    EXPECT_FALSE(studio->running());
    EXPECT_EQ(steps(), 0u);
}

}  // namespace
}  // namespace quillmar::scenes

namespace quillmar::scenes {
namespace {

TEST(HallReadouts, DecayPredelayAndPan) {
    const Hall& w = preset("Wood room");
    EXPECT_EQ(decayText(w.decay), "0.90 s");
    EXPECT_EQ(predelayText(w.predelay), "7 ms");
    EXPECT_EQ(decayText(0), "0.40 s");
    EXPECT_EQ(decayText(1), "6.00 s");
    EXPECT_EQ(predelayText(0.5), "60 ms");
    // The sign picks the side and the size is shown in hundredths, so -0.25 reads as L 25; exactly
    // 0 reads as C.
    EXPECT_EQ(panText(0), "C");
    EXPECT_EQ(panText(-0.25), "L 25");
    EXPECT_EQ(panText(1), "R 100");
    EXPECT_EQ(panText(0.04), "R 4");
    testing::CommaLocale comma;
    // If no comma locale were in force, the last check would pass without proving anything, so the
    // test stops here.
    ASSERT_TRUE(comma.active());
    EXPECT_EQ(decayText(w.decay), "0.90 s");
}

TEST_F(HallScenes, ControlsTakeOneStepPerDrag) {
    // One drag: one step, undone as one.
    const Hall before = now().reverb;
    // Values set before endAdjust belong to one step, even across two fields. NaN becomes 0, and
    // the 2 given later for the predelay is clamped to 1.
    panel.setParameter(HallScenes3::Field::decay, 0.3);
    panel.setParameter(HallScenes3::Field::decay, 0.8);
    panel.setParameter(HallScenes3::Field::mix, std::nan(""));
    panel.endAdjust();
    EXPECT_EQ(now().reverb.decay, 0.8);
    EXPECT_EQ(now().reverb.mix, 0.0);
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(studio->history().undoAction(), StudioAction3::space);
    panel.setParameter(HallScenes3::Field::predelay, 2);
    panel.endAdjust();
    EXPECT_EQ(now().reverb.predelay, 1.0);
    EXPECT_EQ(steps(), 2u);
    undo();
    undo();
    EXPECT_EQ(now().reverb, before);

    // Sends and pans.
    edit([](Song& s) { s.extraTracks = {7}; });
    panel.setSend(7, 0.4);
    panel.setSend(12, 0.9);  // not a track of the song
    panel.endAdjust();
    EXPECT_EQ(now().tones.at(7), (std::vector<double>{0.75, 0.5, 0.5, 0.4}));
    EXPECT_EQ(now().tones.count(12), 0u);
    // setPan takes a control position where 0.5 is the centre: 0.52 gives (0.52 - 0.5) x 2 = 0.04.
    // At 0.49 the result would be -0.02, which is close enough to count as the centre, so the
    // track's entry is removed instead of stored.
    panel.setPan(2, 0.52);
    panel.endAdjust();
    EXPECT_NEAR(now().pan.at(2), 0.04, 1e-12);
    EXPECT_EQ(panText(now().pan.at(2)), "R 4");
    panel.setPan(2, 0.49);
    panel.endAdjust();
    EXPECT_EQ(now().pan.count(2), 0u);
}

TEST_F(HallScenes, MasterPresetAndAutomation) {
    edit([](Song& s) {
        s.reverb.mix = 0.01;
        s.reverb.legacy = true;
        s.reverb.enabled = true;
    });
    EXPECT_EQ(panel.modeLine(), "经典空间 · 单声道");
    // Playback is started up front so that the lines below can tell which changes stop it: the
    // master switch leaves it running, while a new automation setting ends it.
    studio->start(false, false, false);
    panel.setMaster(true);  // unchanged
    EXPECT_EQ(steps(), 0u);
    // Switching off and on again takes two steps and clears legacy, which turns the mode line from
    // mono to stereo.
    panel.setMaster(false);
    panel.setMaster(true);
    EXPECT_EQ(steps(), 2u);
    EXPECT_FALSE(now().reverb.legacy);
    EXPECT_TRUE(studio->running());  // the switch leaves playback alone
    EXPECT_EQ(panel.modeLine(), "立体声");

    panel.choosePreset(0);
    EXPECT_EQ(now().reverb, preset("Wood room"));
    EXPECT_EQ(steps(), 3u);
    panel.choosePreset(0);
    panel.choosePreset(9);
    EXPECT_EQ(steps(), 3u);

    const bool was = now().reverbAutomation;
    panel.listening = true;
    panel.setAutomation(was);
    EXPECT_EQ(steps(), 3u);
    panel.setAutomation(!was);
    EXPECT_EQ(now().reverbAutomation, !was);
    EXPECT_FALSE(studio->running());
    EXPECT_FALSE(panel.listening);
    EXPECT_EQ(steps(), 4u);
}

TEST_F(HallScenes, BarMenuAndCount) {
    edit([](Song& s) {
        s.chords = {"C", "F", "G", "C", "Am"};
        HallScene verse;
        verse.id = Uuid::make();
        verse.bar = 3;
        verse.name = "Verse";
        s.halls = {verse};
    });
    // Bars count from 0 inside and from 1 on screen. A bar with a scene shows its name after the
    // mark; a bar without one shows its chord.
    EXPECT_EQ(panel.barItem(3), "4   ◆ Verse");
    EXPECT_EQ(panel.barItem(4), "5   Am");
    EXPECT_EQ(panel.countText(), "1 / 5");
}

}  // namespace
}  // namespace quillmar::scenes
