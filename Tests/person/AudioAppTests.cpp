// The audio companion as an application in a person's hands, on a private X server without a tray: the
// panes switched with Ctrl+2 and Ctrl+1, the language switched from the Appearance menu (live and stored),
// then a take recorded from the fixture's test input and Ctrl+Q pressed: the quit alert asks, and "Review
// takes" keeps the process and shows the take on the routing canvas.
#include "Companion.h"

#include <QSignalSpy>
#include <QTimer>

#include "frame/Language.h"
#include "frame/StudioLanguage.h"
#include "frame/StudioSkin.h"
#include "platform/defaults/Defaults.h"

using namespace quillmar;
using namespace quillmar::person;

namespace {

using Pane = routing::LoopSession3::Pane;

class AudioAppByHand : public CompanionHands {
protected:
    // The bar's heading of the menu with that object name.
    QQuickItem* menuHeading(const QString& menu) const {
        QQuickItem* bar = shown(QStringLiteral("audio.menuBar"));
        if (!bar) return nullptr;
        for (QQuickItem* child : bar->findChildren<QQuickItem*>()) {
            auto* target = child->property("menu").value<QObject*>();
            if (target && target->objectName() == menu && child->isVisible()) return child;
        }
        return nullptr;
    }
    // Opens the menu and presses its item once the menu has finished opening.
    void choose(const QString& menu, const QString& item) {
        press(menuHeading(menu));
        QQuickItem* entry = nullptr;
        ASSERT_TRUE(waitFor([&] { return (entry = shown(item)) != nullptr && entry->opacity() == 1.0; })) << item.toStdString();
        press(entry);
    }
};

}  // namespace

TEST_F(AudioAppByHand, SwitchPanesAndLanguageThenQuitWithATakeAndReviewIt) {
    platform::defaults().set(std::string(frame::englishKey), platform::DefaultsValue(true));
    platform::defaults().set(std::string(frame::skinKey), platform::DefaultsValue(std::string("classic")));
    frame::StudioLanguage::shared().setEnglish(true);
    open();
    ASSERT_TRUE(waitShown(QStringLiteral("audio.welcome")));
    routing::LoopSession3& s = app->session();
    ASSERT_TRUE(s.ownsWorkspace());
    shot("audio-app-start");

    // The panes by keys, once a click has put the keyboard in the window.
    press(shown(QStringLiteral("audio.welcome")));
    key(QStringLiteral("ctrl+2"));
    EXPECT_TRUE(waitFor([&] { return s.pane() == Pane::playback; }));
    EXPECT_TRUE(waitShown(QStringLiteral("audio.workspaceTitle")));
    EXPECT_EQ(shown(QStringLiteral("audio.workspaceTitle"))->property("heading").toString(), "App mixer");
    shot("audio-app-mixer");
    key(QStringLiteral("ctrl+1"));
    EXPECT_TRUE(waitFor([&] { return s.pane() == Pane::canvas; }));

    // The language from the Appearance menu: every text at once, and stored.
    choose(QStringLiteral("audio.appearanceMenu"), QStringLiteral("audio.language"));
    EXPECT_TRUE(waitFor([&] { return !frame::StudioLanguage::shared().english(); }));
    EXPECT_EQ(platform::defaults().boolean(frame::englishKey), false);
    EXPECT_TRUE(waitFor([&] {
        QQuickItem* title = shown(QStringLiteral("audio.workspaceTitle"));
        return title && title->property("heading").toString() == QStringLiteral("音频路由");
    }));
    EXPECT_EQ(menuHeading(QStringLiteral("audio.appearanceMenu"))->property("text").toString(), "外观");
    shot("audio-app-chinese");

    // A take from the fixture's test input: one stereo pair on the bus, started and stopped.
    press(shown(QStringLiteral("audio.addSource")));
    ASSERT_TRUE(waitShown(QStringLiteral("audioSources")));
    QQuickItem* device = waitTestInput();
    ASSERT_TRUE(device) << "the test input is listed";
    press(device);
    ASSERT_TRUE(waitShown(QStringLiteral("audioInputs")));
    std::vector<QQuickItem*> pairs;
    shownAll(QStringLiteral("stereo."), pairs);
    ASSERT_FALSE(pairs.empty());
    press(pairs.front());
    press(shown(QStringLiteral("inputsApply")));
    ASSERT_TRUE(waitFor([&] { return !s.edits().patch.graph.cables.empty(); }));
    QQuickItem* transport = waitShown(QStringLiteral("audio.transport"));
    ASSERT_TRUE(transport);
    ASSERT_TRUE(waitFor([&] { return transport->isEnabled(); }));
    press(transport);
    ASSERT_TRUE(waitFor([&] { return s.phase() == routing::LoopSession3::Phase::running; })) << s.message();
    settle(1500);
    press(shown(QStringLiteral("audio.transport")));
    ASSERT_TRUE(waitFor([&] { return !s.takes().empty(); })) << s.message();
    ASSERT_TRUE(waitFor([&] { return s.phase() == routing::LoopSession3::Phase::idle; }));
    const auto takes = s.takes().size();
    shot("audio-app-take");

    // Ctrl+Q with the take held: the alert, and Review keeps everything.
    QSignalSpy quitting(termination, &frame::AudioTermination3::quitting);
    // The quit waits for the alert's answer, so the person answers from inside that wait.
    bool answered = false;
    auto alert = QObject::connect(termination, &frame::AudioTermination3::alertRequested, termination, [&] {
        QTimer::singleShot(0, termination, [&] {
            QQuickItem* review = nullptr;
            ASSERT_TRUE(waitFor([&] { return (review = shown(QStringLiteral("audio.quitReview"))) != nullptr && review->opacity() == 1.0; }));
            EXPECT_TRUE(shown(QStringLiteral("audio.quitDiscard")));
            EXPECT_EQ(review->property("text").toString(), "查看录音");
            shot("audio-app-quit-alert");
            answered = true;
            press(review);
        });
    });
    key(QStringLiteral("ctrl+q"));
    EXPECT_TRUE(waitFor([&] { return answered && !termination->alerting(); }));
    QObject::disconnect(alert);
    EXPECT_TRUE(waitFor([&] { return !shown(QStringLiteral("audio.quitReview")); }));
    settle(300);
    EXPECT_EQ(quitting.count(), 0) << "the process stays";
    EXPECT_TRUE(companion->isVisible());
    EXPECT_EQ(s.takes().size(), takes);
    EXPECT_EQ(s.pane(), Pane::canvas);
    EXPECT_TRUE(waitShown(QStringLiteral("audio.takeStatus"))) << "the take is shown";
    shot("audio-app-reviewed");

    // Discarding from here is the user's own choice; the process is left for the fixture to end.
    s.discard();
    frame::StudioLanguage::shared().setEnglish(true);
}
