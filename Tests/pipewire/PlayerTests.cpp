/*
 * Plays short sine mixes through a playback and a preview object on the PipeWire test graph, and
 * judges them by their callbacks and by what a recorder on the test sink picked up. The helpers
 * build the WAV bytes and a tempo map of matching length. Callbacks append to local vectors, and
 * spin waits on those vectors with a time limit. A recording is stopped before its file is
 * analysed, so each recorder sits in a block of its own that ends ahead of the pitch and level
 * checks.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "AppAudioTests.h"
#include "Tools.h"
#include "devices/Playback3.h"
#include "devices/Preview3.h"
#include "engine/Bounce3.h"
#include "platform/defaults/Folders.h"

namespace quillmar::devices {
namespace {

using namespace std::chrono_literals;
using pipewiretest::application;
using pipewiretest::spin;
using pipewiretest::statValue;
using quillmar::testing::runTool;

// A rendered mix as the desk plays it: 16-bit stereo at 44,100 Hz, a sine of `hz` at 0.5.
Bytes mix(double seconds, double hz) {
    engine::Bounce3 b;
    // The frame count is truncated to a whole number: 0.5 s gives 22,050 frames. Both channels
    // carry the same samples, so measuring the left one is enough.
    for (std::size_t i = 0; i < std::size_t(seconds * 44100); ++i) {
        b.left.push_back(float(0.5 * std::sin(2 * std::numbers::pi * hz * double(i) / 44100)));
        b.right.push_back(b.left.back());
    }
    return b.wav(44100, 16);
}

// Start and end tempo are equal in each bar, so beats advance evenly: at 240 bpm a beat lasts 60 /
// 240 = 0.25 s.
document::BeatClock3 clock(std::size_t bars, double bpm) {
    document::Bar3 bar;
    bar.bpm = bar.endBPM = bpm;
    return document::BeatClock3(std::vector<document::Bar3>(bars, bar));
}

// One playback callback. A report without a beat marks the end, and a message on it means that
// playback failed.
struct Report {
    std::optional<double> beat;
    std::optional<std::string> message;
};

// The recorder runs before the mix starts, so the tone begins at an unknown point in the file. The
// silence effect cuts everything before the first sound above 1%, then trim skips 0.1 s of onset
// and keeps 0.4 s, well inside the 1 s mix.
double frequencyOf(const std::string& wav) {
    return pipewiretest::pitchOf(wav, {"remix", "1", "silence", "1", "0.0005", "1%", "trim", "0.1", "0.4"});
}

TEST(Players, AProjectMixReportsRisingBeatsThenItsEnd) {
    application();
    platform::TemporaryFolder folder("quillmar-player");
    const auto wav = (folder.path() / "out.wav").string();
    std::vector<Report> reports;
    {
        pipewiretest::Recording record("quillmar-test-sink", wav);
        ASSERT_TRUE(record.hears()) << "the recorder never linked";
        Playback3 playback;
        // One 4/4 bar at 240 bpm: 1 s, 4 beats.
        playback.play(mix(1.0, 440), 0, clock(1, 240), "quillmar-test-sink", std::nullopt,
                      [&](std::optional<double> beat, std::optional<std::string> m) { reports.push_back({beat, m}); });
        // The end is recognised by a last report that has no beat, with or without a message.
        ASSERT_TRUE(spin([&] { return !reports.empty() && !reports.back().beat; }, 20'000ms));
        ASSERT_TRUE(record.takes(0.3)) << "the end of the mix reaches the recording";
        record.stop(SIGINT);
    }
    ASSERT_FALSE(reports.back().message) << *reports.back().message;
    std::vector<double> beats;
    for (const auto& r : reports)
        if (r.beat) beats.push_back(*r.beat);
    // Reported every 75 ms of wall time while the mix plays: how many fit into its second depends on how
    // busy the machine is, but they rise through its beats.
    EXPECT_GE(beats.size(), 2u);
    // Strictly greater: a beat reported twice fails as well as one that goes back.
    for (std::size_t i = 1; i < beats.size(); ++i) EXPECT_GT(beats[i], beats[i - 1]);
    EXPECT_LE(beats.back(), 4.0);
    // Beat 4.0 is the end of the bar. At 240 bpm, 75 ms is 0.3 beat, so the last report before the
    // end should fall within the final beat.
    EXPECT_GE(beats.back(), 3.0);
    EXPECT_NEAR(frequencyOf(wav), 440, 3);
}

TEST(Players, ASecondPlayIsTheOnlyOneHeard) {
    application();
    platform::TemporaryFolder folder("quillmar-player");
    const auto wav = (folder.path() / "out.wav").string();
    Playback3 playback;
    // Separate lists show which of the two plays a report belongs to.
    std::vector<Report> first, second;
    playback.play(mix(3, 440), 0, clock(3, 240), "", std::nullopt,
                  [&](auto beat, auto m) { first.push_back({beat, m}); });
    // Waits until the first mix has reported, so that the second call replaces a running playback
    // and not one still starting.
    ASSERT_TRUE(spin([&] { return !first.empty(); }, 20'000ms));
    playback.play(mix(3, 660), 0, clock(3, 240), "", std::nullopt,
                  [&](auto beat, auto m) { second.push_back({beat, m}); });
    ASSERT_TRUE(spin([&] { return !second.empty(); }, 20'000ms));
    {
        // Recording starts after the second play has reported, so the file should hold nothing but
        // the 660 Hz mix. The 3 s length leaves room for linking the recorder and taking 0.9 s.
        pipewiretest::Recording record("quillmar-test-sink", wav);
        ASSERT_TRUE(record.hears()) << "the recorder never linked";
        ASSERT_TRUE(record.takes(0.9));
        record.stop(SIGINT);
    }
    playback.stop();
    // Measures 0.3 s to 0.8 s of the left channel, which the 0.9 s taken above covers.
    auto stat = runTool({"sox", wav, "-n", "remix", "1", "trim", "0.3", "0.5", "stat"});
    ASSERT_EQ(stat.status, 0) << stat.output();
    EXPECT_NEAR(pipewiretest::pitchOf(wav, {"remix", "1", "trim", "0.3", "0.5"}), 660, 3);
    // Two sines would add up beyond one's 0.5.
    EXPECT_LT(statValue(stat.output(), "Maximum amplitude").value_or(9), 0.52) << stat.output();
    for (const auto& r : second) EXPECT_FALSE(r.message) << *r.message;
}

// Covers both outcomes with the same two lists: a full run gives one ready without a message and
// one true finish, while a run stopped at once gives neither.
TEST(Players, APreviewStartsAndEndsOrStaysSilentWhenStopped) {
    application();
    std::vector<std::optional<std::string>> readies;
    std::vector<bool> finishes;
    {
        Preview3 preview;
        preview.run(mix(0.5, 440), 0.1, 0.2, 0.8f, "quillmar-test-sink", [&](bool ok) { finishes.push_back(ok); },
                    [&](std::optional<std::string> m) { readies.push_back(m); });
        ASSERT_TRUE(spin([&] { return !finishes.empty(); }, 20'000ms));
        // Checked once the finish has arrived: by then ready must have been reported, and exactly
        // once.
        ASSERT_EQ(readies.size(), 1u);
        EXPECT_FALSE(readies[0]) << *readies[0];
        EXPECT_EQ(finishes, std::vector<bool>{true});
    }
    // The first preview is destroyed at the end of its block, so whatever lands in the emptied
    // lists from here on comes from the second one.
    readies.clear();
    finishes.clear();
    Preview3 preview;
    preview.run(mix(0.5, 440), 0, 0.2, 1.0f, "", [&](bool ok) { finishes.push_back(ok); },
                [&](std::optional<std::string> m) { readies.push_back(m); });
    // Stopped with no event loop turn after run, while the start is still pending.
    preview.stop();
    // With no condition to meet, spin uses up its time. 800 ms is longer than the whole 0.5 s mix,
    // so a late ready or finish would show up in the lists.
    spin({}, 800ms);
    EXPECT_TRUE(readies.empty());
    EXPECT_TRUE(finishes.empty());
}

}  // namespace
}  // namespace quillmar::devices
