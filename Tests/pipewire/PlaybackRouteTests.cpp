/*
 * Exercises the playback route below the desk, on a live graph: a player's stream is moved into a
 * route sink, passed through a gain and played on a chosen output. The tests build the route with
 * one helper, then compare recordings, graph links and metadata keys before, during and after it.
 * They cover a normal stop, a vanished output, refused sources and outputs, and a route process
 * that is killed. Two tests run on a graph of their own, because they check which sink the session
 * manager makes the default.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <set>

#include "AppAudioTests.h"
#include "FreshGraph.h"
#include "TestNode.h"
#include "Tools.h"
#include "appaudio/AppPlayback3.h"
#include "core/Lang.h"
#include "platform/audio/Audio.h"
#include "platform/audio/VirtualDevices.h"

namespace quillmar {
namespace {

using appaudio::AppPlayback3;
using appaudio::PlaybackHAL3;
using pipewiretest::Background;
using pipewiretest::eventually;
using pipewiretest::TestNode;
using pipewiretest::testPlayerId;
using testing::runTool;

// Asks for the playing applications afresh on each call, so it can be polled while a new player is
// still appearing.
bool playing(const std::string& id) {
    for (const auto& a : PlaybackHAL3::playingApps())
        if (a.id == id) return true;
    return false;
}

// The loudest sample on channel 1 of what `sink` plays, over one second.
double heardOn(const std::string& sink, const std::string& folder) {
    const std::string wav = folder + "/" + sink + ".wav";
    {
        // The inner block ends the recorder's lifetime before the file is measured. The NaN
        // returned on failure compares false with both < 0.01 and > 0.45, so a polling caller
        // tries again instead of taking a failed recording for silence.
        pipewiretest::Recording record(sink, wav);
        // Neither loud nor quiet when nothing was recorded.
        if (!record.hears() || !record.takes(1.4)) return std::numeric_limits<double>::quiet_NaN();
    }
    return pipewiretest::peakOf(wav, {"trim", "0.3", "1", "remix", "1"});
}

// Looks for the route prefix anywhere in the dump of the "default" metadata, so a key left by
// another process counts as well.
bool ourKeys() {
    auto meta = runTool({"pw-metadata", "-n", "default"});
    return meta.output().find(std::string(platform::playbackRoutePrefix)) != std::string::npos;
}

// Collects the messages a driver reports. The lock lets the callback run on another thread while
// the test polls count().
struct Failures {
    std::mutex lock;
    std::vector<std::string> messages;
    // The returned function keeps a plain pointer to this object, so the object must stay at its
    // address for as long as a driver may call it.
    std::function<void(const std::string&)> callback() {
        return [this](const std::string& m) {
            std::lock_guard guard(lock);
            messages.push_back(m);
        };
    }
    std::size_t count() {
        std::lock_guard guard(lock);
        return messages.size();
    }
};

// The route's effect: a gain.
std::function<appaudio::PlaybackEffect3(double)> gain(float g) {
    // Works in two stages: the outer function takes a number it ignores and returns the processor
    // that scales both channels in place. Each stage holds its own copy of g, so neither depends
    // on this call's frame.
    return [g](double) {
        return [g](std::span<float> l, std::span<float> r, double) {
            for (auto& v : l) v *= g;
            for (auto& v : r) v *= g;
        };
    };
}

// The test player routed to `sink` through a gain, begun; the holder takes it down at its stop.
struct Route {
    Failures failures;  // outlives the driver that reports to it
    // Declared after failures and therefore destroyed before it, together with the driver it owns.
    AppPlayback3 holder;
    // Does not own the driver; it is valid only while holder keeps that driver alive.
    PlaybackHAL3* hal = nullptr;
};

// Builds the route in the order tap, output, effect, begin. The Route lives on the heap, so the
// address captured by the failure callback stays the same when the pointer is returned.
std::unique_ptr<Route> startRoute(const std::string& sink, float g) {
    auto route = std::make_unique<Route>();
    auto driver = std::make_unique<PlaybackHAL3>();
    // Taken before the move, which leaves the local pointer empty. The holder owns the driver
    // before the first build step, so an exception from a later step still destroys it through the
    // holder.
    route->hal = driver.get();
    route->holder.active = std::move(driver);
    route->hal->createTap(testPlayerId);
    route->hal->createAggregate(sink);
    route->hal->install(gain(g), route->failures.callback());
    route->hal->begin();
    return route;
}

TEST(PlaybackRouteOnTheGraph, MovesThePlayerThroughItsEffectAndGivesItsOutputBack) {
    pipewiretest::EnglishMessages english;
    pipewiretest::TestApplications apps;
    TestNode out("quillmar-test-out");
    pipewiretest::TestPlayer player(440, 0.5);
    ASSERT_TRUE(eventually([] { return playing(testPlayerId); })) << "the player is not playing";
    platform::TemporaryFolder folder("quillmar-route");
    // The baseline: the player must be loud here first, or the later silence on this sink would
    // not show that it moved.
    ASSERT_GT(heardOn("quillmar-test-sink", folder.path().string()), 0.45) << "the player on its own output";

    const auto built = std::chrono::steady_clock::now();
    const auto route = startRoute("quillmar-test-out", 0.5f);
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - built);
    // The build time is recorded and printed for comparison between runs; no limit is asserted on
    // it.
    RecordProperty("build_ms", std::to_string(waited.count()));
    std::cout << "[ measure ] tap to begun: " << waited.count() << " ms\n";

    // The route sink is never offered as an output.
    EXPECT_TRUE(platform::isOwnDevice(route->hal->sinkName()));
    // The link listing names the route's sink only if the sink has at least one link, so this
    // shows it is connected and not merely present.
    auto links = runTool({"pw-link", "-l"}).output();
    EXPECT_NE(links.find(route->hal->sinkName()), std::string::npos) << links;
    ASSERT_TRUE(eventually([&] { return heardOn("quillmar-test-sink", folder.path().string()) < 0.01; },
                           std::chrono::milliseconds(20'000)))
        << "the player still on its own output";

    const double routed = heardOn("quillmar-test-out", folder.path().string());
    // A gain of 0.5 on a peak of 0.5 gives 0.25, which is 6.02 dB down. Sound that bypassed the
    // gain would read 0 dB and fail.
    EXPECT_NEAR(20 * std::log10(routed / 0.5), -6.02, 0.1) << routed;
    EXPECT_EQ(route->failures.count(), 0u);
    EXPECT_TRUE(ourKeys());

    route->holder.stop();
    // Checked without waiting, so stop() must have removed the keys by the time it returns. The
    // sound is given up to 20 s to come back, since each look at it needs a fresh recording.
    EXPECT_FALSE(ourKeys()) << runTool({"pw-metadata", "-n", "default"}).output();
    ASSERT_TRUE(eventually([&] { return heardOn("quillmar-test-sink", folder.path().string()) > 0.45; },
                           std::chrono::milliseconds(20'000)))
        << "the player is not back on its own output";
}

TEST(PlaybackRouteOnTheGraph, TheOutputVanishingBreaksTheRouteOnceAndTheStopRestores) {
    pipewiretest::EnglishMessages english;
    pipewiretest::TestApplications apps;
    auto out = std::make_unique<TestNode>("quillmar-test-out");
    pipewiretest::TestPlayer player(440, 0.5);
    ASSERT_TRUE(eventually([] { return playing(testPlayerId); }));

    const auto route = startRoute("quillmar-test-out", 1.0f);

    out->destroy();
    ASSERT_TRUE(eventually([&] { return route->failures.count() > 0; }, std::chrono::milliseconds(20'000)));
    // Leaves time for a second report to arrive. The comparison below is with a list of exactly
    // one message, so a repeated one fails the test.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    EXPECT_EQ(route->failures.messages,
              std::vector<std::string>{"Routing stopped. The app may resume on speakers. Check headphones before reconnecting."});
    // The stop is still needed after the failure: the keys must be gone as it returns, and the
    // player must be heard on its first sink again.
    route->holder.stop();
    EXPECT_FALSE(ourKeys());
    platform::TemporaryFolder folder("quillmar-route");
    EXPECT_TRUE(eventually([&] { return heardOn("quillmar-test-sink", folder.path().string()) > 0.45; },
                           std::chrono::milliseconds(20'000)));
}

TEST(PlaybackRouteOnTheGraph, WithoutTheApplicationOrTheOutputNothingIsLeftBuilt) {
    pipewiretest::EnglishMessages english;
    pipewiretest::TestApplications apps;
    {
        // No player has been started yet, so the tap must be refused with the source kind. The
        // block destroys this driver before the player appears.
        PlaybackHAL3 hal;
        try {
            hal.createTap(testPlayerId);
            ADD_FAILURE() << "tapped an application that does not play";
        } catch (const appaudio::PlaybackError3& e) {
            EXPECT_EQ(e.kind(), appaudio::PlaybackError3::source);
        }
    }
    pipewiretest::TestPlayer player(440, 0.5);
    ASSERT_TRUE(eventually([] { return playing(testPlayerId); }));
    AppPlayback3 holder;
    auto driver = std::make_unique<PlaybackHAL3>();
    // The tap succeeds this time and stays in place through the refused outputs, so the holder's
    // stop has a half-built route to take down.
    auto* hal = driver.get();
    holder.active = std::move(driver);
    hal->createTap(testPlayerId);
    // One driver is given all three names in turn, so a refusal must leave it able to take the
    // next call and refuse that with the output kind too.
    for (const char* bad : {"no-such-output", "studio.quillmar.virtual-bus", "studio.quillmar.playback-route.x"}) {
        try {
            hal->createAggregate(bad);
            ADD_FAILURE() << bad;
        } catch (const appaudio::PlaybackError3& e) {
            EXPECT_EQ(e.kind(), appaudio::PlaybackError3::output) << bad;
        }
    }
    // Copied before the stop, because the name is needed afterwards to look for the node.
    const std::string sink = hal->sinkName();
    holder.stop();
    // Polled, because the graph view learns of a node's removal through the server's events.
    EXPECT_TRUE(eventually([&] { return platform::audioSystem().graph().node(std::string_view(sink)) == nullptr; }));
    EXPECT_FALSE(ourKeys());
}

// The names of the nodes that the streams of application `id` feed.
std::set<std::string> feeds(const platform::AudioGraph& graph, const std::string& id) {
    // Follows each matching stream through its links to the node at the far end. The set folds the
    // links of several channels into one name: a stereo stream with two links to one sink yields a
    // single entry. It is empty when the application has no stream or its streams are not linked
    // yet.
    std::set<std::string> out;
    for (const auto& n : graph.nodes) {
        if (n.mediaClass != "Stream/Output/Audio" || n.appId != id) continue;
        for (const auto& l : graph.links)
            if (l.outputNode == n.id)
                if (const auto* to = graph.node(l.inputNode)) out.insert(to->name);
    }
    return out;
}

// Lines of the metadata log that make one of our nodes a default.
std::vector<std::string> oursAsDefault(const std::vector<std::string>& lines) {
    // The pattern matches the defaults in force, for sinks and sources alike, but not the
    // "default.configured.audio." keys, which only state a preference.
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (l.find("key:'default.audio.") != std::string::npos &&
            l.find(std::string(platform::playbackRoutePrefix)) != std::string::npos)
            out.push_back(l);
    return out;
}

// A desktop whose only output states no priority and has no configured default: the session manager
// would elect any sink that states one, and then move every other application into it.
TEST(PlaybackRouteOnAFreshGraph, TheRouteIsNeverTheDefaultAndTakesOnlyItsApplication) {
    // Declared first so that it is destroyed last, after the players, the log and the route that
    // use the graph.
    pipewiretest::FreshGraph fresh;
    ASSERT_TRUE(fresh.up());
    pipewiretest::EnglishMessages english;
    pipewiretest::TestApplications apps;
    const auto before = platform::audioSystem().graph();
    ASSERT_EQ(before.defaultSink, "quillmar-test-sink");
    // Started before the route exists, so even a brief election of its sink is on record. The
    // graph snapshots below would miss one that was already reversed.
    pipewiretest::MetadataLog log;
    ASSERT_TRUE(eventually([&] { return log.ready(); }));
    pipewiretest::TestPlayer a(440, 0.5);
    // Plays under a different application id and at another pitch, with the same 0.5 level as the
    // first player.
    pipewiretest::TestPlayer b(660, 0.5, 30, {}, pipewiretest::otherPlayerId);
    ASSERT_TRUE(eventually([] { return playing(testPlayerId) && playing(pipewiretest::otherPlayerId); }));

    // The route mutes its application, so whatever the output plays is the other one.
    const auto route = startRoute("quillmar-test-sink", 0.0f);
    const std::string sink = route->hal->sinkName();
    // The session manager moved A after it had chosen the defaults the new sink made it weigh.
    ASSERT_TRUE(eventually([&] { return feeds(platform::audioSystem().graph(), testPlayerId).contains(sink); }));

    // One snapshot serves the four comparisons below, so they all describe the same moment.
    const auto routed = platform::audioSystem().graph();
    EXPECT_EQ(routed.defaultSink, before.defaultSink);
    EXPECT_EQ(routed.defaultSource, before.defaultSource);
    // Equality of the whole set also rules out a stream that feeds the route and its old output at
    // once.
    EXPECT_EQ(feeds(routed, testPlayerId), std::set<std::string>{sink});
    EXPECT_EQ(feeds(routed, pipewiretest::otherPlayerId), std::set<std::string>{"quillmar-test-sink"});
    platform::TemporaryFolder folder("quillmar-route");
    // With the route at gain 0, only the second player should be heard, at about 0.5. If the first
    // also reached this sink directly, the two tones would add up to peaks near 1.0, above the
    // upper bound. If the second had been drawn into the route, the sink would fall below the
    // lower one.
    const double heard = heardOn("quillmar-test-sink", folder.path().string());
    EXPECT_GT(heard, 0.45) << "the other application no longer reaches its own output";
    EXPECT_LT(heard, 0.55) << "the routed application still reaches the output beside its route";
    EXPECT_EQ(route->failures.count(), 0u);

    route->holder.stop();
    ASSERT_TRUE(eventually([&] { return feeds(platform::audioSystem().graph(), testPlayerId) ==
                                        std::set<std::string>{"quillmar-test-sink"}; }))
        << "the routed application is not back on its output";
    const auto after = platform::audioSystem().graph();
    EXPECT_EQ(after.defaultSink, before.defaultSink);
    EXPECT_EQ(after.defaultSource, before.defaultSource);
    EXPECT_EQ(feeds(after, pipewiretest::otherPlayerId), std::set<std::string>{"quillmar-test-sink"});
    // Not polled: the route's sink must be absent from the same snapshot that shows the defaults
    // and the other player unchanged.
    EXPECT_EQ(after.node(std::string_view(sink)), nullptr);
    EXPECT_FALSE(ourKeys());
    // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
    // offending log lines.
    EXPECT_EQ(oursAsDefault(log.lines()), std::vector<std::string>{});
}

// A configured default naming the route's sink (a person picked it in a mixer) still leaves the desktop
// its own defaults: the session manager's election is taken back at once.
TEST(PlaybackRouteOnAFreshGraph, AnElectionOfTheRouteIsTakenBack) {
    pipewiretest::FreshGraph fresh;
    ASSERT_TRUE(fresh.up());
    pipewiretest::EnglishMessages english;
    pipewiretest::TestApplications apps;
    pipewiretest::TestPlayer a(440, 0.5);
    ASSERT_TRUE(eventually([] { return playing(testPlayerId); }));
    const auto route = startRoute("quillmar-test-sink", 1.0f);
    const std::string sink = route->hal->sinkName();

    // Opened once the route is up, so the set and the set-back looked for below come after the
    // configured default is written.
    pipewiretest::MetadataLog log;
    ASSERT_TRUE(eventually([&] { return log.ready(); }));
    const std::string named = "{ \"name\": \"" + sink + "\" }";
    // Subject 0 holds the graph-wide settings. The value is JSON and its type is passed along, as
    // the session manager expects for this key.
    ASSERT_EQ(runTool({"pw-metadata", "-n", "default", "0", "default.configured.audio.sink", named, "Spa:String:JSON"}).status, 0);
    // The election, then the default given back, in that order.
    EXPECT_TRUE(eventually([&] { return log.setThenSetBack("default.audio.sink", sink, "quillmar-test-sink"); }))
        << "the configured route stayed the default output";
    EXPECT_EQ(platform::audioSystem().graph().defaultSink, "quillmar-test-sink");
    // A stream that starts now follows the desktop's default, not the route.
    pipewiretest::TestPlayer b(660, 0.5, 30, {}, pipewiretest::otherPlayerId);
    // Waits for any link at all and only then checks where it leads. Waiting for the right sink
    // directly would hide a stream that first went into the route.
    ASSERT_TRUE(eventually([] { return !feeds(platform::audioSystem().graph(), pipewiretest::otherPlayerId).empty(); }));
    EXPECT_EQ(feeds(platform::audioSystem().graph(), pipewiretest::otherPlayerId),
              std::set<std::string>{"quillmar-test-sink"});
    route->holder.stop();
}

// Run by the crash test in a process of its own (QUILLMAR_ROUTE_HOLDER names the file to write once the
// route plays): builds a route for the test player and waits to be killed.
TEST(PlaybackRouteOnTheGraph, DISABLED_HoldsARouteUntilKilled) {
    const char* ready = std::getenv("QUILLMAR_ROUTE_HOLDER");
    // Without the variable there is no one to report to, so a plain run that includes disabled
    // tests skips this one.
    if (!ready) GTEST_SKIP();
    const auto route = startRoute("quillmar-test-out", 1.0f);
    // The temporary stream is closed at the end of the statement, which writes the name out. This
    // happens after startRoute returns, so a file with content means the route has begun.
    std::ofstream(ready) << route->hal->sinkName();
    // Also bounds the helper's life: if nothing kills it, it ends by itself after a minute.
    std::this_thread::sleep_for(std::chrono::seconds(60));
}

TEST(PlaybackRouteOnTheGraph, AKilledRouteGivesThePlayerBackAndItsStaleKeyIsSwept) {
    pipewiretest::TestApplications apps;
    TestNode out("quillmar-test-out");
    pipewiretest::TestPlayer player(440, 0.5);
    ASSERT_TRUE(eventually([] { return playing(testPlayerId); }));
    platform::TemporaryFolder folder("quillmar-crash");
    const std::string ready = (folder.path() / "ready").string();
    // Set before the helper is started so that it inherits the path, and removed right after so
    // that it does not linger in this process.
    setenv("QUILLMAR_ROUTE_HOLDER", ready.c_str(), 1);
    // Starts this same test binary again. The filter selects only the holder test, and the extra
    // flag is needed because its name marks it as disabled.
    Background helper({"/proc/self/exe", "--gtest_also_run_disabled_tests",
                       "--gtest_filter=PlaybackRouteOnTheGraph.DISABLED_HoldsARouteUntilKilled"});
    unsetenv("QUILLMAR_ROUTE_HOLDER");
    // A file exists before its content is written, so its size is checked as well. Existence is
    // tested first because file_size throws for a missing file.
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(ready) && std::filesystem::file_size(ready) > 0; },
                           std::chrono::milliseconds(20'000)));
    ASSERT_TRUE(eventually([&] { return heardOn("quillmar-test-sink", folder.path().string()) < 0.01; }))
        << "the helper's route did not take the player";

    // A live route of another process keeps its key.
    PlaybackHAL3::sweepStaleTargets();
    EXPECT_TRUE(ourKeys());

    // SIGKILL cannot be caught, so no destructor or stop runs in the helper. The player's return
    // therefore cannot come from the route's own teardown.
    helper.stop(SIGKILL);
    const auto killed = std::chrono::steady_clock::now();
    ASSERT_TRUE(eventually([&] { return heardOn("quillmar-test-sink", folder.path().string()) > 0.45; },
                           std::chrono::milliseconds(20'000)));
    // The time includes the recording that proved the return, and any earlier attempts, so it is
    // an upper bound on the real delay.
    std::cout << "[ measure ] back on its own output within "
              << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - killed).count()
              << " ms (including a recording of 1.4 s)\n";
    // The dead route's key names no node any more: the sweep deletes it.
    EXPECT_TRUE(ourKeys());
    // The key was seen just before this call and must be gone right after it, so its removal is
    // the work of the sweep and not of the helper's death.
    PlaybackHAL3::sweepStaleTargets();
    EXPECT_FALSE(ourKeys()) << runTool({"pw-metadata", "-n", "default"}).output();
}

}  // namespace
}  // namespace quillmar
