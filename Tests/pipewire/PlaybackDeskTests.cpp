/*
 * Drives the playback desk through one full cycle on a live audio graph: a test player is found by
 * scanning, routed to a second sink at half gain, then stopped and handed back. The desk's work
 * advances while the test pumps the Qt event loop, so each desk state is awaited there. Sound is
 * judged separately, from short recordings of the two sinks, and the route's metadata keys are
 * looked up with a command-line tool. Both the sound and the keys are checked while the route runs
 * and again after the stop.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cmath>
#include <limits>

#include "AppAudioTests.h"
#include "TestNode.h"
#include "Tools.h"
#include "appaudio/PlaybackDesk3.h"
#include "devices/AudioPort3.h"
#include "platform/audio/VirtualDevices.h"
#include "platform/defaults/fake/MemoryDefaults.h"

namespace quillmar {
namespace {

using appaudio::PlaybackDesk3;
using pipewiretest::TestNode;
using pipewiretest::testPlayerId;
using testing::runTool;

// Tests the condition before the clock, so one that already holds succeeds without running any
// event. Each round then processes events for at most 20 ms, which lets work queued to this thread
// finish between checks.
template <class P>
bool waitOnMain(P done, int ms = 8'000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

double heardOn(const std::string& sink, const std::string& folder) {
    const std::string wav = folder + "/" + sink + ".wav";
    {
        pipewiretest::Recording record(sink, wav);
        // Neither loud nor quiet when nothing was recorded.
        if (!record.hears() || !record.takes(1.4)) return std::numeric_limits<double>::quiet_NaN();
    }
    // Skips the first 0.3 s and measures the next second of channel 1. That reads up to 1.3 s,
    // inside the 1.4 s asked for above.
    return pipewiretest::peakOf(wav, {"trim", "0.3", "1", "remix", "1"});
}

bool ourKeys() {
    auto meta = runTool({"pw-metadata", "-n", "default"});
    return meta.output().find(std::string(platform::playbackRoutePrefix)) != std::string::npos;
}

TEST(PlaybackDeskOnTheGraph, RoutesAListedPlayerAndGivesItBack) {
    pipewiretest::EnglishMessages english;
    pipewiretest::TestApplications apps;
    TestNode out("quillmar-test-out");
    pipewiretest::TestPlayer player(440, 0.5);
    platform::TemporaryFolder folder("quillmar-desk");
    platform::MemoryDefaults prefs;
    prefs.set(PlaybackDesk3::favoriteKey, platform::DefaultsList{});
    PlaybackDesk3 desk(prefs);
    int idles = 0;
    desk.onIdle = [&] { ++idles; };

    // The player is listed once the server sees it playing.
    ASSERT_TRUE(waitOnMain([&] {
        // A scan under way is left to finish. A finished one that lacks the player starts another,
        // whose result is looked at on a later round.
        if (desk.scanning()) return false;
        if (desk.name(testPlayerId) == "Test Player") return true;
        desk.scan();
        return false;
    })) << "the player is not listed: " << desk.players().size() << " players, " << desk.apps().size() << " apps, "
        << appaudio::PlaybackHAL3::playingApps().size() << " playing now";
    desk.select(testPlayerId);
    ASSERT_NE(desk.selected(), nullptr);
    desk.selected()->edit([](appaudio::PlaybackProfile3& p) {
        p.outputUID = "quillmar-test-out";
        p.gain = 0.5;
    });
    const auto outputs = devices::AudioPort3::hardware(true);
    for (const auto& port : outputs) EXPECT_FALSE(platform::isOwnDevice(port.id)) << port.id;
    EXPECT_NO_THROW(PlaybackDesk3::check(testPlayerId, "quillmar-test-out", outputs, std::nullopt));

    desk.start(desk.selected());
    ASSERT_TRUE(waitOnMain([&] {
        // The empty check comes first because begin() of an empty map must not be dereferenced.
        return !desk.states().empty() && desk.states().begin()->second == PlaybackDesk3::State::playing;
    })) << desk.notice().toStdString();
    EXPECT_TRUE(ourKeys());
    // The route's sink never shows among the outputs.
    for (const auto& port : devices::AudioPort3::hardware(true)) EXPECT_FALSE(platform::isOwnDevice(port.id)) << port.id;
    ASSERT_TRUE(pipewiretest::eventually([&] { return heardOn("quillmar-test-sink", folder.path().string()) < 0.01; },
                                         std::chrono::milliseconds(20'000)))
        << "the player still on its own output";
    const double routed = heardOn("quillmar-test-out", folder.path().string());
    // The player peaks at 0.5 and the gain halves it to 0.25, so 20 * log10(0.25 / 0.5) = -6.02
    // dB. The 0.1 dB tolerance admits peaks from about 0.247 to 0.253.
    EXPECT_NEAR(20 * std::log10(routed / 0.5), -6.02, 0.1) << routed;

    desk.stop(testPlayerId);
    ASSERT_TRUE(waitOnMain([&] { return desk.states().empty(); }));
    // Exactly one idle call is expected over the whole run, so an extra one during scanning or
    // starting fails here too.
    EXPECT_EQ(idles, 1);
    EXPECT_FALSE(ourKeys()) << runTool({"pw-metadata", "-n", "default"}).output();
    EXPECT_TRUE(desk.notice().isEmpty()) << desk.notice().toStdString();
    ASSERT_TRUE(pipewiretest::eventually([&] { return heardOn("quillmar-test-sink", folder.path().string()) > 0.45; },
                                         std::chrono::milliseconds(20'000)))
        << "the player is not back on its own output";
    desk.clear();
}

}  // namespace
}  // namespace quillmar
