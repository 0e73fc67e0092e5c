/*
 * Renders real comparisons and measures the resulting WAV data with external tools, so ffmpeg and
 * a stream probe must be available. Each clip is written to a temporary folder, probed for its
 * format and measured for loudness, and the measurements are then used to recompute the gains the
 * comparison reports. Cancellation and a preset that matches the current sound are covered as
 * well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "core/Text.h"
#include "scenes/RigComparison3.h"
#include "support/Tools.h"
#include "support/PlainGuitar.h"

namespace quillmar::scenes {
namespace {

using document::Opus;
using document::Part3;
using quillmar::testing::probeStreams;
using quillmar::testing::runTool;
using quillmar::testing::TempFolder;

// Two bars of a guitar through a plain rig, a chord on every beat.
Opus guitarPassage() {
    Opus score;
    score.bars.edit().resize(2);
    // The guitar replaces the score's one default part, so it is track 0 here, with eight beats
    // for two bars.
    score.parts.edit()[0] = quillmar::testing::plainGuitar("Guitar", 8, {40, 47, 52, 55});
    return score.checked();
}

// Reads the integrated loudness in LUFS from the filter's log, which ffmpeg writes to the error
// stream. The search starts at the last "Summary:" so that running values logged earlier cannot
// match. If no figure is found the result is NaN, which makes the gain comparison for that clip
// fail.
double integrated(const std::string& wav) {
    const auto run = runTool({"ffmpeg", "-hide_banner", "-nostats", "-i", wav, "-af",
                              "ebur128=peak=true:framelog=verbose", "-f", "null", "-"});
    EXPECT_EQ(run.status, 0) << run.err;
    const auto at = run.err.rfind("Summary:");
    if (at == std::string::npos) return NAN;
    std::smatch m;
    const std::string summary = run.err.substr(at);
    if (!std::regex_search(summary, m, std::regex(R"(I:\s+(-?[0-9.]+) LUFS)"))) return NAN;
    return std::stod(m[1]);
}

TEST(RigCompareRender, ThreeClipsLoudnessMatched) {
    const Opus score = guitarPassage();
    const RigRequest3 request{Uuid::make(), score.parts->at(0).id, 0, 0, 2, 4};
    const RigComparison3 c = RigComparison3::render(request, score, true);
    ASSERT_EQ(c.clips.size(), 3u);
    EXPECT_TRUE(c.heard.empty());
    TempFolder folder;
    std::vector<double> loudness;
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string file = folder.file("clip" + std::to_string(i) + ".wav");
        quillmar::testing::writeAll(file, c.clips[i].wav.view());
        const auto probe = probeStreams(file);
        EXPECT_NE(probe.out.find("sample_rate=44100"), std::string::npos) << probe.out;
        EXPECT_NE(probe.out.find("bits_per_raw_sample=24"), std::string::npos) << probe.out;
        loudness.push_back(integrated(file));
        EXPECT_FALSE(c.clips[i].blocked) << i << ": " << c.clips[i].blocked.value_or("");
    }
    const double quietest = *std::min_element(loudness.begin(), loudness.end());
    int zero = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        // Matching only turns clips down, towards the quietest. With a quietest clip at -20 LUFS,
        // one at -14 gets 10^(-6/20), about 0.50, and the quietest itself gets 1. Both sides are
        // compared in decibels, so the 0.1 tolerance means the same at every level.
        const double expected = std::pow(10.0, (quietest - loudness[i]) / 20);
        EXPECT_NEAR(20 * std::log10(c.clips[i].gain), 20 * std::log10(expected), 0.1) << i;
        if (text::fixed(20 * std::log10(c.clips[i].gain), 1, true) == "+0.0") ++zero;
    }
    EXPECT_GE(zero, 1) << "the quietest version reads +0.0 dB";

    // Cancelled before it starts: the cancellation, no clips.
    std::stop_source stop;
    stop.request_stop();
    // The stop is requested before the call, so render has to throw; reaching the line after it is
    // the failure.
    try {
        RigComparison3::render(request, score, true, stop.get_token());
        ADD_FAILURE() << "a cancelled render finished";
    } catch (const Failure& f) {
        EXPECT_TRUE(f.isCancelled());
    }
}

TEST(RigCompareRender, BothPresetsSoundingTheSameIsRefused) {
    Opus score = guitarPassage();
    // The rig in force already sounds as preset 2: version A is the original, blocked as identical, and
    // only B is left to keep.
    score.parts.edit()[0].rig = GuitarRig::presets()[2].rig;
    const RigRequest3 request{Uuid::make(), score.parts->at(0).id, 0, 0, 2, 4};
    const RigComparison3 c = RigComparison3::render(request, score, true);
    // Asserted rather than expected, because the message is dereferenced below.
    ASSERT_TRUE(c.clips[1].blocked);
    // The audition service words it in the interface language, which the tests keep Chinese.
    EXPECT_EQ(*c.clips[1].blocked, ideas::Audition3::identicalMessage(false));
    EXPECT_EQ(c.projects[1], score);
    EXPECT_FALSE(c.clips[2].blocked);
}

}  // namespace
}  // namespace quillmar::scenes
