// One app mixer row end to end on the test graph: the test player's row routes onto the test output and
// comes back.

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AppAudioTests.h"
#include "TestNode.h"
#include "appaudio/PlaybackDesk3.h"
#include "appaudio/PlaybackProfiles3.h"
#include "appaudio/PlaybackRack3.h"
#include "frame/StudioLanguage.h"
#include "frame_gui/Scene.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "routing/LoopPresets3.h"
#include "routing/LoopSession3.h"

namespace quillmar::companion {
namespace {

namespace fs = std::filesystem;
using appaudio::PlaybackDesk3;
using pipewiretest::testPlayerId;
using quillmar::testing::Scene;

// The graph answers slower than a fake: ten seconds unless a step needs more.
template <class P>
bool waitFor(P done, int ms = 10'000) {
    return quillmar::testing::settleUntil(done, ms);
}

QQuickItem* find(Scene& scene, const QString& name) { return scene.shown(name); }

void click(Scene& scene, QQuickItem* target) { scene.click(target); }

// A shown menu item whose text holds `text`; menu items live in the window's overlay.
QQuickItem* menuItem(QQuickItem* under, const QString& text) {
    for (auto* child : under->childItems()) {
        if (child->isVisible() && child->inherits("QQuickMenuItem") && child->property("text").toString().contains(text, Qt::CaseInsensitive))
            return child;
        if (auto* found = menuItem(child, text)) return found;
    }
    return nullptr;
}

QString status(Scene& scene) {
    auto* text = find(scene, QStringLiteral("status.") + testPlayerId);
    return text ? text->property("text").toString() : QString();
}

TEST(AppMixerOnTheGraph, RouteReadsConnectingThenActiveAndRestoreBringsTheRowBack) {
    frame::StudioLanguage::shared().setEnglish(true);
    pipewiretest::EnglishMessages english;
    pipewiretest::TestApplications apps;
    pipewiretest::TestNode out("quillmar-test-out");
    pipewiretest::TestPlayer player(440, 0.5);

    std::error_code ignored;
    fs::remove(appaudio::PlaybackProfiles3::defaultLocation(), ignored);
    fs::remove(routing::LoopPresets3::file(), ignored);
    platform::TemporaryFolder leases("quillmar-leases");
    platform::MemoryDefaults prefs;
    prefs.set(PlaybackDesk3::favoriteKey, platform::DefaultsList{});
    routing::LoopSession3 session(prefs, leases.path());
    session.open();
    ASSERT_TRUE(session.ownsWorkspace()) << session.message();

    Scene scene(QStringLiteral("MixerSheet.qml"), QVariantMap{{"session", QVariant::fromValue<QObject*>(&session)},
                                                              {"standalone", true},
                                                              {"skin", QStringLiteral("candy")}});
    auto& desk = session.playback();
    // The panel scans and polls; the player shows once the server sees it playing.
    ASSERT_TRUE(waitFor([&] {
        if (find(scene, QStringLiteral("player.") + testPlayerId)) return true;
        if (!desk.scanning()) desk.scan();
        return false;
    }, 15'000)) << desk.players().size() << " players, " << appaudio::PlaybackHAL3::playingApps().size() << " playing";
    ASSERT_TRUE(waitFor([&] { return !session.outputs().empty(); }));
    EXPECT_EQ(status(scene), "Not routed");

    // The test output, chosen in the row's menu.
    click(scene, find(scene, QStringLiteral("output.") + testPlayerId));
    QQuickItem* choice = nullptr;
    // The menu shows the device's name, which the server makes up for a node without a description.
    QString shown;
    for (const auto& o : session.outputs())
        if (o.id == "quillmar-test-out") shown = QString::fromStdString(o.name);
    ASSERT_FALSE(shown.isEmpty());
    // The entry takes a click once its menu has opened: on a busy machine the menu's transition runs on.
    const auto opened = [](QQuickItem* item) {
        auto* menu = item ? item->property("menu").value<QObject*>() : nullptr;
        return menu && menu->property("opened").toBool();
    };
    ASSERT_TRUE(waitFor([&] { return opened(choice = menuItem(scene.view().contentItem(), shown)); }))
        << "the test output is not offered: " << [&] {
               std::string names;
               for (const auto& o : session.outputs()) names += o.id + " (" + o.name + ", " + std::to_string(o.channels) + ") ";
               return names;
           }();
    click(scene, choice);
    auto* rack = desk.profile(testPlayerId);
    ASSERT_NE(rack, nullptr);
    EXPECT_EQ(rack->profile().outputUID, "quillmar-test-out");
    ASSERT_TRUE(waitFor([&] { return status(scene) == "Ready"; })) << status(scene).toStdString();

    // "Route": Connecting, then Active, with the button turned to Restore.
    std::set<std::string> seen;
    // The panel heard the change before this (its bindings follow at once), so each state is read here.
    QObject::connect(&desk, &PlaybackDesk3::statesChanged, &scene.view(), [&] {
        auto* text = Scene::searchVisible(scene.view().contentItem(), QStringLiteral("status.") + testPlayerId);
        if (text) seen.insert(text->property("text").toString().toStdString());
    });
    auto* route = find(scene, QStringLiteral("audio.playback.route.") + testPlayerId);
    ASSERT_NE(route, nullptr);
    EXPECT_TRUE(route->isEnabled());
    click(scene, route);
    ASSERT_TRUE(waitFor([&] { return status(scene) == "Active"; }, 15'000))
        << status(scene).toStdString() << " " << desk.notice().toStdString() << " " << session.message();
    EXPECT_TRUE(seen.count("Connecting")) << "never read Connecting";
    auto* view = scene.root()->findChild<QObject*>(QStringLiteral("appMixerView"));
    ASSERT_NE(view, nullptr);
    QVariantMap row;
    QMetaObject::invokeMethod(view, "row", Q_RETURN_ARG(QVariantMap, row), Q_ARG(QString, QString::fromLatin1(testPlayerId)));
    EXPECT_EQ(row.value("routeLabel").toString(), "Restore");
    EXPECT_EQ(desk.states().at(testPlayerId), PlaybackDesk3::State::playing);

    // "Restore": the row is back to Ready.
    click(scene, find(scene, QStringLiteral("audio.playback.route.") + testPlayerId));
    ASSERT_TRUE(waitFor([&] { return desk.states().empty(); }, 15'000));
    ASSERT_TRUE(waitFor([&] { return status(scene) == "Ready"; })) << status(scene).toStdString();
    EXPECT_TRUE(desk.notice().isEmpty()) << desk.notice().toStdString();
    frame::StudioLanguage::shared().setEnglish(false);
}

}  // namespace
}  // namespace quillmar::companion
