// The ear-practice panel in the performance desk: its slots, status and buttons follow the game as keys,
// clicks and the menus change it.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest/QTest>

#include "frame_gui/Scene.h"
#include "learning/PracticePanel3.h"
#include "support/Screens.h"
#include "support/StageDeskTest.h"

namespace quillmar::learning {
namespace {

using quillmar::testing::Scene;
using stage::Practice3;

// The fixture opens a game on the desk and finds the panel's parts by object name, reading their
// text and visibility and clicking them through the window. Input reaches the game by four routes:
// notes played on the studio, mouse clicks, calls on the panel's model and direct updates of the
// game. After a change the scene is settled before the panel is read, and the tests then compare
// what is shown with the state in studio->practice().
class PracticePanel : public quillmar::testing::StageDeskTest {
public:
    void TearDown() override {
        language(false);
        StageDeskTest::TearDown();
    }

    // The game exists before the scene is shown, so the first state the tests read is that of a
    // new game.
    std::unique_ptr<Scene> opened(const QString& skin = QStringLiteral("candy")) {
        studio->openPractice();
        EXPECT_TRUE(studio->practice());
        auto scene = show({1280, 800}, skin);
        scene->settle(200);
        return scene;
    }

    // A missing item and an item without text both give an empty string, so only a comparison with
    // expected words proves that the item is there.
    static QString text(Scene& scene, const char* name) {
        auto* item = scene.find<QQuickItem>(name);
        return item ? item->property("text").toString() : QString();
    }
    // isVisible() also takes hidden parents into account. A missing item counts as not shown, so a
    // false result does not tell hidden from never created.
    static bool shown(Scene& scene, const char* name) {
        auto* item = scene.find<QQuickItem>(name);
        return item && item->isVisible();
    }
    // A click where a person would click: the item's centre, through the window.
    static void click(Scene& scene, const char* name) {
        // An ASSERT leaves only this helper, not the test that called it; the test goes on with
        // the failure recorded.
        auto* item = scene.find<QQuickItem>(name);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isVisible()) << name;
        // The centre is computed in the item's own coordinates, (40, 15) for one of 80 by 30, and
        // then mapped to the scene. The click goes to the window, so a button that is covered or
        // disabled does not get it.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&scene.view(), Qt::LeftButton, {}, centre.toPoint());
        scene.settle(120);
    }
    // Gives null when the panel item is missing or its property holds another type; callers assert
    // on it before use.
    PracticePanel3* model(Scene& scene) {
        auto* panel = scene.find<QQuickItem>("practice.panel");
        return panel ? panel->property("panel").value<PracticePanel3*>() : nullptr;
    }
    // The note is released at once, so none is left held for the next step.
    void key(std::int64_t pitch) {
        studio->hit(0, pitch, 0.5);
        studio->release(0);
    }
};

// The phrase starts on 66 and the note played is 60, so the first hint must say 66 - 60 = 6
// semitones higher. The second hint names the note and its computer key. Both languages run
// through the same steps, each with a new game.
TEST_F(PracticePanel, ANewGameThenAWrongNoteAndBothHints) {
    for (bool english : {false, true}) {
        SCOPED_TRACE(english ? "en" : "zh");
        language(english);
        auto scene = opened();
        EXPECT_EQ(text(*scene, "practice.cardText0"), "·");
        // Cards are numbered from 0, so a four-note game ends at card3 and the fifth must not
        // exist at all, not merely be hidden.
        EXPECT_EQ(scene->root()->findChild<QQuickItem*>("practice.card4"), nullptr);
        EXPECT_EQ(scene->find<QQuickItem>("practice.cards")->childItems().size(), 5u) << "four cards and the repeater";
        EXPECT_EQ(text(*scene, "practice.status"), english ? "Listen, then play at your own pace. Pitch only."
                                                           : "听一句，自己弹。只练音高，节奏随你。");
        EXPECT_TRUE(shown(*scene, "practice.listen"));
        EXPECT_TRUE(shown(*scene, "practice.hint"));
        EXPECT_FALSE(shown(*scene, "practice.hide"));
        EXPECT_EQ(text(*scene, "practice.back"), english ? "Done" : "返回");

        key(60);
        scene->settle(100);
        EXPECT_EQ(text(*scene, "practice.status"), english ? "Try again or ask for a hint." : "再试一次，或看看提示");
        click(*scene, "practice.hint");
        EXPECT_EQ(text(*scene, "practice.status"), english ? "Try 6 semitones higher" : "往上试 6 个半音");
        click(*scene, "practice.hint");
        auto* panel = model(*scene);
        ASSERT_NE(panel, nullptr);
        // The letter is taken from the panel because it depends on the keyboard's octave. It is
        // checked for being non-empty first, or the status comparison below would also accept a
        // hint without a key.
        const QString key = QString::fromStdString(panel->look().hintKey);
        EXPECT_FALSE(key.isEmpty());
        EXPECT_EQ(text(*scene, "practice.status"),
                  english ? "Next note · F♯4    Key · " + key : "下一音是 F♯4，电脑键 " + key);
        EXPECT_EQ(studio->practice()->illuminated(), 66);
        EXPECT_FALSE(shown(*scene, "practice.hint"));
        EXPECT_TRUE(shown(*scene, "practice.hide"));
        // The card that showed a dot now shows the note, although it has not been played yet.
        EXPECT_EQ(text(*scene, "practice.cardText0"), "F♯4");
        click(*scene, "practice.hide");
        // Hiding takes back both stages, the named note as well as the distance to it.
        EXPECT_FALSE(studio->practice()->hint);
        EXPECT_FALSE(studio->practice()->difference);
        studio->pausePractice(true);
        scene->settle(100);
    }
}

TEST_F(PracticePanel, RestEndingCompareAndTheLeaveDialog) {
    language(true);
    auto scene = opened();
    auto* panel = model(*scene);
    ASSERT_NE(panel, nullptr);
    // True picks a rest as the ending, which fills the last of the four cards, number 3.
    panel->chooseEnding(true);
    scene->settle(150);
    EXPECT_EQ(text(*scene, "practice.cardText3"), "Rest");
    EXPECT_EQ(text(*scene, "practice.status"), "A rest on the last beat. Compare both versions.");
    EXPECT_TRUE(shown(*scene, "practice.original"));
    EXPECT_TRUE(shown(*scene, "practice.answer"));
    EXPECT_TRUE(shown(*scene, "practice.export"));
    EXPECT_FALSE(shown(*scene, "practice.listen"));

    // B plays the answer: Stop alone, the editing group and the octave disabled.
    click(*scene, "practice.answer");
    EXPECT_EQ(studio->practice()->playback, Practice3::Playback::answer);
    EXPECT_TRUE(shown(*scene, "practice.stop"));
    EXPECT_FALSE(shown(*scene, "practice.original"));
    EXPECT_FALSE(scene->find<QQuickItem>("practice.editing")->isEnabled());
    EXPECT_FALSE(scene->find<QQuickItem>("practice.octave")->isEnabled());
    click(*scene, "practice.stop");
    // Playback is empty when nothing plays, so this asks for no version at all, not just for a
    // different one.
    EXPECT_FALSE(studio->practice()->playback);
    EXPECT_TRUE(scene->find<QQuickItem>("practice.octave")->isEnabled());

    // Unexported: Back asks first, and nothing is lost.
    click(*scene, "practice.back");
    EXPECT_TRUE(panel->confirmLeave());
    EXPECT_TRUE(studio->practice());
    // Looked up as a plain QObject and read through its properties, so the test needs no dialog
    // type.
    auto* dialog = scene->root()->findChild<QObject*>("practice.leave");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->property("visible").toBool());
    EXPECT_EQ(dialog->property("title").toString(), "Keep your ending before leaving?");
    quillmar::testing::save(scene->grab(), QStringLiteral("practice-leave-candy-en"));
    // Withdraws the question without leaving, so the game is still open for the second click on
    // Back.
    panel->setConfirmLeave(false);
    scene->settle(100);
    // Exported at this tempo: Back leaves at once.
    studio->updatePractice([](Practice3& g) { g.exported = Practice3::ExportedEnding{*g.answer(), g.bpm()}; });
    // The export record holds the answer together with the tempo; both match the current game, so
    // there is nothing left to ask about.
    click(*scene, "practice.back");
    EXPECT_FALSE(studio->practice());
}

// The second language starts from 4 notes at 80 BPM again, so the test also shows that the length
// and tempo chosen in the first round do not carry over into a new game.
TEST_F(PracticePanel, SettingsLabelFollowsLengthAndTempo) {
    for (bool english : {false, true}) {
        language(english);
        auto scene = opened();
        auto* panel = model(*scene);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(text(*scene, "practice.settings"), english ? "4 notes · 80 BPM" : "4 个音 · 80 BPM");
        // The settings are changed on the model; the menu is opened afterwards, only to see
        // whether it follows.
        panel->chooseLength(5);
        panel->setSlow(true);
        scene->settle(100);
        EXPECT_EQ(text(*scene, "practice.settings"), english ? "5 notes · 60 BPM" : "5 个音 · 60 BPM");
        EXPECT_TRUE(shown(*scene, "practice.card4"));
        EXPECT_EQ(studio->practice()->length, 5);
        EXPECT_TRUE(studio->practice()->slow);
        // The menu's checkmark sits on the five-note entry.
        click(*scene, "practice.settings");
        auto* menu = scene->root()->findChild<QObject*>("practice.settingsMenu");
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->property("visible").toBool());
        QObject* five = nullptr;
        QObject* four = nullptr;
        for (int i = 0; i < menu->property("count").toInt(); ++i) {
            QQuickItem* entry = nullptr;
            // Entries are fetched by index through the menu's itemAt. `entry` stays null if the
            // call fails or there is no item at that index, hence the checks before its name is
            // read.
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
            if (entry && entry->objectName() == "practice.length5") five = entry;
            if (entry && entry->objectName() == "practice.length4") four = entry;
        }
        ASSERT_NE(five, nullptr);
        ASSERT_NE(four, nullptr);
        EXPECT_TRUE(five->property("current").toBool());
        // Checking the old choice as well catches a mark that was added to the new entry without
        // leaving the previous one.
        EXPECT_FALSE(four->property("current").toBool());
        // Closes the menu so that it is not left open while the game is paused.
        QTest::keyClick(&scene->view(), Qt::Key_Escape);
        scene->settle(100);
        studio->pausePractice(true);
        scene->settle(100);
    }
}

// Renders each skin in each language with the fullest status line, after a wrong note and both
// hints. The images are saved for looking at and are not compared with stored ones.
TEST_F(PracticePanel, ScreensInTwoSkinsAndBothLanguages) {
    for (const char* skin : {"classic", "sky"}) {
        for (bool english : {false, true}) {
            language(english);
            auto scene = opened(QString::fromLatin1(skin));
            key(60);
            studio->updatePractice([](Practice3& g) {
                // Two requests in a row take the game to the second hint, the state that two
                // clicks on the hint button reach.
                g.requestHint(std::nullopt);
                g.requestHint(std::nullopt);
            });
            scene->settle(250);
            const QImage image = scene->grab();
            // A blank or barely drawn screen has few colours, so the count guards against one
            // without fixing any exact pixels.
            EXPECT_GT(quillmar::testing::colours(image), 40);
            // Skin and language form the name, as in practice-sky-en, so the four images do not
            // overwrite one another.
            quillmar::testing::save(image, QStringLiteral("practice-%1-%2").arg(skin, english ? "en" : "zh"));
            studio->pausePractice(true);
            scene->settle(100);
        }
    }
}

}  // namespace
}  // namespace quillmar::learning
