// The ear-practice phrase on the live output, heard on the test sink's monitor: four notes a beat apart
// at 80 BPM (and at 60 when slow), each at its pitch.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "LiveStage.h"
#include "Tools.h"
#include "core/Song.h"
#include "stage/Studio.h"

namespace quillmar::stage {
namespace {

using namespace std::chrono_literals;
using pipewiretest::application;
using pipewiretest::Recording;
using pipewiretest::spin;

struct Heard {
    std::vector<double> onsets;
    std::vector<double> hz;  // the median pitch of each of the first four notes
};

Heard phrase(bool slow) {
    application();
    Song song;
    song.bpm = 120;
    song.chords = {"C", "C"};
    pipewiretest::LiveStage live(slow ? "quillmar-practice-slow" : "quillmar-practice-phrase", song);
    Studio& studio = *live.studio;
    studio.setProducing(false);
    studio.select(0, 0);
    studio.openPractice();
    EXPECT_TRUE(studio.practice());
    if (!studio.practice()) return {};
    studio.updatePractice([slow](Practice3& g) { g.slow = slow; });
    studio.audio().start();
    EXPECT_TRUE(spin([&] { return studio.audio().state() == engine::Audio::State::online; }, 20'000ms));

    const auto wav = live.file("phrase.wav");
    {
        Recording monitor("quillmar-test-sink", wav);
        EXPECT_TRUE(monitor.hears()) << "the recorder never linked";
        // A quiet lead-in, so that the onset detector hears the first note rise from silence.
        EXPECT_TRUE(monitor.takes(0.5));
        pipewiretest::KeepingTime keeping;
        studio.hearPhrase(Practice3::Playback::original);
        EXPECT_FALSE(studio.silent());
        EXPECT_TRUE(spin([&] { return !studio.practice()->playback; }, 20'000ms)) << "the playback never ends";
        EXPECT_TRUE(monitor.takes(0.7)) << "the last note's release reaches the recording";
        monitor.stop(SIGINT);
    }
    Heard heard;
    heard.onsets = quillmar::testing::aubioOnsets(wav);
    const auto frames = quillmar::testing::aubioPitches(wav, "Hz");
    for (std::size_t i = 0; i < std::min<std::size_t>(heard.onsets.size(), 4); ++i) {
        // The steady part of the note, past its attack and before its end.
        std::vector<double> within;
        for (const auto& f : frames)
            if (f.time > heard.onsets[i] + 0.08 && f.time < heard.onsets[i] + 0.45 && f.pitch > 0) within.push_back(f.pitch);
        if (within.empty()) {
            heard.hz.push_back(0);
            continue;
        }
        std::nth_element(within.begin(), within.begin() + std::ptrdiff_t(within.size() / 2), within.end());
        heard.hz.push_back(within[within.size() / 2]);
    }
    return heard;
}

TEST(PracticePhrase, FourNotesABeatApartAtTheirPitches) {
    for (bool slow : {false, true}) {
        SCOPED_TRACE(slow ? "60 BPM" : "80 BPM");
        const Heard heard = phrase(slow);
        ASSERT_GE(heard.onsets.size(), 4u) << ::testing::PrintToString(heard.onsets);
        EXPECT_EQ(heard.onsets.size(), 4u) << ::testing::PrintToString(heard.onsets);
        const double beat = slow ? 1.0 : 0.75;
        for (std::size_t k = 1; k < 4; ++k)
            EXPECT_NEAR(heard.onsets[k] - heard.onsets[k - 1], beat, 0.020) << ::testing::PrintToString(heard.onsets);
        const std::vector<double> expected{369.99, 329.63, 293.66, 277.18};  // F♯4, E4, D4, C♯4
        ASSERT_EQ(heard.hz.size(), 4u);
        for (std::size_t k = 0; k < 4; ++k) {
            const double cents = heard.hz[k] > 0 ? 1200 * std::log2(heard.hz[k] / expected[k]) : 9999;
            EXPECT_LT(std::abs(cents), 30) << "note " << k << " sounds at " << heard.hz[k] << " Hz";
        }
    }
}

}  // namespace
}  // namespace quillmar::stage
