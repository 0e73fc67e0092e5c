// The app mixer hosted by name over a real routing session, a fake sound server and a route driver that
// does nothing: its main areas, the row controls driven by mouse, the poll and screenshots.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QQmlListReference>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "appaudio/PlaybackProfiles3.h"
#include "appaudio/PlaybackRack3.h"
#include "companion/AppMixerView3.h"
#include "frame/MotionTable3.h"
#include "frame/PlaybackFloat3.h"
#include "frame/StudioLanguage.h"
#include "SessionFixture.h"
#include "frame_gui/Scene.h"
#include "platform/appicons/fake/FakeDesktopEntries.h"
#include "platform/audio/VirtualDevices.h"
#include "platform/audio/fake/FakeAudio.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "routing/LoopPresets3.h"
#include "routing/LoopSession3.h"
#include "support/Screens.h"

namespace fs = std::filesystem;

namespace quillmar::companion {
namespace {

using test::Mixer;
using test::waitFor;
using quillmar::testing::Scene;

// Runs the events until a precise timer of `ms` started now has fired: every precise timer started before
// it with no longer a wait has fired by then too, however late a busy machine runs them.
bool passed(int ms) {
    auto fired = std::make_shared<bool>(false);
    QTimer::singleShot(ms, Qt::PreciseTimer, [fired] { *fired = true; });
    return waitFor([&] { return *fired; });
}

TEST_F(Mixer, MainAreaFollowsTheDesk) {
    open();
    auto scene = sheet();
    auto* view = scene->root()->findChild<QObject*>(QStringLiteral("appMixerView"));
    ASSERT_NE(view, nullptr);
    // No favourite is stored and none of the default favourites is installed: nothing to list.
    ASSERT_TRUE(waitFor([&] { return view->property("mainArea").toString() == "welcome"; }))
        << view->property("mainArea").toString().toStdString() << " apps " << session->playback().apps().size()
        << " scanning " << session->playback().scanning() << " watching " << session->playback().watching()
        << " polling " << view->property("polling").toBool();
    EXPECT_NE(item(*scene, "welcomeRefresh"), nullptr);
    // "Refresh" lists the devices again, then the applications.
    play({{"mpv", "mpv Media Player"}, {"vlc", "VLC media player"}});
    device(9, "usb-dac", "USB DAC", "Audio/Sink", {"FL", "FR"});
    publish();
    click(*scene, item(*scene, "welcomeRefresh"));
    ASSERT_TRUE(waitFor([&] { return view->property("mainArea").toString() == "list"; }));
    EXPECT_TRUE(waitFor([&] {
        for (const auto& o : session->outputs())
            if (o.id == "usb-dac") return true;
        return false;
    })) << "the new device is not listed";
    EXPECT_TRUE(rowsShown(*scene, 2));
    EXPECT_EQ(item(*scene, "name.vlc")->property("text").toString(), "VLC media player");
    EXPECT_EQ(item(*scene, "appMixerFooter")->property("text").toString().isEmpty(), false);
    EXPECT_EQ(item(*scene, "routingStatus"), nullptr);  // idle: no routing bar
}

TEST_F(Mixer, RowControlsSelectFirstThenEditOnce) {
    play({{"mpv", "mpv Media Player"}, {"vlc", "VLC media player"}});
    open();
    auto scene = sheet();
    ASSERT_TRUE(rowsShown(*scene, 2));
    auto& desk = session->playback();
    desk.select("mpv");
    auto* vlc = desk.profile("vlc");
    ASSERT_NE(vlc, nullptr);

    // Mute on a row that is not selected: the row is selected, then one edit mutes it.
    click(*scene, item(*scene, "mute.vlc"));
    EXPECT_EQ(desk.selected(), vlc);
    EXPECT_TRUE(vlc->profile().muted);
    EXPECT_TRUE(desk.target().canUndo);
    vlc->history(false);
    EXPECT_FALSE(vlc->profile().muted);

    // A fader click is one drag: one undo step whatever the moves, and the gain follows the pointer.
    desk.select("mpv");
    auto* fader = item(*scene, "fader.vlc");
    ASSERT_NE(fader, nullptr);
    const QPoint start = fader->mapToScene(QPointF(fader->width() * 0.9, 13)).toPoint();
    QTest::mousePress(&scene->view(), Qt::LeftButton, {}, start);
    for (int i = 1; i <= 6; ++i) QTest::mouseMove(&scene->view(), start - QPoint(int(fader->width() * 0.1) * i, 0), 10);
    QTest::mouseRelease(&scene->view(), Qt::LeftButton, {}, start - QPoint(int(fader->width() * 0.6), 0));
    scene->settle(40);
    EXPECT_EQ(desk.selected(), vlc);
    const double moved = vlc->profile().gain;
    EXPECT_LT(moved, 0.5);
    EXPECT_EQ(item(*scene, "readout.vlc")->property("text").toString(),
              QStringLiteral("%1%").arg(std::lround(moved * 100)));
    vlc->history(false);
    EXPECT_DOUBLE_EQ(vlc->profile().gain, 1.0);
    EXPECT_FALSE(desk.target().canUndo);
}

// A change elsewhere in the desk while a fader is held keeps the row and its drag: one step in all.
TEST_F(Mixer, ADragSurvivesOtherChanges) {
    play({{"mpv", "mpv Media Player"}, {"vlc", "VLC media player"}});
    open();
    auto scene = sheet();
    ASSERT_TRUE(rowsShown(*scene, 2));
    auto& desk = session->playback();
    auto* mpv = desk.profile("mpv");
    auto* fader = item(*scene, "fader.mpv");
    ASSERT_NE(fader, nullptr);
    const QPoint start = fader->mapToScene(QPointF(fader->width() * 0.9, 13)).toPoint();
    QTest::mousePress(&scene->view(), Qt::LeftButton, {}, start);
    QTest::mouseMove(&scene->view(), start - QPoint(20, 0), 10);
    desk.setNotice(QStringLiteral("Something else changed."));
    scene->settle(20);
    EXPECT_EQ(item(*scene, "fader.mpv"), fader);  // the same row, not a new one
    for (int i = 2; i <= 5; ++i) QTest::mouseMove(&scene->view(), start - QPoint(20 * i, 0), 10);
    QTest::mouseRelease(&scene->view(), Qt::LeftButton, {}, start - QPoint(100, 0));
    scene->settle(30);
    EXPECT_LT(mpv->profile().gain, 0.9);
    mpv->history(false);
    EXPECT_DOUBLE_EQ(mpv->profile().gain, 1.0);
    EXPECT_FALSE(mpv->canStep(false));
}

TEST_F(Mixer, FavouriteIsStoredAndResetIsItsOwnStep) {
    play({{"mpv", "mpv Media Player"}, {"vlc", "VLC media player"}});
    open();
    auto scene = sheet();
    ASSERT_TRUE(rowsShown(*scene, 2));
    click(*scene, item(*scene, "audio.playback.favorite.vlc"));
    const auto stored = prefs.list(appaudio::PlaybackDesk3::favoriteKey);
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 1u);
    EXPECT_EQ(std::get<std::string>((*stored)[0]), "vlc");

    // The context menu's Reset on a row whose gain was changed brings the default back as one step.
    auto* mpv = session->playback().profile("mpv");
    session->playback().select("mpv");
    mpv->edit([](appaudio::PlaybackProfile3& p) { p.gain = 0.3; });
    click(*scene, item(*scene, "name.mpv"), Qt::RightButton);
    auto* reset = item(*scene, "reset.mpv");
    ASSERT_NE(reset, nullptr);
    click(*scene, reset);
    EXPECT_DOUBLE_EQ(mpv->profile().gain, 1.0);
    mpv->history(false);
    EXPECT_DOUBLE_EQ(mpv->profile().gain, 0.3);
}

TEST_F(Mixer, ChoosingAnOutputSelectsAndStoresTheDevice) {
    play({{"mpv", "mpv Media Player"}});
    open();
    auto scene = sheet();
    ASSERT_TRUE(rowsShown(*scene, 1));
    auto* view = scene->root()->findChild<AppMixerView3*>(QStringLiteral("appMixerView"));
    ASSERT_NE(view, nullptr);
    const auto rows = view->rows();
    ASSERT_EQ(rows.size(), 1);
    QStringList offered;
    for (const auto& d : rows[0].toMap()["devices"].toList()) offered << d.toMap()["name"].toString();
    EXPECT_EQ(offered, (QStringList{"Speakers", "USB Headphones"}));
    view->choose(QStringLiteral("mpv"), QStringLiteral("headset"));
    QCoreApplication::processEvents();
    EXPECT_EQ(session->playback().profile("mpv")->profile().outputUID, "headset");
    scene->settle(30);
    EXPECT_EQ(view->rows()[0].toMap()["outputSymbol"].toString(), "headphones");
}

// With no stereo device left, a choice that went offline can still be cleared, from the menu, in one step.
TEST_F(Mixer, AnOfflineChoiceClearsWhenNoDeviceIsOffered) {
    play({{"mpv", "mpv Media Player"}});
    open();
    auto scene = sheet();
    ASSERT_TRUE(rowsShown(*scene, 1));
    auto* rack = session->playback().profile("mpv");
    click(*scene, item(*scene, "output.mpv"));
    EXPECT_FALSE(item(*scene, "clear.mpv")->isEnabled());  // nothing chosen
    EXPECT_EQ(item(*scene, "noDevices.mpv"), nullptr);
    QTest::keyClick(&scene->view(), Qt::Key_Escape);
    rack->edit([](appaudio::PlaybackProfile3& p) { p.outputUID = "headset"; });
    graph.nodes.clear();
    publish();
    session->refresh();
    ASSERT_TRUE(waitFor([&] { return session->outputs().empty(); }));
    scene->settle(30);
    EXPECT_EQ(item(*scene, "output.mpv")->property("text").toString(), "Offline");
    click(*scene, item(*scene, "output.mpv"));
    ASSERT_NE(item(*scene, "noDevices.mpv"), nullptr);
    ASSERT_TRUE(item(*scene, "clear.mpv")->isEnabled());
    click(*scene, item(*scene, "clear.mpv"));
    EXPECT_EQ(rack->profile().outputUID, "");
    rack->history(false);
    EXPECT_EQ(rack->profile().outputUID, "headset");
}

TEST_F(Mixer, APickedFileThatIsNoApplicationIsTheDesksNotice) {
    play({{"mpv", "mpv Media Player"}});
    open();
    auto scene = sheet();
    ASSERT_TRUE(rowsShown(*scene, 1));
    auto* view = scene->root()->findChild<AppMixerView3*>(QStringLiteral("appMixerView"));
    const auto favourites = prefs.list(appaudio::PlaybackDesk3::favoriteKey);
    view->imported(QStringLiteral("/nowhere/not-an-app.desktop"));
    scene->settle(30);
    auto* notice = item(*scene, "appMixerNotice");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->property("text").toString(), "Choose an installed player or browser.");
    EXPECT_EQ(prefs.list(appaudio::PlaybackDesk3::favoriteKey), favourites);
}

TEST_F(Mixer, PollsOnlyWhileShown) {
    play({{"mpv", "mpv Media Player"}});
    open();
    auto scene = sheet();
    auto* view = scene->root()->findChild<AppMixerView3*>(QStringLiteral("appMixerView"));
    ASSERT_TRUE(rowsShown(*scene, 1));
    EXPECT_TRUE(view->polling());
    scene->root()->setProperty("shown", false);
    scene->settle(20);
    EXPECT_FALSE(view->polling());
    scene->root()->setProperty("shown", true);
    scene->settle(20);
    EXPECT_TRUE(view->polling());
}

// The item of that name under `item`, visible or not.
QQuickItem* under(QQuickItem* item, const QString& name) {
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = under(child, name)) return found;
    return nullptr;
}

// A routed row's playback note bobs, drawn only as often as it moves, and a hidden window stops both the
// note and the poll: nothing steps or asks while nobody can see it. Shown again, both go on.
TEST_F(Mixer, ARoutedRowsNoteBobsWhileShownAndRestsWhileTheWindowIsHidden) {
    play({{"mpv", "mpv Media Player"}});
    open();
    auto scene = sheet();
    auto* view = scene->root()->findChild<AppMixerView3*>(QStringLiteral("appMixerView"));
    ASSERT_TRUE(rowsShown(*scene, 1));
    auto& desk = session->playback();
    auto* mpv = desk.profile("mpv");
    desk.select("mpv");
    mpv->edit([](appaudio::PlaybackProfile3& p) { p.outputUID = "speakers"; });
    session->redirect(mpv);
    ASSERT_TRUE(waitFor([&] {
        auto s = desk.states().find("mpv");
        return s != desk.states().end() && s->second == appaudio::PlaybackDesk3::State::playing;
    })) << session->message();
    QQuickItem* note = nullptr;
    ASSERT_TRUE(waitFor([&] {
        auto* player = item(*scene, "player.mpv");
        note = player ? under(player, QStringLiteral("playbackNote")) : nullptr;
        return note && note->isVisible();
    })) << "the routed row shows no playback note";
    QObject* ticker = nullptr;
    for (QObject* child : note->children())
        if (QByteArray(child->metaObject()->className()).contains("Timer")) ticker = child;
    ASSERT_NE(ticker, nullptr);

    // Past its rise the note keeps moving, each step as long as the bob needs.
    ASSERT_TRUE(waitFor([&] { return note->property("elapsed").toDouble() > frame::PlaybackFloat3::rise; }));
    QSignalSpy steps(note, SIGNAL(elapsedChanged()));
    ASSERT_TRUE(waitFor([&] { return steps.count() >= 3; })) << "the note stopped bobbing";
    EXPECT_TRUE(ticker->property("running").toBool());
    EXPECT_EQ(ticker->property("interval").toInt(),
              std::lround(1000 * frame::PlaybackFloat3::step(frame::PlaybackFloat3::rise, true)));

    scene->view().hide();
    QCoreApplication::processEvents();
    EXPECT_FALSE(note->isVisible()) << "the hidden window's note still runs";
    EXPECT_FALSE(ticker->property("running").toBool());
    EXPECT_FALSE(view->polling()) << "the hidden window still polls";
    steps.clear();
    ASSERT_TRUE(passed(3 * ticker->property("interval").toInt()));
    EXPECT_EQ(steps.count(), 0) << "the note stepped in a hidden window";

    scene->view().show();
    EXPECT_TRUE(waitFor([&] { return view->polling(); })) << "the shown window does not poll again";
    EXPECT_TRUE(waitFor([&] { return note->isVisible() && steps.count() >= 2; })) << "the note does not come back";
}

// The poll's rules with a short wait: a tick asks only when due, the next wait starts after the refresh
// ends (never two at once), and a stop drops the refresh still under way.
TEST(PlayerPoll, WaitsForEachRefreshAndStops) {
    PlayerPoll3 poll;
    bool due = false;
    int started = 0;
    int inFlight = 0;
    int most = 0;
    int asked = 0;  // each tick asks whether it is due
    std::function<void()> pending;
    poll.start([&] {
                   ++asked;
                   return due;
               },
               [&](std::function<void()> done) {
                   ++started;
                   most = std::max(most, ++inFlight);
                   pending = [&, done] {
                       --inFlight;
                       done();
                   };
               },
               20);
    ASSERT_TRUE(waitFor([&] { return asked >= 3; }));
    EXPECT_EQ(started, 0);  // not due: nothing asked
    due = true;
    ASSERT_TRUE(waitFor([&] { return started == 1; }));
    const int askedOnce = asked;
    ASSERT_TRUE(passed(60));
    EXPECT_EQ(started, 1);  // the first refresh is still out: no second one
    EXPECT_EQ(asked, askedOnce);
    auto finish = std::exchange(pending, {});
    finish();
    ASSERT_TRUE(waitFor([&] { return started == 2; }));
    EXPECT_EQ(most, 1);
    poll.stop();
    finish = std::exchange(pending, {});
    finish();  // the dropped refresh ends after the stop: no further tick
    const int askedAtStop = asked;
    ASSERT_TRUE(passed(60));
    EXPECT_EQ(started, 2);
    EXPECT_EQ(asked, askedAtStop);
    EXPECT_FALSE(poll.running());
}

TEST_F(Mixer, RackPanelAddsMovesBypassesRemovesAndResets) {
    play({{"mpv", "mpv Media Player"}});
    open();
    auto scene = sheet();
    ASSERT_TRUE(rowsShown(*scene, 1));
    auto* rack = session->playback().profile("mpv");
    click(*scene, item(*scene, "effects.mpv"));
    ASSERT_TRUE(waitFor([&] { return item(*scene, "rackPanel.mpv") != nullptr; }));
    EXPECT_EQ(session->playback().effectsID(), std::optional<std::string>("mpv"));
    // Nothing in the chain: no reset, no bypass all, and the add menu offers both kinds in order.
    EXPECT_EQ(item(*scene, "resetApp.mpv"), nullptr);
    EXPECT_EQ(item(*scene, "bypassAll.mpv"), nullptr);
    click(*scene, item(*scene, "addEffect.mpv"));
    ASSERT_NE(item(*scene, "add.eq"), nullptr);
    ASSERT_NE(item(*scene, "add.compressor"), nullptr);
    click(*scene, item(*scene, "add.compressor"));
    ASSERT_EQ(rack->profile().inserts.size(), 1u);
    // One insert: its move tool is off; the menu now offers only the EQ.
    ASSERT_NE(item(*scene, "move.compressor"), nullptr);
    EXPECT_FALSE(item(*scene, "move.compressor")->isEnabled());
    click(*scene, item(*scene, "addEffect.mpv"));
    EXPECT_EQ(item(*scene, "add.compressor"), nullptr);
    click(*scene, item(*scene, "add.eq"));
    using Insert = appaudio::PlaybackProfile3::Insert;
    EXPECT_EQ(rack->profile().inserts, (std::vector<Insert>{Insert::compressor, Insert::eq}));
    // Both in: the header reads "Signal chain" and the add menu goes.
    EXPECT_EQ(item(*scene, "addEffect.mpv"), nullptr);
    click(*scene, item(*scene, "move.compressor"));
    EXPECT_EQ(rack->profile().inserts, (std::vector<Insert>{Insert::eq, Insert::compressor}));
    // The rows slide to their new places; the next press is on the row where it comes to rest.
    ASSERT_TRUE(waitFor([&] { return item(*scene, "effectRow.eq")->y() == 0; }));
    click(*scene, item(*scene, "bypass.eq"));
    EXPECT_TRUE(rack->profile().eq.bypassed);
    click(*scene, item(*scene, "bypassAll.mpv"));
    EXPECT_TRUE(rack->profile().bypassed);

    // A threshold drag is one step, and its readout keeps the C format.
    const auto steps = [&] { int n = 0; while (rack->canStep(false)) { rack->history(false); ++n; } return n; };
    auto* threshold = item(*scene, "control.compressor.0");
    ASSERT_NE(threshold, nullptr);
    const QPoint p = threshold->mapToScene(QPointF(threshold->width() * 0.2, 13)).toPoint();
    QTest::mousePress(&scene->view(), Qt::LeftButton, {}, p);
    for (int i = 1; i <= 5; ++i) QTest::mouseMove(&scene->view(), p + QPoint(4 * i, 0), 10);
    QTest::mouseRelease(&scene->view(), Qt::LeftButton, {}, p + QPoint(20, 0));
    scene->settle(30);
    const double db = rack->profile().compressor.thresholdDB;
    EXPECT_NE(db, -18);
    EXPECT_EQ(item(*scene, "readout.compressor.0")->property("text").toString().toStdString(),
              (db < 0 ? "-" : "") + std::to_string(std::lround(std::abs(db))) + " dB");
    click(*scene, item(*scene, "remove.eq"));
    EXPECT_EQ(rack->profile().inserts, (std::vector<Insert>{Insert::compressor}));
    click(*scene, item(*scene, "resetApp.mpv"));
    EXPECT_TRUE(rack->profile().inserts.empty());
    EXPECT_FALSE(rack->profile().bypassed);
    // Every change above was its own step: add, add, move, bypass, bypass all, the drag, remove, reset.
    EXPECT_EQ(steps(), 8);
}

// Each rack holds both effects, so an opened one makes the list taller than the panel.
struct Scrolling : Mixer {
    void tallRacks() {
        auto& desk = session->playback();
        desk.scan();
        ASSERT_TRUE(waitFor([&] { return desk.profile("spotify") != nullptr; }));
        for (const char* id : {"mpv", "vlc", "spotify"})
            desk.profile(id)->edit([](appaudio::PlaybackProfile3& p) {
                p.inserts = {appaudio::PlaybackProfile3::Insert::eq, appaudio::PlaybackProfile3::Insert::compressor};
            });
    }
    static AppMixerView3* view(Scene& scene) { return scene.root()->findChild<AppMixerView3*>(QStringLiteral("appMixerView")); }
    static QQuickItem* list(Scene& scene) { return item(scene, QStringLiteral("appMixerList")); }
    // Where the list stands with that row's middle at its own middle.
    static double centred(Scene& scene, const QString& id) {
        auto* l = list(scene);
        auto* row = item(scene, QStringLiteral("player.") + id)->parentItem()->parentItem();  // the whole entry, rack included
        const double middle = row->y() + row->height() / 2 - l->height() / 2;
        return std::clamp(middle, 0.0, l->property("contentHeight").toDouble() - l->height());
    }
};

TEST_F(Scrolling, OnlyTheLatestOpenedRackScrollsAndAlongItsCurve) {
    play({{"mpv", "mpv Media Player"}, {"vlc", "VLC media player"}, {"spotify", "Spotify"}});
    open();
    tallRacks();
    auto scene = sheet();
    ASSERT_TRUE(rowsShown(*scene, 3));
    QSignalSpy scrolls(view(*scene), &AppMixerView3::scrollTo);
    auto& desk = session->playback();
    QElapsedTimer since;
    desk.toggleEffects("vlc");
    QCoreApplication::processEvents();
    // Started before the latest open, so a slow machine only makes the wait look longer.
    since.start();
    desk.toggleEffects("spotify");
    ASSERT_TRUE(waitFor([&] { return scrolls.count() > 0; }));
    EXPECT_GE(since.elapsed(), 250);
    ASSERT_TRUE(passed(appMixPanel::scrollDelayMS(false)));
    ASSERT_EQ(scrolls.count(), 1);
    EXPECT_EQ(scrolls[0][0].toString(), "player.spotify");
    EXPECT_TRUE(scrolls[0][1].toBool());
    const double target = centred(*scene, "spotify");
    EXPECT_GT(target, 50);  // the list really moves
    EXPECT_TRUE(waitFor([&] { return std::abs(list(*scene)->property("contentY").toDouble() - target) <= 1; }))
        << list(*scene)->property("contentY").toDouble() << ", not " << target;

    // The animation follows the scroll's own curve, (0.28, 0.12) and (0.22, 1.0): slow in, then fast.
    for (const auto& [progress, fraction] : std::vector<std::pair<double, double>>{
             {0, 0}, {0.1, 0.0894}, {0.25, 0.4078}, {0.5, 0.8136}, {0.75, 0.9637}, {1, 1}}) {
        SCOPED_TRACE(progress);
        EXPECT_NEAR(view(*scene)->scrollCurve(progress), fraction, 1e-3);
    }

    // Closed again: nothing to scroll to.
    desk.toggleEffects("spotify");
    ASSERT_TRUE(passed(appMixPanel::scrollDelayMS(false)));
    EXPECT_EQ(scrolls.count(), 1);
}

TEST_F(Scrolling, ReducedMotionScrollsAtOnceAndTheEmbeddedListNever) {
    play({{"mpv", "mpv Media Player"}, {"vlc", "VLC media player"}, {"spotify", "Spotify"}});
    open();
    tallRacks();
    {
        auto scene = sheet();
        ASSERT_TRUE(rowsShown(*scene, 3));
        view(*scene)->setReduced(true);
        QSignalSpy scrolls(view(*scene), &AppMixerView3::scrollTo);
        session->playback().toggleEffects("spotify");
        scene->settle(30);
        ASSERT_EQ(scrolls.count(), 1);
        EXPECT_FALSE(scrolls[0][1].toBool());
        scene->settle(30);
        EXPECT_NEAR(list(*scene)->property("contentY").toDouble(), centred(*scene, "spotify"), 1);
        session->playback().toggleEffects("spotify");
    }
    auto scene = sheet(false);
    ASSERT_TRUE(rowsShown(*scene, 3));
    QSignalSpy scrolls(view(*scene), &AppMixerView3::scrollTo);
    session->playback().toggleEffects("spotify");
    ASSERT_TRUE(passed(appMixPanel::scrollDelayMS(false)));
    EXPECT_EQ(scrolls.count(), 0);
    EXPECT_EQ(list(*scene)->property("contentY").toDouble(), 0);
}

TEST_F(Mixer, TheRackRevealsAndStaysWhileItFadesOut) {
    play({{"mpv", "mpv Media Player"}});
    open();
    auto scene = sheet();
    ASSERT_TRUE(rowsShown(*scene, 1));
    // The fades move only on this clock: a busy machine cannot end one before its pose is read.
    testing::AnimationClock clock([&] { scene->grab(); });
    session->playback().toggleEffects("mpv");
    QCoreApplication::processEvents();
    auto* panel = item(*scene, "rackPanel.mpv");
    ASSERT_NE(panel, nullptr);
    auto* holder = panel->parentItem()->parentItem();
    EXPECT_LT(holder->opacity(), 1);
    ASSERT_TRUE(clock.runUntil([&] { return holder->opacity() == 1; }));
    session->playback().toggleEffects("mpv");
    QCoreApplication::processEvents();
    EXPECT_NE(item(*scene, "rackPanel.mpv"), nullptr);  // still fading
    ASSERT_TRUE(clock.runUntil([&] { return item(*scene, "rackPanel.mpv") == nullptr; }));
}

// Reduced motion for one block, given back however the block ends.
struct ReducedMotion {
    explicit ReducedMotion(bool on) { frame::MotionTable3::shared()->setReduced(on); }
    ~ReducedMotion() { frame::MotionTable3::shared()->setReduced(false); }
};

// Any item of that name, shown or not (a faded-out wash is hidden).
QQuickItem* anyItem(Scene& scene, const QString& name) {
    QCoreApplication::processEvents();
    return Scene::search(scene.view().contentItem(), name);
}

double liftAlpha(Scene& scene, const QString& id) {
    auto* lift = anyItem(scene, QStringLiteral("hoverLift.") + id);
    return lift ? lift->property("color").value<QColor>().alphaF() : -1;
}

void hoverOver(Scene& scene, QQuickItem* target) {
    const QPoint p = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    QTest::mouseMove(&scene.view(), p);
}

// The animation of that name among an item's behaviours and transitions. Their animations are made when
// first run: look after the change.
QObject* motionNamed(QObject* holder, const char* name) {
    for (QObject* c : holder->children()) {
        if (c->inherits("QQuickBehavior")) {
            auto* a = c->property("animation").value<QObject*>();
            if (a && a->objectName() == QLatin1String(name)) return a;
        }
        if (c->inherits("QQuickTransition")) {
            QQmlListReference list(c, "animations");
            for (qsizetype i = 0; i < list.count(); ++i)
                if (list.at(i)->objectName() == QLatin1String(name)) return list.at(i);
        }
    }
    return nullptr;
}

// The tooltip attached to `holder`, or to the tip laid over it.
QObject* toolTipOf(QQuickItem* holder) {
    const auto attachedTo = [](QObject* object) -> QObject* {
        for (QObject* attached : object->children())
            if (QByteArray(attached->metaObject()->className()).contains("ToolTipAttached")) return attached;
        return nullptr;
    };
    if (QObject* own = attachedTo(holder)) return own;
    for (QQuickItem* child : holder->childItems())
        if (QObject* over = attachedTo(child)) return over;
    return nullptr;
}

// The selected row's wash fades in along the selection curve while the previous one fades out; the lift
// under the pointer follows it along the press curve. Under reduced motion, and embedded for the lift,
// both change at once.
TEST_F(Mixer, TheRowWashAndLiftFollowTheirCurves) {
    play({{"mpv", "mpv Media Player"}, {"vlc", "VLC media player"}});
    open();
    auto& desk = session->playback();
    {
        auto scene = sheet();
        ASSERT_TRUE(rowsShown(*scene, 2));
        // The fades move only on this clock: a busy machine cannot end one before its pose is read.
        testing::AnimationClock clock([&] { scene->grab(); });
        desk.select("mpv");
        auto* mpvWash = anyItem(*scene, "selectionWash.mpv");
        auto* vlcWash = anyItem(*scene, "selectionWash.vlc");
        ASSERT_NE(mpvWash, nullptr);
        ASSERT_NE(vlcWash, nullptr);
        ASSERT_TRUE(clock.runUntil([&] { return mpvWash->opacity() == 1 && vlcWash->opacity() == 0; }));
        EXPECT_FALSE(vlcWash->isVisible());
        auto* washMotion = motionNamed(vlcWash, "selectionWashMotion");
        ASSERT_NE(washMotion, nullptr);
        EXPECT_EQ(washMotion->property("kind").toString(), "selection");
        EXPECT_EQ(washMotion->property("duration").toInt(), frame::MotionTable3::shared()->duration("selection"));

        desk.select("vlc");
        QCoreApplication::processEvents();
        EXPECT_LT(vlcWash->opacity(), 1);
        EXPECT_GT(mpvWash->opacity(), 0);  // still fading out
        EXPECT_TRUE(mpvWash->isVisible());
        ASSERT_TRUE(clock.runUntil([&] { return vlcWash->opacity() == 1 && mpvWash->opacity() == 0; }));

        EXPECT_EQ(liftAlpha(*scene, "mpv"), 0);
        hoverOver(*scene, item(*scene, "name.mpv"));
        QCoreApplication::processEvents();
        EXPECT_LT(liftAlpha(*scene, "mpv"), 0.04);
        auto* liftMotion = motionNamed(anyItem(*scene, "hoverLift.mpv"), "hoverLiftMotion");
        ASSERT_NE(liftMotion, nullptr);
        EXPECT_EQ(liftMotion->property("kind").toString(), "press");
        EXPECT_TRUE(clock.runUntil([&] { return std::abs(liftAlpha(*scene, "mpv") - 0.045) < 0.002; })) << liftAlpha(*scene, "mpv");

        // Reduced motion: the wash and the lift jump.
        ReducedMotion reduced(true);
        desk.select("mpv");
        QCoreApplication::processEvents();
        EXPECT_EQ(mpvWash->opacity(), 1);
        EXPECT_EQ(vlcWash->opacity(), 0);
        hoverOver(*scene, item(*scene, "name.vlc"));
        QCoreApplication::processEvents();
        EXPECT_NEAR(liftAlpha(*scene, "vlc"), 0.045, 0.002);
        EXPECT_EQ(liftAlpha(*scene, "mpv"), 0);
    }
    // Embedded: no wash at all, and the lift jumps.
    auto scene = sheet(false);
    ASSERT_TRUE(rowsShown(*scene, 2));
    EXPECT_EQ(anyItem(*scene, "selectionWash.mpv")->opacity(), 0);
    EXPECT_FALSE(anyItem(*scene, "selectionWash.mpv")->isVisible());
    hoverOver(*scene, item(*scene, "name.vlc"));
    QCoreApplication::processEvents();
    EXPECT_NEAR(liftAlpha(*scene, "vlc"), 0.045, 0.002);
}

// A route that settles while another row is selected: its own rack ends the switch, and the row shows the
// new state at once, not at the next refresh.
TEST_F(Mixer, ARouteSettlingWhileAnotherRowIsSelectedShowsAtOnce) {
    play({{"mpv", "mpv Media Player"}, {"vlc", "VLC media player"}});
    open();
    auto scene = sheet();
    ASSERT_TRUE(rowsShown(*scene, 2));
    auto& desk = session->playback();
    auto* mpv = desk.profile("mpv");
    desk.select("mpv");
    mpv->edit([](appaudio::PlaybackProfile3& p) { p.outputUID = "speakers"; });
    const auto shown = [&](const char* key) {
        return item(*scene, "player.mpv")->property("row").toMap().value(QString::fromLatin1(key));
    };
    const auto state = [&] {
        auto s = desk.states().find("mpv");
        return s == desk.states().end() ? std::optional<appaudio::PlaybackDesk3::State>() : s->second;
    };
    session->redirect(mpv);
    desk.select("vlc");
    ASSERT_TRUE(waitFor([&] { return state() == appaudio::PlaybackDesk3::State::playing; })) << session->message();
    ASSERT_FALSE(mpv->transitioning());
    QCoreApplication::processEvents();
    EXPECT_EQ(shown("routeTooltip").toString().toStdString(), "Restore output");
    EXPECT_FALSE(shown("transitioning").toBool());
    EXPECT_TRUE(item(*scene, "fader.mpv")->property("kitEnabled").toBool());

    // Stopping from the other row's selection comes back the same way; a tooltip asked for over the route
    // button, still waiting out its delay (held long here, so the route changes inside it), opens with
    // the new state, not the one of the moment it was asked for.
    auto* mpvRoute = item(*scene, "audio.playback.route.mpv");
    ASSERT_NE(mpvRoute, nullptr);
    QObject* asked = toolTipOf(mpvRoute->parentItem());
    ASSERT_NE(asked, nullptr);
    asked->setProperty("delay", 3'600'000);
    hoverOver(*scene, mpvRoute);
    auto* shownTip = asked->property("toolTip").value<QObject*>();
    ASSERT_NE(shownTip, nullptr);
    ASSERT_TRUE(waitFor([&] { return shownTip->property("text").toString() == "Restore output"; }));
    ASSERT_FALSE(shownTip->property("visible").toBool()) << "the tip did not wait";
    desk.stop("mpv");
    ASSERT_TRUE(waitFor([&] { return !state(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(shown("routeTooltip").toString().toStdString(), "Route this app. Stopping may restore the speakers.");
    EXPECT_EQ(shownTip->property("text").toString(), "Route this app. Stopping may restore the speakers.")
        << "the waiting tip would open with the old state";
    EXPECT_TRUE(item(*scene, "fader.mpv")->property("kitEnabled").toBool());

    // A disabled route button (no output chosen) still says why under the pointer.
    auto* vlcRoute = item(*scene, "audio.playback.route.vlc");
    ASSERT_NE(vlcRoute, nullptr);
    EXPECT_FALSE(vlcRoute->isEnabled());
    hoverOver(*scene, vlcRoute);
    scene->settle(30);
    auto* tip = toolTipOf(vlcRoute->parentItem());
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(waitFor([&] { return tip->property("visible").toBool(); }));
    EXPECT_EQ(tip->property("text").toString(), "Route this app. Stopping may restore the speakers.");
}

// Effects added, removed and reordered in an open rack: a new row fades in, a removed one fades out where
// it stood and then the rest slide up, and a move slides both rows, along the selection curve; under
// reduced motion every change is at once.
TEST_F(Mixer, TheRackAnimatesItsInserts) {
    using Insert = appaudio::PlaybackProfile3::Insert;
    play({{"mpv", "mpv Media Player"}});
    open();
    auto scene = sheet();
    ASSERT_TRUE(rowsShown(*scene, 1));
    // Animations move only on this clock from here, and each frame is drawn (which lays the list out):
    // each pose is read at a known time.
    testing::AnimationClock clock([&] { scene->grab(); });
    auto* rack = session->playback().profile("mpv");
    const auto edit = [&](const std::function<void(appaudio::PlaybackProfile3&)>& change) {
        rack->edit(change);
        QCoreApplication::processEvents();
        scene->grab();
    };
    edit([](appaudio::PlaybackProfile3& p) { p.inserts = {Insert::eq}; });
    session->playback().toggleEffects("mpv");
    ASSERT_TRUE(waitFor([&] { return item(*scene, "rackPanel.mpv") != nullptr; }));
    clock.run(600);
    // The opened chain is there at once: no row of it fades in by itself.
    auto* eq = anyItem(*scene, "effectRow.eq");
    ASSERT_NE(eq, nullptr);
    EXPECT_EQ(eq->opacity(), 1);

    edit([](appaudio::PlaybackProfile3& p) { p.inserts = {Insert::eq, Insert::compressor}; });
    auto* add = motionNamed(anyItem(*scene, "effectList.mpv"), "insertAddMotion");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->property("kind").toString(), "selection");
    auto* compressor = anyItem(*scene, "effectRow.compressor");
    ASSERT_NE(compressor, nullptr);
    EXPECT_LT(compressor->opacity(), 1);
    EXPECT_EQ(anyItem(*scene, "effectRow.eq"), eq);  // the same row, kept
    clock.run(48);
    EXPECT_GT(compressor->opacity(), 0);  // on its way, not there at once
    EXPECT_LT(compressor->opacity(), 1);
    ASSERT_TRUE(clock.runUntil([&] { return compressor->opacity() == 1; }));
    clock.run(300);
    const double second = compressor->y();
    EXPECT_GT(second, eq->y());

    // Moved: both rows slide to the other's place.
    edit([](appaudio::PlaybackProfile3& p) { std::reverse(p.inserts.begin(), p.inserts.end()); });
    clock.run(48);
    EXPECT_GT(compressor->y(), 1);
    EXPECT_LT(compressor->y(), second - 1);
    ASSERT_TRUE(clock.runUntil([&] { return compressor->y() == 0 && std::abs(eq->y() - second) < 0.5; }))
        << compressor->y() << " " << eq->y();

    // Removed: the row stays while it fades, then the next one slides up.
    edit([](appaudio::PlaybackProfile3& p) { p.remove(Insert::compressor); });
    clock.run(48);
    EXPECT_NE(anyItem(*scene, "effectRow.compressor"), nullptr);
    EXPECT_GT(eq->y(), 1);
    ASSERT_TRUE(clock.runUntil([&] { return anyItem(*scene, "effectRow.compressor") == nullptr && eq->y() == 0; }))
        << eq->y();
    EXPECT_EQ(anyItem(*scene, "effectRow.eq"), eq);

    // Reduced motion: added, moved and removed at once, with no animation time passing.
    ReducedMotion reduced(true);
    edit([](appaudio::PlaybackProfile3& p) { p.inserts = {Insert::compressor, Insert::eq}; });
    compressor = anyItem(*scene, "effectRow.compressor");
    ASSERT_NE(compressor, nullptr);
    EXPECT_EQ(compressor->opacity(), 1);
    EXPECT_EQ(compressor->y(), 0);
    EXPECT_NEAR(eq->y(), second, 0.5);
    edit([](appaudio::PlaybackProfile3& p) { p.remove(Insert::compressor); });
    EXPECT_EQ(anyItem(*scene, "effectRow.compressor"), nullptr);
    EXPECT_EQ(eq->y(), 0);
}

// The output menu's look in both forms: the companion window's ink capsule that lifts with the row, its
// device symbol and chevron (a lock while routed), the embedded base capsule with the menu's arrow, and a
// tooltip that also explains a locked menu.
TEST_F(Mixer, TheOutputMenuTakesItsFormsLook) {
    play({{"mpv", "mpv Media Player"}, {"vlc", "VLC media player"}});
    open();
    auto& desk = session->playback();
    appaudio::PlaybackRack3* mpv = nullptr;
    const auto alpha = [](QQuickItem* i, const char* p) { return i->property(p).value<QColor>().alphaF(); };
    {
        auto scene = sheet(true, QStringLiteral("sky"));
        ASSERT_TRUE(rowsShown(*scene, 2));
        mpv = desk.profile("mpv");
        ASSERT_NE(mpv, nullptr);
        mpv->edit([](appaudio::PlaybackProfile3& p) { p.outputUID = "speakers"; });
        scene->settle(30);
        auto* output = item(*scene, "output.mpv");
        auto* fill = anyItem(*scene, "outputFill.mpv");
        ASSERT_NE(output, nullptr);
        ASSERT_NE(fill, nullptr);
        EXPECT_EQ(output->height(), 30);
        EXPECT_EQ(output->property("leftPadding").toDouble(), 10);
        EXPECT_EQ(output->property("rightPadding").toDouble(), 10);
        EXPECT_EQ(fill->property("radius").toDouble(), 10);
        EXPECT_NEAR(alpha(fill, "color"), 0.055, 0.003);
        EXPECT_NE(item(*scene, "outputSymbol.mpv"), nullptr);
        EXPECT_EQ(item(*scene, "outputIndicator.mpv"), nullptr);
        EXPECT_EQ(item(*scene, "outputLabel.mpv")->property("text").toString(), "Speakers");
        EXPECT_EQ(item(*scene, "outputLabel.mpv")->property("elide").toInt(), int(Qt::ElideMiddle));
        // With a destination the label is in full ink, without one in the quiet colour.
        const QColor strong = item(*scene, "outputLabel.mpv")->property("color").value<QColor>();
        const QColor quiet = item(*scene, "outputLabel.vlc")->property("color").value<QColor>();
        EXPECT_EQ(item(*scene, "outputLabel.vlc")->property("text").toString(), "Choose output");
        EXPECT_NE(strong, quiet);
        EXPECT_EQ(strong.alphaF(), 1);
        // Over the row, the capsule lifts.
        hoverOver(*scene, item(*scene, "name.mpv"));
        scene->settle(30);
        EXPECT_NEAR(alpha(fill, "color"), 0.09, 0.003);

        // Routed, the menu is locked: the lock replaces the chevron and the tooltip still answers.
        auto* chevron = item(*scene, "outputTrailing.mpv");
        ASSERT_NE(chevron, nullptr);
        EXPECT_EQ(chevron->property("name").toString(), "chevron.up.chevron.down");
        mpv->setOutputLocked(true);
        scene->settle(30);
        EXPECT_FALSE(output->isEnabled());
        EXPECT_EQ(chevron->property("name").toString(), "lock.fill");
        hoverOver(*scene, output);
        scene->settle(30);
        auto* tip = toolTipOf(output->parentItem());
        ASSERT_NE(tip, nullptr);
        EXPECT_TRUE(waitFor([&] { return tip->property("visible").toBool(); }));
        EXPECT_EQ(tip->property("text").toString(), "Speakers · Restore first to change output");
        mpv->setOutputLocked(false);
    }
    auto scene = sheet(false, QStringLiteral("classic"));
    ASSERT_TRUE(rowsShown(*scene, 2));
    auto* output = item(*scene, "output.mpv");
    auto* fill = anyItem(*scene, "outputFill.mpv");
    EXPECT_EQ(output->height(), 30);
    EXPECT_EQ(output->property("leftPadding").toDouble(), 8);
    EXPECT_EQ(fill->property("radius").toDouble(), 9);
    EXPECT_NEAR(alpha(fill, "color"), 0.55, 0.003);
    hoverOver(*scene, item(*scene, "name.mpv"));
    scene->settle(30);
    EXPECT_NEAR(alpha(fill, "color"), 0.55, 0.003);  // no lift embedded
    EXPECT_EQ(item(*scene, "outputSymbol.mpv"), nullptr);
    EXPECT_EQ(item(*scene, "outputTrailing.mpv"), nullptr);
    EXPECT_NE(item(*scene, "outputIndicator.mpv"), nullptr);
    EXPECT_EQ(toolTipOf(output->parentItem())->property("text").toString(), "Speakers");
    EXPECT_EQ(toolTipOf(item(*scene, "output.vlc")->parentItem())->property("text").toString(), "Choose a stereo output");
    mpv->setOutputLocked(true);
    scene->settle(30);
    EXPECT_EQ(item(*scene, "outputIndicator.mpv"), nullptr);  // no arrow on a locked menu
    mpv->setOutputLocked(false);
}

TEST_F(Mixer, WhileTheRouteSwitchesTheVolumeRackAndResetAreOffAndAProblemShows) {
    play({{"mpv", "mpv Media Player"}});
    open();
    auto scene = sheet();
    ASSERT_TRUE(rowsShown(*scene, 1));
    auto* rack = session->playback().profile("mpv");
    session->playback().toggleEffects("mpv");
    scene->settle(60);
    rack->edit([](appaudio::PlaybackProfile3& p) { p.gain = 0.5; });
    rack->setTransitioning(true);
    scene->settle(30);
    EXPECT_FALSE(item(*scene, "fader.mpv")->property("kitEnabled").toBool());
    EXPECT_FALSE(item(*scene, "rackLoader.mpv")->isEnabled());
    auto* view = scene->root()->findChild<AppMixerView3*>(QStringLiteral("appMixerView"));
    view->reset(QStringLiteral("mpv"));
    view->setGain(QStringLiteral("mpv"), 0.2);
    view->toggleMute(QStringLiteral("mpv"));
    EXPECT_EQ(rack->profile().gain, 0.5);
    EXPECT_FALSE(rack->profile().muted);
    rack->setTransitioning(false);
    scene->settle(30);
    EXPECT_TRUE(item(*scene, "fader.mpv")->property("kitEnabled").toBool());
    EXPECT_TRUE(item(*scene, "rackLoader.mpv")->isEnabled());

    // A change the locked output refuses shows the rack's problem under the row.
    EXPECT_EQ(item(*scene, "problem.mpv"), nullptr);
    rack->setOutputLocked(true);
    rack->edit([](appaudio::PlaybackProfile3& p) { p.outputUID = "headset"; });
    scene->settle(30);
    ASSERT_FALSE(rack->error().isEmpty());
    ASSERT_NE(item(*scene, "problem.mpv"), nullptr);
    EXPECT_GT(item(*scene, "player.mpv")->height(), 72);
}

TEST_F(Mixer, Screens) {
    play({{"mpv", "mpv Media Player"}, {"vlc", "VLC media player"}, {"spotify", "Spotify"}});
    open();
    // One row routed onto a chosen output with its rack open.
    auto& desk = session->playback();
    desk.scan();
    ASSERT_TRUE(waitFor([&] { return desk.profile("vlc") != nullptr; }));
    desk.select("vlc");
    desk.selected()->edit([](appaudio::PlaybackProfile3& p) {
        p.outputUID = "speakers";
        p.inserts = {appaudio::PlaybackProfile3::Insert::eq};
        p.eq.lowDB = 3.1;
    });
    session->redirect(desk.selected());
    ASSERT_TRUE(waitFor([&] {
        auto s = desk.states().find("vlc");
        return s != desk.states().end() && s->second == appaudio::PlaybackDesk3::State::playing;
    })) << session->message();
    desk.toggleEffects("vlc");
    for (const bool english : {false, true}) {
        testing::English language(english);
        for (const char* skin : {"candy", "classic", "sky"}) {
            for (const bool standalone : {true, false}) {
                auto scene = sheet(standalone, QString::fromLatin1(skin));
                ASSERT_TRUE(rowsShown(*scene, 3));
                scene->settle(120);
                const QImage image = scene->grab();
                EXPECT_GT(testing::colours(image), 40);
                testing::save(image, QStringLiteral("companion-appmixer-%1-%2-%3")
                                         .arg(standalone ? "window" : "embedded", skin, english ? "en" : "zh"));
            }
        }
    }
}

}  // namespace
}  // namespace quillmar::companion
