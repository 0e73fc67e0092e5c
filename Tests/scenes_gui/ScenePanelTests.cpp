/*
 * Drives the ScenePanel sheet by mouse and through its model, and checks the cues in the studio's
 * song together with what the panel shows. The panel keeps a cursor, shown as bar.beat.sixteenth,
 * and a chosen cue: saving captures a new cue at the cursor or moves the chosen one there, and
 * deleting asks first. The stage's bar has to be set before show(), because opening places the
 * cursor by it. Songs set on the studio while the panel is open reach it once the scene settles.
 */
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

#include "PanelView.h"
#include "support/Looks.h"
#include "support/Screens.h"

namespace quillmar::scenes {
namespace {

using quillmar::testing::Scene;

class ScenePanelView : public PanelView {
protected:
    ScenePanelView() : PanelView(QStringLiteral("ScenePanel"), 670, 616) {}

    void SetUp() override {
        PanelView::SetUp();
        Song s = song();
        // Four bars of sixteen steps make the steps 0 to 63 that the cells and cues refer to.
        s.chords = std::vector<std::string>(4, "C");
        studio->setSong(s);
        studio->setSheetText("scenes");
    }
};

TEST_F(ScenePanelView, CapturesMovesAndDeletesCuesByMouse) {
    // Index 2 is the third bar, which begins at step 2 × 16 = 32, read as 03.1.1.
    studio->setBar(2);
    show();
    ASSERT_TRUE(panel());
    EXPECT_EQ(Scene::search(scene->root(), QStringLiteral("placeholder.title")), nullptr);
    // Opening puts the cursor on the stage's bar.
    EXPECT_EQ(item(QStringLiteral("location"))->property("text").toString(), QStringLiteral("03.1.1"));
    EXPECT_TRUE(item(QStringLiteral("hint"))->isVisible());
    EXPECT_EQ(text(QStringLiteral("count")), QStringLiteral("0 / 64"));

    // Step 37 by its cell, then capture with an empty name.
    click(item(QStringLiteral("cell.37")));
    // Step 37 is 2 × 16 + 1 × 4 + 1: third bar, second beat, second sixteenth, each counted from 1
    // on screen.
    EXPECT_EQ(item(QStringLiteral("location"))->property("text").toString(), QStringLiteral("03.2.2"));
    click(item(QStringLiteral("saveCue")));
    ASSERT_EQ(studio->song().scenes.size(), 1u);
    // A cue saved without a name is named after its place.
    EXPECT_EQ(studio->song().scenes[0].name, "快照 03.2.2");
    EXPECT_EQ(studio->song().scenes[0].step, 37);
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(text(QStringLiteral("message")), QStringLiteral("已保存当前蓝图"));
    // The captured cue is now the chosen one, so the same button updates its place and name; the
    // sound is replaced by a button of its own.
    EXPECT_EQ(item(QStringLiteral("saveCue"))->property("text").toString(), QStringLiteral("更新位置与名称"));
    EXPECT_TRUE(item(QStringLiteral("replaceSound"))->isVisible());

    // Bar 4 from the menu keeps beat and sixteenth: step 53; saving moves the cue.
    QObject* model = panel()->property("model").value<QObject*>();
    // chooseBar takes a bar index from 0. Step 37 lies 5 steps into its bar, so the fourth bar
    // gives 3 × 16 + 5 = 53.
    QMetaObject::invokeMethod(model, "chooseBar", Q_ARG(int, 3));
    scene->settle();
    EXPECT_EQ(item(QStringLiteral("location"))->property("text").toString(), QStringLiteral("04.2.2"));
    click(item(QStringLiteral("saveCue")));
    EXPECT_EQ(studio->song().scenes[0].step, 53);
    EXPECT_EQ(steps(), 2u);

    // Delete asks first.
    click(item(QStringLiteral("delete")));
    click(item(QStringLiteral("confirmation.cancel")));
    EXPECT_EQ(studio->song().scenes.size(), 1u);
    click(item(QStringLiteral("delete")));
    click(item(QStringLiteral("confirmation.yes")));
    EXPECT_TRUE(studio->song().scenes.empty());
    // Capture, move and delete are one step apiece; the cancelled deletion added none.
    EXPECT_EQ(steps(), 3u);
    // With no cue chosen, the button goes back to capturing a new one.
    EXPECT_EQ(item(QStringLiteral("saveCue"))->property("text").toString(), QStringLiteral("保存当前蓝图"));
}

TEST_F(ScenePanelView, ChainsCollisionAndAutomation) {
    Song s = studio->song();
    RigScene a;
    a.step = 0;
    a.name = "A";
    a.rig = GuitarRig::crunch();
    a.rig.pedals.at(0).on = false;
    RigScene b;
    b.step = 16;
    b.name = "B";
    b.rig = GuitarRig::crunch();
    // The bypassed rig makes the panel show "Bypass", which is looked for after the switch to
    // English.
    b.rig.bypass = true;
    s.scenes = {a, b};
    s.automation = true;
    studio->setSong(s);
    studio->setBar(0);
    show();
    // The cue at the opening step is chosen; moving it onto B's step collides.
    EXPECT_EQ(item(QStringLiteral("cueName"))->property("text").toString(), QStringLiteral("A"));
    click(item(QStringLiteral("cell.0")));
    QObject* model = panel()->property("model").value<QObject*>();
    // Step 16 opens the second bar and belongs to B, while A is still chosen. Saving would put two
    // cues on one step, so it must be disabled.
    QMetaObject::invokeMethod(model, "activate", Q_ARG(int, 16));
    // The longer wait lets the fade finish; read earlier, the opacity could lie between its old
    // value and 0.4.
    scene->settle(600);  // the faces fade
    EXPECT_FALSE(item(QStringLiteral("saveCue"))->isEnabled());
    // The waiting button's face is dimmed.
    EXPECT_NEAR(item(QStringLiteral("saveCue"))->property("contentItem").value<QQuickItem*>()->opacity(), 0.4, 1e-6);
    EXPECT_EQ(text(QStringLiteral("message")), QStringLiteral("此处已有快照，请选择空位或点击下方快照。"));

    EXPECT_FALSE(item(QStringLiteral("cuesOff"))->isVisible());
    click(item(QStringLiteral("automation")));
    EXPECT_FALSE(studio->song().automation);
    EXPECT_TRUE(item(QStringLiteral("cuesOff"))->isVisible());

    // Undoing elsewhere removes the chosen cue: the choice and the name go.
    s = studio->song();
    // The song was copied again because the automation click changed it; setting the older copy
    // would switch automation back on. The first entry is A, the chosen cue.
    s.scenes.erase(s.scenes.begin());
    studio->setSong(s);
    scene->settle();
    EXPECT_EQ(item(QStringLiteral("cueName"))->property("text").toString(), QString());

    language(true);
    scene->settle();
    const QStringList texts = quillmar::testing::visibleTexts(panel());
    EXPECT_TRUE(texts.contains(QStringLiteral("Bypass"))) << texts.join(" | ").toStdString();
    EXPECT_TRUE(quillmar::testing::foreignTexts(texts, true).isEmpty())
        << quillmar::testing::foreignTexts(texts, true).join(" | ").toStdString();

    click(item(QStringLiteral("close")));
    EXPECT_EQ(studio->sheet(), "");
}

TEST_F(ScenePanelView, TestThenCloseSilences) {
    show();
    click(item(QStringLiteral("test")));
    // Something must be sounding first, or the silence checked after closing would prove nothing.
    ASSERT_FALSE(sounds(*studio).empty()) << "Test strums the current rig";
    scene.reset();  // taken away while the stage is not playing
    EXPECT_TRUE(sounds(*studio).empty()) << "the strum still sounds after the panel closed";
    EXPECT_FALSE(studio->running());
}

TEST_F(ScenePanelView, Screens) {
    Song s = studio->song();
    RigScene a;
    // Step 21 is 16 + 5, inside the bar the stage opens on, shown as 02.2.2; step 32 opens the
    // third bar, so the pictures have one cue in the open bar and one outside it.
    a.step = 21;
    a.name = "Verse";
    a.rig = GuitarRig::crunch();
    RigScene b;
    b.step = 32;
    b.name = "Solo";
    b.rig = GuitarRig::presets()[3].rig;
    s.scenes = {a, b};
    studio->setSong(s);
    studio->setBar(1);
    for (const QString& skin : {QStringLiteral("classic"), QStringLiteral("candy"), QStringLiteral("sky")}) {
        // Six pictures in all; the scene is dropped after each one, so every combination opens
        // anew with the cursor placed from bar index 1.
        for (bool english : {false, true}) {
            language(english);
            show(skin);
            quillmar::testing::save(scene->grab(), QStringLiteral("scenes-cues-%1-%2").arg(skin, english ? "en" : "zh"));
            scene.reset();
        }
    }
}

}  // namespace
}  // namespace quillmar::scenes
