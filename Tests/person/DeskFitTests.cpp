// The performance desk at the window's own size and at its narrowest: the guitar's neck stays playable
// under the pedalboard, every string row in sight with room for a finger.
#include "Person.h"

#include <cmath>

#include "frame/Language.h"
#include "instruments/Neck3.h"
#include "frame/StudioSkin.h"
#include "platform/defaults/Defaults.h"
#include "stage/Studio.h"

using namespace quillmar;
using namespace quillmar::person;

namespace {

class DeskFit : public InEachLook<Person> {
protected:
    // Starts the studio in the case's language and skin, at its size, on the performance desk.
    void openDesk() {
        startStudio();
        ASSERT_TRUE(sizeWindow(GetParam().narrowest)) << "the window does not take its size";
        click(QStringLiteral("studio.instruments"));
        ASSERT_TRUE(waitForItem(QStringLiteral("stageLayer"))) << "no performance desk";
        settle(1200);
    }
    // The part of `item` the window shows, in the window's coordinates.
    QRectF shown(QQuickItem* item) const {
        const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return r.intersected(QRectF(0, 0, window()->width(), window()->height()));
    }
};

}  // namespace

TEST_P(DeskFit, TheGuitarNeckStaysPlayableUnderThePedalboard) {
    openDesk();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(showGuitarBoard());
    settle(500);
    shot("pedals");
    // A board floating over the stage is put away by its button before playing.
    if (find(QStringLiteral("pedalsPopover.board"))) {
        click(QStringLiteral("pedalsButton"));
        ASSERT_TRUE(waitFor([&] { return !find(QStringLiteral("pedalsPopover.board")); })) << "the pedals stay up";
    }
    // The focus layout first, then the desk with its track lanes (where the narrow desk shows them).
    for (const bool lanes : {false, true}) {
        SCOPED_TRACE(lanes ? "with the track lanes" : "focus layout");
        if (lanes) {
            QQuickItem* layout = find(QStringLiteral("stage.layout"));
            if (!layout) continue;
            click(layout);
            settle(1200);
        }
        QQuickItem* neck = waitForItem(QStringLiteral("neck"));
        ASSERT_TRUE(neck) << "the guitar shows no neck";
        EXPECT_GE(neck->height(), instrument::playableNeck) << "the neck is too low to play string by string";
        // In sight: at once at the window's own size, by the wheel over the desk at the narrowest.
        QQuickItem* desk = find(QStringLiteral("desk"));
        ASSERT_TRUE(desk);
        const auto whole = [&] { return std::abs(shown(neck).height() - neck->height()) <= 0.5; };
        EXPECT_TRUE(GetParam().narrowest ? wheelUntil(desk, whole) : waitFor(whole))
            << "only " << shown(neck).height() << " of the neck's " << neck->height() << " px are in sight";
        shot(lanes ? "lanes" : "focus");
        // The board, when it stays on the desk, sits above the neck and never over it.
        if (QQuickItem* band = find(QStringLiteral("boardLayer"))) {
            const QRectF b = band->mapRectToScene(QRectF(0, 0, band->width(), band->height()));
            EXPECT_LE(b.bottom(), neck->mapRectToScene(QRectF(0, 0, 1, 1)).top());
        }
    }
}

// The instrument library opens on its search: typing filters at once, and Escape closes the sheet at the
// first press.
TEST_P(DeskFit, TheLibraryOpensOnItsSearchAndEscapeClosesIt) {
    openDesk();
    ASSERT_FALSE(HasFatalFailure());
    click(QStringLiteral("stage.library"));
    QQuickItem* search = waitForItem(QStringLiteral("library.search"));
    ASSERT_TRUE(search) << "the library does not open";
    EXPECT_TRUE(waitFor([&] { return search->hasActiveFocus(); })) << "the library's search does not take the keys";
    type(QStringLiteral("cello"));
    EXPECT_TRUE(waitFor([&] { return search->property("text").toString() == QStringLiteral("cello"); }))
        << "typing does not reach the search: \"" << search->property("text").toString().toStdString() << "\"";
    shot("searched");
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitFor([&] { return !find(QStringLiteral("library.search")); }))
        << "the first Escape leaves the library open";
    shot("closed");
}

// A save of the performance, and on the desk with its lanes an export, are confirmed over the desk where
// the person looks, in the session's language, whatever the layout.
TEST_P(DeskFit, SavingAndExportingThePerformanceAreConfirmedInSight) {
    openDesk();
    ASSERT_FALSE(HasFatalFailure());
    const bool english = GetParam().english;
    const auto confirmed = [&](const QString& said, const std::string& what) {
        QQuickItem* notice = nullptr;
        EXPECT_TRUE(waitFor([&] {
            notice = find(QStringLiteral("stage.notice"));
            return notice && notice->property("text").toString() == said;
        }, 2 * patience)) << what << " is confirmed nowhere in sight";  // an export renders first: a busy machine takes longer
        shot(what);
        if (notice) { EXPECT_NEAR(shown(notice).height(), notice->height(), 0.5) << what << ": the notice is cut"; }
    };
    ASSERT_TRUE(waitForItem(QStringLiteral("stage.savePerformance"))) << "the focus layout has no Save performance";
    click(QStringLiteral("stage.savePerformance"));
    confirmed(english ? QStringLiteral("Saved") : QStringLiteral("已保存"), "save-performance");

    QQuickItem* layout = find(QStringLiteral("stage.layout"));
    if (!layout) return;  // the narrow desk keeps its files in the studio
    click(layout);
    settle(800);
    // The narrow desk's file buttons scroll sideways in their strip.
    QQuickItem* exportButton = waitForItem(QStringLiteral("stage.export"));
    ASSERT_TRUE(exportButton);
    for (int turn = 0; turn < 20 && shown(exportButton).width() + 0.5 < exportButton->width(); ++turn) {
        // Over Save, its neighbour in the strip, which is in sight.
        const QPoint over = onScreen(waitForItem(QStringLiteral("stage.save")));
        xdotool({QStringLiteral("mousemove"), QString::number(over.x()), QString::number(over.y()),
                 QStringLiteral("click"), QStringLiteral("7")});
        settle(80);
    }
    settle(300);
    shot("lanes");
    click(exportButton);
    QQuickItem* mix = labelled(english ? QStringLiteral("Mix WAV") : QStringLiteral("混音 WAV"));
    ASSERT_TRUE(mix) << "the export menu offers no mix";
    settle(400);
    click(mix);
    // The panel's own Save once the panel is up: the narrow desk has a Save of its own that a busy machine
    // would otherwise offer first.
    ASSERT_TRUE(waitForItem(QStringLiteral("fileNameTextField"), 2 * patience)) << "the export shows no save panel";
    QQuickItem* save = labelled(english ? QStringLiteral("Save") : QStringLiteral("保存"));
    ASSERT_TRUE(save) << "the export's save panel has no Save";
    settle(300);
    click(save);
    confirmed(english ? QStringLiteral("Exported") : QStringLiteral("已导出"), "export");
}

// Every panel the desk opens in its sheet shows its last row in the window or scrolls to it, and Escape
// closes it. Each is opened by its word, as the desk's buttons and menus open it.
TEST_P(DeskFit, EveryStagePanelReachesItsLastRow) {
    openDesk();
    ASSERT_FALSE(HasFatalFailure());
    QQuickItem* rack = find(QStringLiteral("Rack"));
    ASSERT_TRUE(rack);
    auto* studio = qobject_cast<stage::Studio*>(rack->property("studio").value<QObject*>());
    ASSERT_TRUE(studio);
    for (const char* word : {"library", "script", "reverb", "scenes", "tone", "loop", "bars", "title", "section",
                             "chord", "bpm"}) {
        SCOPED_TRACE(word);
        const auto controls = findAll(QString());
        const std::set<QQuickItem*> before(controls.begin(), controls.end());
        studio->setSheet(word);
        ASSERT_TRUE(waitForItem(QStringLiteral("stage.sheet"))) << "no sheet";
        settle(700);
        shot(std::string("panel-") + word);
        EXPECT_EQ(outOfReach(window(), findAll(QString()), before), std::vector<std::string>())
            << "controls out of reach at " << window()->width() << "×" << window()->height();
        key(QStringLiteral("Escape"));
        EXPECT_TRUE(waitFor([&] { return studio->sheet().empty(); })) << "Escape leaves the panel open";
        if (!studio->sheet().empty()) studio->setSheet("");
        settle(300);
    }
}

// In the studio at the same size and language, a version saved from the versions card is confirmed in sight
// over the card.
TEST_P(DeskFit, SavingAVersionIsConfirmedInSightInTheStudio) {
    startStudio();
    ASSERT_TRUE(sizeWindow(GetParam().narrowest)) << "the window does not take its size";
    key(QStringLiteral("ctrl+k"));
    QQuickItem* cell = waitForItem(QStringLiteral("tool.versions"));
    ASSERT_TRUE(cell) << "the directory lists no versions";
    // The wheel over the directory's page brings the cell into sight.
    QQuickItem* page = find(QStringLiteral("tools.scroll"));
    ASSERT_TRUE(page);
    const auto inside = [&] {
        return page->mapRectToScene(QRectF(0, 0, page->width(), page->height()))
            .contains(cell->mapRectToScene(QRectF(0, 0, cell->width(), cell->height())));
    };
    ASSERT_TRUE(wheelUntil(page, inside)) << "the wheel never brings the versions into sight";
    click(cell);
    QQuickItem* snapshot = waitForItem(QStringLiteral("versions.snapshot"));
    ASSERT_TRUE(snapshot) << "the versions card does not open";
    click(snapshot);
    const QString said = GetParam().english ? QStringLiteral("Saved a project version.") : QStringLiteral("版本已存入工程库");
    QQuickItem* notice = nullptr;
    EXPECT_TRUE(waitFor([&] {
        notice = find(QStringLiteral("studio.notice"));
        return notice && notice->property("text").toString() == said;
    })) << "the saved version is confirmed nowhere in sight";
    shot("version-saved");
    if (notice) { EXPECT_NEAR(shown(notice).height(), notice->height(), 0.5) << "the notice is cut"; }
}

INSTANTIATE_TEST_SUITE_P(Sizes, DeskFit,
                         ::testing::Values(quillmar::testing::Look{"WindowSizeEnglishLight", true, "rose", false},
                                           quillmar::testing::Look{"NarrowestChineseDark", false, "candy", true}),
                         lookName);
