/*
 * These tests cover the quick menu from its layout arithmetic and wording up to the view that
 * offers its commands. The first group calls the quickMenu functions with plain values or a
 * LoopEdits3, where bus changes produce a new patch that is then committed to the history.
 * QuickMenuDesk runs the route list and the stop command against a desk. The QuickMenuView tests
 * install bundle settings or replace the process launcher, then check which items the menu offers
 * and what opening the studio starts.
 */
#include "companion/AudioQuickMenuModel3.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <cerrno>
#include <filesystem>

#include "DeskFixture.h"
#include "companion/LoginItem3.h"
#include "companion/QuickMenuView3.h"
#include "updater/UpdaterSettings3.h"
#include "quillmar/AppIds.h"
#include "routing/LoopEdits3.h"
#include "support/CommaLocale.h"
#include "updater/BundleInfo3.h"

namespace quillmar::companion {
namespace {

using namespace quickMenu;
using updater::FixedBundle3;
namespace keys = updater::bundleKeys;

TEST(QuickMenu, Heights) {
    EXPECT_EQ(routesHeight(0), 0);
    // Each route takes 68 and the list stops growing at two, so a third route leaves the height at
    // 136.
    EXPECT_EQ(routesHeight(1), 68);
    EXPECT_EQ(routesHeight(2), 136);
    EXPECT_EQ(routesHeight(3), 136);
    // The first count weighs 42 and the second 38, plus a fixed 10: 2 * 42 + 3 * 38 + 10 = 208.
    // Four and three would come to 292, but the height is held at 242.
    EXPECT_EQ(capturedHeight(2, 3), 208);
    EXPECT_EQ(capturedHeight(4, 3), 242);
    EXPECT_EQ(capturedHeight(1, 0), 52);
}

TEST(QuickMenu, BusRows) {
    testing::CommaLocale comma;
    // Without a decimal comma in force, the readouts below could not show that they keep the point
    // whatever the C locale says, so the test stops here.
    ASSERT_TRUE(comma.active()) << comma.output();
    // Zero carries a plus sign as well, and values are cut to one decimal.
    EXPECT_EQ(busReadout(0), "+0.0 dB");
    EXPECT_EQ(busReadout(-6), "-6.0 dB");
    EXPECT_EQ(busReadout(3.14), "+3.1 dB");
    EXPECT_EQ(muteTitle("Mix", true, true), "Mix · Unmute");
    EXPECT_EQ(muteTitle("Mix", false, false), "Mix · 静音");

    struct Case {
        bool owns, closing;
        routing::LoopSession3::Phase phase;
        bool ready, enabled;
    };
    // Ownership is required and closing rules the rows out, even while routing runs. Beyond that,
    // a running session is enough by itself, an idle one must also be ready, and a starting one is
    // refused.
    const std::vector<Case> cases{
        {true, false, routing::LoopSession3::Phase::running, false, true},   // edits go live while routing runs
        {true, false, routing::LoopSession3::Phase::idle, true, true},
        {true, false, routing::LoopSession3::Phase::idle, false, false},     // idle with takes held
        {true, false, routing::LoopSession3::Phase::starting, false, false},
        {false, false, routing::LoopSession3::Phase::running, true, false},
        {true, true, routing::LoopSession3::Phase::running, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.owns << c.closing << int(c.phase) << c.ready);
        EXPECT_EQ(busEnabled(c.owns, c.closing, c.phase, c.ready), c.enabled);
    }
}

TEST(QuickMenu, HeaderLinksAndHistory) {
    // The active flag replaces the source summary; the summary is passed through unchanged when
    // nothing is active.
    EXPECT_EQ(headerDetail(true, "2 sources", true), "Audio active");
    EXPECT_EQ(headerDetail(true, "2 sources", false), "音频使用中");
    EXPECT_EQ(headerDetail(false, "2 sources", true), "2 sources");

    auto plain = links(false);
    EXPECT_EQ(plain[0], (Link3{{"音频路由", "Routing"}, "point.3.connected.trianglepath.dotted", routing::LoopSession3::Pane::canvas}));
    EXPECT_EQ(plain[1], (Link3{{"应用混音", "App mixer"}, "slider.horizontal.3", routing::LoopSession3::Pane::playback}));
    // With takes to review, the first link changes its words and symbol but still leads to the
    // canvas pane.
    EXPECT_EQ(links(true)[0], (Link3{{"查看录音", "Review takes"}, "waveform", routing::LoopSession3::Pane::canvas}));

    EXPECT_EQ(undoLabel("mpv", true), "mpv · Undo");
    EXPECT_EQ(redoLabel("mpv", false), "mpv · 重做");
}

TEST(QuickMenu, MoreOptions) {
    using Item = MoreItem3;
    struct Case {
        bool standalone, studio;
        Login3 login;
        std::vector<Item> items;
    };
    // An embedded menu offers just Quit, even with a studio known and login enabled. Standalone
    // menus add the login item and a divider, put the studio first when there is one, and show the
    // approval item only when approval is outstanding.
    const std::vector<Case> cases{
        {false, true, Login3::enabled, {Item::quit}},
        {true, false, Login3::notRegistered, {Item::login, Item::divider, Item::quit}},
        {true, true, Login3::enabled, {Item::openStudio, Item::login, Item::divider, Item::quit}},
        {true, false, Login3::requiresApproval, {Item::login, Item::allowLogin, Item::divider, Item::quit}},
    };
    for (const auto& c : cases) EXPECT_EQ(moreItems(c.standalone, c.studio, c.login), c.items);
    EXPECT_TRUE(loginShownOn(Login3::enabled));
    // A login item still waiting for approval is displayed as on, so the switch does not fall back
    // while the user has yet to allow it.
    EXPECT_TRUE(loginShownOn(Login3::requiresApproval));
    EXPECT_FALSE(loginShownOn(Login3::notRegistered));
    EXPECT_FALSE(loginShownOn(Login3::notFound));
}

TEST(QuickMenu, StandaloneOnlyForTheCompanionOnlyBundle) {
    struct Case {
        const char* what;
        FixedBundle3::Keys keys;
        bool standalone;
    };
    const std::string companion = appIds::companion;
    const std::string studio = appIds::studio;
    // Standalone needs both the companion's id and a Boolean true. The text "true" and the integer
    // 1 are written with explicit types to show that neither is converted, and a value of the
    // wrong type counts the same as a missing one.
    const std::vector<Case> cases{
        {"companion id, audio-only true", {{std::string(keys::identifier), companion}, {std::string(keys::audioOnly), true}}, true},
        {"--audio from the studio", {{std::string(keys::identifier), studio}, {std::string(keys::audioOnly), false}}, false},
        {"studio id with the key", {{std::string(keys::identifier), studio}, {std::string(keys::audioOnly), true}}, false},
        {"key false", {{std::string(keys::identifier), companion}, {std::string(keys::audioOnly), false}}, false},
        {"key missing", {{std::string(keys::identifier), companion}}, false},
        {"key not a Boolean", {{std::string(keys::identifier), companion}, {std::string(keys::audioOnly), std::string("true")}}, false},
        {"key a number", {{std::string(keys::identifier), companion}, {std::string(keys::audioOnly), std::int64_t(1)}}, false},
        {"id missing", {{std::string(keys::audioOnly), true}}, false},
        {"id not a text", {{std::string(keys::identifier), true}, {std::string(keys::audioOnly), true}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(standalone(FixedBundle3(c.keys)), c.standalone);
    }
}

TEST(QuickMenu, BusEditsAndDrags) {
    routing::LoopEdits3 edits;
    auto p = edits.patch;
    // A fresh patch already has one bus, so the added one sits at index 1. With one input
    // connected to each bus, the height below is 84 + 76 + 10 = 170.
    p.graph.buses.push_back(routing::LoopBus3::make("Monitor"));
    p.connect(routing::LoopSource3::input(0), p.graph.buses[0].id);
    p.connect(routing::LoopSource3::input(1), p.graph.buses[1].id);
    edits.edit(p, false);
    EXPECT_EQ(capturedHeight(edits.patch.graph), 42 * 2 + 38 * 2 + 10);
    // The id is kept because the edit functions find a bus by id, not by its place in the list.
    const Uuid monitor = edits.patch.graph.buses[1].id;

    // This returns a changed copy. The patch in edits stays as it was until edit() is called with
    // the result, as the mute check further on relies on.
    auto next = withBusGain(edits.patch, monitor, -6);
    EXPECT_EQ(next.graph.buses[1].gainDB, -6);
    EXPECT_EQ(next.graph.buses[0].gainDB, 0);
    EXPECT_EQ(withBusGain(edits.patch, Uuid::make(), -6), edits.patch);  // the bus went meanwhile
    next = withBusMuteFlipped(edits.patch, monitor);
    EXPECT_TRUE(next.graph.buses[1].muted);
    EXPECT_FALSE(withBusMuteFlipped(next, monitor).graph.buses[1].muted);

    // One drag, one step.
    const auto steps = edits.history.ledger.past.size();
    busDrag(edits, true, true);
    for (double db : {-1.0, -2.0, -3.0}) edits.edit(withBusGain(edits.patch, monitor, db), true);
    busDrag(edits, false, true);
    EXPECT_EQ(edits.history.ledger.past.size(), steps + 1);

    // A drag that begins while the rows are disabled opens no group: each change is its own step.
    busDrag(edits, true, false);
    edits.edit(withBusGain(edits.patch, monitor, -4), false);
    edits.edit(withBusGain(edits.patch, monitor, -5), false);
    busDrag(edits, false, false);
    // One step from the grouped drag plus two separate changes makes three. Ending a drag that
    // opened no group adds nothing.
    EXPECT_EQ(edits.history.ledger.past.size(), steps + 3);
}

struct QuickMenuDesk : test::DeskFixture {};

TEST_F(QuickMenuDesk, RoutesInByteOrderAndStopAll) {
    // The apps are scanned and routed with "vlc" first, so the expected order can come only from
    // sorting by id.
    scan({{"vlc", "VLC media player"}, {"mpv", "mpv Media Player"}});
    route("vlc");
    route("mpv");
    std::vector<std::string> ids;
    for (const auto& r : routes(*desk)) ids.push_back(r.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"mpv", "vlc"}));
    EXPECT_EQ(routes(*desk)[0].name, "mpv Media Player");

    int stopped = 0;
    // The callback runs once, before stopEverything returns, and by then the routes have been told
    // to stop. It does not wait for them to finish, which is why the test polls afterwards.
    stopEverything(*desk, [&] {
        ++stopped;
        for (const auto& [id, state] : desk->states()) EXPECT_EQ(state, appaudio::PlaybackDesk3::State::stopping) << id;
    });
    EXPECT_EQ(stopped, 1);
    ASSERT_TRUE(test::waitFor([&] { return desk->routes().empty() && desk->states().empty(); }));
}

}  // namespace
}  // namespace quillmar::companion

namespace quillmar::companion {
namespace {

// The settings the program's entry installs, for one test; the previous ones come back after it.
struct InstalledBundle {
    // The member initialiser runs before the constructor body, so this holds the old settings and
    // not the ones about to be installed. The destructor puts them back even when a check ends the
    // test early.
    std::shared_ptr<const updater::UpdaterSettings3> previous = updater::updaterSettings();
    explicit InstalledBundle(updater::FixedBundle3::Keys keys) {
        auto settings = updater::UpdaterSettings3::build();
        settings.bundle = std::make_shared<updater::FixedBundle3>(std::move(keys));
        updater::installUpdaterSettings(std::move(settings));
    }
    ~InstalledBundle() { updater::installUpdaterSettings(*previous); }
};

TEST(QuickMenuView, StandaloneAndStudioFollowTheBuildsKeys) {
    namespace keys = updater::bundleKeys;
    const std::string companion = appIds::companion;
    const std::string studio = appIds::studio;
    const QString running = QString::fromStdString(quickMenu::runningExecutable().string());
    // An empty path would make the studio comparison meaningless, because the companion-only case
    // expects exactly that.
    ASSERT_FALSE(running.isEmpty());
    struct Case {
        const char* what;
        updater::FixedBundle3::Keys keys;
        bool standalone;
        QString studio;
        QStringList items;
    };
    const std::vector<Case> cases{
        {"companion-only build", {{std::string(keys::identifier), companion}, {std::string(keys::audioOnly), true}},
         true, QString(), {"login", "divider", "quit"}},
        {"the studio's build", {{std::string(keys::identifier), studio}, {std::string(keys::audioOnly), false}},
         false, running, {"quit"}},
        {"the companion's id without the key", {{std::string(keys::identifier), companion}}, false, running, {"quit"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The settings must be in place before the view is built, since its properties are
        // expected to follow them. Being declared first, they also outlast the view.
        InstalledBundle bundle(c.keys);
        QuickMenuView3 view;
        EXPECT_EQ(view.standalone(), c.standalone);
        EXPECT_EQ(view.studio(), c.studio);
        EXPECT_EQ(view.moreItems(), c.items);
    }
}

TEST(QuickMenuView, OpenStudioStartsTheKnownExecutableAlone) {
    QuickMenuView3 view;
    std::vector<std::filesystem::path> spawned;
    int answer = 0;
    // The replacement records the path and starts no process. It captures the answer by reference,
    // so changing that variable later changes the result of the next launch; 0 means success and
    // other values are errno codes.
    view.setSpawn([&](const std::filesystem::path& p) {
        spawned.push_back(p);
        return answer;
    });
    view.setStandalone(true);
    view.setStudio(QStringLiteral("/opt/quillmar/bin/quillmar"));
    EXPECT_EQ(view.moreItems(), (QStringList{"openStudio", "login", "divider", "quit"}));
    view.openStudio();
    EXPECT_EQ(spawned, (std::vector<std::filesystem::path>{"/opt/quillmar/bin/quillmar"}));
    EXPECT_EQ(view.warning(), "");

    // It fails: the menu says so.
    answer = ENOENT;
    view.openStudio();
    // The failed attempt is recorded too, so the count is two from here on.
    EXPECT_EQ(spawned.size(), 2u);
    EXPECT_NE(view.warning(), "");

    // Not stand-alone, or no studio known: nothing starts.
    view.setStandalone(false);
    view.openStudio();
    view.setStandalone(true);
    view.setStudio(QString());
    EXPECT_EQ(view.moreItems(), (QStringList{"login", "divider", "quit"}));
    view.openStudio();
    EXPECT_EQ(spawned.size(), 2u);
}

}  // namespace
}  // namespace quillmar::companion
