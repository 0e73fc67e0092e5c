#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>

#include "document/BeatClock3.h"
#include "editors/Automation3.h"
#include "engine/Render3.h"
#include "engine/RenderProjects.h"
#include "support/Tools.h"

namespace quillmar::editors {
namespace {

// sox's RMS amplitude of the left channel over `length` seconds from `start`.
double soxRms(const std::string& file, double start, double length) {
    const auto run = quillmar::testing::runTool(
        {"sox", file, "-n", "remix", "1", "trim", std::to_string(start), std::to_string(length), "stat"});
    EXPECT_TRUE(run.started) << run.err;
    std::smatch m;
    const std::string text = run.output();
    if (!std::regex_search(text, m, std::regex("RMS\\s+amplitude:\\s*([0-9.eE+-]+)"))) {
        ADD_FAILURE() << text;
        return 0;
    }
    return std::stod(m[1]);
}

// A hold step from volume 1 to 0.5 at bar 3, drawn with the editor, under one held organ note: bar 4 is
// 6.02 dB below bar 2 by sox's measure. The organ's own swell is taken out with the same note rendered
// without the curve.
TEST(AutomationAgainstSox, AHoldStepHalvesTheLevel) {
    document::Part3 organ = quillmar::testing::track("organ", 5);
    organ.notes = std::vector<document::Tone3>{quillmar::testing::tone(60, 0, 16)};
    const document::Opus flat = quillmar::testing::project({organ}, 4);  // bars of 2 s
    document::Opus stepped = flat;
    Automation3 editor(organ, document::BeatClock3(flat.bars), 0,
                       [&](const document::Part3& p) { stepped.parts.edit()[0] = p; });
    editor.setShape("hold");
    editor.commit({{0, 1, "hold"}, {8, 0.5, "hold"}});
    ASSERT_EQ(stepped.parts->at(0).curves->at("volume").size(), 2u);

    quillmar::testing::TempFolder folder;
    double drop[2] = {0, 0};
    const document::Opus* projects[2] = {&flat, &stepped};
    for (int k = 0; k < 2; ++k) {
        const std::string file = folder.file(k ? "stepped.wav" : "flat.wav");
        quillmar::testing::writeAll(file, engine::Render3::bounce(projects[k]->checked()).wav(44100, 32).view());
        // Clear of the bar lines, where the step and the note's attack sit.
        drop[k] = 20 * std::log10(soxRms(file, 2.1, 1.8) / soxRms(file, 6.1, 1.8));
    }
    EXPECT_NEAR(drop[1] - drop[0], 6.02, 0.2) << "flat drop " << drop[0] << " dB, stepped " << drop[1] << " dB";
    EXPECT_NEAR(drop[0], 0, 2);
}

}  // namespace
}  // namespace quillmar::editors
