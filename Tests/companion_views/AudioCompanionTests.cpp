// The companion application offscreen, made as the program makes it over a fake sound server: its routing
// window and menus, driven by mouse and keys; the quit paths through the guard with and without a tray;
// the tray's quick panel through the tray seam (offscreen has no tray); screenshots of both windows.
#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QtQml/qqml.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SessionFixture.h"
#include "companion/AudioCompanion3.h"
#include "companion/SessionQuitGuard3.h"
#include "frame/AudioTermination3.h"
#include "frame/SkinScope.h"
#include "frame/StudioLanguage.h"
#include "frame/WindowShell3.h"
#include "frame_gui/Scene.h"
#include "platform/audio/Audio.h"
#include "platform/audio/VirtualDevices.h"
#include "platform/appicons/fake/FakeDesktopEntries.h"
#include "platform/audio/fake/FakeAudio.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "routing/LoopPresets3.h"
#include "routing/LoopSession3.h"
#include "support/Screens.h"

using namespace quillmar;
using namespace quillmar::companion;
using quillmar::testing::Scene;
using Pane = routing::LoopSession3::Pane;
namespace fs = std::filesystem;

namespace {

using companion::test::waitFor;

// Reads the control's `palette` through the meta-object as a plain QObject, so callers look its
// roles up by name, such as "window" or "mid", without the palette's C++ type. The control itself
// must not be null.
QObject* paletteOf(QQuickItem* control) { return control->property("palette").value<QObject*>(); }

// Takes a point in the item's own coordinates and uses its scene position directly as a pixel
// position. That holds for a grab of the whole window with one image pixel per scene unit; on a
// scaled screen the two would drift apart.
QColor pixelAt(const QImage& image, QQuickItem* item, QPointF at) {
    const QPoint p = item->mapToScene(at).toPoint();
    return image.pixelColor(p);
}

// Stands for a session with takes, so the quit rows and the alert run on the real guard and window.
struct FakeTakes {
    // Feeds `holdsTakes`. Tests clear it together with `ids` when the next quit should find
    // nothing to lose.
    bool takes = true;
    bool checking = false;
    // What the guard gets when it asks which takes are held. A test may add to it while the alert
    // is open, so the list at the answer differs from the one at the question.
    std::vector<std::string> ids{"take-1"};
    int discards = 0;
    // The English text of the last message only; each tell() overwrites the one before.
    std::string told;
    // Panes in the order they were asked for. Tests read the last entry, so an empty list means no
    // pane was shown.
    std::vector<Pane> panes;
};

// Holds no state of its own: every answer is read from the FakeTakes at the moment of the call and
// every action is written back there. The rules can therefore make a new subject on each request
// and the test still sees one history. The referenced fake has to be alive whenever the guard
// asks.
class TakesSubject final : public QuitSubject3 {
public:
    explicit TakesSubject(FakeTakes& f) : f_(f) {}
    // Always reports a session and passes `embedded` through. The two take flags are read live, so
    // a change made by the test between two calls shows in the next one.
    QuitFacts3 facts(bool embedded) const override {
        QuitFacts3 q;
        q.session = true;
        q.embedded = embedded;
        q.holdsTakes = f_.takes;
        q.checkingExports = f_.checking;
        return q;
    }
    std::vector<std::string> takeIds() const override { return f_.ids; }
    void activate() override {}
    void show(Pane pane) override { f_.panes.push_back(pane); }
    void reopen() override {}
    void tell(const Words3& words) override { f_.told = std::string(words.en); }
    // Empties the fake besides counting, so facts() and takeIds() agree afterwards that nothing is
    // held. The count lets a test tell a discard from takes it cleared itself.
    void discard() override {
        ++f_.discards;
        f_.takes = false;
        f_.ids.clear();
    }

private:
    FakeTakes& f_;
};

// Builds the surroundings of a companion but not the companion: each test calls start() itself, so
// it can store a skin or install other fakes first. A test may also reset `companion` and start
// again; the preferences and the lease directory then carry over to the next one.
struct Companion : ::testing::Test {
    std::shared_ptr<platform::FakeAudio> audio = std::make_shared<platform::FakeAudio>();
    std::shared_ptr<platform::AudioSystem> previous;
    // Lives as long as the test, not the companion, so what one companion stores is there for the
    // next one started in the same test.
    platform::MemoryDefaults prefs;
    // Every session of a test is made over this one directory, which is how a second session can
    // take the workspace from the companion's.
    fs::path leases;
    std::unique_ptr<AudioCompanion3> companion;

    // Puts the process-wide state in a known condition before any companion exists: the language,
    // the presets file and the installed sound system are all shared beyond this object.
    void SetUp() override {
        frame::StudioLanguage::shared().setEnglish(true);
        // Passing an error code keeps a failing removal from throwing; a missing file is no error
        // to `remove` in the first place.
        std::error_code ignored;
        fs::remove(routing::LoopPresets3::file(), ignored);
        platform::AudioGraph graph;
        platform::AudioNodeInfo mic;
        mic.id = 1;
        mic.name = "desk";
        mic.description = "Desk";
        mic.mediaClass = "Audio/Source";
        mic.channels = 2;
        mic.positions = {"FL", "FR"};
        mic.rate = 48'000;
        graph.nodes.push_back(mic);
        // Copied from the microphone, so channels, positions and rate match; only the id, the
        // names and the media class are changed.
        platform::AudioNodeInfo speakers = mic;
        speakers.id = 2;
        speakers.name = "speakers";
        speakers.description = "Speakers";
        speakers.mediaClass = "Audio/Sink";
        graph.nodes.push_back(speakers);
        audio->setGraph(graph);
        // The graph is filled before this, so the first read through the installed system already
        // finds both devices. The returned system is kept for TearDown.
        previous = platform::installAudioSystem(audio);
        // `mkdtemp` replaces the six X characters in the buffer it is given, so the path has to be
        // a writable string, and `leases` is taken from it only after the call. It returns null on
        // failure, which ends the setup.
        std::string pattern = (fs::temp_directory_path() / "leases-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        leases = pattern;
    }
    // The order matters: the companion goes first, while its sound system and lease directory
    // still exist, and the short wait lets the event loop run what its destruction left queued.
    // Only then are the old system put back and the directory deleted.
    void TearDown() override {
        companion.reset();
        QTest::qWait(20);
        platform::installAudioSystem(previous);
        fs::remove_all(leases);
        frame::StudioLanguage::shared().setEnglish(false);
    }
    // Can be called again once `companion` was reset. An ASSERT in here returns from start() only,
    // so a test that must not go on after a failure checks HasFatalFailure() itself.
    void start(bool tray = false) {
        AudioCompanion3::Options options;
        options.tray = tray;
        // The session is made from the fixture's preferences and lease directory, which ties it to
        // this test. The lambda keeps `this`, so the fixture must outlive the companion.
        options.makeSession = [this] { return std::make_unique<routing::LoopSession3>(prefs, leases); };
        companion = std::make_unique<AudioCompanion3>(prefs, options);
        ASSERT_TRUE(companion->start());
        ASSERT_NE(window(), nullptr);
        // Three waits in turn: shown, then active, since keyboard shortcuts need an active window,
        // and last the workspace item, because a window can be exposed before its content can be
        // found.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window(), quillmar::testing::patience));
        window()->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window(), quillmar::testing::patience));
        ASSERT_TRUE(waitFor([&] { return find("audio.workspace") != nullptr; }));
    }
    // Null before start() and after a reset. The pointer is asked for anew on each call, so no
    // test helper keeps one from an earlier companion.
    QQuickWindow* window() const { return companion ? companion->window() : nullptr; }
    routing::LoopSession3& session() { return companion->session(); }
    // Runs pending events before searching, so a poll with waitFor sees changes that were still
    // queued. Only visible items count, which lets a null result serve as proof that something has
    // closed. Without `in` the companion's window is searched, so it has to exist.
    QQuickItem* find(const char* name, QQuickWindow* in = nullptr) {
        QCoreApplication::processEvents();
        return Scene::searchVisible((in ? in : window())->contentItem(), QString::fromLatin1(name));
    }
    // Open menus and the alert live in the window's overlay, under the root item too.
    QQuickItem* findAnywhere(const char* name) { return find(name); }
    // A menu item, shown or not: closed menus hold their items outside the item tree.
    QObject* named(const QString& name) {
        // The cheap lookup covers whatever hangs in the window's object tree; the walk through the
        // menus runs only when it finds nothing.
        if (QObject* found = window()->findChild<QObject*>(name)) return found;
        for (QObject* o : window()->findChildren<QObject*>()) {
            // Menus are recognised by class name and read through `count` and `itemAt` by name, so
            // the test needs no header of the menu type.
            if (!o->inherits("QQuickMenu")) continue;
            const int count = o->property("count").toInt();
            for (int i = 0; i < count; ++i) {
                // Starts as null for each index, so a call that fails or a slot without an item is
                // skipped and never compared with the item before it.
                QQuickItem* it = nullptr;
                QMetaObject::invokeMethod(o, "itemAt", Q_RETURN_ARG(QQuickItem*, it), Q_ARG(int, i));
                if (it && it->objectName() == name) return it;
            }
        }
        return nullptr;
    }
    QObject* named(const char* name) { return named(QString::fromLatin1(name)); }
    // A quit waits for the alert's answer: `act` runs inside that wait, once the alert was asked for.
    QMetaObject::Connection alertHook;
    bool alertActed = false;
    // Must be called before the quit is started, since it waits for a signal. It serves one alert
    // only. An ASSERT inside `act` leaves `act` alone, so the test's own checks after the quit
    // still run.
    void whileAlertOpen(std::function<void()> act) {
        QObject::disconnect(alertHook);
        alertActed = false;
        alertHook = QObject::connect(companion->termination(), &frame::AudioTermination3::alertRequested,
                                     companion.get(), [this, act] {
                                         QObject::disconnect(alertHook);
                                         // The zero timer moves `act` out of the signal's emission
                                         // and into the event loop that runs while the alert
                                         // waits. Run directly, it would look for buttons and send
                                         // keys before the code that raised the alert had gone on
                                         // to wait.
                                         QTimer::singleShot(0, companion.get(), [this, act] {
                                             // Set before `act` runs, so it says that the alert
                                             // was reached even when a check inside `act` returns
                                             // early.
                                             alertActed = true;
                                             act();
                                         });
                                     });
    }
    // Presses at the item's centre, mapped to the window because the mouse event is sent there and
    // not to the item. Whatever lies on top at that point gets the click, so callers wait until a
    // menu entry is fully shown. The pause lets the effects of the click run before the next step.
    void click(QQuickItem* item) {
        ASSERT_NE(item, nullptr);
        const QPoint p = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(window(), Qt::LeftButton, {}, p);
        QTest::qWait(80);
    }
    // Opens a menu of the bar by mouse and clicks one of its items.
    void choose(const char* menu, const char* item) {
        QQuickItem* bar = find("audio.menuBar");
        ASSERT_NE(bar, nullptr);
        // The menu is found by object name and its heading by identity with that menu, not by
        // title, so this works in either language.
        QObject* target = named(menu);
        ASSERT_NE(target, nullptr) << menu;
        QQuickItem* heading = nullptr;
        for (QQuickItem* child : bar->findChildren<QQuickItem*>())
            if (child->property("menu").value<QObject*>() == target) heading = child;
        ASSERT_NE(heading, nullptr) << menu;
        click(heading);
        // Without an item the menu is left open for the caller, which has to close it again, with
        // Escape for instance. The wait for `opened` ends after the opening transition, not at its
        // start.
        if (!item) {
            QObject* first = nullptr;
            ASSERT_TRUE(waitFor([&] { return (first = target->property("contentItem").value<QObject*>()) != nullptr
                                              && target->property("opened").toBool(); }));
            return;
        }
        QQuickItem* entry = nullptr;
        ASSERT_TRUE(waitFor([&] { return (entry = findAnywhere(item)) != nullptr; })) << item;
        // An entry is found as soon as it is visible, while the menu may still be fading in. Full
        // opacity is the sign that it has settled where the click will land.
        ASSERT_TRUE(waitFor([&] { return entry->opacity() == 1.0; }));
        click(entry);
    }
    // The `true` asks for the attached object to be created if the window has none yet. The cast
    // gives null if the attached object is of another type.
    frame::SkinAttached* skinOf(QQuickWindow* w) {
        return qobject_cast<frame::SkinAttached*>(qmlAttachedPropertiesObject<frame::SkinScope>(w, true));
    }
    // Replaces the rules of the running termination, so start() has to come first. Each request
    // makes a new subject over the same fake, and a later call with another fake takes the earlier
    // one out of use.
    void useTakes(FakeTakes& fake) {
        companion->termination()->setRules(std::make_shared<SessionQuitGuard3>(
            [&fake](QObject*) { return std::make_unique<TakesSubject>(fake); }));
    }
};

}  // namespace

// Checks the window as start() leaves it, without any input, so each value here is a default: no
// tray, no stored skin, not embedded.
TEST_F(Companion, TheRoutingWindowIsTheWorkspaceWithOneTitleRowAndTheMenusUnderIt) {
    start();
    QQuickWindow* w = window();
    EXPECT_EQ(w->title(), "Velun Audio");
    EXPECT_EQ(w->size(), QSize(880, 436));
    EXPECT_TRUE(w->flags() & Qt::FramelessWindowHint) << "the workspace draws the only title row";
    QQuickItem* workspace = find("audio.workspace");
    EXPECT_EQ(workspace->property("session").value<QObject*>(), &session());
    EXPECT_TRUE(workspace->property("windowToolbar").toBool());
    EXPECT_EQ(workspace->property("desk").value<QObject*>(), nullptr);
    // The menu bar sits in the workspace's place right under its title row.
    QQuickItem* place = find("audio.menuBarPlace");
    QQuickItem* bar = find("audio.menuBar");
    ASSERT_NE(place, nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->parentItem(), place);
    QQuickItem* title = find("studio.titleBar");
    ASSERT_NE(title, nullptr);
    // Compares the top of the menu's place with the bottom of the title row in scene coordinates,
    // since the two have different parents. One unit of slack allows for rounding.
    EXPECT_NEAR(place->mapToScene(QPointF(0, 0)).y(), title->mapToScene(QPointF(0, title->height())).y(), 1.0);
    // The window's session is under the guard, not embedded; the virtual bus node was made at start.
    EXPECT_EQ(companion->termination()->session(), &session());
    EXPECT_FALSE(companion->termination()->embedded());
    // Looked up in the fake server's own graph, which held only the microphone and the speakers
    // after SetUp, so the node must have come from the companion.
    EXPECT_NE(audio->graph().node(platform::virtualBusNode), nullptr);
    // No tray here: no icon was made. No skin stored: candy.
    EXPECT_EQ(companion->trayIcon(), nullptr);
    EXPECT_EQ(skinOf(w)->skin(), "candy");
}

TEST_F(Companion, UndoFromTheEditMenuStepsThePatchAndTheWindowComesDownWhole) {
    start();
    // The edit below is made on the session's patch, so the test first waits until the window has
    // the workspace.
    ASSERT_TRUE(waitFor([&] { return session().ownsWorkspace(); }));
    // Measured and not assumed: the edit must give one more than this, and Undo must come back to
    // exactly this number.
    const std::size_t buses = session().edits().patch.graph.buses.size();
    session().edit([](routing::LoopPatch3& p) { p.graph.buses.push_back(routing::LoopBus3::make("Mix 2")); });
    ASSERT_EQ(session().edits().patch.graph.buses.size(), buses + 1);
    QObject* menu = named(QStringLiteral("audio.editMenu"));
    ASSERT_NE(menu, nullptr);
    // The entry is found by its title: Undo changes the entries while its own trigger runs.
    QQuickItem* bar = find("audio.menuBar");
    ASSERT_NE(bar, nullptr);
    QQuickItem* heading = nullptr;
    for (QQuickItem* child : bar->findChildren<QQuickItem*>())
        if (child->property("menu").value<QObject*>() == menu) heading = child;
    ASSERT_NE(heading, nullptr);
    click(heading);
    QQuickItem* undo = nullptr;
    // `undo` keeps its value between polls, so the entries are searched until one matches and
    // after that only its opacity is awaited. The prefix match leaves room for the title to name
    // the edit that would be undone.
    ASSERT_TRUE(waitFor([&] {
        for (int i = 0; i < 8 && !undo; ++i) {
            QQuickItem* entry = findAnywhere(("audio.editEntry" + std::to_string(i)).c_str());
            if (entry && entry->property("text").toString().startsWith(QStringLiteral("Undo"))) undo = entry;
        }
        return undo && undo->opacity() == 1.0;
    })) << "the Edit menu offers no Undo";
    EXPECT_TRUE(undo->isEnabled());
    click(undo);
    EXPECT_TRUE(waitFor([&] { return session().edits().patch.graph.buses.size() == buses; })) << "Undo did not step back";
    // Leaves time for the menu to close and for replaced entries to be deleted from the event
    // loop, so the teardown afterwards meets the settled state.
    QTest::qWait(100);
    // The window and its menus are torn down with the fixture: a menu still holding the replaced entry
    // would crash there.
}

// The keys count from one and the item names from zero: Ctrl+1 and `audio.pane0` are the canvas,
// Ctrl+2 and `audio.pane1` the playback pane.
TEST_F(Companion, CtrlOneAndTwoSwitchPanesOnlyWhileTheWindowOwnsTheWorkspace) {
    start();
    ASSERT_TRUE(session().ownsWorkspace());
    QTest::keyClick(window(), Qt::Key_2, Qt::ControlModifier);
    EXPECT_TRUE(waitFor([&] { return session().pane() == Pane::playback; }));
    QTest::keyClick(window(), Qt::Key_1, Qt::ControlModifier);
    EXPECT_TRUE(waitFor([&] { return session().pane() == Pane::canvas; }));
    // The View menu's items do the same.
    choose("audio.viewMenu", "audio.pane1");
    EXPECT_TRUE(waitFor([&] { return session().pane() == Pane::playback; }));
    choose("audio.viewMenu", "audio.pane0");
    EXPECT_TRUE(waitFor([&] { return session().pane() == Pane::canvas; }));

    // Another session takes the workspace while the window is closed; shown again, the window does not own
    // it, and the keys and items change nothing.
    companion->termination()->setRules(nullptr);
    window()->close();
    ASSERT_TRUE(waitFor([&] { return !session().ownsWorkspace(); }));
    // Made over the same lease directory, so it competes with the companion's session. As a local
    // of the test it holds the workspace until the end, through the reopening and the checks
    // below.
    routing::LoopSession3 other(prefs, leases);
    other.open();
    ASSERT_TRUE(other.ownsWorkspace());
    companion->openWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window(), quillmar::testing::patience));
    QTest::qWait(100);
    // Ownership is checked after the window is back on screen and events have run, so a session
    // that took the workspace back on showing would be caught here.
    ASSERT_FALSE(session().ownsWorkspace());
    QTest::keyClick(window(), Qt::Key_2, Qt::ControlModifier);
    EXPECT_TRUE(waitFor([&] { return session().pane() == Pane::canvas; }));
    QObject* item = named(QStringLiteral("audio.pane1"));
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->property("enabled").toBool());
}

TEST_F(Companion, TheAppearanceMenuFlipsTheLanguageLiveAndStoresIt) {
    start();
    // These pointers are taken before the language changes and read again after it, so the test
    // also requires the same objects to be retitled in place.
    QObject* language = named(QStringLiteral("audio.language"));
    QObject* quit = named(QStringLiteral("audio.quit"));
    QObject* appearance = named(QStringLiteral("audio.appearanceMenu"));
    QObject* pane = named(QStringLiteral("audio.pane1"));
    ASSERT_TRUE(language && quit && appearance && pane);
    struct Texts {
        const char* language;
        const char* quit;
        const char* appearance;
        const char* pane;
        const char* skin;
    };
    // The tab in the pane's text separates the title from its shortcut; only the title is
    // translated. The brand name stays as it is in both languages.
    const Texts english{"Switch to Chinese", "Quit Velun Audio", "Appearance", "App mixer\tCtrl+2", "Classic"};
    const Texts chinese{"改用英文", "退出 Velun Audio", "外观", "应用混音\tCtrl+2", nullptr};
    auto check = [&](const Texts& t) {
        EXPECT_EQ(language->property("text").toString(), QString::fromUtf8(t.language));
        EXPECT_EQ(quit->property("text").toString(), QString::fromUtf8(t.quit));
        EXPECT_EQ(appearance->property("title").toString(), QString::fromUtf8(t.appearance));
        // Looked up again on each check, unlike the other three, so the result does not depend on
        // the pane's item being the same object after the switch.
        QObject* p = named(QStringLiteral("audio.pane1"));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->property("text").toString(), QString::fromUtf8(t.pane));
    };
    check(english);
    const QString englishSkin = named(QStringLiteral("audio.skin.classic"))->property("text").toString();
    choose("audio.appearanceMenu", "audio.language");
    EXPECT_FALSE(frame::StudioLanguage::shared().english());
    // Read from the process-wide defaults and not from the fixture's `prefs`: the language is
    // stored for the whole process, while the skin in the next test is read from the store handed
    // to the companion.
    EXPECT_TRUE(platform::defaults().object("english") == platform::DefaultsValue(false));
    check(chinese);
    // The skin titles follow too, and the workspace's own texts without a reload.
    EXPECT_NE(named(QStringLiteral("audio.skin.classic"))->property("text").toString(), englishSkin);
    EXPECT_EQ(find("audio.workspaceTitle")->property("heading").toString(), "音频路由");
    // The same item switches back, now under its other title; choose() finds it by object name.
    // The stored value must become true, not just disappear.
    choose("audio.appearanceMenu", "audio.language");
    EXPECT_TRUE(frame::StudioLanguage::shared().english());
    EXPECT_TRUE(platform::defaults().object("english") == platform::DefaultsValue(true));
    check(english);
}

TEST_F(Companion, TheStoredSkinIsShownAndAChosenOneIsStoredAndAppliedAtOnce) {
    // Written before start(), so the window must come up in it and not change to it later.
    prefs.set(frame::skinKey, std::string("classic"));
    start();
    EXPECT_EQ(skinOf(window())->skin(), "classic");
    // The nine skins in order, the current one checked.
    const QVariantList items = companion->skinItems();
    ASSERT_EQ(items.size(), 9);
    // Counting the checkmarks as well as naming their skin rules out both a list with none and one
    // with two.
    int checked = 0;
    for (const QVariant& v : items) {
        const QVariantMap m = v.toMap();
        if (m["symbol"] == "checkmark") {
            ++checked;
            EXPECT_EQ(m["skin"], "classic");
        } else {
            EXPECT_EQ(m["symbol"], "circle");
        }
    }
    EXPECT_EQ(checked, 1);

    choose("audio.appearanceMenu", "audio.skin.sky");
    EXPECT_TRUE(prefs.object(frame::skinKey) == platform::DefaultsValue(std::string("sky")));
    // The stored value is compared at once, the shown skin within a wait: storing is expected by
    // the time the click is done, while the window may follow an event later.
    EXPECT_TRUE(waitFor([&] { return skinOf(window())->skin() == "sky"; }));
    EXPECT_TRUE(skinOf(window())->isLight());
    for (const QVariant& v : companion->skinItems()) {
        const QVariantMap m = v.toMap();
        EXPECT_EQ(m["symbol"], m["skin"] == "sky" ? "checkmark" : "circle") << m["skin"].toString().toStdString();
    }
    // An unknown skin name stores nothing.
    companion->chooseSkin(QStringLiteral("nope"));
    // Still "sky", the value from before, so the refused name neither replaced the entry nor
    // cleared it.
    EXPECT_TRUE(prefs.object(frame::skinKey) == platform::DefaultsValue(std::string("sky")));
}

TEST_F(Companion, WithoutATrayClosingTheWindowIsAQuitRequestThroughTheGuard) {
    start();
    // Counts over the whole test: it must stay at zero through the refused close and reach exactly
    // one after the second.
    QSignalSpy quitting(companion->termination(), &frame::AudioTermination3::quitting);
    // Takes held: the close asks, the alert shows and the window stays.
    FakeTakes fake;
    useTakes(fake);
    whileAlertOpen([&] {
        // Gives a window that would close in spite of the alert the time to do so before its
        // visibility is checked.
        QTest::qWait(150);
        EXPECT_TRUE(window()->isVisible());
        ASSERT_TRUE(waitFor([&] { return find("audio.quitAlert") != nullptr || find("audio.quitReview") != nullptr; }));
        EXPECT_EQ(quitting.count(), 0);
        // Escape answers the alert as Cancel would and so ends the wait that close() is in.
        // Without an answer the call below would not return.
        QTest::keyClick(window(), Qt::Key_Escape);
    });
    // Returns only after the alert was answered, which is why `alertActed` can be checked on the
    // next line without waiting.
    window()->close();
    EXPECT_TRUE(alertActed);
    EXPECT_FALSE(companion->termination()->alerting());
    EXPECT_TRUE(window()->isVisible());
    EXPECT_EQ(quitting.count(), 0);
    EXPECT_EQ(fake.discards, 0);

    // Nothing held: the close quits.
    fake.takes = false;
    fake.ids.clear();
    window()->close();
    EXPECT_TRUE(waitFor([&] { return quitting.count() >= 1; }));
    // The wait above ends at the first signal; this pause gives a second one time to arrive, so
    // the exact count below means something.
    QTest::qWait(50);
    EXPECT_EQ(quitting.count(), 1) << "asked once";
    EXPECT_FALSE(window()->isVisible());
}

TEST_F(Companion, QuitWithTakesRunsTheAlertAndEachAnswerDoesItsRow) {
    start();
    QSignalSpy quitting(companion->termination(), &frame::AudioTermination3::quitting);
    struct Case {
        const char* what;
        const char* button;
        bool changeTakes;  // a take comes in while the alert is open
        bool quits;
        int discards;
        bool reviewed;
    };
    // The row that quits stands last, since the rows before it need the window still open for the
    // next Ctrl+Q.
    const std::vector<Case> cases{
        {"Review takes reopens the canvas", "audio.quitReview", false, false, 0, true},
        {"Cancel changes nothing", "audio.quitCancel", false, false, 0, false},
        {"Discard with changed takes cancels", "audio.quitDiscard", true, false, 0, false},
        {"Discard quits", "audio.quitDiscard", false, true, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fake per row starts again with one take and no discards, so the expected counts
        // are per row and not running totals.
        FakeTakes fake;
        useTakes(fake);
        quitting.clear();
        whileAlertOpen([&] {
            QQuickItem* button = nullptr;
            ASSERT_TRUE(waitFor([&] { return (button = findAnywhere(c.button)) != nullptr; }));
            // While the alert fades in, a click could be lost, so the button must be fully opaque
            // first.
            ASSERT_TRUE(waitFor([&] { return button->opacity() == 1.0; }));
            EXPECT_TRUE(companion->termination()->alerting());
            // The alert was raised for one take and is answered with two. The guard must then not
            // discard what the user was never asked about: `discards` stays 0 and nothing quits.
            if (c.changeTakes) fake.ids.push_back("take-2");
            click(button);
        });
        QTest::keyClick(window(), Qt::Key_Q, Qt::ControlModifier);
        // Both conditions are needed: the alert is also not showing before it was raised, and
        // `alertActed` is set before the button is clicked.
        ASSERT_TRUE(waitFor([&] { return alertActed && !companion->termination()->alerting(); }));
        if (c.quits) {
            EXPECT_TRUE(waitFor([&] { return quitting.count() > 0; })) << "it does not quit";
        } else {
            // That something does not happen cannot be polled for, so a fixed pause gives a wrong
            // quit its chance to show.
            QTest::qWait(50);
            EXPECT_EQ(quitting.count(), 0) << "it quits";
        }
        EXPECT_EQ(fake.discards, c.discards);
        // Only the last pane counts, and the test for an empty list comes first because `back()`
        // on an empty vector is undefined.
        EXPECT_EQ(!fake.panes.empty() && fake.panes.back() == Pane::canvas, c.reviewed);
        if (!c.quits) { EXPECT_TRUE(window()->isVisible()); }
        EXPECT_EQ(findAnywhere("audio.quitReview"), nullptr) << "the alert closed";
    }
}

TEST_F(Companion, WithATrayTheWindowClosesAndComesBackAndTheQuickPanelTogglesByTheIcon) {
    // With a tray a close only hides the window, so window(), the session and the guard's subject
    // must all stay the same objects through the closings below.
    start(true);
    ASSERT_NE(companion->trayIcon(), nullptr);
    EXPECT_EQ(companion->trayIcon()->toolTip(), "Velun Audio");
    EXPECT_FALSE(companion->trayIcon()->icon().isNull());
    EXPECT_EQ(companion->traySymbol(), "waveform.circle");
    QSignalSpy quitting(companion->termination(), &frame::AudioTermination3::quitting);

    // Closing keeps the process and the session; the session lets the workspace go.
    window()->close();
    EXPECT_TRUE(waitFor([&] { return !window()->isVisible(); }));
    EXPECT_EQ(quitting.count(), 0);
    EXPECT_TRUE(waitFor([&] { return !session().ownsWorkspace(); }));

    // The tray menu: the window, then Quit.
    QMenu* menu = companion->trayMenu();
    ASSERT_NE(menu, nullptr);
    std::vector<QAction*> items;
    // Separators are actions too; leaving them out makes the indices below stand for the two real
    // entries.
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) items.push_back(a);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->text(), "Velun Audio");
    EXPECT_EQ(items[1]->text(), "Quit Velun Audio");
    items[0]->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window(), quillmar::testing::patience));
    EXPECT_TRUE(waitFor([&] { return session().ownsWorkspace(); }));
    EXPECT_EQ(companion->termination()->session(), &session());
    // The window goes by its identifier too, and there is only the one.
    window()->close();
    ASSERT_TRUE(waitFor([&] { return !window()->isVisible(); }));
    // The registry must give the window while it is hidden, and the same one, so that opening by
    // identifier shows it again and makes no second window.
    EXPECT_EQ(frame::WindowRegistry3::shared().window(QStringLiteral("quillmar.audio")), window());
    EXPECT_TRUE(frame::WindowRegistry3::shared().open(QStringLiteral("quillmar.audio")));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window(), quillmar::testing::patience));
    EXPECT_TRUE(waitFor([&] { return session().ownsWorkspace(); }));

    // The icon's activation toggles the quick panel, at the screen's top-right without icon geometry.
    emit companion->trayIcon()->activated(QSystemTrayIcon::Trigger);
    QQuickWindow* panel = companion->quickPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel, quillmar::testing::patience));
    EXPECT_TRUE(panel->flags() & Qt::FramelessWindowHint);
    EXPECT_EQ(panel->width(), 388);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Takes its expected value from the function under use, with an empty icon rectangle; the
    // numbers themselves are pinned in the CompanionPanel test.
    EXPECT_EQ(panel->position(), companionMenus::panelPlace(QRect(), screen, panel->size()));
    EXPECT_NE(find("audioQuickMenu", panel), nullptr);
    emit companion->trayIcon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(waitFor([&] { return !panel->isVisible(); }));

    // The language follows in the tray menu too.
    frame::StudioLanguage::shared().setEnglish(false);
    // Read straight after the switch, with no wait, from the action fetched earlier: the title has
    // to change in place and within the call.
    EXPECT_EQ(items[1]->text(), "退出 Velun Audio");
    frame::StudioLanguage::shared().setEnglish(true);

    // The tray's Quit and the quick panel's Quit go through the guard. With the window closed, the alert
    // brings it back to be seen.
    FakeTakes fake;
    useTakes(fake);
    // Only hides the window although takes are held: with a tray a close is not a quit, so no
    // alert is expected here.
    window()->close();
    ASSERT_TRUE(waitFor([&] { return !window()->isVisible(); }));
    whileAlertOpen([&] {
        EXPECT_TRUE(companion->termination()->alerting());
        EXPECT_TRUE(waitFor([&] { return window()->isVisible(); }));
        EXPECT_EQ(quitting.count(), 0);
        QQuickItem* review = nullptr;
        ASSERT_TRUE(waitFor([&] { return (review = find("audio.quitReview")) != nullptr && review->opacity() == 1.0; }));
        QTest::keyClick(window(), Qt::Key_Escape);
    });
    // Like close() without a tray, this returns once the alert was answered, so the checks after
    // it need no wait.
    items[1]->trigger();
    EXPECT_TRUE(alertActed);
    EXPECT_FALSE(companion->termination()->alerting());
    EXPECT_EQ(quitting.count(), 0);
    fake.takes = false;
    fake.ids.clear();
    emit companion->trayIcon()->activated(QSystemTrayIcon::Trigger);
    // Waits on the pointer from the first opening: the panel is hidden and shown again, not made
    // anew.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel, quillmar::testing::patience));
    // Invoking a signal by its name emits it, so this does what the panel's own Quit control would
    // report, without looking for that control.
    QMetaObject::invokeMethod(find("audioQuickMenu", panel), "quitRequested");
    EXPECT_TRUE(waitFor([&] { return quitting.count() >= 1; }));
}

// The workspace's standard controls in the companion's window: the save prompt's field and dialog and the
// cable row's sliders take the skin's colours in a dark and a light skin.
TEST_F(Companion, StockControlsTakeTheSkinInADarkAndALightSkin) {
    const struct {
        const char* skin;
        bool light;
        bool english;
    } looks[] = {{"classic", false, true}, {"classic", false, false}, {"sky", true, true}, {"sky", true, false}};
    // Each pass starts its own companion, so the skin and the language are in place before any
    // control is made, not changed under existing ones.
    for (const auto& look : looks) {
        SCOPED_TRACE(look.skin + std::string(look.english ? " en" : " zh"));
        quillmar::testing::English language(look.english);
        prefs.set(frame::skinKey, std::string(look.skin));
        start();
        if (HasFatalFailure()) return;
        QQuickWindow* window = this->window();
        frame::SkinAttached* skin = skinOf(window);
        ASSERT_EQ(skin->isLight(), look.light);
        // The text colour a light or a dark skin is expected to give; written out here, so a wrong
        // value in the skin cannot confirm itself.
        const QColor ink = look.light ? QColor("#202739") : QColor(Qt::white);

        // The cable row's sliders, under a selected cable.
        routing::LoopSession3* routing = &session();
        // The sliders appear for a selected cable only, so one is laid from the first input to the
        // first bus and then selected. at() throws if the bus or the cable is missing.
        routing->patch(routing::LoopSource3::input(0), routing->edits().patch.graph.buses.at(0).id);
        routing->select(routing->edits().patch.graph.cables.at(0).id);
        ASSERT_TRUE(waitFor([&] { return find("audio.cableGain") != nullptr; }));
        for (const char* name : {"audio.cableGain", "audio.cablePan"}) {
            QObject* palette = paletteOf(find(name));
            ASSERT_NE(palette, nullptr) << name;
            EXPECT_EQ(palette->property("window").value<QColor>(), skin->panel()) << name;
            EXPECT_EQ(palette->property("mid").value<QColor>(), skin->outline()) << name;
        }

        // The save prompt: its field and its dialog in the skin, the typed text in the window's ink.
        find("audio.workspace")->setProperty("save", true);
        QQuickItem* field = nullptr;
        ASSERT_TRUE(waitFor([&] { return (field = find("audio.saveName")) != nullptr; }));
        QObject* dialog = window->findChild<QObject*>(QStringLiteral("audio.savePrompt"));
        ASSERT_NE(dialog, nullptr);
        auto* prompt = dialog->property("background").value<QQuickItem*>();
        ASSERT_NE(prompt, nullptr);
        // Lets the dialog finish opening, since the pixel checks below compare exact colours and a
        // half-faded dialog would give mixed ones.
        QTest::qWait(400);
        field->forceActiveFocus();
        // Typed key by key through the window, so this also proves that the field takes keyboard
        // focus; setting the property would not.
        for (char c : std::string("Podcast")) QTest::keyClick(window, c);
        EXPECT_TRUE(waitFor([&] { return field->property("text").toString() == "Podcast"; }))
            << field->property("text").toString().toStdString();
        EXPECT_EQ(field->property("color").value<QColor>(), ink);
        EXPECT_EQ(paletteOf(field)->property("placeholderText").value<QColor>(), skin->muted());

        const QImage image = window->grabWindow();
        ASSERT_FALSE(image.isNull());
        quillmar::testing::save(image, QStringLiteral("companion-window-save-%1-%2")
                                           .arg(QString::fromLatin1(look.skin), look.english ? "en" : "zh"));
        // The field's own background, past its text, and the dialog's, above its title.
        const QColor fieldBack = pixelAt(image, field, QPointF(field->width() - 8, field->height() / 2));
        const QColor dialogBack = pixelAt(image, prompt, QPointF(prompt->width() / 2, 3));
        // Compared as packed 8-bit values, because a QColor can hold finer components than a pixel
        // of the image and equality between the two could fail for the same shade.
        EXPECT_EQ(fieldBack.rgb(), skin->surface().rgb()) << fieldBack.name().toStdString();
        EXPECT_EQ(dialogBack.rgb(), skin->panel().rgb()) << dialogBack.name().toStdString();
        // A check apart from the skin's own numbers: lightness runs from 0 to 255, so the field
        // must be in the upper half for a light skin and in the lower half for a dark one.
        EXPECT_EQ(fieldBack.lightness() > 128, look.light) << fieldBack.name().toStdString();

        QTest::keyClick(window, Qt::Key_Escape);
        QTest::qWait(200);
        // `routing` points into the companion's session, so the selection is cleared before the
        // reset that destroys it.
        routing->select(std::nullopt);
        companion.reset();
        QTest::qWait(100);
    }
}

// The tray icon shows the session's state: the filled symbol while an application is routed.
TEST_F(Companion, TheTrayIconFollowsWhetherTheSessionIsBusy) {
    auto entries = std::make_shared<platform::FakeDesktopEntries>();
    entries->addApp("mpv", "mpv Media Player");
    auto previousEntries = platform::installDesktopEntries(entries);
    // Stored empty before start(), so the favourites the session reads are set by the test and not
    // left to a default.
    prefs.set(appaudio::PlaybackDesk3::favoriteKey, platform::DefaultsList{});
    start(true);
    auto& desk = session().playback();
    // Both hooks are replaced before the scan: the driver with one from the test support, the list
    // of players with a fixed single entry. The result then does not depend on what runs on the
    // machine.
    desk.makeDriver = [] { return std::make_unique<quillmar::test::NullDriver>(); };
    desk.listPlayers = [] { return std::vector<appaudio::AppEntry3>{{"mpv", "mpv Media Player"}}; };
    ASSERT_TRUE(waitFor([&] { return !session().outputs().empty(); }));
    QSignalSpy changed(companion.get(), &AudioCompanion3::traySymbolChanged);
    // The key identifies the icon's content, so a different key later shows that the icon itself
    // was replaced and not just the symbol's name.
    const qint64 idleIcon = companion->trayIcon()->icon().cacheKey();
    EXPECT_EQ(companion->traySymbol(), "waveform.circle");

    // Each step needs the one before: the scan brings the profile, selecting makes it current, and
    // the edit names the fixture's "speakers" as output before the redirect starts the routing.
    desk.scan();
    ASSERT_TRUE(waitFor([&] { return desk.profile("mpv") != nullptr; }));
    desk.select("mpv");
    desk.selected()->edit([](appaudio::PlaybackProfile3& p) { p.outputUID = "speakers"; });
    session().redirect(desk.selected());
    ASSERT_TRUE(waitFor([&] { return session().busy(); })) << session().message();
    EXPECT_EQ(companion->traySymbol(), "waveform.circle.fill");
    EXPECT_GE(changed.count(), 1);
    EXPECT_NE(companion->trayIcon()->icon().cacheKey(), idleIcon);

    desk.stop("mpv");
    ASSERT_TRUE(waitFor([&] { return !session().busy(); }));
    EXPECT_EQ(companion->traySymbol(), "waveform.circle");
    // Reset here and not left to TearDown, so the companion is gone before the fake entries it ran
    // with are replaced.
    companion.reset();
    platform::installDesktopEntries(previousEntries);
}

TEST(CompanionPanel, ThePanelOpensByTheIconInsideTheScreen) {
    // Traced for the icon at x 1000, 24 wide: its centre is 1012, less half the panel (194) gives
    // 818, and 24 + 6 puts the top at 30. In the corner the centre 1908 would give 1714, whose
    // right edge, 2102, is off the screen, so x becomes 1920 - 388 = 1532. At the left edge 12 -
    // 194 is negative and becomes 0.
    const QRect screen(0, 0, 1920, 1080);
    const QSize panel(388, 300);
    const struct {
        const char* what;
        QRect icon;
        QPoint place;
    } cases[] = {
        {"no geometry: the top-right corner", QRect(), {1920 - 388 - 6, 6}},
        {"an icon in a top bar: centred under it", QRect(1000, 0, 24, 24), {1012 - 194, 30}},
        {"an icon in the corner: kept on screen", QRect(1896, 0, 24, 24), {1920 - 388, 30}},
        {"an icon at the left edge", QRect(0, 0, 24, 24), {0, 30}},
        {"an icon in a bottom panel: above it", QRect(1000, 1050, 24, 30), {1012 - 194, 1050 - 300 - 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(companionMenus::panelPlace(c.icon, screen, panel), c.place);
    }
    // A second screen to the right keeps the panel on it.
    EXPECT_EQ(companionMenus::panelPlace(QRect(), QRect(1920, 0, 1280, 1024), panel), QPoint(1920 + 1280 - 388 - 6, 6));
}

TEST_F(Companion, ScreenshotsOfTheWindowAndTheQuickPanelInThreeSkinsAndBothLanguages) {
    // Three skins in two languages make six passes, each with its own companion. The skin and
    // language are part of each file name, so no pass overwrites another's picture.
    for (const char* skin : {"candy", "classic", "sky"}) {
        for (bool english : {true, false}) {
            SCOPED_TRACE(std::string(skin) + (english ? " en" : " zh"));
            quillmar::testing::English language(english);
            prefs.set(frame::skinKey, std::string(skin));
            start(true);
            if (HasFatalFailure()) return;
            QTest::qWait(200);
            const QImage shot = window()->grabWindow();
            ASSERT_FALSE(shot.isNull());
            // A window that failed to draw has only a few colours, so this low bound catches an
            // empty grab without fixing what the picture looks like. The smaller quick panel gets
            // a lower one below.
            EXPECT_GT(quillmar::testing::colours(shot), 8);
            quillmar::testing::save(shot, QStringLiteral("companion-app-%1-%2").arg(skin, english ? "en" : "zh"));
            // The Appearance menu open: the current skin checked.
            choose("audio.appearanceMenu", nullptr);
            QTest::qWait(500);
            quillmar::testing::save(window()->grabWindow(),
                                    QStringLiteral("companion-app-menu-%1-%2").arg(skin, english ? "en" : "zh"));
            // The menu was left open for the picture; it is closed before the quick panel opens,
            // so the two do not overlap.
            QTest::keyClick(window(), Qt::Key_Escape);
            QTest::qWait(100);
            companion->toggleQuickPanel();
            QQuickWindow* panel = companion->quickPanel();
            ASSERT_NE(panel, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(panel, quillmar::testing::patience));
            QTest::qWait(150);
            const QImage quick = panel->grabWindow();
            ASSERT_FALSE(quick.isNull());
            EXPECT_GT(quillmar::testing::colours(quick), 4);
            quillmar::testing::save(quick, QStringLiteral("companion-quick-%1-%2").arg(skin, english ? "en" : "zh"));
            companion.reset();
            QTest::qWait(20);
        }
    }
}
// Menu items drawn in the skin's ink, also in a window made after another one was gone (the ink a menu
// hands down once came out black there: dark text on a dark menu).
TEST_F(Companion, MenuItemsTakeTheSkinsInkInEveryWindow) {
    // The companion is destroyed at the end of each pass, so the second and third windows are the
    // ones made after another was gone.
    for (const char* skin : {"candy", "classic", "sky"}) {
        SCOPED_TRACE(skin);
        prefs.set(frame::skinKey, std::string(skin));
        start(true);
        if (HasFatalFailure()) return;
        companion->toggleQuickPanel();
        QTest::qWait(50);
        // The quick panel was just opened and may have taken the activation, so the window asks
        // for it back before its menu is used. The panel stays, so two windows of the companion
        // exist while the menu is read.
        window()->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window(), quillmar::testing::patience));
        choose("audio.appearanceMenu", nullptr);
        const QColor ink = skinOf(window())->isLight() ? QColor("#202739") : QColor(Qt::white);
        for (const char* name : {"audio.language", "audio.skin.candy", "audio.skin.sky"}) {
            QObject* item = named(name);
            ASSERT_NE(item, nullptr) << name;
            // The text colour belongs to the entry's content item, the part that draws the title,
            // and not to the entry itself, so that is where the ink has to arrive.
            QObject* face = item->property("contentItem").value<QObject*>();
            ASSERT_NE(face, nullptr) << name;
            EXPECT_EQ(face->property("color").value<QColor>(), ink) << name;
        }
        QTest::keyClick(window(), Qt::Key_Escape);
        companion.reset();
        QTest::qWait(20);
    }
}
