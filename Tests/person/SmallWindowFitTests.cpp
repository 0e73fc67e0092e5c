// Small windows in both looks: the LV2 sheet's empty slot says its sentence in sight, the skin chooser stays inside a window that shrinks under it, below the
// window's title and menu bars, and the AI Arrange setup keeps every text clear of its scroll bar and of
// every other text, all the way down.
#include "Person.h"

#include "stage/Studio.h"

using namespace quillmar;
using namespace quillmar::person;

namespace {

// Both helpers work in scene coordinates, so rectangles of items with different parents can be
// compared directly. The tests wait for the window to reach its new size and settle before they
// measure, because geometry read earlier may belong to the old layout.
class SmallWindowFit : public InEachLook<Person> {
protected:
    // An item's own x and y are relative to its parent, so its local rectangle is mapped instead.
    QRectF sceneRect(QQuickItem* item) const { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }
    // For failure messages only: int() drops the fraction, so a rectangle 99.9 wide prints as 99
    // and a miss of under a pixel may not show in the numbers.
    static std::string at(const QRectF& r) {
        return std::to_string(int(r.x())) + "," + std::to_string(int(r.y())) + " " + std::to_string(int(r.width())) +
               "×" + std::to_string(int(r.height()));
    }
    // The visible texts (labels, fields) under `item` with a size, none inside another.
    static void texts(QQuickItem* item, std::vector<QQuickItem*>& out) {
        // Ends the walk for the whole subtree. A child's opacity does not include its parent's, so
        // the children of a fully transparent item would otherwise be counted as visible.
        if (!item->isVisible() || item->opacity() <= 0) return;
        if ((item->inherits("QQuickText") || item->inherits("QQuickTextInput")) && item->width() > 0 &&
            item->height() > 0 && !item->property("text").toString().isEmpty()) {
            out.push_back(item);
            // No descent into a text already taken: a text nested in it would lie over it and be
            // reported as an overlap.
            return;
        }
        for (QQuickItem* child : item->childItems()) texts(child, out);
    }
};

}  // namespace

TEST_P(SmallWindowFit, TheSkinChooserFollowsAWindowThatShrinksUnderIt) {
    startStudio();
    click(QStringLiteral("studio.instruments"));
    ASSERT_TRUE(waitForItem(QStringLiteral("stageLayer"))) << "no performance desk";
    auto* studio = dynamic_cast<stage::Studio*>(app().studio());
    ASSERT_TRUE(studio);
    studio->setFull(false);  // the desk with its top bar, where the chooser sits
    settle(800);
    QQuickItem* chooser = waitForItem(QStringLiteral("stage.skin"));
    ASSERT_TRUE(chooser) << "the desk shows no skin chooser";
    click(chooser);
    QObject* popup = chooser->property("popup").value<QObject*>();
    ASSERT_TRUE(popup);
    ASSERT_TRUE(waitFor([&] { return popup->property("opened").toBool(); })) << "the chooser does not open";
    auto* bars = window()->property("menuBar").value<QQuickItem*>();
    ASSERT_TRUE(bars);
    // The popup is opened once, before the loop, and stays open through all three heights, so each
    // pass tests a popup that has to follow the window rather than one placed afresh.
    for (const int height : {700, 560, window()->minimumHeight()}) {
        SCOPED_TRACE(height);
        window()->resize(window()->width(), height);
        ASSERT_TRUE(waitFor([&] { return window()->height() == height; }));
        settle(800);
        shot("chooser-" + std::to_string(height));
        ASSERT_TRUE(popup->property("opened").toBool()) << "the chooser closed: the case shows nothing";
        auto* content = popup->property("contentItem").value<QQuickItem*>();
        ASSERT_TRUE(content && content->parentItem());
        // The content's parent is the popup's own item, which includes the padding around the
        // content; the content alone would measure too small.
        const QRectF r = sceneRect(content->parentItem());
        // Half a pixel of rounding is allowed: with the bars ending at 60, a top of 59.6 passes
        // and 59.4 fails.
        EXPECT_GE(r.top() + 0.5, sceneRect(bars).bottom()) << "the chooser covers the title bar at " << at(r);
        EXPECT_LE(r.bottom(), window()->height() + 0.5) << "the chooser runs out of the window at " << at(r);
    }
}

TEST_P(SmallWindowFit, TheArrangeSetupKeepsItsTextsClearOfTheScrollBarAndOfEachOther) {
    startStudio();
    ASSERT_TRUE(sizeWindow(true)) << "the window does not take its narrowest size";
    desk()->setSheetValue(QStringLiteral("assistant"));
    QQuickItem* column = waitForItem(QStringLiteral("ideas.setupColumn"));
    ASSERT_TRUE(column) << "no AI Arrange setup";
    settle(800);
    QQuickItem* bar = nullptr;
    QQuickItem* view = nullptr;
    // A std::function because the lambda calls itself. The walk is depth first and keeps the first
    // scroll bar and the first flickable it meets.
    std::function<void(QQuickItem*)> findParts = [&](QQuickItem* item) {
        if (!bar && item->inherits("QQuickScrollBar")) bar = item;
        if (!view && item->inherits("QQuickFlickable")) view = item;
        for (QQuickItem* child : item->childItems()) findParts(child);
    };
    findParts(column);
    ASSERT_TRUE(bar && view) << "the setup does not scroll at this size: the case shows nothing";
    ASSERT_GT(view->property("contentHeight").toDouble(), view->height()) << "nothing to scroll: the case shows nothing";
    double last = -1;
    // Each turn checks the texts now in view, then scrolls on. The loop ends when a scroll no
    // longer moves the view, and 40 turns bound it in any case.
    for (int turn = 0; turn < 40; ++turn) {
        // Gathered anew each turn, since scrolling can change which items exist or are visible.
        std::vector<QQuickItem*> shown;
        texts(column, shown);
        const QRectF viewport = sceneRect(view);
        const double barLeft = sceneRect(bar).left();
        std::vector<QQuickItem*> inView;
        for (QQuickItem* text : shown) {
            const QRectF r = sceneRect(text);
            if (!r.intersects(viewport)) continue;
            inView.push_back(text);
            // A text may be wider than its words: what counts is where the words run.
            const double inked = r.left() + std::min<double>(r.width(), text->property("contentWidth").toDouble());
            // A box at x 20, 300 wide, whose words take 180 counts as ending at 200: it passes
            // beside a bar at 290, although the box itself reaches 320.
            EXPECT_LE(inked, barLeft + 0.5) << "\"" << text->property("text").toString().toStdString()
                                            << "\" runs under the scroll bar at " << at(r);
        }
        for (std::size_t i = 0; i < inView.size(); ++i)
            for (std::size_t j = i + 1; j < inView.size(); ++j) {
                // Whole boxes are compared here, not just the words. Boxes that do not meet give
                // an empty rectangle.
                const QRectF overlap = sceneRect(inView[i]).intersected(sceneRect(inView[j]));
                // Both sides must exceed one pixel, so neighbours that touch or round into each
                // other pass: 40 by 0.8 is accepted, 40 by 3 is not.
                EXPECT_FALSE(overlap.width() > 1 && overlap.height() > 1)
                    << "\"" << inView[i]->property("text").toString().toStdString() << "\" and \""
                    << inView[j]->property("text").toString().toStdString() << "\" overlap at " << at(overlap);
            }
        // Stops at the first bad position, so the picture shows the view in which the texts
        // failed.
        if (HasFailure()) {
            shot("fault");
            return;
        }
        const double y = view->property("contentY").toDouble();
        // Compared only after this position's texts were checked, so the bottom is covered too.
        // The first turn has no earlier position to compare with.
        if (turn > 0 && std::abs(y - last) < 0.5) break;  // the bottom
        last = y;
        wheel(view, true);
        // The scroll must come to rest before contentY is read again; a view that has not moved
        // yet would pass for the bottom.
        settle(200);
    }
    shot("bottom");
}

TEST_P(SmallWindowFit, TheLvTwoSheetSaysItsEmptySlotInSight) {
    startStudio();
    for (const QSize size : {QSize(720, 428), window()->minimumSize()}) {
        SCOPED_TRACE(std::to_string(size.width()) + "×" + std::to_string(size.height()));
        window()->resize(size);
        ASSERT_TRUE(waitFor([&] { return window()->size() == size; })) << "the window does not take the size";
        settle(600);
        desk()->setSheetValue(QStringLiteral("insert"));
        QQuickItem* empty = waitForItem(QStringLiteral("insert.empty"));
        ASSERT_TRUE(empty) << "the LV2 sheet shows no empty slot";
        settle(800);
        shot("lv2-" + std::to_string(size.width()));
        QQuickItem* sections = find(QStringLiteral("insert.sections"));
        ASSERT_TRUE(sections);
        const QRectF said = sceneRect(empty);
        // The whole sentence must lie inside the sections' area, give or take half a pixel; a
        // partly cut one fails.
        EXPECT_TRUE(sceneRect(sections).adjusted(-0.5, -0.5, 0.5, 0.5).contains(said))
            << "the empty slot's sentence lies out of sight at " << at(said) << " in " << at(sceneRect(sections));
        // Closes the sheet and waits until it is gone, so the next size finds a newly opened sheet
        // and not the old one.
        desk()->setSheetValue(QString());
        ASSERT_TRUE(waitFor([&] { return !find(QStringLiteral("insert.empty")); }));
    }
}

// A plug-in with parameters chosen in a short window: the sheet shows its parameter list whole, with room
// for a row and more.
TEST_P(SmallWindowFit, TheLvTwoSheetShowsAChosenPluginsParameters) {
    startStudio();
    window()->resize(720, 428);
    ASSERT_TRUE(waitFor([&] { return window()->size() == QSize(720, 428); })) << "the window does not take the size";
    settle(600);
    desk()->setSheetValue(QStringLiteral("insert"));
    QQuickItem* sheet = waitForItem(QStringLiteral("InsertPanel3"));
    ASSERT_TRUE(sheet);
    QObject* panel = sheet->property("state").value<QObject*>();
    ASSERT_TRUE(panel) << "no panel state";
    // The search below starts at index 1, so a list with a single entry offers it nothing to
    // choose.
    ASSERT_TRUE(waitFor([&] { return panel->property("entries").toList().size() > 1; })) << "no plug-ins found";
    const QVariantList entries = panel->property("entries").toList();
    // The first plug-in that shows parameters.
    for (int i = 1; i < entries.size() && panel->property("knobCount").toInt() == 0; ++i) {
        QMetaObject::invokeMethod(panel, "chooseValue", Q_ARG(QString, entries[i].toMap()["tag"].toString()));
        // The result is ignored on purpose: a plug-in without parameters runs into the timeout and
        // the loop tries the next one. Whether any was found is decided after the loop.
        waitFor([&] { return !panel->property("loading").toBool() && panel->property("knobCount").toInt() > 0; });
    }
    ASSERT_GT(panel->property("knobCount").toInt(), 0) << "no plug-in shows parameters: the case shows nothing";
    settle(800);
    shot("lv2-parameters");
    QQuickItem* rows = find(QStringLiteral("insert.rows"));
    QQuickItem* sections = find(QStringLiteral("insert.sections"));
    ASSERT_TRUE(rows && sections);
    // Only the part of the list inside the sections' area counts: a list 240 high with 90 of it in
    // the area gives 90 and fails.
    const QRectF list = sceneRect(rows).intersected(sceneRect(sections));
    EXPECT_GE(list.height(), 100) << "the parameter list has " << list.height() << " px in sight at " << at(sceneRect(rows));
}

INSTANTIATE_TEST_SUITE_P(Looks, SmallWindowFit, ::testing::ValuesIn(quillmar::testing::looks), lookName);
