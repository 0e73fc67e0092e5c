/*
 * Repeats the trip to the Edit roll and the use of the score editor in a real X window, with mouse
 * and keys sent by xdotool. Items are looked up by name among the visible ones and clicked at
 * their middle, so a covered or misplaced button can fail here. The studio's state is then read
 * directly in process.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <string>

#include "core/Catalogue.h"
#include "instruments/InstrumentViews3.h"
#include "performance_x11/RealWindow.h"
#include "scripts/ScoreDrafts.h"

namespace quillmar::performance {
namespace {

using quillmar::testing::Scene;

class RealClicks : public quillmar::testing::RealWindow {
public:
    void SetUp() override {
        RealWindow::SetUp();
        language(true);
        studio->setFull(false);
        // The language and layout changes must reach the scene before a test asks for an item's
        // position.
        scene->settle();
    }
    QQuickItem* item(const char* name) { return Scene::searchVisible(scene->root(), QString::fromLatin1(name)); }
    static bool until(const std::function<bool()>& done, int ms = quillmar::testing::patience) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < ms) QTest::qWait(20);
        return done();
    }
};

// Play, Edit, Play again with the mouse: the drums come back as drums, in English.
TEST_F(RealClicks, EditAndBackKeepTheTracksSurfaceAndLanguage) {
    // Bar 1 counts from zero, so the roll's label is expected to begin with "2".
    studio->select(3, 1);
    scene->settle();
    click(item("stage.mode.1"));
    ASSERT_EQ(studio->mode(), 1);
    auto* position = item("roll.position");
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->property("text").toString(), QStringLiteral("2 / %1").arg(studio->song().chords.size()));
    click(item("stage.mode.0"));
    ASSERT_EQ(studio->mode(), 0);
    auto* layer = item("stageLayer");
    ASSERT_NE(layer, nullptr);
    auto* instrument = layer->property("item").value<QQuickItem*>();
    ASSERT_NE(instrument, nullptr);
    auto* model = instrument->property("model").value<instrument::InstrumentModel3*>();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->kind(), QStringLiteral("drums"));
    EXPECT_EQ(model->instrumentName().toStdString(), en()[3]);
    // The computer keys play the drums again.
    send({"keydown", "a"});
    EXPECT_FALSE(studio->held().empty());
    send({"keyup", "a"});
    EXPECT_TRUE(studio->held().empty());
}

// The score editor's buttons under the mouse, and Escape from inside its editor.
TEST_F(RealClicks, TheScoreEditorAppliesPlaysAndClosesOnEscape) {
    // These drafts are shared, so their earlier contents are kept and put back at the end of the
    // test.
    auto& drafts = scripts::ScoreDrafts::shared();
    const bool abc = drafts.abc();
    const QString notation = drafts.notation();
    drafts.setNotation(QStringLiteral("X:1\nT:Moonrise\nM:4/4\nL:1/4\nK:C\nCDEF|GABc|"));
    drafts.setAbc(true);

    studio->setSheet("script");
    scene->settle(300);
    click(item("scriptPanel.play"));
    EXPECT_TRUE(until([&] { return studio->sheet().empty(); }));
    EXPECT_EQ(studio->song().title, "Moonrise");
    EXPECT_EQ(studio->song().events.size(), 8u);
    EXPECT_TRUE(studio->running());
    studio->stop(true, false);

    studio->setSheet("script");
    scene->settle(300);
    // The click puts the keyboard focus in the editor, so Escape is pressed from inside it.
    click(item("scriptPanel.code"));
    send({"key", "Escape"});
    EXPECT_EQ(studio->sheet(), "");

    studio->setSheet("script");
    scene->settle(300);
    click(item("scriptPanel.close"));
    EXPECT_EQ(studio->sheet(), "");
    // Still the title from the first part: neither way of closing touched the song.
    EXPECT_EQ(studio->song().title, "Moonrise");

    drafts.setNotation(notation);
    drafts.setAbc(abc);
}

}  // namespace
}  // namespace quillmar::performance
