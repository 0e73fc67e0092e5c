#include <gtest/gtest.h>

#include <signal.h>

#include <sstream>
#include <string>
#include <vector>

#include "LiveStage.h"
#include "Tools.h"
#include "core/Song.h"
#include "instruments/InstrumentLibrary.h"
#include "stage/Studio.h"

namespace quillmar::instrument {
namespace {

using namespace std::chrono_literals;
using pipewiretest::application;
using pipewiretest::Recording;
using pipewiretest::spin;
using pipewiretest::statValue;
using quillmar::testing::runTool;

// The library's preview button on the piano, heard on the test sink's monitor: the stage's figure of
// three notes a quarter second apart, about a second of sound in all.
TEST(LibraryPreview, ThePianoPlaysItsTriadOnTheLiveOutput) {
    application();
    Song song;
    song.bpm = 120;
    song.chords = {"C", "C"};
    pipewiretest::LiveStage live("quillmar-library-preview", song);
    stage::Studio& studio = *live.studio;
    studio.setSheet("library");
    studio.audio().start();
    ASSERT_TRUE(spin([&] { return studio.audio().state() == engine::Audio::State::online; }, 20'000ms));

    InstrumentLibrary library(studio);
    const auto wav = live.file("heard.wav");
    {
        Recording monitor("quillmar-test-sink", wav);
        ASSERT_TRUE(monitor.hears()) << "the recorder never linked";
        // A quiet lead-in, so that the onset detector hears the first note rise from silence.
        ASSERT_TRUE(monitor.takes(0.5));
        library.preview({0, std::nullopt});
        // Two seconds by the output's clock: the triad and its release.
        ASSERT_TRUE(monitor.takes(2.0)) << "the preview reaches the recording";
        monitor.stop(SIGINT);
    }
    EXPECT_TRUE(studio.alert().empty()) << studio.alert();
    EXPECT_FALSE(studio.silent());
    EXPECT_EQ(library.auditioned(), "0");

    const std::vector<double> at = quillmar::testing::aubioOnsets(wav);
    ASSERT_EQ(at.size(), 3u) << ::testing::PrintToString(at);
    EXPECT_NEAR(at[1] - at[0], 0.25, 0.005) << ::testing::PrintToString(at);
    EXPECT_NEAR(at[2] - at[1], 0.25, 0.005) << ::testing::PrintToString(at);

    // The sound from its first rise above 0.5 % to its last: two steps and one note's length, 0.94 s,
    // plus the release.
    const auto sounding = runTool({"sox", wav, "-n", "silence", "1", "0.005", "0.5%", "reverse", "silence", "1",
                                   "0.005", "0.5%", "reverse", "stat"});
    ASSERT_EQ(sounding.status, 0) << sounding.output();
    const double length = statValue(sounding.output(), "Length (seconds)").value_or(0);
    EXPECT_GT(length, 0.8) << sounding.output();
    EXPECT_LT(length, 1.6) << sounding.output();

    library.disappear();
    studio.audio().shutdown();
}

}  // namespace
}  // namespace quillmar::instrument
