// The audio companion's window in a person's hands: the routing workspace in the companion window over
// the private sound server, a bus added and the patch saved as a preset from the toolbar's menu, all by
// mouse and keys, with the outcome read from the stored presets; then the window's own close button.
// And the companion at rest: it makes no connections to the sound server while nothing changes, and
// still reads the applications again when another program's stream comes.
#include "Companion.h"
#include "Person.h"

#include "pipewire/AppAudioTests.h"
#include "support/GraphLog.h"
#include "support/Tools.h"
#include "companion/AudioCompanion3.h"
#include "platform/defaults/Defaults.h"
#include "routing/LoopPresets3.h"

using namespace quillmar;
using namespace quillmar::person;

namespace {

class CompanionByHand : public Person {
protected:
    QQuickWindow* companion = nullptr;

    QQuickItem* shown(const QString& name, QQuickItem* item = nullptr) const {
        if (!item) item = companion->contentItem();
        if (!item->isVisible()) return nullptr;
        if (item->objectName() == name) return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = shown(name, child)) return found;
        return nullptr;
    }
    QQuickItem* submenu(const QString& name, QQuickItem* item = nullptr) const {
        if (!item) item = companion->contentItem();
        if (!item->isVisible()) return nullptr;
        if (auto* sub = item->property("subMenu").value<QObject*>(); sub && sub->objectName() == name) return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = submenu(name, child)) return found;
        return nullptr;
    }
    // The item once it is shown and has come to rest: a menu that opens slides and fades in, and a click
    // during that lands beside it, however long a loaded machine takes to draw it.
    QQuickItem* waitShown(const QString& name) const {
        QQuickItem* found = nullptr;
        QRectF last;
        waitFor([&] {
            found = shown(name);
            if (!found) return false;
            const QRectF now(found->mapToGlobal(QPointF(0, 0)), QSizeF(found->width(), found->height()));
            const bool still = now == last && effectiveOpacity(found) == 1.0;
            last = now;
            return still;
        });
        return found;
    }
    static double effectiveOpacity(QQuickItem* item) {
        double o = 1;
        for (; item; item = item->parentItem()) o *= item->opacity();
        return o;
    }
    void press(QQuickItem* item) {
        ASSERT_NE(item, nullptr);
        const QPointF centre = item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2));
        clickAt(centre.toPoint());
        settle(300);
    }
};

}  // namespace

TEST_F(CompanionByHand, AddABusSaveItAsAPresetAndClose) {
    std::error_code ignored;
    std::filesystem::remove(routing::LoopPresets3::file(), ignored);
    quillmar::companion::AudioCompanion3 app(platform::defaults(), quillmar::companion::AudioCompanion3::Options{});
    ASSERT_TRUE(app.start());
    companion = app.window();
    ASSERT_TRUE(companion);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(companion, patience));
    ASSERT_TRUE(waitShown(QStringLiteral("audio.workspace")));
    // The window holds the workspace: its title row and the welcome card of an untouched patch.
    ASSERT_TRUE(waitShown(QStringLiteral("audio.welcome")));
    EXPECT_TRUE(shown(QStringLiteral("studio.titleBar")));
    EXPECT_TRUE(shown(QStringLiteral("audio.workspaceTitle")));
    shot("companion-welcome");

    press(waitShown(QStringLiteral("audio.more")));
    press(waitShown(QStringLiteral("audio.addBus")));
    ASSERT_TRUE(waitShown(QStringLiteral("LoopCanvas3")));  // the canvas's placeholder

    press(waitShown(QStringLiteral("audio.more")));
    QQuickItem* presets = nullptr;
    ASSERT_TRUE(waitFor([&] { return (presets = submenu(QStringLiteral("audio.presets"))) != nullptr; }));
    press(presets);
    press(waitShown(QStringLiteral("audio.savePreset")));
    QQuickItem* field = waitShown(QStringLiteral("audio.saveName"));
    ASSERT_TRUE(field);
    press(field);
    type(QStringLiteral("Podcast"));
    shot("companion-save");
    press(waitShown(QStringLiteral("audio.saveConfirm")));
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(routing::LoopPresets3::file()); }));
    const std::string stored = quillmar::testing::readAll(routing::LoopPresets3::file());
    EXPECT_NE(stored.find("Podcast"), std::string::npos);
    EXPECT_NE(stored.find("Mix 2"), std::string::npos);

    // The title row's close button closes the idle window (and, with no tray here, asks to quit).
    press(waitShown(QStringLiteral("studio.close")));
    EXPECT_TRUE(waitFor([&] { return !companion->isVisible(); }));
    std::filesystem::remove(routing::LoopPresets3::file(), ignored);
}

namespace {

class CompanionAtRest : public CompanionHands {
protected:
    // One turn of the companion's own clock: its event loop runs for as long as its wait for the graph
    // to settle, then the graph answers a round trip of the log's, so whatever the companion asked of the
    // server before has been heard. A busy machine slows these turns as it slows the companion.
    static void turn(quillmar::testing::GraphLog& log) {
        settle(150);
        ASSERT_TRUE(log.roundtrip()) << "the sound server stopped answering";
    }
    // Turns until the companion's clients have stayed as they are for `quiet` turns in a row, at most
    // `limit` turns: what it does as it starts (reading the devices and the applications) is over.
    static void rest(quillmar::testing::GraphLog& log, int quiet, int limit) {
        int still = 0;
        for (int i = 0; i < limit && still < quiet; ++i) {
            const auto before = log.counts();
            ASSERT_NO_FATAL_FAILURE(turn(log));
            const auto after = log.counts();
            still = after.clientsAdded == before.clientsAdded && after.clientsRemoved == before.clientsRemoved ? still + 1 : 0;
        }
    }
};

}  // namespace

// Nothing routed, nothing touched: over many turns of its clock the companion adds no client to the graph
// and removes none (it neither reads the graph again on its own reads nor polls it). Another program's
// stream still makes it read the applications again, once, and it then rests again.
TEST_F(CompanionAtRest, MakesNoConnectionsWhileNothingChangesAndStillSeesANewApp) {
    pipewiretest::TestApplications apps;
    quillmar::testing::GraphLog log;
    ASSERT_TRUE(log.ready()) << "no registry of the test's own";
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_TRUE(waitFor([&] { return app->session().readyToEdit() && !app->session().inputs().empty(); }));
    ASSERT_NO_FATAL_FAILURE(rest(log, 5, 40));

    log.reset();
    for (int i = 0; i < 20; ++i) ASSERT_NO_FATAL_FAILURE(turn(log));
    auto counts = log.counts();
    EXPECT_EQ(counts.clientsAdded, 0) << "connections made at rest; " << counts.globalsRemoved << " globals removed";
    EXPECT_EQ(counts.clientsRemoved, 0) << "connections dropped at rest";
    shot("companion-at-rest");

    // A player starts: the companion finds it with no Refresh.
    pipewiretest::TestPlayer player(440, 0.2);
    const auto listed = [&] {
        const auto& running = app->session().apps();
        return std::any_of(running.begin(), running.end(), [](const auto& a) { return a.id == pipewiretest::testPlayerId; });
    };
    EXPECT_TRUE(waitFor(listed)) << "the new player was not found";

    // Having read it, the companion rests again: its own read is no change to read again for.
    ASSERT_NO_FATAL_FAILURE(rest(log, 5, 40));
    log.reset();
    for (int i = 0; i < 20; ++i) ASSERT_NO_FATAL_FAILURE(turn(log));
    counts = log.counts();
    EXPECT_EQ(counts.clientsAdded, 0) << "connections made at rest with a player running";
    EXPECT_EQ(counts.clientsRemoved, 0) << "connections dropped at rest with a player running";
}
