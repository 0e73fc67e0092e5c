/*
 * Drives PlaybackDesk3 with a scripted driver in place of real audio and checks its lists, stored
 * favourites, route states, notices and refusals. The DeskTest fixture installs the fake server
 * and entries, and its makeDesk hooks the desk's driver factory, player list and idle callback to
 * the fixture. Each FakeDriver writes its calls into a DriverLog that the fixture shares, so a
 * test can make a chosen call throw or report a failure later. Scans and route changes finish
 * after the call that began them, so tests act, wait with waitFor and then read the desk.
 */
#include "appaudio/PlaybackDesk3.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "quillmar/AppIds.h"
#include "FakeServer.h"
#include "core/Failure.h"
#include "core/Lang.h"
#include "frame/StudioLanguage.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "support/EventLoop.h"

namespace quillmar::appaudio {
namespace {

using State = PlaybackDesk3::State;

// What a fake route driver was asked to do, shared with the test after the desk has dropped the driver.
struct DriverLog {
    // Taken by add(), seen() and install(), so the test can read calls and failed while a driver
    // is at work.
    std::mutex lock;
    std::vector<std::string> calls;
    // Compared as a prefix: "createAggregate" also hits "createAggregate quillmar-test-out". Empty
    // means nothing throws.
    std::string throwAt;  // the call that throws `PlaybackError3::output`
    // The callback handed to install(), kept so that a test can break a route that is already
    // playing.
    std::function<void(const std::string&)> failed;
    double rate = 48'000;

    void add(const std::string& call) {
        std::lock_guard guard(lock);
        calls.push_back(call);
        // The call is recorded before the throw, so a failed call still shows in the log. The test
        // for empty is needed because each string starts with the empty string.
        if (call.starts_with(throwAt) && !throwAt.empty()) throw PlaybackError3(PlaybackError3::output);
    }
    std::vector<std::string> seen() {
        std::lock_guard guard(lock);
        return calls;
    }
};

class FakeDriver final : public AppPlaybackDriver3 {
public:
    // Shares ownership of the log, which lets the test read the last calls after the desk has
    // destroyed the driver.
    explicit FakeDriver(std::shared_ptr<DriverLog> log) : log_(std::move(log)) {}
    void createTap(const std::string& id) override { log_->add("createTap " + id); }
    void createAggregate(const std::string& output) override { log_->add("createAggregate " + output); }
    void install(const std::function<PlaybackEffect3(double)>& factory,
                 std::function<void(const std::string&)> failed) override {
        log_->add("install");
        // The factory gets the log's rate, which the desk later reports as the route's
        // processorRate().
        effect_ = factory(log_->rate);
        // Taken only now because add() above locks the same mutex, and a std::mutex must not be
        // locked twice by one thread.
        std::lock_guard guard(log_->lock);
        log_->failed = std::move(failed);
    }
    void begin() override { log_->add("begin"); }
    void end() override { log_->add("end"); }
    void destroy() override { log_->add("destroy"); }

private:
    std::shared_ptr<DriverLog> log_;
    // Held for the driver's lifetime and never run; no sound passes in these tests.
    PlaybackEffect3 effect_;
};

using quillmar::testing::waitFor;

std::vector<std::string> ids(const std::vector<AppEntry3>& list) {
    std::vector<std::string> out;
    for (const auto& e : list) out.push_back(e.id);
    return out;
}

// Builds an application entry whose path is the root plus id plus ".desktop", the same form the
// tests pass to addFavorite().
platform::DesktopEntry entryFile(const std::string& id, const std::string& name, bool noDisplay = false) {
    platform::DesktopEntry e;
    e.id = id;
    e.type = "Application";
    e.name = name;
    e.noDisplay = noDisplay;
    e.path = platform::FakeDesktopEntries::root / (id + ".desktop");
    return e;
}

// Fixture with a fake server, preferences in memory and a desk on scripted drivers. The desk's
// hooks point back into the fixture, so the desk is declared after what they use and is reset in
// TearDown.
struct DeskTest : ::testing::Test {
    test::FakeServer server;
    platform::MemoryDefaults prefs;
    std::shared_ptr<DriverLog> log = std::make_shared<DriverLog>();
    // Guards `playing`, because the desk calls listPlayers away from the main thread while a test
    // may be setting the list.
    std::mutex playersLock;
    std::vector<AppEntry3> playing;
    std::unique_ptr<PlaybackDesk3> desk;
    // Counts onIdle calls over the whole test; makeDesk() does not set it back to 0.
    int idles = 0;

    void SetUp() override {
        frame::StudioLanguage::shared().setEnglish(true);
        for (const auto& [id, name] : std::vector<std::pair<std::string, std::string>>{
                 {"mpv", "mpv Media Player"}, {"vlc", "VLC media player"}, {"spotify", "Spotify"},
                 {"google-chrome", "Google Chrome"}, {"chromium", "Chromium"}, {"org.quillmar.TestPlayer", "Test Player"},
                 {"org.quillmar.Other", "Other Player"}})
            server.entries->add(entryFile(id, name));
        // The hidden entry and our own exist in the folder, so a refusal of them cannot be put
        // down to a missing file.
        server.entries->add(entryFile("org.quillmar.Hidden", "Hidden", true));
        server.entries->add(entryFile(appIds::studio, "Quillmar"));
        makeDesk();
    }
    void TearDown() override {
        if (desk) {
            // Loops over a copy of the ids, because stopping a route may change the map they come
            // from. The wait then lets each driver finish its teardown while the desk still
            // exists.
            for (const auto& id : std::vector<std::string>(keys())) desk->stop(id);
            waitFor([&] { return desk->routes().empty(); });
        }
        desk.reset();
        frame::StudioLanguage::shared().setEnglish(false);
    }
    std::vector<std::string> keys() {
        std::vector<std::string> out;
        for (const auto& [id, c] : desk->routes()) out.push_back(id);
        return out;
    }
    // Replaces the desk but keeps prefs, log and playing, so a test can store a value and see how
    // a fresh desk reads it. The new desk is built before the old one is destroyed. Its lists stay
    // empty until a scan.
    void makeDesk() {
        desk = std::make_unique<PlaybackDesk3>(prefs);
        // Copies the shared pointer into the hook, so each driver made shares the current log.
        desk->makeDriver = [log = log] { return std::make_unique<FakeDriver>(log); };
        desk->listPlayers = [this] {
            std::lock_guard guard(playersLock);
            return playing;
        };
        desk->onIdle = [this] { ++idles; };
    }
    void setPlaying(std::vector<AppEntry3> list) {
        std::lock_guard guard(playersLock);
        playing = std::move(list);
    }
    // A scan, waited for until the first list of players is taken in.
    void scanned() {
        desk->scan();
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(waitFor([&] { return !desk->scanning(); }));
    }
    // Needs a `playing` list without ids the desk refuses: the desk drops those, so the two lists
    // would never become equal and the wait would run out.
    void refreshed() {
        // A refresh with an unchanged list changes nothing, so wait on the players list itself.
        std::vector<AppEntry3> want;
        {
            std::lock_guard guard(playersLock);
            // Copied under the lock and compared without it, since the refresh takes the same lock
            // in listPlayers while the wait is running.
            want = playing;
        }
        desk->refreshPlayers();
        ASSERT_TRUE(waitFor([&] { return ids(desk->players()) == ids(want); }));
        QCoreApplication::processEvents();
    }
    // Selects the application first, because start() acts on the selected rack alone, then sets
    // its output. The id must already be listed, so a scan has to come before this.
    PlaybackRack3* rackWithOutput(const std::string& id, const std::string& output = "quillmar-test-out") {
        desk->select(id);
        auto* rack = desk->selected();
        EXPECT_TRUE(rack && rack->bundleID() == id);
        rack->edit([&](PlaybackProfile3& p) { p.outputUID = output; });
        return rack;
    }
};

TEST_F(DeskTest, FavouritesReadAsStored) {
    // Nothing stored: the installed defaults, in their order, at most four.
    scanned();
    // Chromium and two test players are installed and visible too, yet are not offered here.
    EXPECT_EQ(ids(desk->favorites()), (std::vector<std::string>{"google-chrome", "mpv", "spotify", "vlc"}));
    EXPECT_EQ(ids(desk->apps()), ids(desk->favorites()));
    ASSERT_NE(desk->selected(), nullptr);
    EXPECT_EQ(desk->selected()->bundleID(), "google-chrome");
    // The defaults are worked out on reading and are not written until the user edits the list.
    EXPECT_TRUE(prefs.stored().empty());

    struct Row {
        const char* what;
        platform::DefaultsValue stored;
        std::vector<std::string> favorites;
    };
    platform::DefaultsList forty;
    // Index 31 is the 32nd entry, the last one looked at, and holds spotify. mpv at index 35 lies
    // beyond it, so the result is vlc and spotify. Repeats use up places in the 32.
    for (int i = 0; i < 40; ++i) forty.emplace_back(i == 35 ? std::string("mpv") : std::string("vlc"));
    forty[31] = std::string("spotify");
    // A stored empty list is a choice and stays empty, while a value of another type counts as
    // nothing stored and brings the defaults back. In the mixed row, the number, the bool, the
    // refused, hidden and uninstalled ids and the second vlc go, and the rest keep their stored
    // order.
    const std::vector<Row> rows{
        {"an empty list offers no defaults", platform::DefaultsList{}, {}},
        {"not a list", std::string("mpv"), {"google-chrome", "mpv", "spotify", "vlc"}},
        {"mixed, repeated and refused entries",
         platform::DefaultsList{std::int64_t(3), std::string("vlc"), std::string("../x"), std::string(appIds::studio),
                                std::string("org.quillmar.Hidden"), std::string("vlc"), true, std::string("not.installed"),
                                std::string("mpv")},
         {"vlc", "mpv"}},
        {"only the first 32 of 40 are looked at", forty, {"vlc", "spotify"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        prefs.set(PlaybackDesk3::favoriteKey, row.stored);
        // Taken after the row's value is stored, so a difference later can only come from the
        // desk's reading.
        const auto before = prefs.stored();
        makeDesk();
        scanned();
        EXPECT_EQ(ids(desk->favorites()), row.favorites);
        EXPECT_EQ(prefs.stored(), before);  // reading never rewrites
    }
}

TEST_F(DeskTest, RefusedIdsNeverReachAPath) {
    // The length 2 is given for "a\x01" so that the string is its letter plus the control
    // character.
    for (const std::string& hostile : std::vector<std::string>{"../x", "a/b", std::string("a\x01", 2), std::string(256, 'a'), std::string(" x")}) {
        SCOPED_TRACE(hostile);
        EXPECT_FALSE(PlaybackDesk3::installed(hostile));
    }
    for (const auto& path : server.entries->opened())
        EXPECT_EQ(path.parent_path(), platform::FakeDesktopEntries::root) << path;
    // Malformed ids are turned away before the entry reader is called at all. This has to be
    // checked before the lookups below, which use well-formed ids and may reach the reader.
    EXPECT_TRUE(server.entries->opened().empty());
    EXPECT_FALSE(PlaybackDesk3::installed(appIds::studio));
    EXPECT_FALSE(PlaybackDesk3::installed(appIds::companion));
    EXPECT_FALSE(PlaybackDesk3::installed("org.quillmar.Hidden"));
    // An accepted id comes back with the name from its desktop entry.
    EXPECT_EQ(PlaybackDesk3::installed("mpv"), (AppEntry3{"mpv", "mpv Media Player"}));
}

TEST_F(DeskTest, FavouritesAndPlayersListedOnce) {
    prefs.set(PlaybackDesk3::favoriteKey, platform::DefaultsList{std::string("vlc"), std::string("mpv")});
    // Holds one repeat, one application that is also a favourite, and one refused id. Favourites
    // come first in stored order, followed by the players not listed yet, so mpv and TestPlayer
    // each appear once.
    setPlaying({{"org.quillmar.TestPlayer", "Test Player"}, {"mpv", "mpv Media Player"},
                {"org.quillmar.Other", "Other Player"}, {"org.quillmar.TestPlayer", "Test Player"}, {"a/b", "x"}});
    scanned();
    EXPECT_EQ(ids(desk->apps()),
              (std::vector<std::string>{"vlc", "mpv", "org.quillmar.TestPlayer", "org.quillmar.Other"}));
    EXPECT_EQ(desk->players().size(), 4u);  // repeats stay among the players, refused ids do not
    EXPECT_EQ(desk->name("org.quillmar.Other"), "Other Player");
    // An id the desk does not know is its own name.
    EXPECT_EQ(desk->name("nobody"), "nobody");
    for (const auto& e : desk->apps()) EXPECT_NE(desk->profile(e.id), nullptr) << e.id;

    // One that stops playing leaves at the next refresh; its rack goes with it.
    desk->select("org.quillmar.Other");
    // The application about to leave is both selected and the effects target, so its removal has
    // to move the selection to the first listed one and clear the target.
    desk->toggleEffects("org.quillmar.Other");
    setPlaying({{"org.quillmar.TestPlayer", "Test Player"}});
    refreshed();
    // mpv has stopped playing as well but stays listed as a favourite.
    EXPECT_EQ(ids(desk->apps()), (std::vector<std::string>{"vlc", "mpv", "org.quillmar.TestPlayer"}));
    EXPECT_EQ(desk->profile("org.quillmar.Other"), nullptr);
    EXPECT_EQ(desk->selected()->bundleID(), "vlc");
    EXPECT_FALSE(desk->effectsID());
}

TEST_F(DeskTest, FavouriteEditsAndTheirLimits) {
    setPlaying({{"org.quillmar.TestPlayer", "Test Player"}});
    scanned();
    desk->toggleFavorite("org.quillmar.TestPlayer");
    // Nothing was stored before this, so the first edit writes the four defaults along with the
    // new id. Taking the id out again leaves those four stored.
    EXPECT_EQ(prefs.list(PlaybackDesk3::favoriteKey)->back(), platform::DefaultsEntry(std::string("org.quillmar.TestPlayer")));
    desk->toggleFavorite("org.quillmar.TestPlayer");
    EXPECT_EQ(prefs.list(PlaybackDesk3::favoriteKey)->size(), 4u);
    // An id that is not listed is ignored, and the stored list stays as it was.
    desk->toggleFavorite("not.listed");
    EXPECT_EQ(prefs.list(PlaybackDesk3::favoriteKey)->size(), 4u);

    // The chosen file must be an installed, visible application other than ours.
    for (const auto& path : {platform::FakeDesktopEntries::root / (std::string(appIds::studio) + ".desktop"),
                             platform::FakeDesktopEntries::root / "org.quillmar.Hidden.desktop",
                             std::filesystem::path("/home/someone/notes.txt")}) {
        SCOPED_TRACE(path);
        desk->addFavorite(path);
        EXPECT_EQ(desk->notice(), "Choose an installed player or browser.");
    }
    desk->addFavorite(platform::FakeDesktopEntries::root / "chromium.desktop");
    // An accepted file goes to the end of the favourites and becomes the selection.
    EXPECT_EQ(ids(desk->favorites()).back(), "chromium");
    EXPECT_EQ(desk->selected()->bundleID(), "chromium");

    // With 32 stored, the 33rd is refused, nothing is stored, and a listed one is still selected.
    platform::DefaultsList full;
    for (int i = 0; i < 32; ++i) full.emplace_back(std::string(i % 2 ? "vlc" : "mpv"));
    full[0] = std::string("mpv");
    prefs.set(PlaybackDesk3::favoriteKey, full);
    makeDesk();
    setPlaying({{"org.quillmar.TestPlayer", "Test Player"}});
    scanned();
    ASSERT_EQ(desk->favorites().size(), 2u);  // repeats go; make 32 distinct ones through the entries
    std::vector<AppEntry3> many;
    platform::DefaultsList distinct;
    for (int i = 0; i < 32; ++i) {
        const std::string id = "org.quillmar.P" + std::to_string(i);
        // The entry has to exist before the scan, because a stored id that is not installed is
        // dropped and the list would fall short of 32.
        server.entries->add(entryFile(id, "P" + std::to_string(i)));
        distinct.emplace_back(id);
    }
    prefs.set(PlaybackDesk3::favoriteKey, distinct);
    makeDesk();
    scanned();
    ASSERT_EQ(desk->favorites().size(), 32u);
    // Taken once the list is full, so that the refused addition can be shown to leave the store
    // exactly as it was.
    const auto before = prefs.stored();
    desk->addFavorite(platform::FakeDesktopEntries::root / "vlc.desktop");
    EXPECT_EQ(desk->notice(), "You can keep up to 32 favorites.");
    EXPECT_EQ(prefs.stored(), before);
    EXPECT_EQ(desk->selected()->bundleID(), "org.quillmar.P0");  // vlc is not listed
    frame::StudioLanguage::shared().setEnglish(false);
    // TestPlayer is still listed as playing, so the toggle gets as far as the limit. The notice
    // takes the language in force when it is raised.
    desk->toggleFavorite("org.quillmar.TestPlayer");
    EXPECT_EQ(desk->notice(), "最多可收藏 32 个应用。");
}

TEST_F(DeskTest, RouteStartsPlaysAndStops) {
    setPlaying({{"org.quillmar.TestPlayer", "Test Player"}});
    scanned();
    auto* rack = rackWithOutput("org.quillmar.TestPlayer");
    desk->start(rack);
    // No events have run yet, so the starting state, the locked output and the transition must all
    // be set before start() returns.
    EXPECT_EQ(desk->states().at("org.quillmar.TestPlayer"), State::starting);
    EXPECT_TRUE(rack->outputLocked());
    EXPECT_TRUE(rack->transitioning());
    ASSERT_TRUE(waitFor([&] { return desk->states().at("org.quillmar.TestPlayer") == State::playing; }));
    EXPECT_FALSE(rack->transitioning());
    // The order is fixed: the tap on the application, the aggregate on the output, the effect,
    // then the start of playback.
    EXPECT_EQ(log->seen(), (std::vector<std::string>{"createTap org.quillmar.TestPlayer",
                                                     "createAggregate quillmar-test-out", "install", "begin"}));
    EXPECT_EQ(desk->routes().at("org.quillmar.TestPlayer")->processorRate(), 48'000);

    // A second start of the same application, or a rack that is not the selected one, does nothing.
    desk->start(rack);
    desk->select("vlc");
    desk->start(desk->profile("org.quillmar.TestPlayer"));
    EXPECT_EQ(desk->routes().size(), 1u);

    // The application stops playing: the route keeps it listed until the route ends, then it leaves.
    setPlaying({});
    refreshed();
    EXPECT_TRUE(ids(desk->apps()).back() == "org.quillmar.TestPlayer");
    desk->stop("org.quillmar.TestPlayer");
    // Like starting, this state is set at once, and the route stays until its teardown has
    // finished.
    EXPECT_EQ(desk->states().at("org.quillmar.TestPlayer"), State::stopping);
    desk->stop("org.quillmar.TestPlayer");  // ignored while stopping
    ASSERT_TRUE(waitFor([&] { return desk->states().empty(); }));
    EXPECT_TRUE(desk->routes().empty());
    // Two calls of stop() still make one teardown and one idle call.
    EXPECT_EQ(idles, 1);
    // Four calls from the start plus "end" and "destroy"; the ignored second stop adds none.
    EXPECT_EQ(log->seen().size(), 6u);
    EXPECT_EQ(log->seen()[4], "end");
    EXPECT_EQ(log->seen()[5], "destroy");
    // Neither a favourite nor playing any longer, the application was listed through its route
    // alone, so its rack goes with it.
    EXPECT_FALSE(desk->profile("org.quillmar.TestPlayer"));
}

TEST_F(DeskTest, RefusedAndFailedStarts) {
    setPlaying({{"org.quillmar.TestPlayer", "Test Player"}});
    scanned();

    // Not playing: the notice and onIdle, no state.
    desk->select("vlc");
    desk->start(desk->selected());
    EXPECT_EQ(desk->notice(), "Start playback in this app first.");
    // onIdle is called even though no route was built, and once more after the failed build below,
    // which brings the count to 2.
    EXPECT_EQ(idles, 1);
    EXPECT_TRUE(desk->states().empty());
    EXPECT_TRUE(log->seen().empty());

    // A failed build: "name · message", the teardown of what was built, and the state gone.
    log->throwAt = "createAggregate";
    // The matching driver call throws `PlaybackError3::output`, so install and begin are never
    // reached.
    desk->start(rackWithOutput("org.quillmar.TestPlayer"));
    ASSERT_TRUE(waitFor([&] { return desk->states().empty(); }));
    EXPECT_EQ(desk->notice().toStdString(),
              "Test Player \u00B7 " + PlaybackError3(PlaybackError3::output).message());
    // The failed createAggregate is in the log, and "end" and "destroy" follow although "begin"
    // was never called. A driver has to accept being ended from a half-built state.
    EXPECT_EQ(log->seen(), (std::vector<std::string>{"createTap org.quillmar.TestPlayer",
                                                     "createAggregate quillmar-test-out", "end", "destroy"}));
    EXPECT_FALSE(desk->selected()->outputLocked());
    EXPECT_EQ(idles, 2);

    // Our own devices are never an output: refused before any driver call.
    log->calls.clear();
    log->throwAt.clear();
    desk->start(rackWithOutput("org.quillmar.TestPlayer", std::string(platform::virtualBusNode)));
    ASSERT_TRUE(waitFor([&] { return desk->states().empty(); }));
    // Not even "end" or "destroy" appears, because the output was turned down before the driver
    // had been asked for anything.
    EXPECT_TRUE(log->seen().empty());
    EXPECT_TRUE(desk->notice().endsWith(QString::fromStdString(PlaybackError3(PlaybackError3::output).message())));

    // A route that breaks later is reported the same way and torn down.
    desk->start(rackWithOutput("org.quillmar.TestPlayer"));
    ASSERT_TRUE(waitFor([&] { return !desk->states().empty() && desk->states().begin()->second == State::playing; }));
    std::function<void(const std::string&)> failed;
    {
        // The callback is copied under the lock and called after its release, since the desk's
        // answer to it makes driver calls that take the same lock.
        std::lock_guard guard(log->lock);
        failed = log->failed;
    }
    // Reports the failure from another thread, which the desk has to accept. The join ends the
    // call itself, while the change of state is waited for on the main thread.
    std::thread([failed] { failed(PlaybackError3(PlaybackError3::interrupted).message()); }).join();
    ASSERT_TRUE(waitFor([&] { return desk->states().empty(); }));
    EXPECT_EQ(desk->notice().toStdString(),
              "Test Player \u00B7 " + PlaybackError3(PlaybackError3::interrupted).message());
    EXPECT_EQ(log->seen().back(), "destroy");
}

TEST_F(DeskTest, ChecksOfRoutesAndCaptures) {
    std::vector<devices::AudioPort3> outputs(3);
    outputs[0].id = "quillmar-test-out";
    outputs[0].channels = 2;
    outputs[1].id = "mono";
    outputs[1].channels = 1;
    // Present and with two channels, so its prefix is the only reason to refuse it.
    outputs[2].id = std::string(platform::playbackRoutePrefix) + "x";
    outputs[2].channels = 2;
    using Capturing = PlaybackDesk3::Capturing;
    const std::string stereo = "Choose an available stereo output.";
    const std::string inUse = "This app or device is in use. Stop the conflicting route first.";
    struct Row {
        const char* what;
        std::string output;
        std::optional<Capturing> capturing;
        std::string error;
    };
    // The checks are made for "mpv". Capturing holds, in order, whether the whole system is
    // captured, the captured applications and the captured devices; an application or device other
    // than the route's own, such as vlc or mic, does not conflict.
    const std::vector<Row> rows{
        {"usable, nothing captured", "quillmar-test-out", std::nullopt, ""},
        {"empty", "", std::nullopt, stereo},
        {"virtual bus", std::string(platform::virtualBusNode), std::nullopt, stereo},
        {"route prefix", std::string(platform::playbackRoutePrefix) + "x", std::nullopt, stereo},
        {"missing", "gone", std::nullopt, stereo},
        {"one channel", "mono", std::nullopt, stereo},
        {"other capture", "quillmar-test-out", Capturing{false, {"vlc"}, {"mic"}}, ""},
        {"whole system", "quillmar-test-out", Capturing{true, {}, {}}, inUse},
        {"the app", "quillmar-test-out", Capturing{false, {"mpv"}, {}}, inUse},
        {"the device", "quillmar-test-out", Capturing{false, {}, {"quillmar-test-out"}}, inUse},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        try {
            PlaybackDesk3::check("mpv", row.output, outputs, row.capturing);
            // Reached only when check() did not throw, so a row that expects an error fails here
            // because its text is not empty.
            EXPECT_EQ(row.error, "");
        } catch (const OpusError& e) {
            EXPECT_EQ(e.what(), row.error);
        }
    }

    // Capture checks: nothing to refuse without routes; with one, each of the three facts refuses.
    EXPECT_NO_THROW(desk->checkCapture(Capturing{true, {}, {}}));
    setPlaying({{"org.quillmar.TestPlayer", "Test Player"}});
    scanned();
    // No wait follows, so the route is still starting and must already count as a conflict.
    desk->start(rackWithOutput("org.quillmar.TestPlayer"));
    const std::string conflict = "Stop the conflicting output in App mixer.";
    for (const auto& [patch, error] : std::vector<std::pair<Capturing, std::string>>{
             {Capturing{false, {"vlc"}, {"mic"}}, ""},
             {Capturing{true, {}, {}}, conflict},
             {Capturing{false, {"org.quillmar.TestPlayer"}, {}}, conflict},
             {Capturing{false, {}, {"quillmar-test-out"}}, conflict}}) {
        try {
            desk->checkCapture(patch);
            EXPECT_EQ(error, "");
        } catch (const OpusError& e) {
            EXPECT_EQ(e.what(), error);
        }
    }
    frame::StudioLanguage::shared().setEnglish(false);
    try {
        desk->checkCapture(Capturing{true, {}, {}});
        // Reached only if the capture was let through, which would otherwise pass unnoticed.
        ADD_FAILURE();
    } catch (const OpusError& e) {
        EXPECT_STREQ(e.what(), "请在应用混音器中停止冲突的输出。");
    }
}

TEST_F(DeskTest, EffectsTargetAndClear) {
    setPlaying({{"org.quillmar.TestPlayer", "Test Player"}});
    scanned();
    // Opening the effects also selects that application. The same call for the open one closes
    // them, and an unlisted id changes neither.
    desk->toggleEffects("vlc");
    EXPECT_EQ(desk->selected()->bundleID(), "vlc");
    EXPECT_EQ(desk->effectsID(), "vlc");
    desk->toggleEffects("mpv");
    EXPECT_EQ(desk->effectsID(), "mpv");
    desk->toggleEffects("mpv");
    EXPECT_FALSE(desk->effectsID());
    desk->toggleEffects("not.listed");
    EXPECT_EQ(desk->selected()->bundleID(), "mpv");

    // The target follows the language when read and steps the rack that was selected then.
    auto target = desk->target();
    EXPECT_EQ(target.undoTitle, "Undo app mix");
    EXPECT_FALSE(target.canUndo);
    int changes = 0;
    // The lambda refers to a local variable, so the desk has to be gone before this test returns;
    // the reset at the end takes care of that.
    QObject::connect(desk.get(), &PlaybackDesk3::changed, [&] { ++changes; });
    desk->selected()->edit([](PlaybackProfile3& p) { p.gain = 0.5; });
    EXPECT_GT(changes, 0);  // the selected rack's changes are the desk's
    frame::StudioLanguage::shared().setEnglish(false);
    // The target is a snapshot: the one read before the edit keeps its English titles and canUndo
    // false, so it has to be read again.
    target = desk->target();
    EXPECT_EQ(target.undoTitle, "撤销应用混音");
    EXPECT_EQ(target.redoTitle, "重做应用混音");
    EXPECT_TRUE(target.canUndo);
    desk->select("vlc");
    // step(false) undoes. This target was read while mpv was selected and does nothing now, so
    // mpv's gain stays at 0.5. One read after mpv is selected again brings it back to 1.0.
    target.step(false);  // another rack is selected now
    EXPECT_EQ(desk->profile("mpv")->profile().gain, 0.5);
    desk->select("mpv");
    desk->target().step(false);
    EXPECT_EQ(desk->profile("mpv")->profile().gain, 1.0);

    // clear() during a route only stops watching; a refresh still under way is dropped.
    frame::StudioLanguage::shared().setEnglish(true);
    desk->start(rackWithOutput("org.quillmar.TestPlayer"));
    desk->clear();
    EXPECT_FALSE(desk->watching());
    // The four default favourites plus TestPlayer: clear() leaves the lists and the selection
    // alone while a route exists.
    EXPECT_EQ(desk->apps().size(), 5u);
    EXPECT_NE(desk->selected(), nullptr);
    desk->stop("org.quillmar.TestPlayer");
    ASSERT_TRUE(waitFor([&] { return desk->states().empty(); }));

    std::mutex gate;
    // Held by the test so that the scan stops inside listPlayers, which makes sure clear() comes
    // while a result is still on its way.
    std::unique_lock held(gate);
    std::atomic<bool> asked{false};
    desk->listPlayers = [&] {
        asked = true;
        std::lock_guard wait(gate);
        return std::vector<AppEntry3>{{"org.quillmar.Other", "Other Player"}};
    };
    desk->scan();
    // Without this wait, clear() could run before the scan had asked for the players, and no late
    // result would be tested.
    ASSERT_TRUE(waitFor([&] { return asked.load(); }));
    desk->clear();
    // The gate has to open before the desk is reset, since the desk waits for a scan that could
    // not finish otherwise.
    held.unlock();
    // Gives the late result several turns of the event loop to arrive; the lists must stay empty
    // all the same.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(desk->apps().empty());
    EXPECT_EQ(desk->selected(), nullptr);
    EXPECT_FALSE(desk->scanning());
    // The desk waits for its scans as it goes, and they call what holds this test's gate.
    desk.reset();
}

TEST_F(DeskTest, ADeskGoingAwayWaitsForItsScanAndDropsItsResult) {
    std::mutex gate;
    std::unique_lock held(gate);
    std::atomic<bool> asked{false}, returned{false};
    desk->listPlayers = [&] {
        asked = true;
        std::lock_guard wait(gate);
        // Set after the gate has been passed, so it is true only once the scan is about to return.
        returned = true;
        return std::vector<AppEntry3>{{"org.quillmar.Other", "Other Player"}};
    };
    desk->scan();
    ASSERT_TRUE(waitFor([&] { return asked.load(); }));
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        held.unlock();
    });
    // Called while the scan is held inside listPlayers. Finding the flag set straight afterwards
    // shows that the desk waited instead of leaving the scan to run on with references to this
    // test's locals.
    desk.reset();
    EXPECT_TRUE(returned.load()) << "the scan was still running when the desk had gone";
    release.join();
    // Its result, posted to the main thread, finds no desk.
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST_F(DeskTest, PlayersComeFromTheServerByDefault) {
    // Without the hook, the desk finds the players in the sound server's graph.
    desk->listPlayers = nullptr;
    server.client(4242, "org.quillmar.TestPlayer");
    server.client(4243, "org.quillmar.Other", {}, platform::NodeState::idle);
    // vlc is installed and its stream is running, so only our own pid keeps it out of the list.
    // For org.quillmar.Other above, the idle stream does.
    server.client(test::FakeServer::ownPid(), "vlc");
    // With no favourites stored, apps() shows the players alone; the defaults would otherwise list
    // vlc again.
    prefs.set(PlaybackDesk3::favoriteKey, platform::DefaultsList{});
    scanned();
    EXPECT_EQ(ids(desk->apps()), (std::vector<std::string>{"org.quillmar.TestPlayer"}));
}

}  // namespace
}  // namespace quillmar::appaudio
