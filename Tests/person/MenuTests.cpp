// The menu bar by hand. The Edit and studio menus draw their entries as they first open: the Edit menu
// shows the project's history and steps it, and the studio menu lists the tools, opens the directory and
// opens a tool. The window is then torn down with menus that have been used. In each language the studio
// menu's submenus open by pointer and by keys, Escape closes it, a click that closes it reaches nothing
// beneath, and Ctrl+K opens the directory on its search.
#include "Person.h"

#include "frame/Language.h"
#include "frame/StudioSkin.h"
#include "platform/defaults/Defaults.h"

using namespace quillmar;
using namespace quillmar::person;

namespace {

class MenuHands : public Person {
protected:
    // Opens a menu of the bar by its heading. Right after a menu closed on its entry the bar only takes the
    // highlight, and a person clicks again; the menu's own `visible` (set as it opens, before its entries
    // are made) tells the two apart, so a menu slow to fill on a busy machine is never clicked shut.
    void openFromBar(QQuickItem* heading) {
        const auto shown = [heading] {
            auto* menu = heading->property("menu").value<QObject*>();
            return menu && menu->property("visible").toBool();
        };
        click(heading);
        if (!waitFor(shown, 5000)) click(heading);
    }
};

class MenusByHand : public MenuHands {};

}  // namespace

TEST_F(MenusByHand, UndoFromTheEditMenuAndOpenTheDirectoryFromTheStudioMenu) {
    platform::defaults().set(std::string(frame::englishKey), platform::DefaultsValue(true));
    startStudio();
    // One step to undo, with the menus never opened yet: a note drawn on a new track of a blank project.
    QQuickItem* canvas = blankWithATrack(QStringLiteral("Keys"));
    ASSERT_TRUE(canvas);
    click(canvas, 0.3, 0.3);
    ASSERT_TRUE(waitFor([&] { return project().noteCount() == 1; })) << "a tap adds no note";

    QQuickItem* edit = labelled(QStringLiteral("Edit"));
    ASSERT_TRUE(edit) << "no Edit menu on the bar";
    click(edit);
    QQuickItem* undo = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (QQuickItem* item : findAll(QString()))
            if (item->inherits("QQuickMenuItem") && item->property("text").toString().startsWith(QStringLiteral("Undo")))
                return (undo = item) != nullptr;
        return false;
    })) << "the Edit menu opened without its history";
    settle(300);
    shot("edit-menu");
    EXPECT_TRUE(undo->isEnabled());
    click(undo);
    EXPECT_TRUE(waitFor([&] { return project().noteCount() == 0; })) << "Undo from the menu did not take the note back";

    settle(500);
    QQuickItem* studio = nullptr;
    for (QQuickItem* item : findAll(QString()))
        if (item->inherits("QQuickMenuBarItem") && item->property("text").toString() == QStringLiteral("Studio"))
            studio = item;
    ASSERT_TRUE(studio) << "no studio menu on the bar";
    openFromBar(studio);
    ASSERT_TRUE(waitForItem(QStringLiteral("studioMenu.allTools"))) << "the studio menu does not open";
    EXPECT_TRUE(waitFor([&] { return findAll(QStringLiteral("studioMenu.")).size() > 2; }))
        << "the studio menu opened with no tools";
    settle(300);
    shot("studio-menu");
    click(QStringLiteral("studioMenu.allTools"));
    EXPECT_TRUE(waitForItem(QStringLiteral("toolDirectory3"))) << "All tools… shows no directory";
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitFor([&] { return !find(QStringLiteral("toolDirectory3")); }));

    // A tool from the menu's own entries: opening it changes what the menu offers while the entry's
    // trigger still runs, and the window must still come down whole at the end.
    settle(500);
    ASSERT_TRUE(waitFor([&] { return !find(QStringLiteral("studioMenu.allTools")); })) << "the studio menu stays open";
    openFromBar(studio);
    ASSERT_TRUE(waitForItem(QStringLiteral("studioMenu.instruments"))) << "the studio menu lists no Instruments";
    click(QStringLiteral("studioMenu.instruments"));
    EXPECT_TRUE(waitFor([&] { return !find(QStringLiteral("studioMenu.allTools")); })) << "the menu stays open";
    settle(800);
    shot("instruments-from-menu");
    openFromBar(studio);
    ASSERT_TRUE(waitForItem(QStringLiteral("studioMenu.allTools"))) << "the studio menu does not open again";
    settle(300);
    shot("studio-menu-after-instruments");
    EXPECT_FALSE(find(QStringLiteral("studioMenu.instruments"))) << "the menu still offers the tool that is open";
    EXPECT_TRUE(find(QStringLiteral("studioMenu.record"))) << "the menu lost the other tools";
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitFor([&] { return !find(QStringLiteral("studioMenu.allTools")); })) << "Escape leaves the menu open";
}

namespace {

// The studio menu in each language: its submenus by pointer and by keys, its highlight, Escape, and a
// click outside it that must reach nothing else.
class StudioMenuByHand : public InEachLook<MenuHands> {
protected:

    QQuickItem* studioHeading() const {
        for (QQuickItem* item : findAll(QString()))
            if (item->inherits("QQuickMenuBarItem") && item->property("text").toString() == t("制作台", "Studio"))
                return item;
        return nullptr;
    }
    bool menuOpen() const { return find(QStringLiteral("studioMenu.allTools")) != nullptr; }
    void openStudioMenu() {
        QQuickItem* heading = studioHeading();
        ASSERT_TRUE(heading) << "no studio menu on the bar";
        openFromBar(heading);
        ASSERT_TRUE(waitFor([&] { return menuOpen(); })) << "the studio menu does not open";
        ASSERT_TRUE(waitFor([&] { return findAll(QStringLiteral("studioMenu.")).size() > 2; }));
        // The menu slides in: its entries settle before a person aims at one.
        settle(400);
    }
    // The entry of the studio menu (not of a submenu) that opens the Advanced submenu.
    QQuickItem* advancedHeading() const {
        for (QQuickItem* item : findAll(QString()))
            if (item->inherits("QQuickMenuItem") && item->property("text").toString() == t("进阶工具", "Advanced"))
                return item;
        return nullptr;
    }
    void hover(QQuickItem* item) {
        ASSERT_TRUE(item);
        const QPoint p = onScreen(item, 0.4, 0.5);
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(p.x() - 6), QString::number(p.y())});
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(p.x()), QString::number(p.y())});
    }
    bool highlighted(QQuickItem* item) const { return item && item->property("highlighted").toBool(); }
    bool scriptOpen() const { return desk() && desk()->sheet() == desk::Sheet3::script; }
};

}  // namespace

TEST_P(StudioMenuByHand, AdvancedOpensByPointerClickAndKeysAndEscapeClosesTheMenu) {
    startStudio();

    // By the pointer: the entry under it lights, Advanced opens as it is hovered, a click opens its tool.
    openStudioMenu();
    QQuickItem* instruments = find(QStringLiteral("studioMenu.instruments"));
    hover(instruments);
    EXPECT_TRUE(waitFor([&] { return highlighted(find(QStringLiteral("studioMenu.instruments"))); }))
        << "the entry under the pointer is not highlighted";
    hover(advancedHeading());
    QQuickItem* script = waitForItem(QStringLiteral("studioMenu.script"));
    shot("advanced-by-pointer");
    ASSERT_TRUE(script) << "hovering Advanced opens no submenu";
    ASSERT_TRUE(menuOpen()) << "the menu closed under the pointer";
    hover(script);
    click(find(QStringLiteral("studioMenu.script")));
    EXPECT_TRUE(waitFor([&] { return scriptOpen(); })) << "Script from the submenu does not open";
    EXPECT_TRUE(waitFor([&] { return !menuOpen(); }));
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(waitFor([&] { return desk() && !desk()->sheet(); })) << "the script sheet stays";
    settle(500);

    // By the keys: down to Advanced, right into it, down to Script, Return.
    openStudioMenu();
    for (int i = 0; i < 16 && !highlighted(advancedHeading()); ++i) key(QStringLiteral("Down"));
    ASSERT_TRUE(highlighted(advancedHeading())) << "the arrow keys never reach Advanced";
    key(QStringLiteral("Right"));
    ASSERT_TRUE(waitForItem(QStringLiteral("studioMenu.script"))) << "the right arrow opens no submenu";
    for (int i = 0; i < 4 && !highlighted(find(QStringLiteral("studioMenu.script"))); ++i) key(QStringLiteral("Down"));
    shot("advanced-by-keys");
    ASSERT_TRUE(highlighted(find(QStringLiteral("studioMenu.script"))));
    key(QStringLiteral("Return"));
    EXPECT_TRUE(waitFor([&] { return scriptOpen(); })) << "Return on Script does not open it";
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(waitFor([&] { return desk() && !desk()->sheet(); }));
    settle(500);

    // By a click on Advanced; Escape closes the submenu, then the menu.
    openStudioMenu();
    click(advancedHeading());
    EXPECT_TRUE(waitForItem(QStringLiteral("studioMenu.script"))) << "a click on Advanced opens no submenu";
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitFor([&] { return !find(QStringLiteral("studioMenu.script")); })) << "Escape leaves the submenu open";
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitFor([&] { return !menuOpen(); })) << "a second Escape leaves the studio menu open";
    settle(300);

    // Escape closes the menu at the first press, with an entry lit under the pointer.
    openStudioMenu();
    hover(find(QStringLiteral("studioMenu.instruments")));
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitFor([&] { return !menuOpen(); })) << "Escape leaves the studio menu open";
}

TEST_P(StudioMenuByHand, AClickOnTheNoteGridThatClosesTheMenuAddsNoNote) {
    startStudio();
    QQuickItem* canvas = blankWithATrack(t("键盘", "Keys"));
    ASSERT_TRUE(canvas);

    openStudioMenu();
    shot("menu-over-grid");
    click(canvas, 0.7, 0.5);
    EXPECT_TRUE(waitFor([&] { return !menuOpen(); })) << "a click outside leaves the menu open";
    settle(500);
    EXPECT_EQ(project().noteCount(), 0) << "the click that closed the menu added a note";
    // The grid itself still takes a tap.
    click(canvas, 0.7, 0.5);
    EXPECT_TRUE(waitFor([&] { return project().noteCount() == 1; })) << "a tap on the grid adds no note";
}

TEST_P(StudioMenuByHand, CtrlKOpensAllToolsOnItsSearch) {
    startStudio();
    key(QStringLiteral("ctrl+k"));
    QQuickItem* directory = waitForItem(QStringLiteral("toolDirectory3"));
    ASSERT_TRUE(directory) << "Ctrl+K shows no tool directory";
    settle(400);
    type(QStringLiteral("mix"));
    QQuickItem* search = find(QStringLiteral("tools.search"));
    ASSERT_TRUE(search);
    EXPECT_TRUE(waitFor([&] { return search->property("text").toString() == QStringLiteral("mix"); }))
        << "typing after Ctrl+K reaches no search field";
    EXPECT_TRUE(search->hasActiveFocus());
    shot("directory-search");
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitFor([&] { return !find(QStringLiteral("toolDirectory3")); })) << "Escape leaves the directory open";
}

TEST_P(StudioMenuByHand, LearningCentreFromTheMenuOnThePerformanceDeskOpensAtOnce) {
    startStudio();
    click(QStringLiteral("studio.instruments"));
    ASSERT_TRUE(waitForItem(QStringLiteral("stageLayer"))) << "no performance desk";
    settle(1500);
    openStudioMenu();
    QQuickItem* learn = waitForItem(QStringLiteral("studioMenu.learn"));
    ASSERT_TRUE(learn) << "the desk's studio menu offers no learning centre";
    shot("desk-menu");
    click(learn);
    EXPECT_TRUE(waitForItem(QStringLiteral("LearningPath3"))) << "the studio came back without the learning centre";
    shot("centre");
}

INSTANTIATE_TEST_SUITE_P(Looks, StudioMenuByHand, ::testing::ValuesIn(quillmar::testing::looks), lookName);
