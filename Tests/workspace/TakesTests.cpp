// The workspace's bottom bars over real runs on the fake audio layer and a real desk over a vault: Start
// and Stop from the window, the take row with its export record and Done, Clear with its confirmation,
// and Add to project from the embedded footer.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <filesystem>
#include <memory>

#include "companion/SessionQuitGuard3.h"
#include "core/HostTime.h"
#include "desk/Desk3.h"
#include "frame/AudioTermination3.h"
#include "frame/StudioLanguage.h"
#include "frame_gui/Scene.h"
#include "platform/audio/fake/FakeInput.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "routing/LoopSession3.h"
#include "routing/fake/FakeLoopPermission3.h"
#include "support/LanguageWalk.h"
#include "support/ProjectDesk.h"
#include "support/RoutingGraph.h"
#include "support/Screens.h"
#include "support/Tools.h"

using namespace quillmar;
using namespace quillmar::routing;
using quillmar::testing::Scene;
using quillmar::testing::TempFolder;
namespace fs = std::filesystem;

namespace {

using quillmar::test::waitFor;

// An invisible item hides everything below it from the search, so null covers both a missing item
// and a hidden one. The visible() checks rely on this.
QQuickItem* findShown(QQuickItem* item, const QString& name) {
    if (!item->isVisible()) return nullptr;
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findShown(child, name)) return found;
    return nullptr;
}

// Fixture that joins a fake audio graph, a project desk and a routing session, with a QML scene on
// top. SetUp builds everything except the scene, which a test creates through show(), because the
// sheet, the form and the skin differ between tests. Until then find(), click() and record() have
// no scene to work on.
struct Takes : ::testing::Test, test::CaptureRoutingGraph {
    platform::MemoryDefaults prefs;
    TempFolder files;
    test::ProjectDesk project;
    // A reference to the project's own pointer and not a second owner, so resetting it in TearDown
    // releases the project's desk.
    std::shared_ptr<desk::Desk3>& desk = project.desk;
    std::unique_ptr<LoopSession3> session;
    std::unique_ptr<Scene> scene;

    void SetUp() override {
        // The language is shared by the whole program, and most tests compare English labels.
        // TearDown switches it back to false.
        frame::StudioLanguage::shared().setEnglish(true);
        device(2, "speakers", "Speakers", "Audio/Sink", {"FL", "FR"});
        graph.defaultSink = "speakers";
        // A playing app whose two sides feed the one bus.
        liveApp("org.example.Player", "Player");

        // A fatal failure inside install() would return from that call only; the macro makes SetUp
        // stop as well.
        ASSERT_NO_FATAL_FAILURE(project.install());
        session = std::make_unique<LoopSession3>(prefs, leases);
        // The fake permission belongs to this one session, so a session created later needs its
        // own.
        session->setPermission(std::make_unique<FakeLoopPermission3>());
    }
    void TearDown() override {
        // Taken down from the top: the scene holds raw pointers to the session and the desk, so it
        // has to go before either of them.
        scene.reset();
        session.reset();
        desk.reset();
        frame::StudioLanguage::shared().setEnglish(false);
    }

    // With window true the sheet gets the toolbar of the separate window and no desk; with false
    // it is the embedded form and gets the desk to add takes to. The skin is passed to
    // WorkspaceSheet.qml only. Being fatal, its checks end this method but not the test that
    // called it.
    void show(bool window, const QString& sheet = QStringLiteral("WorkspaceSheet.qml"), const QString& skin = "classic") {
        QVariantMap properties{{"session", QVariant::fromValue<QObject*>(session.get())}, {"windowToolbar", window}};
        if (sheet == QStringLiteral("WorkspaceSheet.qml")) properties.insert("skin", skin);
        if (!window) properties.insert("desk", QVariant::fromValue<QObject*>(desk.get()));
        scene = std::make_unique<Scene>(sheet, properties);
        // The later steps edit and run the session, so it must hold the workspace before they
        // start.
        ASSERT_TRUE(session->ownsWorkspace()) << session->message();
        // Waits up to two seconds for the outputs to be listed. The result is not checked, so a
        // timeout shows up only in later steps.
        waitFor([&] { return !session->outputs().empty(); }, 2'000);
        // Channels 0 and 1 of the app both go to the first bus, so a run has a signal on each
        // side.
        session->edit([&](LoopPatch3& p) {
            p.connect(LoopSource3::application("org.example.Player", 0), p.graph.buses[0].id);
            p.connect(LoopSource3::application("org.example.Player", 1), p.graph.buses[0].id);
        });
        scene->settle(150);
    }
    QQuickItem* find(const char* name) { return findShown(scene->view().contentItem(), QString::fromLatin1(name)); }
    bool visible(const char* name) { return find(name) != nullptr; }
    QString text(const char* name) {
        QQuickItem* item = find(name);
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }
    // Clicks the middle of the item in scene coordinates, then lets the scene run for 200 ms so
    // that handlers and bindings have caught up before the caller looks.
    void click(const char* name) {
        QQuickItem* item = find(name);
        ASSERT_NE(item, nullptr) << name;
        QTest::mouseClick(&scene->view(), Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        scene->settle(200);
    }
    // Starts from the transport button, feeds half a second and stops into one take.
    void record() {
        // Screenshots also calls this with the language set to Chinese, so the expected labels
        // follow the current language.
        const bool english = frame::StudioLanguage::shared().english();
        ASSERT_EQ(text("audio.transport"), english ? "Start" : "启动");
        click("audio.transport");
        ASSERT_TRUE(waitFor([&] { return session->phase() == LoopSession3::Phase::running; })) << session->message();
        scene->settle(100);
        EXPECT_EQ(text("audio.transport"), english ? "Stop" : "停止");
        EXPECT_FALSE(visible("audio.virtualBus"));
        // One capture serves both app channels, so a single stereo block feeds the whole patch.
        ASSERT_EQ(audio->outputs.appCaptures().size(), 1u);
        // Each block holds 24,000 samples per side, 0.5 on the left and 0.25 on the right, and is
        // stamped with the host time at delivery. The pause lets the session process one block
        // before the next arrives.
        for (int i = 0; i < 3; ++i) {
            audio->outputs.appCaptures()[0]->deliver(platform::interleavedBlock(
                std::vector<float>(24'000, 0.5f), std::vector<float>(24'000, 0.25f), std::int64_t(hostTime())));
            scene->settle(200);
        }
        click("audio.transport");
        ASSERT_TRUE(waitFor([&] { return session->phase() == LoopSession3::Phase::idle; }));
        // Waited for separately from the phase, so the test does not depend on the take being
        // listed at the moment the session turns idle.
        ASSERT_TRUE(waitFor([&] { return !session->takes().empty(); }));
        scene->settle(150);
    }
};

}  // namespace

TEST_F(Takes, TheWindowRecordsExportsAndFinishes) {
    show(true);
    EXPECT_EQ(text("audio.clockText"), "00:00");
    EXPECT_EQ(text("audio.status"), "Ready to record");
    record();
    ASSERT_EQ(session->takes().size(), 1u);
    // With a take held, the take row replaces the transport button, so no new run can be started
    // from the window.
    EXPECT_FALSE(visible("audio.transport"));
    EXPECT_EQ(text("audio.takeStatus"), "1 take ready");
    EXPECT_TRUE(visible("audio.clear"));
    EXPECT_FALSE(visible("audio.done"));
    // The window is always dismissible; the workspace is not ready to edit while takes are held.
    QQuickItem* workspace = findShown(scene->view().contentItem(), "sheet.workspace");
    ASSERT_NE(workspace, nullptr);
    EXPECT_TRUE(workspace->property("dismissible").toBool());

    // The export record (what the save dialog's completion reports) turns the row to Done.
    const auto file = files.path() / "Mix.wav";
    session->exportTake(session->takes()[0], file);
    scene->settle(150);
    EXPECT_EQ(text("audio.takeStatus"), "1 take exported");
    // The exported take's check mark in the export menu is one of the program's symbols.
    QObject* exported = nullptr;
    // The object name has a suffix after the prefix, so it is matched by its beginning. With one
    // take held, one entry is expected; if several matched, the last would be kept.
    for (QObject* o : scene->view().findChildren<QObject*>())
        if (o->objectName().startsWith(QLatin1String("audio.export."))) exported = o;
    ASSERT_NE(exported, nullptr);
    EXPECT_TRUE(quillmar::testing::iconField(exported, "source").toString().startsWith("image://symbol/checkmark"));
    EXPECT_TRUE(quillmar::testing::themedIcons(&scene->view()).empty());
    ASSERT_TRUE(visible("audio.done"));
    // Done takes the place of Clear once the take has been exported.
    EXPECT_FALSE(visible("audio.clear"));
    click("audio.done");
    ASSERT_TRUE(waitFor([&] { return session->takes().empty(); })) << session->message();
    scene->settle(150);
    EXPECT_TRUE(visible("audio.transport"));
    EXPECT_EQ(text("audio.transport"), "Start");
    // Done removes the take from the session but must leave the exported file on disk.
    EXPECT_TRUE(fs::exists(file));
}

TEST_F(Takes, QuittingWithATakeHeldAsksAndOnlyDiscardDropsIt) {
    show(true);
    record();
    frame::AudioTermination3 termination;
    termination.setRules(std::make_shared<companion::SessionQuitGuard3>());
    int quits = 0;
    QObject::connect(&termination, &frame::AudioTermination3::quitting, [&] { ++quits; });
    termination.attach(session.get(), false);
    // The presenter returns this as the button that was pressed: 0 goes back to review the takes,
    // 2 discards them and quits. It is captured by reference, so changing it changes the next
    // answer.
    int button = 0;
    int alerts = 0;
    termination.setPresenter([&] {
        ++alerts;
        return button;
    });

    // Starts on the playback pane, so the canvas pane found afterwards must come from the review
    // answer.
    session->setPane(LoopSession3::Pane::playback);
    EXPECT_FALSE(termination.quitIfAllowed()) << "Review takes";
    EXPECT_EQ(alerts, 1);
    EXPECT_EQ(session->pane(), LoopSession3::Pane::canvas);
    EXPECT_EQ(session->takes().size(), 1u);

    // A session holding takes keeps the guard from another one.
    LoopSession3 other(prefs, leases);
    // The attach is expected to have no effect, because the first session still holds its take.
    termination.attach(&other, true);
    EXPECT_EQ(termination.session(), session.get());

    button = 2;
    EXPECT_TRUE(termination.quitIfAllowed()) << "Discard takes and quit";
    EXPECT_TRUE(session->takes().empty());
    EXPECT_EQ(quits, 1);
    // Nothing held any more: the next quit goes straight through.
    EXPECT_TRUE(termination.quitIfAllowed());
    // The first alert was answered with review and the second with discard. The third quit found
    // no takes and did not ask, so the count stays at 2.
    EXPECT_EQ(alerts, 2);
}

// Goes through both answers: cancelling keeps the take, and confirming drops it and brings the
// transport button back.
TEST_F(Takes, ClearAsksFirst) {
    show(true);
    record();
    click("audio.clear");
    ASSERT_TRUE(visible("audio.discardConfirm"));
    // The question's buttons are the skin's own, not the toolkit's plain ones.
    for (const char* name : {"audio.discardConfirm", "audio.discardCancel"})
        EXPECT_FALSE(find(name)->inherits("QQuickButton")) << name << " is a stock button";
    click("audio.discardCancel");
    EXPECT_EQ(session->takes().size(), 1u);
    // Cancel closed the question, so Clear has to be clicked again before it can be confirmed.
    click("audio.clear");
    click("audio.discardConfirm");
    EXPECT_TRUE(session->takes().empty());
    scene->settle();
    EXPECT_TRUE(visible("audio.transport"));
}

// The embedded form is stricter than the window: while a take is held it cannot be dismissed and
// its back button is disabled. Adding the take to the project releases both.
TEST_F(Takes, AddToProjectFromTheEmbeddedFooter) {
    show(false);
    QQuickItem* workspace = findShown(scene->view().contentItem(), "sheet.workspace");
    ASSERT_NE(workspace, nullptr);
    record();
    EXPECT_EQ(text("audio.takesReady"), "Takes ready · 1");
    EXPECT_FALSE(workspace->property("dismissible").toBool());
    QQuickItem* back = find("audio.back");
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->isEnabled());
    EXPECT_EQ(back->property("help").toString(), "Stop audio and resolve takes first");
    EXPECT_FALSE(visible("audio.takeWarning"));
    // Counted before the click and read afresh afterwards, so the test does not depend on how many
    // parts the project starts with.
    const auto parts = desk->session().current().score.parts->size();
    click("audio.addToProject");
    EXPECT_TRUE(session->takes().empty()) << session->message();
    // The sheet's root counts accepted additions, so 1 means that the click was reported exactly
    // once.
    EXPECT_EQ(scene->root()->property("accepts").toInt(), 1);
    EXPECT_EQ(desk->session().current().score.parts->size(), parts + 1);
    scene->settle();
    EXPECT_TRUE(visible("audio.transport"));
    EXPECT_TRUE(workspace->property("dismissible").toBool());
}

TEST_F(Takes, AddToProjectWithoutAnInsertionPointKeepsTheTakes) {
    show(false);
    // A run started without the project remembers no insertion point.
    session->start(nullptr, std::nullopt);
    ASSERT_TRUE(waitFor([&] { return session->phase() == LoopSession3::Phase::running; })) << session->message();
    audio->outputs.appCaptures()[0]->deliver(platform::interleavedBlock(
        std::vector<float>(24'000, 0.5f), std::vector<float>(24'000, 0.25f), std::int64_t(hostTime())));
    scene->settle(300);
    session->stop(std::string());
    ASSERT_TRUE(waitFor([&] { return !session->takes().empty(); }));
    scene->settle(150);
    click("audio.addToProject");
    // A refused addition must not lose the recording: the take stays in the session, nothing is
    // accepted and the row still offers it.
    EXPECT_EQ(session->takes().size(), 1u);
    EXPECT_EQ(scene->root()->property("accepts").toInt(), 0);
    EXPECT_TRUE(visible("audio.takesReady"));
}

// Presses the same key twice. Escape is ignored while the take is held and closes the sheet once
// it has been discarded, which shows that the key does reach the sheet and that the take was what
// held it open.
TEST_F(Takes, APresentingSheetCannotBeDismissedWhileTakesAreHeld) {
    show(false, QStringLiteral("PresentedSheet.qml"));
    QObject* presenter = scene->root()->findChild<QObject*>("presenter");
    ASSERT_NE(presenter, nullptr);
    record();
    QTest::keyClick(&scene->view(), Qt::Key_Escape);
    scene->settle(300);
    EXPECT_TRUE(presenter->property("visible").toBool());
    EXPECT_EQ(session->takes().size(), 1u);
    session->discard();
    scene->settle();
    QTest::keyClick(&scene->view(), Qt::Key_Escape);
    scene->settle(300);
    EXPECT_FALSE(presenter->property("visible").toBool());
}

// Two skins, two languages and two forms make 8 passes. Each saves a picture of the take row, and
// the 4 window passes add one of the playback pane, so 12 images are written.
TEST_F(Takes, Screenshots) {
    for (const char* skin : {"classic", "sky"})
        for (bool english : {false, true})
            for (bool window : {true, false}) {
                quillmar::testing::English language(english);
                show(window, QStringLiteral("WorkspaceSheet.qml"), QString::fromLatin1(skin));
                record();
                // The ASSERT leaves only this lambda, so a failed grab skips its own picture and
                // the pass goes on to its clean-up.
                auto shoot = [&](const char* state) {
                    scene->settle(250);
                    const QImage image = scene->grab();
                    ASSERT_FALSE(image.isNull());
                    // A blank or barely drawn scene would have few colours, so more than 8 shows
                    // that something was painted.
                    EXPECT_GT(quillmar::testing::colours(image), 8);
                    quillmar::testing::save(image, QStringLiteral("workspace-%1-%2-%3-%4")
                                                       .arg(window ? "window" : "embedded", QString::fromLatin1(state),
                                                            QString::fromLatin1(skin), english ? "en" : "zh"));
                };
                shoot("takes");
                if (window) {
                    session->setPane(LoopSession3::Pane::playback);
                    shoot("mixer-takes");
                    EXPECT_TRUE(visible("audio.takeStrip"));
                    // Reviewing from the playback pane has to lead back to the canvas, where the
                    // takes are handled.
                    click("audio.reviewTakes");
                    EXPECT_EQ(session->pane(), LoopSession3::Pane::canvas);
                }
                session->discard();
                scene.reset();
                // The assignment below builds the new session before it destroys the old one.
                // Closing first gives up the workspace, which show() requires the new session to
                // own in the next pass.
                session->close();
                session = std::make_unique<LoopSession3>(prefs, leases);
                session->setPermission(std::make_unique<FakeLoopPermission3>());
            }
}
