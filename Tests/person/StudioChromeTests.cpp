// The studio window's chrome in a person's hands, in Chinese under a dark skin and in English under a
// light one (and the toolbar in English under the skin a fresh profile opens in): the details popover opens
// once, the toolbar after resizes is the toolbar of that width, the
// footer's hint says what holds now, a tooltip goes once its control is pressed, and Redo with nothing to
// redo is seen to wait.
#include "Person.h"

#include <QColor>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/Uuid.h"
#include "document/Opus.h"

using namespace quillmar;
using namespace quillmar::person;

namespace {

class StudioChrome : public InEachLook<Person> {
protected:
    // Through the X server, as a window manager or a drag of the window's edge does: the window learns its
    // new size from the server's event, not from a call of its own.
    bool resize(int w, int h) {
        xdotool({QStringLiteral("windowsize"), QString::number(window()->winId()), QString::number(w), QString::number(h)});
        const bool taken = waitFor([&] { return window()->width() == w && window()->height() == h; });
        settle(800);
        return taken;
    }
    // The toolbar's visible controls, left to right, each with its x in the window.
    std::vector<std::pair<std::string, int>> toolbar() const {
        std::vector<std::pair<std::string, int>> out;
        QQuickItem* learn = find(QStringLiteral("studio.learn"));
        if (!learn || !learn->parentItem()) return out;
        for (QQuickItem* child : learn->parentItem()->childItems()) {
            if (!child->isVisible() || child->objectName().isEmpty()) continue;
            out.emplace_back(child->objectName().toStdString(), qRound(child->mapToScene(QPointF(0, 0)).x()));
        }
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        return out;
    }
    // The widest space between two neighbouring controls of the toolbar's left group, beyond the row's spacing.
    int widestGap() const {
        QQuickItem* learn = find(QStringLiteral("studio.learn"));
        if (!learn || !learn->parentItem()) return -1;
        std::vector<QQuickItem*> shown;
        for (QQuickItem* child : learn->parentItem()->childItems())
            if (child->isVisible() && !child->objectName().isEmpty()) shown.push_back(child);
        std::sort(shown.begin(), shown.end(), [](QQuickItem* a, QQuickItem* b) { return a->x() < b->x(); });
        const double spacing = learn->parentItem()->property("spacing").toDouble();
        int widest = 0;
        for (std::size_t i = 1; i < shown.size() && shown[i]->objectName() != QStringLiteral("studio.undo"); ++i)
            widest = std::max(widest, qRound(shown[i]->x() - shown[i - 1]->x() - shown[i - 1]->width() - spacing));
        return widest;
    }
    static std::string listed(const std::vector<std::pair<std::string, int>>& bar) {
        std::string out;
        for (const auto& [name, x] : bar) out += name + "@" + std::to_string(x) + " ";
        return out;
    }
    // The brightest pixel of `item` on screen, as luminance (0 … 255).
    int brightest(QQuickItem* item) const {
        const QImage image = pixels(item).convertToFormat(QImage::Format_ARGB32);
        int most = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                most = std::max(most, qRound(0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue()));
            }
        return most;
    }
};

}  // namespace

// The details button opens one popover, with the footer in the dock (the window's own size) and with the
// footer below the editor (a narrower window).
TEST_P(StudioChrome, DetailsOpensOnePopover) {
    startStudio();
    for (const bool below : {false, true}) {
        SCOPED_TRACE(below ? "footer below the editor" : "footer in the dock");
        ASSERT_TRUE(resize(below ? 1000 : 1380, 900)) << "the window does not take its size";
        QQuickItem* details = waitForItem(QStringLiteral("studio.details"));
        ASSERT_TRUE(details) << "no details button";
        click(details);
        const QString name = QStringLiteral("studio.detailsPopover");
        ASSERT_TRUE(waitFor([&] { return !openPopups("QQuickPopup", name).empty(); })) << "no details popover";
        settle(600);
        shot(below ? "details-below" : "details-dock");
        EXPECT_EQ(openPopups("QQuickPopup", name).size(), 1u) << "the details popover opens more than once";
        key(QStringLiteral("Escape"));
        ASSERT_TRUE(waitFor([&] { return openPopups("QQuickPopup", name).empty(); })) << "the popover stays";
    }
}

// English under the skin a fresh profile opens in as well: its header leaves the toolbar the width at which
// controls go in English.
class StudioToolbar : public StudioChrome {};

// Narrowed so that controls go and widened again, the toolbar holds the controls, at the places, of a
// window that went to the wide size at once.
TEST_P(StudioToolbar, AfterResizesIsTheToolbarOfThatWidth) {
    startStudio();
    // From the size it opens at straight to a narrower one and back: no hole where a control went, and
    // every control of the wide toolbar back.
    ASSERT_TRUE(resize(1100, 800));
    shot("opened-then-narrowed");
    EXPECT_LE(widestGap(), 1) << listed(toolbar());
    ASSERT_TRUE(resize(1600, 1000));
    EXPECT_LE(widestGap(), 1) << listed(toolbar());
    for (const char* name : {"studio.units", "studio.versions"})
        EXPECT_NE(listed(toolbar()).find(name), std::string::npos) << name << " is missing: " << listed(toolbar());
    const auto fresh = toolbar();
    ASSERT_FALSE(fresh.empty()) << "no toolbar";
    ASSERT_TRUE(resize(1380, 900));
    ASSERT_TRUE(resize(1100, 800));
    shot("narrowed");
    EXPECT_LE(widestGap(), 1) << listed(toolbar());
    ASSERT_TRUE(resize(1600, 1000));
    shot("widened");
    EXPECT_EQ(listed(toolbar()), listed(fresh));
}

// After a new project the footer no longer says that a version was saved: the version was of the project
// before, and the row shows the hint of a project at rest.
TEST_P(StudioChrome, TheFooterHintAfterANewProjectSaysWhatHoldsNow) {
    startStudio();
    ASSERT_TRUE(sizeWindow(false));
    const Uuid before = project().id;
    choose(QStringLiteral("studio.project"), QStringLiteral("project:blank"));
    ASSERT_TRUE(waitFor([&] { return project().id != before; })) << "no new project";
    // The old project was stored as a version on the way: the desk's last word is that save.
    ASSERT_EQ(QString::fromStdString(desk()->hint()), t("版本已存入工程库", "Saved a project version."));
    QQuickItem* details = waitForItem(QStringLiteral("studio.details"));
    ASSERT_TRUE(details && details->parentItem());
    settle(400);
    shot("new-project");
    EXPECT_EQ(details->parentItem()->property("hint").toString(),
              t("选择音轨与位置，双击轨名可重命名", "Select a track and position. Double-click a name to rename it."));
}

// A tooltip goes once its control is pressed: the control opens its menu, its sheet or its tool, and no
// tooltip of the control stays over what opened.
TEST_P(StudioChrome, ATooltipGoesWhenItsControlIsPressed) {
    startStudio();
    ASSERT_TRUE(sizeWindow(false));
    const auto tipsOf = [&](QQuickItem* control) {
        std::vector<QObject*> out;
        for (QObject* tip : openPopups("QQuickToolTip"))
            if (tip->property("parent").value<QQuickItem*>() == control) out.push_back(tip);
        return out;
    };
    // The layout menu, the tool directory, the blueprint (last: it stays open).
    for (const char* name : {"studio.layout", "studio.tools", "studio.blueprint"}) {
        SCOPED_TRACE(name);
        QQuickItem* control = waitForItem(QString::fromLatin1(name));
        ASSERT_TRUE(control);
        hover(control, 0.5, 0.3);
        hover(control);
        ASSERT_TRUE(waitFor([&] { return !tipsOf(control).empty(); })) << "no tooltip over the control";
        click(control, 0.4, 0.5);  // elsewhere than the pointer rests: a move to where it is never ends
        settle(800);
        shot(std::string(name) + "-pressed");
        EXPECT_TRUE(tipsOf(control).empty()) << "the tooltip stays after the press";
        if (std::string(name) != "studio.blueprint") {
            key(QStringLiteral("Escape"));
            settle(600);
        }
    }
}

// Redo with nothing to redo is dimmed as Undo is with nothing to undo, and lights up once there is a step.
TEST_P(StudioChrome, RedoWithNothingToRedoIsSeenToWait) {
    startStudio();
    ASSERT_TRUE(sizeWindow(false));
    QQuickItem* undo = find(QStringLiteral("studio.undo"));
    QQuickItem* redo = find(QStringLiteral("studio.redo"));
    ASSERT_TRUE(undo && redo);
    ASSERT_FALSE(undo->isEnabled());
    ASSERT_FALSE(redo->isEnabled());
    const int waiting = brightest(undo);
    EXPECT_LE(brightest(redo), waiting + 2) << "Redo with nothing to redo is brighter than a waiting Undo";

    // An edit taken back leaves a step to redo: the arrow lights up; redone, it waits again.
    desk()->add(0);
    ASSERT_TRUE(waitFor([&] { return undo->isEnabled(); })) << "an added track leaves nothing to undo";
    const QImage dim = pixels(redo);
    click(undo);
    ASSERT_TRUE(waitFor([&] { return redo->isEnabled(); })) << "the undo leaves nothing to redo";
    EXPECT_GT(changedShare(dim, pixels(redo)), 0.05) << "Redo looks the same with and without a step to redo";
    click(redo);
    ASSERT_TRUE(waitFor([&] { return !redo->isEnabled(); })) << "the redo leaves a step to redo";
    hover(find(QStringLiteral("studio.blueprint")));
    EXPECT_LE(brightest(redo), waiting + 2) << "Redo, redone to the end, is brighter than a waiting Undo";
    shot("redone");
}

INSTANTIATE_TEST_SUITE_P(Looks, StudioChrome, ::testing::ValuesIn(quillmar::testing::looks), lookName);
INSTANTIATE_TEST_SUITE_P(Looks, StudioToolbar,
                         ::testing::Values(quillmar::testing::looks[0], quillmar::testing::looks[1],
                                           quillmar::testing::Look{"EnglishCandy", true, "candy"}),
                         lookName);
