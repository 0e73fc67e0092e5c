// The menu bar by hand. The Edit and studio menus draw their entries as they first open: the Edit menu
// shows the project's history and steps it, and the studio menu lists the tools, opens the directory and
// opens a tool. The window is then torn down with menus that have been used.
#include "Person.h"

#include "frame/Language.h"
#include "platform/defaults/Defaults.h"

using namespace quillmar;
using namespace quillmar::person;

namespace {

class MenusByHand : public Person {};

}  // namespace

TEST_F(MenusByHand, UndoFromTheEditMenuAndOpenTheDirectoryFromTheStudioMenu) {
    platform::defaults().set(std::string(frame::englishKey), platform::DefaultsValue(true));
    startStudio();
    // One step to undo, with the menus never opened yet: a note drawn on a new track of a blank project.
    choose(QStringLiteral("studio.project"), QStringLiteral("project:blank"));
    ASSERT_TRUE(waitFor([&] { return project().noteCount() == 0 && project().parts->size() == 1; }));
    click(QStringLiteral("studio.addTrack"));
    settle(1000);
    QQuickItem* keys = labelled(QStringLiteral("Keys"));
    ASSERT_TRUE(keys) << "New track offers no instrument families";
    click(keys);
    settle(500);
    key(QStringLiteral("Down"));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitFor([&] { return project().parts->size() == 2; })) << "New track adds no track";
    QQuickItem* canvas = waitForItem(QStringLiteral("noteCanvas"));
    ASSERT_TRUE(canvas) << "no note editor";
    click(canvas, 0.3, 0.3);
    ASSERT_TRUE(waitFor([&] { return project().noteCount() == 1; }, 3000)) << "a tap adds no note";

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
    // Right after a menu closed on its entry the bar only takes the highlight: a person clicks again.
    click(studio);
    if (!waitForItem(QStringLiteral("studioMenu.allTools"), 1500)) click(studio);
    ASSERT_TRUE(waitForItem(QStringLiteral("studioMenu.allTools"), 5000)) << "the studio menu does not open";
    EXPECT_TRUE(waitFor([&] { return findAll(QStringLiteral("studioMenu.")).size() > 2; }, 3000))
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
    click(studio);
    if (!waitForItem(QStringLiteral("studioMenu.instruments"), 1500)) click(studio);
    ASSERT_TRUE(waitForItem(QStringLiteral("studioMenu.instruments"), 5000)) << "the studio menu lists no Instruments";
    click(QStringLiteral("studioMenu.instruments"));
    EXPECT_TRUE(waitFor([&] { return !find(QStringLiteral("studioMenu.allTools")); })) << "the menu stays open";
    settle(800);
    shot("instruments-from-menu");
    click(studio);
    if (!waitForItem(QStringLiteral("studioMenu.allTools"), 1500)) click(studio);
    ASSERT_TRUE(waitForItem(QStringLiteral("studioMenu.allTools"), 5000)) << "the studio menu does not open again";
    settle(300);
    shot("studio-menu-after-instruments");
    EXPECT_FALSE(find(QStringLiteral("studioMenu.instruments"))) << "the menu still offers the tool that is open";
    EXPECT_TRUE(find(QStringLiteral("studioMenu.record"))) << "the menu lost the other tools";
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitFor([&] { return !find(QStringLiteral("studioMenu.allTools")); })) << "Escape leaves the menu open";
}
