// The app mixer in a person's hands: the companion window on the private sound server with the test
// player playing; the pane picked from the title menu, the test output chosen in the player's row, the
// route started and restored, all by mouse, with the outcome read from the stored profiles and the
// server's metadata.
#include "Companion.h"

#include <cmath>
#include <cstring>

#include "appaudio/PlaybackProfiles3.h"
#include "frame/StudioLanguage.h"
#include "pipewire/AppAudioTests.h"
#include "pipewire/TestNode.h"
#include "platform/audio/VirtualDevices.h"
#include "support/Fits.h"
#include "support/Tools.h"

using namespace quillmar;
using namespace quillmar::person;

namespace {

// The app mixer in each look.
class StarredRow : public InEachLook<CompanionHands> {
protected:
    // The shown text item reading exactly `text`, or null.
    QQuickItem* shownText(const QString& text, QQuickItem* item = nullptr) const {
        if (!item) item = companion->contentItem();
        if (!item->isVisible()) return nullptr;
        if (item->inherits("QQuickText") && item->property("text").toString() == text) return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = shownText(text, child)) return found;
        return nullptr;
    }
};

class AppMixerByHand : public CompanionHands {
protected:
    QString status() const {
        auto* text = shown(QStringLiteral("status.") + pipewiretest::testPlayerId);
        return text ? text->property("text").toString() : QString();
    }
    static bool routeKeys() {
        auto meta = quillmar::testing::runTool({"pw-metadata", "-n", "default"});
        return meta.output().find(std::string(platform::playbackRoutePrefix)) != std::string::npos;
    }
};

}  // namespace

TEST_F(AppMixerByHand, ChooseTheOutputRouteThePlayerAndRestoreIt) {
    const bool english = frame::StudioLanguage::shared().english();
    const auto words = [english](const char* zh, const char* en) { return QString::fromUtf8(english ? en : zh); };
    // The test player's desktop entry, and the stored profiles, in a data folder of the test's own.
    pipewiretest::TestApplications apps;
    pipewiretest::TestNode out("quillmar-test-out");
    pipewiretest::TestPlayer player(440, 0.5);

    open();

    // The app mixer, from the title's pane menu; the player shows once the server sees it playing.
    press(waitShown(QStringLiteral("audio.workspaceTitle")));
    press(waitShown(QStringLiteral("audio.pane.playback")));
    const QString id = QString::fromLatin1(pipewiretest::testPlayerId);
    ASSERT_TRUE(waitShown(QStringLiteral("player.") + id)) << "the test player has no row";
    EXPECT_EQ(status(), words("未接管", "Not routed"));
    shot("appmixer-listed");

    // The test output, from the row's menu.
    press(shown(QStringLiteral("output.") + id));
    press(waitShown(QStringLiteral("device.") + id + QStringLiteral(".quillmar-test-out")));
    ASSERT_TRUE(waitFor([&] { return status() == words("就绪", "Ready"); })) << status().toStdString();
    ASSERT_TRUE(waitFor([&] {
        return quillmar::testing::readAll(appaudio::PlaybackProfiles3::defaultLocation()).find("quillmar-test-out") !=
               std::string::npos;
    })) << "the chosen output is not stored";

    // Route: the player goes through its route, then comes back.
    press(shown(QStringLiteral("audio.playback.route.") + id));
    ASSERT_TRUE(waitFor([&] { return status() == words("已接管", "Active"); })) << status().toStdString();
    EXPECT_TRUE(routeKeys());
    shot("appmixer-routed");

    // Over the route button its tooltip says what a press does now. Pressed, it goes; with the pointer
    // over the button again it says what a press does after the route ended, never the text from before.
    QQuickItem* route = shown(QStringLiteral("audio.playback.route.") + id);
    QQuickItem* name = shown(QStringLiteral("name.") + id);
    ASSERT_TRUE(route && name);
    QObject* tip = nullptr;
    for (QObject* attached : route->parentItem()->findChildren<QObject*>())
        if (QByteArray(attached->metaObject()->className()).contains("ToolTipAttached"))
            tip = attached->property("toolTip").value<QObject*>();
    ASSERT_TRUE(tip);
    const auto overAgain = [&] {
        hover(name);
        hover(route, 0.55);
    };
    const auto tipShown = [&] { return tip->property("visible").toBool(); };
    overAgain();
    ASSERT_TRUE(waitFor(tipShown)) << "no tooltip over the route button";
    const QString routed = tip->property("text").toString();
    EXPECT_FALSE(routed.isEmpty());
    const auto rowTip = [&] { return shown(QStringLiteral("player.") + id)->property("row").toMap().value("routeTooltip").toString(); };
    EXPECT_EQ(routed, rowTip()) << "the tooltip opened with the text from before the route";
    press(route);
    EXPECT_TRUE(waitFor([&] { return !tipShown(); })) << "the tooltip stays after the press";
    ASSERT_TRUE(waitFor([&] { return status() == words("就绪", "Ready"); })) << status().toStdString();
    overAgain();
    EXPECT_TRUE(waitFor([&] { return tipShown() && tip->property("text").toString() != routed; }))
        << "the tooltip still reads \"" << tip->property("text").toString().toStdString() << "\" after the route ended";
    shot("appmixer-restored-tooltip");
    EXPECT_TRUE(waitFor([&] { return !routeKeys(); }));
    shot("appmixer-restored");
}

// The player's effect rack: choosing an effect from "Add effect" closes the menu with the effect in the
// rack, and the rack's list is as tall as its rows, so the mixer below starts right after it.
TEST_F(AppMixerByHand, AnAddedEffectClosesItsMenuAndTheRackHoldsJustItsRows) {
    pipewiretest::TestApplications apps;
    pipewiretest::TestPlayer player(440, 0.5);
    open();
    press(waitShown(QStringLiteral("audio.workspaceTitle")));
    press(waitShown(QStringLiteral("audio.pane.playback")));
    const QString id = QString::fromLatin1(pipewiretest::testPlayerId);
    ASSERT_TRUE(waitShown(QStringLiteral("player.") + id)) << "the test player has no row";

    press(shown(QStringLiteral("effects.") + id));
    ASSERT_TRUE(waitShown(QStringLiteral("rackPanel.") + id));
    press(waitShown(QStringLiteral("addEffect.") + id));
    QQuickItem* eq = waitShown(QStringLiteral("add.eq"));
    ASSERT_TRUE(eq) << "the add menu does not open";
    press(eq);
    ASSERT_TRUE(waitShown(QStringLiteral("effectRow.eq")));
    EXPECT_TRUE(waitFor([&] { return !shown(QStringLiteral("add.compressor")); }))
        << "the add menu stays open after its choice";
    shot("effect-added");

    // The list holds its one row and nothing more.
    QQuickItem* list = shown(QStringLiteral("effectList.") + id);
    QQuickItem* row = shown(QStringLiteral("effectRow.eq"));
    ASSERT_TRUE(list && row);
    EXPECT_TRUE(waitFor([&] { return std::abs(list->height() - row->height()) < 1; }))
        << "the list is " << list->height() << " tall for a row of " << row->height();

    // The second effect comes from the same menu, which again closes.
    press(shown(QStringLiteral("addEffect.") + id));
    QQuickItem* compressor = waitShown(QStringLiteral("add.compressor"));
    ASSERT_TRUE(compressor);
    press(compressor);
    ASSERT_TRUE(waitShown(QStringLiteral("effectRow.compressor")));
    EXPECT_TRUE(waitFor([&] { return !shown(QStringLiteral("add.compressor")) && !shown(QStringLiteral("add.eq")); }))
        << "the add menu stays open after its last choice";
}

// Starred rows line up with the others: the favourite the mixer starts with (waiting for its app, which
// says more under its name) and a starred player beside an unstarred one. At the window's own size and at
// its smallest every row's star, name, status, volume, output and route start where the first row's do,
// each whole inside the window, and the column titles stand apart.
TEST_P(StarredRow, LinesUpWithTheOtherRowsInsideTheWindow) {
    pipewiretest::TestApplications apps;
    pipewiretest::TestPlayer player(440, 0.2);
    pipewiretest::TestPlayer other(660, 0.2, 30, {}, pipewiretest::otherPlayerId);
    ASSERT_NO_FATAL_FAILURE(open());
    press(waitShown(QStringLiteral("audio.workspaceTitle")));
    press(waitShown(QStringLiteral("audio.pane.playback")));
    const QStringList players{QString::fromLatin1(pipewiretest::testPlayerId), QString::fromLatin1(pipewiretest::otherPlayerId)};
    for (const QString& id : players) ASSERT_TRUE(waitShown(QStringLiteral("player.") + id)) << id.toStdString() << " has no row";
    press(waitShown(QStringLiteral("audio.playback.favorite.") + players[0]));
    ASSERT_TRUE(waitFor([&] {
        auto* row = shown(QStringLiteral("player.") + players[0]);
        return row && row->property("row").toMap().value("favoriteSymbol").toString() == QStringLiteral("star.fill");
    })) << "the star did not take";
    std::vector<QQuickItem*> rows;
    shownAll(QStringLiteral("player."), rows);
    ASSERT_GT(rows.size(), players.size()) << "no favourite waiting for its app";
    QStringList ids;
    for (QQuickItem* row : rows) ids << row->objectName().mid(int(std::strlen("player.")));

    for (const QSize size : {QSize(880, 436), companion->minimumSize()}) {
        companion->resize(size);
        ASSERT_TRUE(waitFor([&] { return companion->size() == size; }));
        settle(300);
        shot(size == companion->minimumSize() ? "starred-small" : "starred");
        const auto left = [](QQuickItem* item) { return item ? item->mapToScene(QPointF(0, 0)).x() : -1000.0; };
        for (const char* part : {"audio.playback.favorite.", "name.", "status.", "mute.", "output.", "audio.playback.route."}) {
            const double first = left(shown(QString::fromLatin1(part) + ids[0]));
            for (const QString& id : ids) {
                QQuickItem* item = shown(QString::fromLatin1(part) + id);
                EXPECT_NEAR(left(item), first, 0.5) << part << id.toStdString() << " at " << size.width() << "×" << size.height();
                EXPECT_EQ(quillmar::testing::clipped(item), "") << size.width() << "×" << size.height();
            }
        }
        // The column titles stand apart, each whole.
        QQuickItem* application = shownText(t("应用", "Application"));
        QQuickItem* volume = shownText(t("音量", "Volume"));
        ASSERT_TRUE(application && volume);
        EXPECT_LE(application->mapToScene(QPointF(application->width(), 0)).x(), left(volume))
            << "the column titles overlap at " << size.width() << "×" << size.height();
        for (QQuickItem* title : {application, volume}) EXPECT_EQ(quillmar::testing::clipped(title), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Looks, StarredRow, ::testing::ValuesIn(quillmar::testing::looks), lookName);
