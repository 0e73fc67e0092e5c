/*
 * Drives the ReverbPanel sheet with simulated clicks and keys, then checks both ends: the
 * properties of the QML items and the song held by the studio. The fixture gives the studio its
 * song, its sheet and its bar before a test calls show(), so the panel opens from that state.
 * Items are looked up by name once the scene stands, and a change made directly on the studio
 * needs scene->settle() before the items are read again. The last test saves pictures instead of
 * checking values.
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

class ReverbPanelView : public PanelView {
protected:
    ReverbPanelView() : PanelView(QStringLiteral("ReverbPanel"), 710, 730) {}

    void SetUp() override {
        PanelView::SetUp();
        Song s = song();
        // One chord per bar makes a song of sixteen bars. The single "Am" at index 4 shows that
        // the bar menu names a bar by its own chord.
        s.chords = std::vector<std::string>(16, "C");
        s.chords[4] = "Am";
        studio->setSong(s);
        studio->setSheetText("reverb");
        // Bars count from 0 here and from 1 on screen, so index 7 is read as 第 8 小节.
        studio->setBar(7);
    }
};

TEST_F(ReverbPanelView, OpensOnTheStagesBarAndStoresAScene) {
    show();
    ASSERT_TRUE(panel());
    EXPECT_EQ(Scene::search(scene->root(), QStringLiteral("placeholder.title")), nullptr);
    EXPECT_EQ(model()->property("barTitle").toString(), QStringLiteral("第 8 小节"));
    EXPECT_EQ(item(QStringLiteral("help"))->isVisible(), true);
    EXPECT_EQ(item(QStringLiteral("count"))->property("text").toString(), QStringLiteral("0 / 16"));

    // Type a name and store: one step, the notice, the list.
    QQuickItem* field = item(QStringLiteral("sceneName"));
    // The keys below go to the window, which hands them to the focused item, so the field has to
    // be clicked first.
    click(field);
    for (char c : std::string("Chorus")) QTest::keyClick(&scene->view(), c);
    scene->settle();
    click(item(QStringLiteral("store")));
    ASSERT_EQ(studio->song().halls.size(), 1u);
    EXPECT_EQ(studio->song().halls[0].name, "Chorus");
    EXPECT_EQ(studio->song().halls[0].bar, 7);
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(item(QStringLiteral("notice"))->property("text").toString(), QStringLiteral("已保存混响和各轨发送量"));
    EXPECT_TRUE(item(QStringLiteral("replace"))->isVisible());
    // An entry is the bar's number from 1, then its chord, or ◆ and the name once a scene is
    // stored there: index 7 changes from its "C" to "◆ Chorus", while index 4 keeps "Am".
    EXPECT_EQ(model()->property("barItems").toStringList().at(7), QStringLiteral("8   ◆ Chorus"));
    EXPECT_EQ(model()->property("barItems").toStringList().at(4), QStringLiteral("5   Am"));

    // Remove it through the confirmation: cancel first, then yes.
    click(item(QStringLiteral("remove")));
    click(item(QStringLiteral("confirmation.cancel")));
    EXPECT_EQ(studio->song().halls.size(), 1u);
    // Cancelling must not count as an edit: the total stays at 1 from storing, and only the
    // confirmed removal brings it to 2.
    EXPECT_EQ(steps(), 1u);
    click(item(QStringLiteral("remove")));
    click(item(QStringLiteral("confirmation.yes")));
    EXPECT_TRUE(studio->song().halls.empty());
    EXPECT_EQ(steps(), 2u);
}

TEST_F(ReverbPanelView, BarButtonsMasterAndClose) {
    Song s = studio->song();
    // SetUp left the stage on index 7, beyond this song. With a single bar there is none before or
    // after it, so both buttons must be off.
    s.chords = {"C"};
    studio->setSong(s);
    show();
    EXPECT_FALSE(item(QStringLiteral("previousBar"))->isEnabled());
    EXPECT_FALSE(item(QStringLiteral("nextBar"))->isEnabled());
    // The song grows while the panel is open, and the buttons must follow. From bar 0 the two
    // clicks reach index 2, the last of three, where nextBar goes off again.
    s.chords = std::vector<std::string>(3, "C");
    studio->setSong(s);
    scene->settle();
    EXPECT_FALSE(item(QStringLiteral("previousBar"))->isEnabled());
    click(item(QStringLiteral("nextBar")));
    click(item(QStringLiteral("nextBar")));
    EXPECT_EQ(model()->property("bar").toInt(), 2);
    EXPECT_FALSE(item(QStringLiteral("nextBar"))->isEnabled());
    EXPECT_TRUE(item(QStringLiteral("previousBar"))->isEnabled());

    // Master off and on: two steps, the classic room gone.
    click(item(QStringLiteral("master")));
    click(item(QStringLiteral("master")));
    EXPECT_EQ(steps(), 2u);
    EXPECT_TRUE(studio->song().reverb.enabled);
    EXPECT_FALSE(studio->song().reverb.legacy);

    click(item(QStringLiteral("close")));
    EXPECT_EQ(studio->sheet(), "");
}

TEST_F(ReverbPanelView, AuditionButtonTurnsToStop) {
    show();
    QQuickItem* audition = item(QStringLiteral("audition"));
    EXPECT_EQ(audition->property("text").toString(), QStringLiteral("试听"));
    click(audition);
    EXPECT_TRUE(studio->running());
    EXPECT_EQ(audition->property("text").toString(), QStringLiteral("停止"));
    studio->stop(true, false);  // ends elsewhere
    // The button's text has to follow the studio, not its own clicks; settling lets the stop reach
    // the item before it is read.
    scene->settle();
    EXPECT_EQ(audition->property("text").toString(), QStringLiteral("试听"));
    click(audition);
    // It must be running again here, or the check after the scene is gone would prove nothing.
    EXPECT_TRUE(studio->running());
    // Taking the panel away ends its audition.
    scene.reset();
    EXPECT_FALSE(studio->running());
}

TEST_F(ReverbPanelView, EveryTextFollowsTheLanguage) {
    show();
    // The language changes under an open panel, without another show(), so texts that were set
    // once and not bound would stay behind and be caught.
    language(true);
    scene->settle();
    const QStringList english = quillmar::testing::visibleTexts(panel());
    EXPECT_TRUE(english.contains(QStringLiteral("Hall Reverb"))) << english.join(" | ").toStdString();
    EXPECT_TRUE(english.contains(QStringLiteral("Base hall")));
    // foreignTexts gets the texts and the language they should be in and returns the strays, so an
    // empty list passes and a failure prints them.
    const QStringList foreign = quillmar::testing::foreignTexts(english, true);
    EXPECT_TRUE(foreign.isEmpty()) << foreign.join(" | ").toStdString();
    language(false);
    scene->settle();
    const QStringList chinese = quillmar::testing::visibleTexts(panel());
    EXPECT_TRUE(chinese.contains(QStringLiteral("编曲混响")));
    EXPECT_TRUE(quillmar::testing::foreignTexts(chinese, false).isEmpty())
        << quillmar::testing::foreignTexts(chinese, false).join(" | ").toStdString();
}

TEST_F(ReverbPanelView, Screens) {
    Song s = studio->song();
    HallScene verse;
    verse.id = Uuid::make();
    verse.bar = 3;
    verse.name = "Verse";
    verse.hall = Hall::presets()[1].hall;
    s.halls = {verse};
    studio->setSong(s);
    for (const QString& skin : {QStringLiteral("classic"), QStringLiteral("candy"), QStringLiteral("sky")}) {
        // Three skins in two languages give six pictures, such as scenes-reverb-candy-en. The
        // language is set before show(), and the scene is dropped after each picture so the next
        // one is built afresh.
        for (bool english : {false, true}) {
            language(english);
            show(skin);
            quillmar::testing::save(scene->grab(),
                                    QStringLiteral("scenes-reverb-%1-%2").arg(skin, english ? "en" : "zh"));
            scene.reset();
        }
    }
}

}  // namespace
}  // namespace quillmar::scenes
