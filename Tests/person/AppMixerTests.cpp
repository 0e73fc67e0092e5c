// The app mixer in a person's hands: the companion window on the private sound server with the test
// player playing; the pane picked from the title menu, the test output chosen in the player's row, the
// route started and restored, all by mouse, with the outcome read from the stored profiles and the
// server's metadata.
#include "Person.h"

#include <QQmlApplicationEngine>

#include "appaudio/PlaybackProfiles3.h"
#include "frame/AudioTermination3.h"
#include "frame/StudioLanguage.h"
#include "pipewire/AppAudioTests.h"
#include "pipewire/TestNode.h"
#include "platform/audio/VirtualDevices.h"
#include "support/Tools.h"

using namespace quillmar;
using namespace quillmar::person;

namespace {

class AppMixerByHand : public Person {
protected:
    QQuickWindow* companion = nullptr;

    QQuickItem* shown(const QString& name, QQuickItem* item = nullptr) const {
        if (!item) item = companion->contentItem();
        if (!item->isVisible()) return nullptr;
        if (item->objectName() == name) return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = shown(name, child)) return found;
        return nullptr;
    }
    QQuickItem* waitShown(const QString& name, int ms = 10000) const {
        QQuickItem* found = nullptr;
        waitFor([&] { return (found = shown(name)) != nullptr; }, ms);
        return found;
    }
    void press(QQuickItem* item) {
        ASSERT_NE(item, nullptr);
        const QPointF centre = item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2));
        clickAt(centre.toPoint());
        settle(300);
    }
    QString status() const {
        auto* text = shown(QStringLiteral("status.") + pipewiretest::testPlayerId);
        return text ? text->property("text").toString() : QString();
    }
    static bool routeKeys() {
        auto meta = quillmar::testing::runTool({"pw-metadata", "-n", "default"});
        return meta.output().find(std::string(platform::playbackRoutePrefix)) != std::string::npos;
    }
};

}  // namespace

TEST_F(AppMixerByHand, ChooseTheOutputRouteThePlayerAndRestoreIt) {
    const bool english = frame::StudioLanguage::shared().english();
    const auto words = [english](const char* zh, const char* en) { return QString::fromUtf8(english ? en : zh); };
    // The test player's desktop entry, and the stored profiles, in a data folder of the test's own.
    pipewiretest::TestApplications apps;
    pipewiretest::TestNode out("quillmar-test-out");
    pipewiretest::TestPlayer player(440, 0.5);

    frame::AudioTermination3 termination;
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.setInitialProperties({{"termination", QVariant::fromValue(&termination)}});
    engine.load(QUrl(QStringLiteral("qrc:/quillmar/windows/CompanionWindow.qml")));
    ASSERT_FALSE(engine.rootObjects().isEmpty());
    companion = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    ASSERT_TRUE(companion);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(companion, 20000));
    ASSERT_TRUE(waitShown(QStringLiteral("audio.workspace")));

    // The app mixer, from the title's pane menu; the player shows once the server sees it playing.
    press(waitShown(QStringLiteral("audio.workspaceTitle")));
    press(waitShown(QStringLiteral("audio.pane.playback")));
    const QString id = QString::fromLatin1(pipewiretest::testPlayerId);
    ASSERT_TRUE(waitShown(QStringLiteral("player.") + id, 20000)) << "the test player has no row";
    EXPECT_EQ(status(), words("未接管", "Not routed"));
    shot("appmixer-listed");

    // The test output, from the row's menu.
    press(shown(QStringLiteral("output.") + id));
    press(waitShown(QStringLiteral("device.") + id + QStringLiteral(".quillmar-test-out")));
    ASSERT_TRUE(waitFor([&] { return status() == words("就绪", "Ready"); })) << status().toStdString();
    ASSERT_TRUE(waitFor([&] {
        return quillmar::testing::readAll(appaudio::PlaybackProfiles3::defaultLocation()).find("quillmar-test-out") !=
               std::string::npos;
    })) << "the chosen output is not stored";

    // Route: the player goes through its route, then comes back.
    press(shown(QStringLiteral("audio.playback.route.") + id));
    ASSERT_TRUE(waitFor([&] { return status() == words("已接管", "Active"); }, 15000)) << status().toStdString();
    EXPECT_TRUE(routeKeys());
    shot("appmixer-routed");
    press(shown(QStringLiteral("audio.playback.route.") + id));
    ASSERT_TRUE(waitFor([&] { return status() == words("就绪", "Ready"); }, 15000)) << status().toStdString();
    EXPECT_TRUE(waitFor([&] { return !routeKeys(); }));
    shot("appmixer-restored");

    press(shown(QStringLiteral("studio.close")));
    EXPECT_TRUE(waitFor([&] { return !companion->isVisible(); }));
}
