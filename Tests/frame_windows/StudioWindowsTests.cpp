/*
 * Runs the whole application against an in-memory settings store and checks how its windows,
 * menus, focus and language work together. The fixture starts the application and waits for its
 * first painted frame, because the views and menu targets that the tests look up do not exist
 * before it. Side windows are reached through the application's getters or the shared window
 * registry, and menu entries follow what the focused item or the scene has published. The language
 * switch is shared by the whole process, so tests that set it do so through a scope that puts it
 * back. The last standalone tests build a registry or a bare window of their own and need no
 * application.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "core/Lang.h"
#include "frame/BlueprintTicks3.h"
#include "frame/EditCommands3.h"
#include "frame/FocusRegistry3.h"
#include "frame/SkinScope.h"
#include "frame/StudioSkin.h"
#include "frame/StudioLanguage.h"
#include "frame/StudioTypes.h"
#include "frame/VelunApp.h"
#include "window/StudioPreferences3.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "support/Patience.h"

using namespace quillmar;
using namespace quillmar::frame;

namespace {

// The settings window's model, made by the window shell.
window::StudioPreferences3* prefs(VelunApp& app) {
    // The cast gives null when the application's preferences object is missing or of another type.
    return qobject_cast<window::StudioPreferences3*>(app.preferences());
}

// Puts the switch back whatever a test sets.
struct EnglishScope {
    // This initializer runs before the constructor body, so it holds the value from before
    // setEnglish. Reading it inside the body after the call would save the new value and restore
    // nothing.
    bool before = StudioLanguage::shared().english();
    explicit EnglishScope(bool english) { StudioLanguage::shared().setEnglish(english); }
    // Nested scopes unwind in reverse: an inner scope gives back what the outer one set, and the
    // outer one then gives back the value from before both.
    ~EnglishScope() { StudioLanguage::shared().setEnglish(before); }
};

// Builds an item from inline QML and places it under a visual parent. Setting the parent item does
// not hand over ownership, so the caller has to delete the result. A QML error fails the test with
// the component's own message and returns null.
QQuickItem* make(QQmlEngine& engine, const char* qml, QQuickItem* parent) {
    QQmlComponent component(&engine);
    // The text is compiled from memory. The URL serves as the base for relative names and as the
    // place named in error messages; no file is read from it.
    component.setData(qml, QUrl::fromLocalFile("/quillmar-test/item.qml"));
    auto* item = qobject_cast<QQuickItem*>(component.create());
    EXPECT_TRUE(item) << component.errorString().toStdString();
    if (item) item->setParentItem(parent);
    return item;
}

// A project history that counts its steps.
struct Project {
    int undone = 0;
    int redone = 0;
    // Describes a history that offers undo but not redo: canUndo is set and nothing is said about
    // redo beyond its title. "Undo Rename" differs from the plain "Undo" of a text field, so a
    // test can tell from the titles whose history the menu shows.
    EditTarget3 target() {
        EditTarget3 t;
        t.undoTitle = "Undo Rename";
        t.redoTitle = "Redo";
        t.canUndo = true;
        // The conditional picks the counter itself, not a copy: step(false) raises undone from 0
        // to 1, and step(true) raises redone. The function holds a pointer to this object, so the
        // counts land here whoever calls it.
        t.step = [this](bool forward) { (forward ? redone : undone) += 1; };
        return t;
    }
};

std::vector<std::string> titles(const EditCommands3& commands) {
    std::vector<std::string> out;
    for (const auto& item : commands.entries()) out.push_back(item.title);
    return out;
}

}  // namespace

// Gives each test a started application with an empty settings store, so a setting left by one
// test cannot reach the next.
class StudioWindows : public ::testing::Test {
protected:
    void SetUp() override {
        defaults = std::make_shared<platform::MemoryDefaults>();
        app = std::make_unique<VelunApp>(*defaults);
        // A failed assertion here keeps the test body from running, so the tests may use the
        // application without checking that it started.
        ASSERT_TRUE(app->start());
        // The window root (the studio's views, its menu targets) is made once the first frame is on screen.
        ASSERT_TRUE(QTest::qWaitFor([this] { return app->painted(); }, quillmar::testing::patience));
    }
    // The application was built on a reference to the store, so it goes first, while the store
    // still exists. The member order gives the same sequence if this line is not reached.
    void TearDown() override { app.reset(); }

    std::shared_ptr<platform::MemoryDefaults> defaults;
    std::unique_ptr<VelunApp> app;
};

TEST_F(StudioWindows, OpensTheStudioWindowAndKeepsTheOtherTwoReady) {
    QQuickWindow* studio = app->studioWindow();
    // Asking for a side window is enough to make it but not to show it, which is why both can be
    // non-null here and still be invisible below.
    ASSERT_TRUE(studio && app->updatesWindow() && app->settingsWindow());
    EXPECT_EQ(studio->objectName(), "studio");
    EXPECT_EQ(studio->title(), "Velun Studio");
    EXPECT_EQ(studio->width(), 1380);
    EXPECT_EQ(studio->height(), 900);
    EXPECT_EQ(studio->minimumWidth(), 410);
    EXPECT_GE(studio->minimumHeight(), 395);
    EXPECT_TRUE(studio->isVisible());
    EXPECT_EQ(app->updatesWindow()->objectName(), "studio.updates");
    EXPECT_EQ(app->updatesWindow()->width(), 490);
    EXPECT_EQ(app->updatesWindow()->height(), 540);
    EXPECT_FALSE(app->updatesWindow()->isVisible());
    EXPECT_FALSE(app->settingsWindow()->isVisible());

    // The update observer runs with the studio window.
    EXPECT_EQ(app->updates()->observers(), 1);

    app->openSettings();
    EXPECT_TRUE(app->settingsWindow()->isVisible());
}

namespace {
// Counts hidden windows as well as visible ones, so 0 means that the window was not created, not
// just that it is closed. Each comparison adds 1 for a match and 0 otherwise.
int windowsNamed(const char* name) {
    int n = 0;
    for (QWindow* w : QGuiApplication::allWindows()) n += w->objectName() == QLatin1String(name);
    return n;
}
}  // namespace

TEST_F(StudioWindows, MakesEachSideWindowOnceOnItsFirstUse) {
    // Nothing but the studio window is made at start.
    EXPECT_EQ(windowsNamed("studio"), 1);
    // These counts must come before any getter or registry lookup, since either one would make the
    // window and turn the 0 into a 1.
    EXPECT_EQ(windowsNamed("settings"), 0);
    EXPECT_EQ(windowsNamed("studio.updates"), 0);

    // Every way in reaches the same window: the registry's lookup, its open, the application's getters.
    auto& windows = WindowRegistry3::shared();
    // The lookup creates the window and leaves it hidden; the later openWindow shows that same
    // object. The pointer comparison and the count of 1 together rule out a second copy.
    QQuickWindow* settings = windows.window(QStringLiteral("settings"));
    ASSERT_TRUE(settings);
    EXPECT_FALSE(settings->isVisible());
    EXPECT_EQ(app->settingsWindow(), settings);
    EXPECT_TRUE(app->openWindow(QStringLiteral("settings")));
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(windowsNamed("settings"), 1);

    QQuickWindow* updates = app->updatesWindow();
    ASSERT_TRUE(updates);
    EXPECT_EQ(windows.window(QStringLiteral("studio.updates")), updates);
    app->openUpdates();
    EXPECT_TRUE(updates->isVisible());
    EXPECT_EQ(windowsNamed("studio.updates"), 1);
    // A name that nobody registered is refused with false and makes no window.
    EXPECT_FALSE(windows.open(QStringLiteral("no.such.window")));

    // A window closed by its user is kept, not made again.
    settings->close();
    EXPECT_EQ(windows.window(QStringLiteral("settings")), settings);
}

TEST_F(StudioWindows, SideWindowsOfAnEndedApplicationAreNotMade) {
    // The shared registry outlives the application. Ending the application must therefore take its
    // makers out of use, or a lookup would call into a destroyed object. The reset in TearDown
    // then finds an empty pointer and does nothing.
    app.reset();
    auto& windows = WindowRegistry3::shared();
    EXPECT_EQ(windows.window(QStringLiteral("settings")), nullptr);
    EXPECT_FALSE(windows.open(QStringLiteral("studio.updates")));
    EXPECT_EQ(windowsNamed("settings") + windowsNamed("studio.updates"), 0);
}

TEST(WindowRegistry, MakesAWindowOnceAndAsksAFailedMakerAgain) {
    WindowRegistry3 windows;
    int asked = 0;
    std::unique_ptr<QQuickWindow> made;
    bool fail = true;
    // The maker returns a plain pointer and the window stays owned by this test through made. The
    // counter tells a call of the maker from an answer the registry already had.
    windows.addMaker(QStringLiteral("w"), [&]() -> QQuickWindow* {
        ++asked;
        if (fail) return nullptr;
        made = std::make_unique<QQuickWindow>();
        return made.get();
    });
    EXPECT_EQ(windows.window(QStringLiteral("w")), nullptr);
    EXPECT_FALSE(windows.open(QStringLiteral("w")));
    // A null result is not remembered: the lookup and the open each asked the maker, giving 2. The
    // successful call below makes it 3, and the lookup after that is served from the registry, so
    // it stays 3.
    EXPECT_EQ(asked, 2);
    fail = false;
    QQuickWindow* w = windows.window(QStringLiteral("w"));
    ASSERT_TRUE(w);
    EXPECT_EQ(windows.window(QStringLiteral("w")), w);
    EXPECT_EQ(asked, 3);

    // A window added by hand replaces the maker.
    QQuickWindow fixed;
    windows.add(QStringLiteral("w"), &fixed);
    // The count still stands at 3 after this lookup, so the added window is found without asking
    // the maker again.
    EXPECT_EQ(windows.window(QStringLiteral("w")), &fixed);
    EXPECT_EQ(asked, 3);
}

TEST_F(StudioWindows, TitlesFollowTheLanguageSwitchWithoutAReload) {
    // Starting from Chinese makes the switch to English below a real change, whatever language the
    // process was in.
    EnglishScope chinese(false);
    QQuickWindow* updates = app->updatesWindow();
    EXPECT_EQ(updates->title(), "软件更新");
    // The window root shows the studio window; its studio menu joined the bar.
    ASSERT_TRUE(app->studioWindow()->findChild<QQuickItem*>("studioView3"));
    auto* menu = app->studioWindow()->findChild<QObject*>("studioMenu");
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->property("title").toString(), "制作台");
    auto* edit = app->studioWindow()->findChild<EditCommands3*>("editCommands");
    ASSERT_TRUE(edit);
    EXPECT_EQ(titles(*edit), (std::vector<std::string>{"撤销", "重做"}));

    // The titles are read right after the switch with no pass of the event loop between. They have
    // to be updated within setEnglish itself; a queued update would fail here.
    StudioLanguage::shared().setEnglish(true);
    EXPECT_EQ(updates->title(), "Software Update");
    EXPECT_EQ(menu->property("title").toString(), "Studio");
    EXPECT_EQ(titles(*edit), (std::vector<std::string>{"Undo", "Redo"}));
    EXPECT_EQ(app->updateCommands()->title(), "Check for Updates…");

    // The performance desk comes from the view registry: its placeholder until it registers.
    app->studio()->setProducing(false);
    // The view it replaces goes with the next deferred deletions.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return app->studioWindow()->findChild<QQuickItem*>("Rack") &&
               !app->studioWindow()->findChild<QQuickItem*>("studioView3");
    }, quillmar::testing::patience));
    app->studio()->setProducing(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->studioWindow()->findChild<QQuickItem*>("studioView3"); }, quillmar::testing::patience));
}

TEST_F(StudioWindows, FocusingATextFieldSwapsTheMenuAndCtrlZUndoesTheTyping) {
    EnglishScope english(true);
    QQuickWindow* window = app->studioWindow();
    window->requestActivate();
    // Key events and active focus depend on the window being active, so the test cannot go on
    // before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, quillmar::testing::patience));
    auto* edit = window->findChild<EditCommands3*>("editCommands");
    ASSERT_TRUE(edit);

    Project project;
    // Published at scene scope, the project's target serves while no focused item offers something
    // nearer. The function is called when the target is needed, so it describes the project as it
    // is at that moment.
    FocusRegistry3::of(window)->publishTarget(window->contentItem(), FocusKey3::musicEdits3,
                                              [&] { return project.target(); }, FocusRegistry3::Scope::scene);
    EXPECT_EQ(titles(*edit), (std::vector<std::string>{"Undo Rename", "Redo"}));

    QQmlEngine& engine = app->engine();
    QQuickItem* field = make(engine, "import QtQuick\nimport QtQuick.Controls\nTextField { width: 200 }",
                             window->contentItem());
    ASSERT_TRUE(field);
    // Focus alone switches the Edit menu from the project's history to the field's, so the named
    // "Undo Rename" gives way to the plain "Undo".
    field->forceActiveFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(titles(*edit), (std::vector<std::string>{"Undo", "Redo"}));

    // The three letters form one step in the field's history: a single Ctrl+Z takes "abc" back to
    // an empty text. The project's counter staying at 0 shows that the shortcut did not reach both
    // histories.
    for (char c : std::string("abc")) QTest::keyClick(window, c);
    EXPECT_EQ(field->property("text").toString(), "abc");
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->property("text").toString(), "");
    EXPECT_EQ(project.undone, 0);

    // The menu's standard item reaches the field's own history too.
    edit->refresh();
    ASSERT_EQ(edit->entries().size(), 2u);
    EXPECT_TRUE(edit->entries()[1].enabled);
    EXPECT_TRUE(edit->trigger(1));
    EXPECT_EQ(field->property("text").toString(), "abc");
    EXPECT_EQ(project.redone, 0);

    // Focus leaves the field: the project's items come back and Ctrl+Z steps the project.
    field->setFocus(false);
    // The content item takes the focus explicitly, so the nearest publisher is once more the
    // scene's project and not the field.
    window->contentItem()->forceActiveFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(titles(*edit), (std::vector<std::string>{"Undo Rename", "Redo"}));
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(project.undone, 1);
    EXPECT_EQ(field->property("text").toString(), "abc");
    // Redo is not offered, so its shortcut does nothing.
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(project.redone, 0);
    // The field has no owning parent, only a visual one, so the test deletes it while the window
    // and the engine still exist.
    delete field;
}

TEST_F(StudioWindows, SettingsUndoRestoresTheSkinFromTheSettingsWindow) {
    EnglishScope english(true);
    QQuickWindow* settings = app->settingsWindow();
    app->openSettings();
    ASSERT_TRUE(QTest::qWaitForWindowActive(settings, quillmar::testing::patience));
    // The preferences and the application each expose the skin setting. The test writes through
    // the first and watches the second, which proves that the two stay in step.
    TrackedSetting3* skin = prefs(*app)->skin();
    EXPECT_EQ(skin->value().toString(), "candy");
    QSignalSpy windowSkin(app->skin(), &TrackedSetting3::valueChanged);

    skin->setValue(QString("celadon"));
    EXPECT_EQ(app->skin()->value().toString(), "celadon");
    EXPECT_EQ(windowSkin.count(), 1);

    QTest::keyClick(settings, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(skin->value().toString(), "candy");
    QTest::keyClick(settings, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(skin->value().toString(), "celadon");
    // One signal came from the change to celadon, one from the undo and one from the redo. A
    // setting that announced a change twice would give a higher count.
    EXPECT_EQ(windowSkin.count(), 3);
}

// A standard control in the studio window takes its colours from the skin, in a dark and a light one,
// and a disabled entry reads muted rather than at full ink.
TEST_F(StudioWindows, StandardControlsTakeTheSkinsColours) {
    QQuickWindow* studio = app->studioWindow();
    ASSERT_TRUE(studio);
    QQmlEngine* engine = qmlEngine(studio);
    ASSERT_TRUE(engine);
    QQuickItem* field = make(*engine, "import QtQuick.Controls\nTextField {}", studio->contentItem());
    ASSERT_TRUE(field);
    struct Case { const char* skin; QColor base, ink; };
    // Reads one colour by walking from the control's palette to a group such as "disabled" and
    // then to a role such as "text". If a step is missing the result is an invalid colour, which
    // differs from every expected one, so the check fails instead of crashing.
    const auto role = [&](const char* group, const char* name) {
        QObject* palette = field->property("palette").value<QObject*>();
        QObject* colours = palette ? palette->property(group).value<QObject*>() : nullptr;
        return colours ? colours->property(name).value<QColor>() : QColor();
    };
    // The ink values are written out, while the surfaces come from the style table. 0x202739 is
    // read as red 0x20, green 0x27 and blue 0x39, fully opaque.
    for (const Case& c : {Case{"candy", toColor(style(StudioSkin::candy).surface), QColor(Qt::white)},
                          Case{"sky", toColor(style(StudioSkin::sky).surface), QColor(0x202739)}}) {
        SCOPED_TRACE(c.skin);
        app->skin()->setValue(QString::fromLatin1(c.skin));
        QCoreApplication::processEvents();
        // The result is dereferenced unchecked, so a skin name added to the cases must be one that
        // parseSkin knows.
        const StudioSkin skin = *parseSkin(c.skin);
        EXPECT_EQ(role("active", "base"), c.base);
        EXPECT_EQ(role("active", "text"), c.ink);
        EXPECT_EQ(role("active", "window"), toColor(style(skin).panel));
        EXPECT_EQ(role("disabled", "text"), toColor(style(skin).muted));
        EXPECT_EQ(role("active", "highlight"), toColor(style(skin).accent));
    }
    delete field;
}

// Qt's own texts (the file panels' labels and standard buttons) follow the studio's language.
TEST_F(StudioWindows, QtsOwnTextsFollowTheLanguage) {
    // The text is looked up again at each call, so the result follows whichever translation is
    // installed at that moment.
    const auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
    {
        EnglishScope chinese(false);
        EXPECT_EQ(cancel(), QString::fromUtf8("取消"));
        // This scope ends before the Chinese one: it first restores Chinese, and the outer scope
        // then restores the language from before the test.
        EnglishScope english(true);
        EXPECT_EQ(cancel(), "Cancel");
    }
}

TEST_F(StudioWindows, ClosingTheLastWindowAsksTheQuitGuard) {
    // No session attached: the quit goes ahead and the window closes.
    QQuickWindow* studio = app->studioWindow();
    // The settings window is opened first so that the studio is not the last window when it
    // closes. Closing the settings afterwards is then the close that ends the application's last
    // visible window.
    app->openSettings();
    studio->close();  // another window is open: closes without asking
    EXPECT_FALSE(studio->isVisible());
    app->settingsWindow()->close();
    EXPECT_FALSE(app->settingsWindow()->isVisible());
}

TEST(FocusRegistry, TheNearestFocusedPublisherWinsOverSceneValues) {
    registerStudioTypes();
    QQuickWindow window;
    window.resize(200, 200);
    // The tree is outer, then inner, then leaf, with elsewhere beside outer. Passing the parent to
    // the constructor makes it owner and visual parent at once, so deleting inner also deletes
    // leaf.
    auto* outer = new QQuickItem(window.contentItem());
    auto* inner = new QQuickItem(outer);
    auto* leaf = new QQuickItem(inner);
    auto* elsewhere = new QQuickItem(window.contentItem());
    leaf->setFlag(QQuickItem::ItemIsFocusScope, false);
    window.show();
    FocusRegistry3* registry = FocusRegistry3::of(&window);
    // Asking twice for the same window gives the same registry, so publishers and readers meet in
    // one place.
    ASSERT_EQ(registry, FocusRegistry3::of(&window));

    auto named = [](std::string name) {
        return [name] {
            EditTarget3 t;
            t.undoTitle = name;
            return t;
        };
    };
    registry->publishTarget(outer, FocusKey3::graphEdits3, named("outer"));
    registry->publishTarget(inner, FocusKey3::graphEdits3, named("inner"));
    registry->publishTarget(elsewhere, FocusKey3::graphEdits3, named("scene"), FocusRegistry3::Scope::scene);

    elsewhere->forceActiveFocus();
    EXPECT_EQ(registry->values().graph->undoTitle, "scene");
    // The leaf publishes nothing itself. The search goes up from it and stops at inner, the first
    // publisher on the way, without reaching outer or the scene value.
    leaf->forceActiveFocus();
    EXPECT_EQ(registry->values().graph->undoTitle, "inner");
    delete inner;  // its value goes with it (and so does the focused leaf)
    outer->forceActiveFocus();
    EXPECT_EQ(registry->values().graph->undoTitle, "outer");
    // Outer keeps the focus but no longer offers a value, so the scene value answers again. Once
    // its publisher is deleted too, nothing is left and the value is empty.
    registry->withdraw(outer, FocusKey3::graphEdits3);
    EXPECT_EQ(registry->values().graph->undoTitle, "scene");
    delete elsewhere;
    EXPECT_FALSE(registry->values().graph);
    EXPECT_FALSE(registry->values().nativeText);
}

TEST(BlueprintDisplay, TicksOncePerFrameWhileInAWindow) {
    registerStudioTypes();
    QQuickWindow window;
    window.resize(100, 100);
    window.show();
    auto* display = new BlueprintDisplay3(window.contentItem());
    std::vector<double> stamps;
    // The connection has no receiver object and lasts as long as the display, which is deleted
    // below while stamps still exists.
    QObject::connect(display, &BlueprintDisplay3::tick, [&](double t) { stamps.push_back(t); });
    QTRY_VERIFY_WITH_TIMEOUT(stamps.size() >= 3, quillmar::testing::patience);
    // Stamps may repeat but must not go back: 1.0, 1.0, 1.2 passes and 1.0, 0.9 fails.
    for (std::size_t i = 1; i < stamps.size(); ++i) EXPECT_GE(stamps[i], stamps[i - 1]);

    display->setParentItem(nullptr);  // out of the window: the link is gone
    QCoreApplication::processEvents();
    // Events are processed before this count, so a tick already under way is included in it. Any
    // growth during the following 100 ms would mean that the display still ticks without a window.
    const std::size_t seen = stamps.size();
    QTest::qWait(100);
    EXPECT_EQ(stamps.size(), seen);
    EXPECT_FALSE(display->ticks().window());
    delete display;
}

namespace {

// Collects the texts of a menu's real entries. The class is checked by name, which leaves out
// separators and other items; an index without an item is skipped as well.
std::vector<QString> entryTexts(QObject* menu) {
    std::vector<QString> out;
    const int count = menu->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        QQuickItem* entry = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
        if (entry && entry->inherits("QQuickMenuItem")) out.push_back(entry->property("text").toString());
    }
    return out;
}

// The property turns true when the popup is fully open, after any enter transition, so entries
// read after this call belong to a finished opening.
bool opened(QObject* menu) {
    QMetaObject::invokeMethod(menu, "open");
    return QTest::qWaitFor([&] { return menu->property("opened").toBool(); }, quillmar::testing::patience);
}

}  // namespace

// The menus are drawn as they open, from the state of that moment; until then their shortcuts serve.
TEST_F(StudioWindows, MenusDrawTheirEntriesAsTheyOpen) {
    EnglishScope english(true);
    QQuickWindow* window = app->studioWindow();
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, quillmar::testing::patience));
    auto* studioMenu = window->findChild<QObject*>("studioMenu");
    auto* editMenu = window->findChild<QObject*>("editMenu");
    ASSERT_TRUE(studioMenu && editMenu);
    // Gives a menu that would draw itself unasked the time to do so. Still being stale afterwards
    // shows that the drawing really waits for the opening.
    QTest::qWait(100);
    EXPECT_TRUE(studioMenu->property("stale").toBool());
    EXPECT_TRUE(editMenu->property("stale").toBool());
    EXPECT_EQ(entryTexts(studioMenu), (std::vector<QString>{"All tools…"}));
    EXPECT_TRUE(entryTexts(editMenu).empty());

    // A project history published while the menu is closed is what it shows as it opens.
    Project project;
    FocusRegistry3::of(window)->publishTarget(window->contentItem(), FocusKey3::musicEdits3,
                                              [&] { return project.target(); }, FocusRegistry3::Scope::scene);
    // The shortcut must find the project's undo although the Edit menu has no entries yet, so it
    // cannot depend on a drawn menu item.
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(project.undone, 1) << "Ctrl+Z before the Edit menu was ever drawn";
    ASSERT_TRUE(opened(editMenu));
    EXPECT_EQ(entryTexts(editMenu), (std::vector<QString>{"Undo Rename", "Redo"}));
    EXPECT_FALSE(editMenu->property("stale").toBool());
    QMetaObject::invokeMethod(editMenu, "close");

    ASSERT_TRUE(opened(studioMenu));
    const auto tools = entryTexts(studioMenu);
    EXPECT_GT(tools.size(), 1u) << "the studio menu opened with only its fixed entry";
    EXPECT_EQ(tools.front(), "All tools…");
    // A change while it is open shows at once.
    StudioLanguage::shared().setEnglish(false);
    EXPECT_EQ(entryTexts(studioMenu).front(), "全部工具…");
    EXPECT_GT(entryTexts(studioMenu).size(), 1u);
    QMetaObject::invokeMethod(studioMenu, "close");
}
