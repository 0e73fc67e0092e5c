// The virtual send panel hosted by name over a real session: both variants, the pickers and feed line,
// the refresh that also relists applications, and screenshots.

#include <gtest/gtest.h>

#include <QProcess>

#include "SessionFixture.h"
#include "companion/SendPanelView3.h"
#include "support/Screens.h"

namespace quillmar::companion {
namespace {

using test::waitFor;
using quillmar::testing::Scene;

struct Send : test::Mixer {
    std::unique_ptr<Scene> panel(const QString& skin = QStringLiteral("candy")) {
        return sheet(true, skin, QStringLiteral("SendSheet.qml"));
    }
    void installBus() {
        virtualBus();
        publish();
    }
    SendPanelView3* view(Scene& scene) { return scene.root()->findChild<SendPanelView3*>(QStringLiteral("sendView")); }
};

// In the routing window the virtual bus popover is the panel's own size: no frame of another size around
// it, nothing of the panel cut off.
TEST_F(Send, TheWorkspacesPopoverIsAsLargeAsItsPanel) {
    installBus();
    open();
    ASSERT_TRUE(waitFor([&] { return session->busInstalled(); }));
    session->patch(routing::LoopSource3::input(0), session->edits().patch.graph.buses.at(0).id);
    auto scene = sheet(true, QStringLiteral("candy"), QStringLiteral("WorkspaceSheet.qml"));
    scene->settle(200);
    QQuickItem* button = nullptr;
    ASSERT_TRUE(waitFor([&] { return (button = item(*scene, "audio.virtualBus")) != nullptr; }));
    click(*scene, button);
    QQuickItem* panel = nullptr;
    ASSERT_TRUE(waitFor([&] { return (panel = item(*scene, "virtualSendPanel")) != nullptr; }));
    scene->settle(400);
    QQuickItem* popover = panel;
    while (popover && !popover->inherits("QQuickPopupItem")) popover = popover->parentItem();
    ASSERT_NE(popover, nullptr);
    EXPECT_NEAR(panel->height(), panel->implicitHeight(), 0.5);
    EXPECT_NEAR(popover->width(), panel->width(), 0.5);
    EXPECT_NEAR(popover->height(), panel->height(), 0.5);
    quillmar::testing::save(scene->view().grabWindow(), QStringLiteral("workspace-virtual-bus"));
}

TEST_F(Send, WithoutTheDeviceOnlyRefreshIsOffered) {
    open();
    auto scene = panel();
    EXPECT_NE(item(*scene, "sendMissing"), nullptr);
    EXPECT_EQ(item(*scene, "busPicker"), nullptr);
    EXPECT_EQ(item(*scene, "startAndShare"), nullptr);
    EXPECT_NE(item(*scene, "sendCancel"), nullptr);
    EXPECT_NE(item(*scene, "refreshDevices"), nullptr);
    // Both are the skin's buttons, not the toolkit's plain ones.
    for (const char* name : {"sendCancel", "refreshDevices"}) {
        if (QQuickItem* button = item(*scene, name)) {
            EXPECT_FALSE(button->inherits("QQuickButton")) << name;
        }
    }
    // Escape closes it without starting anything.
    QTest::keyClick(&scene->view(), Qt::Key_Escape);
    scene->settle(20);
    EXPECT_EQ(scene->root()->property("closed").toInt(), 1);
    EXPECT_EQ(session->phase(), routing::LoopSession3::Phase::idle);
}

// "Refresh devices" rescans the devices and the applications: a device and an application that appeared
// after the panel opened are both there when it opens again.
TEST_F(Send, RefreshFindsTheDeviceAndNewApplications) {
    open();
    ASSERT_TRUE(waitFor([&] { return !session->busInstalled(); }));
    auto scene = panel();
    installBus();
    app(4242, "obs", "OBS Studio");
    click(*scene, item(*scene, "refreshDevices"));
    EXPECT_EQ(scene->root()->property("closed").toInt(), 1);
    ASSERT_TRUE(waitFor([&] { return session->busInstalled(); }));
    ASSERT_TRUE(waitFor([&] {
        return std::any_of(session->apps().begin(), session->apps().end(), [](const auto& a) { return a.id == "obs"; });
    }));
    auto reopened = panel();
    QStringList names;
    for (const auto& a : view(*reopened)->apps()) names << a.toMap()["name"].toString();
    EXPECT_TRUE(names.contains("OBS Studio")) << names.join(", ").toStdString();
    EXPECT_NE(item(*reopened, "busPicker"), nullptr);
}

TEST_F(Send, PickersAndFeedLine) {
    installBus();
    app(4242, "obs", "OBS Studio");
    open();
    ASSERT_TRUE(waitFor([&] { return session->busInstalled(); }));
    session->listApps();
    ASSERT_TRUE(waitFor([&] { return !session->apps().empty(); }));
    auto scene = panel();
    auto* send = view(*scene);
    // The default patch's one bus reads "Main mix"; with no cable its line ends after the arrow.
    const auto buses = send->buses();
    ASSERT_EQ(buses.size(), 1);
    EXPECT_EQ(buses[0].toMap()["name"].toString(), "Main mix");
    EXPECT_EQ(item(*scene, "feedLine"), nullptr);
    send->setDestination(buses[0].toMap()["id"].toString());
    scene->settle(20);
    EXPECT_EQ(item(*scene, "feedLine")->property("text").toString(), QStringLiteral("Main mix ← "));
    // Neither choice alone enables the start.
    EXPECT_FALSE(item(*scene, "startAndShare")->isEnabled());
    send->setDestination({});
    send->setReceiver(QStringLiteral("obs"));
    scene->settle(20);
    EXPECT_FALSE(item(*scene, "startAndShare")->isEnabled());
    // A bus id that is not in the patch shows no line.
    send->setDestination(QString::fromStdString(Uuid::make().text()));
    EXPECT_TRUE(send->feedLine().isEmpty());
}

// "Start and share" starts a run sharing the chosen bus and closes the panel; the app mixer's routing bar
// then tells of the shared bus, and its "Stop capture" ends the run.
TEST_F(Send, StartAndShareRunsAndTheMixerStopsIt) {
    installBus();
    app(4242, "obs", "OBS Studio");
    open();
    ASSERT_TRUE(waitFor([&] { return session->busInstalled(); }));
    session->listApps();
    ASSERT_TRUE(waitFor([&] { return !session->apps().empty(); }));
    // The capture watches the application's process, so it is a live one.
    QProcess player;
    player.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(player.waitForStarted());
    app(player.processId(), "mpv", "mpv Media Player");
    session->listApps();
    ASSERT_TRUE(waitFor([&] { return session->apps().size() == 2; }));
    const auto mix = session->edits().patch.graph.buses[0].id;
    session->add({routing::LoopSource3::application("mpv", 0)}, mix);
    auto scene = panel();
    auto* send = view(*scene);
    send->setDestination(QString::fromStdString(mix.text()));
    send->setReceiver(QStringLiteral("obs"));
    EXPECT_EQ(send->feedLine().toStdString(), "Main mix ← " + session->label(routing::LoopSource3::application("mpv", 0)));
    scene->settle(20);
    ASSERT_TRUE(item(*scene, "startAndShare")->isEnabled());
    click(*scene, item(*scene, "startAndShare"));
    EXPECT_EQ(scene->root()->property("closed").toInt(), 1);
    ASSERT_TRUE(waitFor([&] { return session->phase() == routing::LoopSession3::Phase::running || !session->message().empty(); }))
        << session->message();
    ASSERT_EQ(session->phase(), routing::LoopSession3::Phase::running) << session->message();
    EXPECT_TRUE(session->sharedBus().has_value());

    auto mixer = sheet();
    ASSERT_NE(item(*mixer, "routingStatus"), nullptr);
    EXPECT_EQ(item(*mixer, "routingStatus")->property("text").toString(), "Virtual bus active");
    click(*mixer, item(*mixer, "stopCapture"));
    ASSERT_TRUE(waitFor([&] { return session->phase() == routing::LoopSession3::Phase::idle; }));
    mixer->settle(20);
    EXPECT_EQ(item(*mixer, "routingStatus"), nullptr);
    player.kill();
    player.waitForFinished();
}

TEST_F(Send, Screens) {
    app(4242, "obs", "OBS Studio");
    open();
    for (const bool installed : {false, true}) {
        if (installed) {
            installBus();
            session->refresh();
            ASSERT_TRUE(waitFor([&] { return session->busInstalled(); }));
        }
        for (const bool english : {false, true}) {
            quillmar::testing::English language(english);
            for (const char* skin : {"candy", "classic", "sky"}) {
                auto scene = panel(QString::fromLatin1(skin));
                scene->settle(80);
                const QImage image = scene->grab();
                EXPECT_GT(quillmar::testing::colours(image), 10);
                quillmar::testing::save(image, QStringLiteral("companion-send-%1-%2-%3")
                                                   .arg(installed ? "ready" : "missing", skin, english ? "en" : "zh"));
            }
        }
    }
}

}  // namespace
}  // namespace quillmar::companion
