/*
 * Checks the app mixer panel's display rules apart from any drawn view. The first tests call plain
 * functions with tables of input and expected output: column widths, bar and footer texts, which
 * main area shows, and when a scroll request may still act. The fixture tests run the same rules
 * against a desk whose players and desktop entries are fakes, so a scan has to come before rows or
 * favourites are read. Refreshes end later, through a callback, and are waited for.
 */
#include "companion/AppMixPanelModel3.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DeskFixture.h"
#include "companion/AppMixColumns3.h"
#include "core/Failure.h"
#include "quillmar/AppIds.h"
#include "support/Tools.h"

namespace quillmar::companion {
namespace {

using namespace appMixPanel;

TEST(AppMixPanel, Columns) {
    // The title column is the output and action columns plus a gap of 12: 208 + 84 + 12 = 304
    // standalone and 208 + 60 + 12 = 280 embedded.
    struct Case {
        double width;
        bool standalone;
        double name, output, action, title;
    };
    // The action column depends only on the mode, 84 or 60. At 1000 the mode also changes the name
    // column, 225 against 217, while at 1300 both modes agree on name and output. Width 0 must
    // give no negative column: the output drops to 0 and the name keeps 8.
    const std::vector<Case> cases{
        {1000, true, 225, 208, 84, 304},
        {1000, false, 217, 208, 60, 280},
        {1300, true, 256, 246, 84, 342},
        {1300, false, 256, 246, 60, 318},
        {0, true, 8, 0, 84, 96},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << (c.standalone ? " standalone" : " embedded"));
        const auto m = AppMixColumns3::measure(c.width, c.standalone);
        EXPECT_DOUBLE_EQ(m.name, c.name);
        EXPECT_DOUBLE_EQ(m.output, c.output);
        EXPECT_DOUBLE_EQ(m.action, c.action);
        EXPECT_DOUBLE_EQ(m.outputTitle(), c.title);
    }
}

TEST(AppMixPanel, RoutingBarAndMainArea) {
    struct Case {
        routing::LoopSession3::Phase phase;
        bool sharing;
        const char* en;
        const char* zh;
        bool stop;
    };
    // Sharing chooses between the two running texts. Starting and stopping share one text and
    // differ in the button: a start can still be stopped, a stop under way cannot be stopped
    // again.
    const std::vector<Case> cases{
        {routing::LoopSession3::Phase::running, false, "Audio capture active", "正在采集音频", true},
        {routing::LoopSession3::Phase::running, true, "Virtual bus active", "正在共享虚拟总线", true},
        {routing::LoopSession3::Phase::starting, false, "Switching audio devices…", "正在切换设备…", true},
        {routing::LoopSession3::Phase::stopping, true, "Switching audio devices…", "正在切换设备…", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.en);
        const auto bar = routingBar(c.phase, c.sharing);
        // Idle has no bar at all, so the result is checked before it is dereferenced.
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->status.in(true), c.en);
        EXPECT_EQ(bar->status.in(false), c.zh);
        EXPECT_EQ(bar->stopEnabled, c.stop);
    }
    EXPECT_FALSE(routingBar(routing::LoopSession3::Phase::idle, true));

    // A false first argument leads to the unsupported page even though the third is true. With the
    // first two true, the third decides between scanning and the welcome page; with the second
    // false the list shows.
    EXPECT_EQ(mainArea(false, false, true), MainArea3::unsupported);
    EXPECT_EQ(mainArea(true, true, true), MainArea3::scanning);
    EXPECT_EQ(mainArea(true, true, false), MainArea3::welcome);
    EXPECT_EQ(mainArea(true, false, true), MainArea3::list);

    EXPECT_FALSE(footer(false).warning);
    EXPECT_EQ(footer(false).text.in(false), "先设好音量和效果。应用播放后，选择输出并点「接管」。");
    EXPECT_TRUE(footer(true).warning);
    EXPECT_EQ(footer(true).text.in(true), "Restore before switching devices. Unplugging can resume playback on speakers.");
    EXPECT_EQ(unsupported.in(true), "App mixer requires PipeWire 0.3.64 or later.");

    // Polling needs the first argument true and the second false; either one alone can stop it.
    EXPECT_TRUE(shouldPoll(true, false));
    EXPECT_FALSE(shouldPoll(true, true));
    EXPECT_FALSE(shouldPoll(false, false));
    EXPECT_EQ(scrollDelayMS(false), 260);
    EXPECT_EQ(scrollDelayMS(true), 0);
    EXPECT_EQ(dividerInset(true), 98);
    EXPECT_EQ(dividerInset(false), 16);
}

TEST(AppMixPanel, OnlyTheLatestScrollRequestScrolls) {
    // Each restart returns a ticket. When the wait is over, due() gives a scroll target only if
    // that ticket is the newest and the rack open now is still the one it was issued for;
    // otherwise the target is empty.
    ScrollRequest3 scroll;
    const auto first = scroll.restart("mpv", true);
    const auto second = scroll.restart("vlc", true);
    // The rack passed in is the current one, so only the outdated ticket is there to hold this
    // scroll back.
    EXPECT_EQ(scroll.due(first, "vlc"), "");
    EXPECT_EQ(scroll.due(second, "vlc"), "player.vlc");
    // The rack changed again before the wait ended.
    EXPECT_EQ(scroll.due(second, std::optional<std::string>("mpv")), "");
    EXPECT_EQ(scroll.due(second, std::nullopt), "");
    // A closed rack gets a ticket too. Here both sides are empty and therefore equal, which must
    // not be taken for a match worth scrolling to.
    const auto closed = scroll.restart(std::nullopt, true);
    EXPECT_EQ(scroll.due(closed, std::nullopt), "");
    // Embedded the list never scrolls by itself.
    const auto embedded = scroll.restart("vlc", false);
    EXPECT_EQ(scroll.due(embedded, "vlc"), "");
}

// The fixture needs a suite name of its own, because GoogleTest does not allow TEST and TEST_F in
// the same suite.
struct AppMixPanelDesk : test::DeskFixture {};

TEST_F(AppMixPanelDesk, RowsFollowTheDesk) {
    scan({{"mpv", "mpv Media Player"}});
    const auto standalone = rows(*desk, true);
    // Stops the test on a mismatch, since the loop uses one index for both lists.
    ASSERT_EQ(standalone.size(), desk->apps().size());
    for (std::size_t i = 0; i < standalone.size(); ++i) {
        SCOPED_TRACE(standalone[i].id);
        EXPECT_EQ(standalone[i].index, static_cast<int>(i));
        EXPECT_EQ(standalone[i].id, desk->apps()[i].id);
        EXPECT_EQ(standalone[i].rack, desk->profile(standalone[i].id));
        // Dividers lie between rows, so the first row has none.
        EXPECT_EQ(standalone[i].divider, i > 0);
        EXPECT_EQ(standalone[i].scrollID, "player." + standalone[i].id);
    }
    // The standalone ids have the form ScrollRequest3 returns, such as "player.vlc"; embedded rows
    // get none, in line with the list never scrolling there.
    for (const auto& row : rows(*desk, false)) EXPECT_EQ(row.scrollID, "");
}

TEST_F(AppMixPanelDesk, ImportedFavourites) {
    // Both entries exist before the scan, so the refusal of our own further down is not caused by
    // a missing file.
    server.entries->add(entry("org.quillmar.Player", "Player"));
    server.entries->add(entry(appIds::studio, "Quillmar"));
    scan();
    // Reads the ids afresh on each call, so the order and any duplicates are compared as well.
    const auto favourites = [&] {
        std::vector<std::string> out;
        for (const auto& e : desk->favorites()) out.push_back(e.id);
        return out;
    };
    const auto before = favourites();
    const auto file = [](const std::string& id) { return platform::FakeDesktopEntries::root / (id + ".desktop"); };

    // Arriving while another process owns the workspace: dropped, whatever it is.
    importFavorite(*desk, false, file("org.quillmar.Player"), true);
    // The same failure sets the notice at the end of this test; here the false argument has to
    // suppress even that.
    importFavorite(*desk, false, std::make_exception_ptr(Failure("The dialog failed")), true);
    EXPECT_EQ(favourites(), before);
    EXPECT_EQ(desk->notice(), "");

    importFavorite(*desk, true, file("org.quillmar.Player"), true);
    auto want = before;
    // The new favourite goes to the end of the list and also becomes the selected rack.
    want.push_back("org.quillmar.Player");
    EXPECT_EQ(favourites(), want);
    EXPECT_EQ(desk->selected()->bundleID(), "org.quillmar.Player");

    // Not an installed player's entry (our own, or no entry at all): the desk's notice, nothing else.
    for (const auto& bad : {file(appIds::studio), std::filesystem::path("/tmp/not-an-entry.desktop")}) {
        SCOPED_TRACE(bad.string());
        importFavorite(*desk, true, bad, true);
        EXPECT_EQ(desk->notice(), "Choose an installed player or browser.");
        EXPECT_EQ(favourites(), want);
    }
    // A failure from the dialog arrives in place of a path, and its message becomes the notice
    // unchanged.
    importFavorite(*desk, true, std::make_exception_ptr(Failure("The dialog failed")), true);
    EXPECT_EQ(desk->notice(), "The dialog failed");
    EXPECT_EQ(favourites(), want);
}

TEST(AppMixPanel, ApplicationsFolderIsTheFirstExistingOne) {
    quillmar::testing::TempFolder root;
    std::filesystem::create_directories(root.path() / "b/applications");
    std::filesystem::create_directories(root.path() / "c/applications");
    std::filesystem::create_directories(root.path() / "plain");
    // A regular file with the right name, so a search that only asks whether the path exists would
    // stop here too early.
    quillmar::testing::writeAll(root.path() / "plain/applications", "a file, not a folder");
    const char* was = std::getenv("XDG_DATA_DIRS");
    // Copied because the setenv calls below may invalidate the pointer getenv returned; afterwards
    // the pointer only tells whether the variable was set.
    const std::string saved = was ? was : "";
    const std::string r = root.path().string();
    struct Case {
        std::string dirs;
        std::optional<std::filesystem::path> folder;
    };
    // In the first case a has no such folder and plain has only the file, so b wins although c
    // would fit too. The second passes over a relative entry, and the third finds nothing.
    const std::vector<Case> cases{
        {r + "/a:" + r + "/plain:" + r + "/b:" + r + "/c", root.path() / "b/applications"},
        {"relative:" + r + "/c", root.path() / "c/applications"},
        {r + "/a", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dirs);
        setenv("XDG_DATA_DIRS", c.dirs.c_str(), 1);
        EXPECT_EQ(applicationsFolder(), c.folder);
    }
    // An unset variable is removed again instead of being left empty, so later tests see the
    // environment as it was.
    if (was) setenv("XDG_DATA_DIRS", saved.c_str(), 1);
    else unsetenv("XDG_DATA_DIRS");
}

}  // namespace
}  // namespace quillmar::companion

namespace quillmar::companion {
namespace {

// A poller waits for each refresh to end: the callback comes once the list is applied, and also when
// the result is dropped (after `clear()`) or nothing is watched.
TEST_F(AppMixPanelDesk, RefreshReportsItsEnd) {
    // Counts ends across all three refreshes. Each one is waited for before the next begins, so
    // the expected totals are 1, 2 and 3, and no callback is left to touch this local after the
    // test.
    int ended = 0;
    desk->refreshPlayers([&] { ++ended; });  // not watching yet
    ASSERT_TRUE(test::waitFor([&] { return ended == 1; }));
    scan();
    {
        // Guards the fixture's player list while it is replaced; the block ends first, so the lock
        // is not held when the refresh is requested.
        std::lock_guard guard(playersLock);
        playing = {{"vlc", "VLC media player"}};
    }
    desk->refreshPlayers([&] {
        ++ended;
        // The new list is in place when the callback runs.
        EXPECT_TRUE(std::any_of(desk->apps().begin(), desk->apps().end(),
                                [](const appaudio::AppEntry3& e) { return e.id == "vlc"; }));
    });
    ASSERT_TRUE(test::waitFor([&] { return ended == 2; }));
    desk->refreshPlayers([&] { ++ended; });
    // Called straight after the request with no wait between, so that the refresh is still under
    // way when its result becomes unwanted.
    desk->clear();  // the result of that refresh is dropped, its end still reported
    ASSERT_TRUE(test::waitFor([&] { return ended == 3; }));
}

}  // namespace
}  // namespace quillmar::companion
