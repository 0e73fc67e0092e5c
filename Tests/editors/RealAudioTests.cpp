#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>
#include <string>

#include "core/Bytes.h"
#include "editors/WaveEdit3.h"
#include "engine/Peaks3.h"
#include "support/Tools.h"

namespace quillmar::editors {
namespace {

using quillmar::testing::TempFolder;

struct Extremes {
    double lo = 0;
    double hi = 0;
};

// sox's minimum and maximum amplitude over `length` seconds from `start`.
Extremes soxStat(const std::string& file, double start, double length) {
    const auto run = quillmar::testing::runTool(
        {"sox", file, "-n", "trim", std::to_string(start), std::to_string(length), "stat"});
    EXPECT_TRUE(run.started) << run.err;
    const std::string text = run.output();
    std::smatch m;
    Extremes e;
    if (std::regex_search(text, m, std::regex("Maximum amplitude:\\s*(-?[0-9.]+)"))) e.hi = std::stod(m[1]);
    else ADD_FAILURE() << text;
    if (std::regex_search(text, m, std::regex("Minimum amplitude:\\s*(-?[0-9.]+)"))) e.lo = std::stod(m[1]);
    else ADD_FAILURE() << text;
    return e;
}

// The waveform drawn over a zoomed window shows the recording's extremes there, to within one bin at each
// edge, whatever the file's format.
TEST(WaveformAgainstSox, ZoomedExtremes) {
    TempFolder folder;
    struct Format {
        const char* name;
        std::vector<std::string> options;
    } formats[] = {{"s16.wav", {"-b", "16"}},
                   {"s24.wav", {"-b", "24"}},
                   {"f32.wav", {"-e", "floating-point", "-b", "32"}},
                   {"s16.flac", {"-b", "16"}}};
    constexpr double seconds = 10;
    for (const auto& f : formats) {
        const std::string file = folder.file(f.name);
        std::vector<std::string> make{"sox", "-n", "-r", "44100", "-c", "2"};
        make.insert(make.end(), f.options.begin(), f.options.end());
        // A swelling tone plus noise, so the extremes differ from window to window.
        make.insert(make.end(), {file, "synth", "10", "sine", "330", "brownnoise", "remix", "1", "2", "tremolo", "0.37", "80",
                                 "vol", "0.7"});
        ASSERT_TRUE(quillmar::testing::runToolOrFail(make)) << f.name;
        const Bytes bytes(quillmar::testing::readAll(file));
        const engine::Peaks3 peaks = engine::Peaks3::read(bytes.span());
        ASSERT_NEAR(peaks.duration, seconds, 1e-6) << f.name;
        const double bin = peaks.duration / static_cast<double>(peaks.lo.size());

        document::Clip3 clip;
        clip.offset = 1;
        clip.duration = 8;
        const double viewStart = 0.26;
        const double viewEnd = 0.53;  // the recording's 3.08 … 5.24 s
        const double h = 2e6;         // tall enough that the one-point floor of silent columns is negligible
        const auto columns = waveColumns(peaks, clip, viewStart, viewEnd, 300, h);
        ASSERT_FALSE(columns.empty());
        Extremes drawn{std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest()};
        for (const auto& c : columns) {
            drawn.hi = std::max(drawn.hi, (h / 2 - c.top) / (h / 2));
            drawn.lo = std::min(drawn.lo, (h / 2 - c.bottom) / (h / 2));
        }
        const double t0 = clip.offset + clip.duration * viewStart;
        const double t1 = clip.offset + clip.duration * viewEnd;
        const Extremes wide = soxStat(file, t0 - bin, t1 - t0 + 2 * bin);
        const Extremes narrow = soxStat(file, t0 + bin, t1 - t0 - 2 * bin);
        constexpr double eps = 1e-4;  // sox prints six digits
        EXPECT_LE(drawn.hi, wide.hi + eps) << f.name;
        EXPECT_GE(drawn.hi, narrow.hi - eps) << f.name;
        EXPECT_GE(drawn.lo, wide.lo - eps) << f.name;
        EXPECT_LE(drawn.lo, narrow.lo + eps) << f.name;
    }
}

}  // namespace
}  // namespace quillmar::editors
