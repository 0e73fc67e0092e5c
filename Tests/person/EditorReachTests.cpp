// Every editor tab of the studio, chosen in turn, at the window's narrowest and lowest and at its own size:
// each control of the editor, its last row too, lies in the window or in a view that scrolls to it.
#include <functional>

#include "Person.h"

using namespace quillmar;
using namespace quillmar::person;

namespace {

class EditorReach : public InEachLook<Person> {};

struct Tab {
    int index;
    const char* name;
};

// The desk's tabs, in their order.
constexpr Tab tabs[] = {{0, "notes"},  {1, "automation"}, {2, "mixer"}, {3, "meter"},
                        {4, "audio"},  {5, "tone"},       {6, "space"}, {7, "master"}};

}  // namespace

TEST_P(EditorReach, EveryTabHoldsItsLastRowInReach) {
    startStudio();
    ASSERT_TRUE(sizeWindow(GetParam().narrowest)) << "the window does not take its size";
    const int w = window()->width(), h = window()->height();
    ASSERT_TRUE(desk());
    for (const Tab& tab : tabs) {
        SCOPED_TRACE(tab.name);
        desk()->setTab(tab.index);
        ASSERT_TRUE(waitFor([&] { return desk()->tab() == tab.index; }));
        settle(700);
        shot(tab.name);
        EXPECT_EQ(outOfReach(window(), findAll(QString()), {}), std::vector<std::string>())
            << "controls out of reach at " << w << "×" << h;
        // No text of the editor runs past its own box (past the panel's edge at the narrowest).
        std::vector<std::string> overflowing;
        const std::function<void(QQuickItem*)> texts = [&](QQuickItem* item) {
            if (!item->isVisible() || item->opacity() <= 0.01) return;
            if (item->inherits("QQuickText") && item->width() > 0 &&
                item->property("contentWidth").toDouble() > item->width() + 1)
                overflowing.push_back(item->property("text").toString().toStdString());
            for (QQuickItem* child : item->childItems()) texts(child);
        };
        if (QQuickItem* area = find(QStringLiteral("studio.editorArea"))) texts(area);
        EXPECT_EQ(overflowing, std::vector<std::string>()) << "texts wider than their room at " << w << "×" << h;
        // The wheel over the dock brings the whole editor area into the window, its last row too.
        QQuickItem* area = find(QStringLiteral("studio.editorArea"));
        ASSERT_TRUE(area);
        const auto bottom = [&] { return area->mapRectToScene(QRectF(0, 0, area->width(), area->height())).bottom(); };
        wheelUntil(find(QStringLiteral("studio.dock")), [&] { return bottom() <= h + 0.5; });
        EXPECT_LE(bottom(), h + 0.5) << "the wheel never brings the editor's last row into the window";
        shot(std::string(tab.name) + "-scrolled");
        // The lanes keep their least height above the editor.
        if (QQuickItem* lanes = find(QStringLiteral("studio.lanes"))) {
            EXPECT_GE(lanes->height(), 78 - 0.5);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Looks, EditorReach,
                         ::testing::Values(quillmar::testing::Look{"NarrowestChineseDark", false, "candy", true},
                                           quillmar::testing::Look{"NarrowestEnglishLight", true, "rose", true},
                                           quillmar::testing::Look{"WindowSizeEnglishDark", true, "candy", false}),
                         lookName);
