// The quick panel over a real routing session: its sections come and go with the routes and buses,
// "Stop all" leaves no route, the bus rows edit the patch as one step per drag, and screenshots.

#include <gtest/gtest.h>

#include <QFile>

#include "SessionFixture.h"
#include "companion/LoginItem3.h"
#include "companion/QuickMenuView3.h"
#include "routing/LoopPatch3.h"
#include "support/Screens.h"
#include "support/Tools.h"

namespace quillmar::companion {
namespace {

namespace fs = std::filesystem;
using test::waitFor;
using quillmar::testing::Scene;

// Fixture for the quick panel. Its helpers change the session that the base fixture builds in
// SetUp, while the hosted scene only looks at that session, so a test may connect or route before
// or after it calls quick(). A test calls open() before these helpers. connectInput() and
// routeVlc() return void because gtest's fatal ASSERT macros compile only in functions that return
// nothing.
struct Quick : test::Mixer {
    std::unique_ptr<Scene> quick(const QString& skin = QStringLiteral("candy")) {
        return sheet(true, skin, QStringLiteral("QuickSheet.qml"));
    }
    // Finds the view object by its object name inside the loaded sheet and gives null when there
    // is none, so check the result before using it.
    static QuickMenuView3* view(Scene& scene) { return scene.root()->findChild<QuickMenuView3*>("quickMenuView"); }
    // The first input feeds the first bus, so the recording and monitoring section shows.
    void connectInput() {
        session->add({routing::LoopSource3::input(0)}, session->edits().patch.graph.buses.at(0).id);
        ASSERT_EQ(session->edits().patch.graph.connectedSources().size(), 1u) << session->message();
    }
    // Needs "vlc" in the list given to play() beforehand, because scan() is what makes its profile
    // appear, and that happens some time after the call. The order matters: selected() means VLC
    // only after select(), and the output is set before redirect() starts the route. "speakers" is
    // one of the two sinks SetUp publishes. VLC stays selected afterwards.
    void routeVlc() {
        auto& desk = session->playback();
        desk.scan();
        ASSERT_TRUE(waitFor([&] { return desk.profile("vlc") != nullptr; }));
        desk.select("vlc");
        desk.selected()->edit([](appaudio::PlaybackProfile3& p) { p.outputUID = "speakers"; });
        session->redirect(desk.selected());
        // The state is looked up with find(), so a missing entry counts as not playing yet instead
        // of being created by the lookup.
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
    // Idle: no stop, no routes; nothing is connected, so no recording section either.
    EXPECT_EQ(item(*scene, "stopAll"), nullptr);
    EXPECT_EQ(item(*scene, "quickRoute.vlc"), nullptr);
    EXPECT_EQ(item(*scene, "quickCaptured"), nullptr);
    EXPECT_EQ(item(*scene, "busFader.0"), nullptr);
    connectInput();
    // Gives the views time to rebuild for the change before items are looked up by name.
    scene->settle(30);
    EXPECT_NE(item(*scene, "quickSource.0"), nullptr);
    EXPECT_NE(item(*scene, "busFader.0"), nullptr);
    // A cable on the canvas alone is not running audio. The same heading reads "Audio active"
    // further down, once VLC's route plays.
    EXPECT_NE(item(*scene, "quickHeading")->property("detail").toString(), "Audio active");

    routeVlc();
    scene->settle(30);
    ASSERT_NE(item(*scene, "quickRoute.vlc"), nullptr);
    EXPECT_EQ(item(*scene, "quickRoute.vlc")->property("text").toString(), "VLC media player");
    EXPECT_EQ(item(*scene, "quickHeading")->property("detail").toString(), "Audio active");
    click(*scene, item(*scene, "stopAll"));
    // Routes end some time after the click, so the test waits for the list to empty before it
    // looks at the phase and at the panel.
    ASSERT_TRUE(waitFor([&] { return session->playback().routes().empty(); }));
    EXPECT_EQ(session->phase(), routing::LoopSession3::Phase::idle);
    scene->settle(30);
    EXPECT_EQ(item(*scene, "quickRoute.vlc"), nullptr);
    EXPECT_EQ(item(*scene, "stopAll"), nullptr);
}

TEST_F(Quick, BusFaderDragIsOneStepAndMuteFlips) {
    open();
    connectInput();
    auto scene = quick();
    auto* fader = item(*scene, "busFader.0");
    ASSERT_NE(fader, nullptr);
    // Taken after connectInput(), so the step count starts behind whatever that connection
    // recorded.
    const auto before = session->edits().history.ledger.past.size();
    // The press point lies 30% along the fader and 13 units below its top edge, turned into scene
    // coordinates because the mouse events go to the whole view.
    const QPoint p = fader->mapToScene(QPointF(fader->width() * 0.3, 13)).toPoint();
    QTest::mousePress(&scene->view(), Qt::LeftButton, {}, p);
    // Five moves of 5 pixels end 25 pixels to the right of the press, and the release lands on
    // that same point, so it adds no further movement.
    for (int i = 1; i <= 5; ++i) QTest::mouseMove(&scene->view(), p + QPoint(5 * i, 0), 10);
    QTest::mouseRelease(&scene->view(), Qt::LeftButton, {}, p + QPoint(25, 0));
    scene->settle(30);
    const double db = session->edits().patch.graph.buses[0].gainDB;
    EXPECT_LT(db, 0);
    // Five moves changed the gain, yet the ledger grew by one: the whole drag is a single undo
    // step.
    EXPECT_EQ(session->edits().history.ledger.past.size(), before + 1);
    // The readout keeps its full stop and ASCII minus.
    const QString readout = item(*scene, "busReadout.0")->property("text").toString();
    EXPECT_TRUE(readout.startsWith('-')) << readout.toStdString();
    EXPECT_TRUE(readout.endsWith(" dB")) << readout.toStdString();
    EXPECT_TRUE(readout.contains('.')) << readout.toStdString();

    click(*scene, item(*scene, "busMute.0"));
    EXPECT_TRUE(session->edits().patch.graph.buses[0].muted);
    EXPECT_EQ(session->edits().history.ledger.past.size(), before + 2);

    // The section's own undo takes the mute back, then the drag.
    click(*scene, item(*scene, "quickUndo"));
    // Steps come back in reverse order: the first undo clears the mute and leaves the gain, the
    // second returns the gain to 0 dB.
    EXPECT_FALSE(session->edits().patch.graph.buses[0].muted);
    click(*scene, item(*scene, "quickUndo"));
    EXPECT_EQ(session->edits().patch.graph.buses[0].gainDB, 0);
    click(*scene, item(*scene, "quickRedo"));
    // One redo after two undos replays only the drag. The comparison is exact because redo must
    // bring back the very gain read after the release.
    EXPECT_EQ(session->edits().patch.graph.buses[0].gainDB, db);
}

TEST_F(Quick, RoutedApplicationsVolumeAndItsHistory) {
    play({{"mpv", "mpv Media Player"}, {"vlc", "VLC media player"}});
    open();
    routeVlc();
    auto scene = quick();
    scene->settle(30);
    auto* rack = session->playback().profile("vlc");
    ASSERT_NE(rack, nullptr);
    ASSERT_NE(item(*scene, "fader.vlc"), nullptr);
    // Choosing the output in routeVlc() leaves nothing to undo here, so the step found after the
    // drag can only be the drag.
    EXPECT_FALSE(item(*scene, "routeUndo.vlc")->isEnabled());
    // routeVlc() left VLC selected. Selecting mpv makes it visible if dragging VLC's fader were to
    // change the selection.
    session->playback().select("mpv");

    // One drag, one step, and nothing selected on the way.
    auto* fader = item(*scene, "fader.vlc");
    const QPoint p = fader->mapToScene(QPointF(fader->width() * 0.5, 13)).toPoint();
    QTest::mousePress(&scene->view(), Qt::LeftButton, {}, p);
    // Moves left in steps of 6 pixels, 24 in all, from the middle of the fader. The gain falls
    // from 1.0 to below 0.6.
    for (int i = 1; i <= 4; ++i) QTest::mouseMove(&scene->view(), p - QPoint(6 * i, 0), 10);
    QTest::mouseRelease(&scene->view(), Qt::LeftButton, {}, p - QPoint(24, 0));
    scene->settle(30);
    const double gain = rack->profile().gain;
    EXPECT_LT(gain, 0.6);
    EXPECT_EQ(session->playback().selected(), session->playback().profile("mpv"));
    ASSERT_TRUE(item(*scene, "routeUndo.vlc")->isEnabled());
    click(*scene, item(*scene, "routeUndo.vlc"));
    EXPECT_EQ(rack->profile().gain, 1.0);
    // With false, canStep() asks about the undo direction. One undo used up the history, so the
    // drag left exactly one step.
    EXPECT_FALSE(rack->canStep(false));
    click(*scene, item(*scene, "routeRedo.vlc"));
    EXPECT_EQ(rack->profile().gain, gain);

    click(*scene, item(*scene, "mute.vlc"));
    EXPECT_TRUE(rack->profile().muted);

    // The name shows the application on the app mixer pane.
    session->setPane(routing::LoopSession3::Pane::canvas);
    // The pane was set to the canvas and mpv was still selected, so both the pane and the
    // selection have to change through this click. It also raises the sheet's window request count
    // to 1.
    click(*scene, item(*scene, "quickRoute.vlc"));
    EXPECT_EQ(session->pane(), routing::LoopSession3::Pane::playback);
    EXPECT_EQ(session->playback().selected(), rack);
    EXPECT_EQ(scene->root()->property("windowRequests").toInt(), 1);

    click(*scene, item(*scene, "quickRestore.vlc"));
    ASSERT_TRUE(waitFor([&] { return session->playback().routes().empty(); }));
    scene->settle(30);
    // With the last route gone the whole routes section disappears, not just VLC's row.
    EXPECT_EQ(item(*scene, "quickRoutes"), nullptr);
}

TEST_F(Quick, PresetsLoadOntoTheCanvas) {
    open();
    auto scene = quick();
    EXPECT_EQ(item(*scene, "quickPresets"), nullptr);  // none saved
    session->savePreset("Podcast");
    scene->settle(30);
    ASSERT_NE(item(*scene, "quickPresets"), nullptr);
    session->setPane(routing::LoopSession3::Pane::playback);
    // The first click opens the preset list and the second picks its first entry. The pane was
    // moved away from the canvas beforehand so that loading has to bring it back.
    click(*scene, item(*scene, "quickPresets"));
    click(*scene, item(*scene, "quickPreset.0"));
    EXPECT_EQ(session->pane(), routing::LoopSession3::Pane::canvas);
    EXPECT_EQ(scene->root()->property("windowRequests").toInt(), 1);
}

// The packaged companion's more-options menu, over a private autostart folder and a recording spawn.
TEST_F(Quick, MoreOptionsOfThePackagedCompanion) {
    open();
    auto scene = quick();
    auto* more = view(*scene);
    ASSERT_NE(more, nullptr);
    // "--audio" from the studio: only Quit.
    more->setStandalone(false);
    click(*scene, item(*scene, "quickMore"));
    EXPECT_EQ(item(*scene, "quickOpenStudio"), nullptr);
    EXPECT_EQ(item(*scene, "quickLogin"), nullptr);
    EXPECT_NE(item(*scene, "quickQuit"), nullptr);
    QTest::keyClick(&scene->view(), Qt::Key_Escape);
    scene->settle(30);

    // XDG_CONFIG_HOME must be set for this test, since a path cannot be built from the null that
    // getenv returns otherwise.
    const fs::path autostart = fs::path(std::getenv("XDG_CONFIG_HOME")) / "autostart" / "quick-menu-test.desktop";
    // Clears a file or a folder of that name, as a run that stopped early may leave the folder
    // made near the end of this test.
    fs::remove_all(autostart);
    more->setLoginItem(std::make_shared<LoginItem3>("/opt/Velun Audio/bin/quillmar", autostart));
    std::vector<fs::path> spawned;
    // Records the path instead of starting a program, so the click on the studio entry can be
    // checked by comparing lists.
    more->setSpawn([&](const fs::path& p) {
        spawned.push_back(p);
        return 0;
    });
    more->setStandalone(true);
    more->setStudio(QStringLiteral("/opt/Velun Audio/bin/quillmar"));

    click(*scene, item(*scene, "quickMore"));
    ASSERT_NE(item(*scene, "quickOpenStudio"), nullptr);
    EXPECT_EQ(item(*scene, "quickLogin")->property("checked").toBool(), false);
    click(*scene, item(*scene, "quickOpenStudio"));
    EXPECT_EQ(spawned, (std::vector<fs::path>{"/opt/Velun Audio/bin/quillmar"}));

    click(*scene, item(*scene, "quickMore"));
    click(*scene, item(*scene, "quickLogin"));
    ASSERT_TRUE(fs::exists(autostart));
    // The program path contains a space, so it has to stand in quotes in the Exec line. The
    // newline right after the closing quote shows that no arguments follow.
    EXPECT_NE(quillmar::testing::readAll(autostart).find("Exec=\"/opt/Velun Audio/bin/quillmar\"\n"), std::string::npos);
    EXPECT_TRUE(quillmar::testing::runToolOrFail({"desktop-file-validate", autostart.string()}));
    click(*scene, item(*scene, "quickMore"));
    EXPECT_EQ(item(*scene, "quickLogin")->property("checked").toBool(), true);
    click(*scene, item(*scene, "quickLogin"));
    EXPECT_FALSE(fs::exists(autostart));
    EXPECT_EQ(item(*scene, "quickWarning"), nullptr);

    // Written behind the menu's back: the next show reads the disk again, the menu's or the panel's.
    LoginItem3("/opt/Velun Audio/bin/quillmar", autostart).set(true);
    click(*scene, item(*scene, "quickMore"));
    EXPECT_EQ(item(*scene, "quickLogin")->property("checked").toBool(), true);
    QTest::keyClick(&scene->view(), Qt::Key_Escape);
    scene->settle(30);
    fs::remove(autostart);
    // The file is already gone, but the view still holds what it read when the menu last opened.
    // Hiding and showing the panel makes it read again, and the value turns false.
    EXPECT_TRUE(more->loginOn());
    scene->view().hide();
    scene->view().show();
    scene->settle(30);
    EXPECT_FALSE(more->loginOn());
    LoginItem3("/opt/Velun Audio/bin/quillmar", autostart).set(true);

    // A folder in the entry's place: the failure shows, the toggle shows what is on disk.
    QTest::keyClick(&scene->view(), Qt::Key_Escape);
    scene->settle(30);
    fs::remove(autostart);
    fs::create_directories(autostart);
    click(*scene, item(*scene, "quickMore"));
    // The entry cannot be written while a folder has its name, so switching it on must fail and
    // leave the folder in place.
    click(*scene, item(*scene, "quickLogin"));
    ASSERT_NE(item(*scene, "quickWarning"), nullptr);
    EXPECT_NE(item(*scene, "quickWarning")->property("text").toString(), "");
    EXPECT_TRUE(fs::is_directory(autostart));
    click(*scene, item(*scene, "quickMore"));
    EXPECT_EQ(item(*scene, "quickLogin")->property("checked").toBool(), false);
    fs::remove_all(autostart);
}

TEST_F(Quick, LinksShowTheirPaneAndAskForTheWindow) {
    open();
    auto scene = quick();
    // Link 1 leads to the app mixer and link 0 to the canvas. Going to 1 first and then back to 0
    // makes each click change the pane.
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
    connectInput();
    routeVlc();
    // Two languages and three skins give six pictures, the first named companion-quick-candy-zh.
    // Each gets a new scene, built after the language is set.
    for (const bool english : {false, true}) {
        quillmar::testing::English language(english);
        for (const char* skin : {"candy", "classic", "sky"}) {
            auto scene = quick(QString::fromLatin1(skin));
            scene->settle(120);
            const QImage image = scene->grab();
            // A panel that came up blank or nearly so would have too few colours to pass, so this
            // catches a failed load without comparing pictures.
            EXPECT_GT(quillmar::testing::colours(image), 20);
            quillmar::testing::save(image, QStringLiteral("companion-quick-%1-%2").arg(skin, english ? "en" : "zh"));
        }
    }
}

}  // namespace
}  // namespace quillmar::companion
