// The recording sheet's routing sheet in the real studio window, under the studio's quit guard: each show
// puts its session in the guard's care, takes held there stop Ctrl+Q with the embedded refusal and no
// alert, and Escape leaves the sheet alone until nothing there would be lost. Runs record over a fake
// sound server. A QML warning fails the test.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <vector>

#include "core/HostTime.h"
#include "desk/Desk3.h"
#include "frame/AudioTermination3.h"
#include "frame/StudioLanguage.h"
#include "platform/audio/fake/FakeInput.h"
#include "routing/LoopSession3.h"
#include "support/QmlWarnings.h"
#include "support/RoutingGraph.h"
#include "support/Screens.h"
#include "support/StudioWindow.h"

using namespace quillmar;
using routing::LoopSession3;

namespace {

QQuickItem* shown(QQuickItem* item, const QString& name) {
    if (!item->isVisible()) return nullptr;
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = shown(child, name)) return found;
    return nullptr;
}

void settle(int ms = 250) {
    QTest::qWait(ms);
    QCoreApplication::processEvents();
}

}  // namespace

class RoutingSheet : public ::testing::Test, public test::CaptureRoutingGraph, public test::StudioWindowParts {
public:
    void SetUp() override {
        before = frame::StudioLanguage::shared().english();
        frame::StudioLanguage::shared().setEnglish(true);
        device(2, "speakers", "Speakers", "Audio/Sink", {"FL", "FR"});
        graph.defaultSink = "speakers";
        liveApp("org.example.Player", "Player");
        ASSERT_NO_FATAL_FAILURE(openStudio(QSize(1380, 900)));
        termination = StudioWindowParts::app->termination();
        ASSERT_TRUE(termination);
        desk->setSheet(desk::Sheet3::capture);
        settle(500);
        ASSERT_TRUE(modalShown());
    }
    void TearDown() override {
        StudioWindowParts::app.reset();
        frame::StudioLanguage::shared().setEnglish(before);
    }

    QQuickItem* find(const char* name) const { return shown(window->contentItem(), QString::fromLatin1(name)); }
    void click(const char* name) {
        QQuickItem* item = find(name);
        ASSERT_TRUE(item) << name;
        QTest::mouseClick(window, Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        settle(200);
    }
    // Opens the routing sheet from the recording sheet's button; its workspace's session.
    LoopSession3* openRouting() {
        if (!find("capture.routing")) click("capture.page.1");
        click("capture.routing");
        settle(300);
        QQuickItem* workspace = find("audio.workspace");
        EXPECT_TRUE(workspace);
        return workspace ? qobject_cast<LoopSession3*>(workspace->property("session").value<QObject*>()) : nullptr;
    }
    // Routes the playing app into the bus, starts from the transport, feeds a second and stops into a take.
    void record(LoopSession3& session) {
        ASSERT_TRUE(test::waitFor([&] { return !session.outputs().empty(); }));
        session.edit([&](routing::LoopPatch3& p) {
            p.connect(routing::LoopSource3::application("org.example.Player", 0), p.graph.buses[0].id);
            p.connect(routing::LoopSource3::application("org.example.Player", 1), p.graph.buses[0].id);
        });
        settle(150);
        click("audio.transport");
        ASSERT_TRUE(test::waitFor([&] { return session.phase() == LoopSession3::Phase::running; })) << session.message();
        ASSERT_EQ(audio->outputs.appCaptures().size(), 1u);
        for (int i = 0; i < 3; ++i) {
            audio->outputs.appCaptures()[0]->deliver(platform::interleavedBlock(
                std::vector<float>(24'000, 0.5f), std::vector<float>(24'000, 0.25f), std::int64_t(hostTime())));
            settle(200);
        }
        click("audio.transport");
        ASSERT_TRUE(test::waitFor([&] { return session.phase() == LoopSession3::Phase::idle; }));
        ASSERT_TRUE(test::waitFor([&] { return !session.takes().empty(); }));
        settle(150);
    }

    test::AnyWarningFails anyWarning;
    bool before = false;
    frame::AudioTermination3* termination = nullptr;
};

// Every show of the routing sheet attaches its own session as embedded; closed, the guard holds nothing.
TEST_F(RoutingSheet, EachShowPutsItsSessionUnderTheStudiosGuard) {
    EXPECT_EQ(termination->session(), nullptr);
    LoopSession3* first = openRouting();
    ASSERT_TRUE(first);
    EXPECT_EQ(termination->session(), first);
    EXPECT_TRUE(termination->embedded());

    // Idle and empty, the sheet goes on Escape, and only it: the recording sheet stays.
    QTest::keyClick(window, Qt::Key_Escape);
    settle(400);
    EXPECT_FALSE(find("EmbeddedAudio3"));
    EXPECT_TRUE(find("CapturePanel3"));
    EXPECT_TRUE(modalShown());
    EXPECT_EQ(termination->session(), nullptr);

    LoopSession3* second = openRouting();
    ASSERT_TRUE(second);
    EXPECT_EQ(termination->session(), second);
    EXPECT_TRUE(termination->embedded());
}

// With takes held in the routing sheet, Ctrl+Q and the Quit command are refused with the embedded
// refusal and no alert, and Escape keeps both sheets; once the takes are cleared Escape closes it again.
TEST_F(RoutingSheet, TakesHeldThereRefuseTheQuitWithoutAnAlertAndHoldTheSheet) {
    LoopSession3* session = openRouting();
    ASSERT_TRUE(session);
    ASSERT_NO_FATAL_FAILURE(record(*session));
    QQuickItem* sheet = find("EmbeddedAudio3");
    ASSERT_TRUE(sheet);
    QQuickItem* capture = find("CapturePanel3");
    ASSERT_TRUE(capture);
    QQuickItem* embedded = find("embeddedAudio");
    ASSERT_TRUE(embedded);
    EXPECT_FALSE(embedded->property("dismissible").toBool());
    EXPECT_FALSE(capture->property("canDismiss").toBool());

    QSignalSpy quitting(termination, &frame::AudioTermination3::quitting);
    QSignalSpy alerts(termination, &frame::AudioTermination3::alertRequested);
    const QString refusal = QStringLiteral("Before quitting, add the takes to the project or export each WAV and choose Clear.");
    QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
    settle();
    EXPECT_EQ(session->message(), refusal.toStdString());
    EXPECT_FALSE(termination->quitIfAllowed());
    EXPECT_EQ(QString::fromStdString(session->message()), refusal);
    EXPECT_EQ(quitting.count(), 0);
    EXPECT_EQ(alerts.count(), 0);
    EXPECT_FALSE(termination->alerting());
    EXPECT_EQ(session->takes().size(), 1u);

    QTest::keyClick(window, Qt::Key_Escape);
    settle(400);
    EXPECT_TRUE(find("EmbeddedAudio3"));
    EXPECT_TRUE(modalShown());
    EXPECT_EQ(desk->sheet(), desk::Sheet3::capture);
    EXPECT_EQ(session->takes().size(), 1u);

    click("audio.clear");
    click("audio.discardConfirm");
    ASSERT_TRUE(session->takes().empty());
    settle();
    EXPECT_TRUE(embedded->property("dismissible").toBool());
    EXPECT_TRUE(capture->property("canDismiss").toBool());
    QTest::keyClick(window, Qt::Key_Escape);
    settle(400);
    EXPECT_FALSE(find("EmbeddedAudio3"));
    EXPECT_TRUE(find("CapturePanel3"));
    EXPECT_EQ(quitting.count(), 0);
}

// The routing sheet holding a take, in both languages over a dark and a light skin: shown with the
// take row and worded in the language of the moment; the pictures go to <build>/screens.
TEST_F(RoutingSheet, Screenshots) {
    LoopSession3* session = openRouting();
    ASSERT_TRUE(session);
    ASSERT_NO_FATAL_FAILURE(record(*session));
    for (bool english : {false, true}) {
        for (const char* skin : {"classic", "rose"}) {
            frame::StudioLanguage::shared().setEnglish(english);
            view->setSkin(QString::fromLatin1(skin));
            settle(400);
            QQuickItem* sheet = find("embeddedAudio");
            ASSERT_TRUE(sheet);
            const QString clear = english ? QStringLiteral("Clear") : QStringLiteral("清除");
            QQuickItem* button = find("audio.clear");
            ASSERT_TRUE(button);
            EXPECT_EQ(button->property("text").toString(), clear) << skin;
            const QImage image = window->grabWindow();
            EXPECT_GT(quillmar::testing::colours(image), 20);
            quillmar::testing::save(image, QStringLiteral("routing-sheet-%1-%2").arg(english ? "en" : "zh", skin));
        }
    }
}
