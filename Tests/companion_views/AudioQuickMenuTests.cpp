// The quick panel over a real routing session: its sections come and go with the routes and buses,
// "Stop all" leaves no route, the bus rows edit the patch as one step per drag, and screenshots.

#include <gtest/gtest.h>

#include "SessionFixture.h"
#include "support/Screens.h"

namespace quillmar::companion {
namespace {

using test::waitFor;
using quillmar::testing::Scene;

struct Quick : test::Mixer {
    std::unique_ptr<Scene> quick(const QString& skin = QStringLiteral("candy")) {
        return sheet(true, skin, QStringLiteral("QuickSheet.qml"));
    }
    void routeVlc() {
        auto& desk = session->playback();
        desk.scan();
        ASSERT_TRUE(waitFor([&] { return desk.profile("vlc") != nullptr; }));
        desk.select("vlc");
        desk.selected()->edit([](appaudio::PlaybackProfile3& p) { p.outputUID = "speakers"; });
        session->redirect(desk.selected());
        ASSERT_TRUE(waitFor([&] {
            auto s = desk.states().find("vlc");
            return s != desk.states().end() && s->second == appaudio::PlaybackDesk3::State::playing;
        })) << session->message();
    }
};

TEST_F(Quick, SectionsFollowRoutesAndStopAllLeavesNone) {
    play({{"mpv", "mpv Media Player"}, {"vlc", "VLC media player"}});
    open();
    auto scene = quick();
    // Idle: no stop, no routes; the default patch's bus row shows.
    EXPECT_EQ(item(*scene, "stopAll"), nullptr);
    EXPECT_EQ(item(*scene, "quickRoute.vlc"), nullptr);
    EXPECT_NE(item(*scene, "busFader.0"), nullptr);
    EXPECT_NE(item(*scene, "quickDetail")->property("text").toString(), "Audio active");

    routeVlc();
    scene->settle(30);
    ASSERT_NE(item(*scene, "quickRoute.vlc"), nullptr);
    EXPECT_EQ(item(*scene, "quickRoute.vlc")->property("text").toString(), "VLC media player");
    EXPECT_EQ(item(*scene, "quickDetail")->property("text").toString(), "Audio active");
    click(*scene, item(*scene, "stopAll"));
    ASSERT_TRUE(waitFor([&] { return session->playback().routes().empty(); }));
    EXPECT_EQ(session->phase(), routing::LoopSession3::Phase::idle);
    scene->settle(30);
    EXPECT_EQ(item(*scene, "quickRoute.vlc"), nullptr);
    EXPECT_EQ(item(*scene, "stopAll"), nullptr);
}

TEST_F(Quick, BusFaderDragIsOneStepAndMuteFlips) {
    open();
    auto scene = quick();
    auto* fader = item(*scene, "busFader.0");
    ASSERT_NE(fader, nullptr);
    const auto before = session->edits().history.ledger.past.size();
    const QPoint p = fader->mapToScene(QPointF(fader->width() * 0.3, 13)).toPoint();
    QTest::mousePress(&scene->view(), Qt::LeftButton, {}, p);
    for (int i = 1; i <= 5; ++i) QTest::mouseMove(&scene->view(), p + QPoint(5 * i, 0), 10);
    QTest::mouseRelease(&scene->view(), Qt::LeftButton, {}, p + QPoint(25, 0));
    scene->settle(30);
    const double db = session->edits().patch.graph.buses[0].gainDB;
    EXPECT_LT(db, 0);
    EXPECT_EQ(session->edits().history.ledger.past.size(), before + 1);
    // The readout keeps its full stop and ASCII minus.
    const QString readout = item(*scene, "busReadout.0")->property("text").toString();
    EXPECT_TRUE(readout.startsWith('-')) << readout.toStdString();
    EXPECT_TRUE(readout.endsWith(" dB")) << readout.toStdString();
    EXPECT_TRUE(readout.contains('.')) << readout.toStdString();

    click(*scene, item(*scene, "busMute.0"));
    EXPECT_TRUE(session->edits().patch.graph.buses[0].muted);
    EXPECT_EQ(session->edits().history.ledger.past.size(), before + 2);
}

TEST_F(Quick, LinksShowTheirPaneAndAskForTheWindow) {
    open();
    auto scene = quick();
    click(*scene, item(*scene, "quickLink.1"));
    EXPECT_EQ(session->pane(), routing::LoopSession3::Pane::playback);
    EXPECT_EQ(scene->root()->property("windowRequests").toInt(), 1);
    click(*scene, item(*scene, "quickLink.0"));
    EXPECT_EQ(session->pane(), routing::LoopSession3::Pane::canvas);
    click(*scene, item(*scene, "quickMore"));
    click(*scene, item(*scene, "quickQuit"));
    EXPECT_EQ(scene->root()->property("quitRequests").toInt(), 1);
}

TEST_F(Quick, Screens) {
    play({{"mpv", "mpv Media Player"}, {"vlc", "VLC media player"}});
    open();
    routeVlc();
    for (const bool english : {false, true}) {
        quillmar::testing::English language(english);
        for (const char* skin : {"candy", "classic", "sky"}) {
            auto scene = quick(QString::fromLatin1(skin));
            scene->settle(120);
            const QImage image = scene->grab();
            EXPECT_GT(quillmar::testing::colours(image), 20);
            quillmar::testing::save(image, QStringLiteral("companion-quick-%1-%2").arg(skin, english ? "en" : "zh"));
        }
    }
}

}  // namespace
}  // namespace quillmar::companion
