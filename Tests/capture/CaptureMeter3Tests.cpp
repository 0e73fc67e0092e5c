/*
 * Feeds linear sample levels, elapsed times and byte counts to static CaptureMeter3 functions and
 * compares the bar fractions, hot flags, warnings and readout text that come back. No device or
 * window takes part, and texts are compared exactly in both languages. The cases share no state,
 * except that the last one holds a comma locale for its own scope.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "recording/CaptureMeter3.h"
#include "support/CommaLocale.h"

namespace quillmar::recording {
namespace {

TEST(CaptureMeter3, BarCoversTheLastSixtyDecibels) {
    struct Case {
        double level;
        double bar;
        bool hot;
    };
    // The fraction is 1 + dB / 60, held within 0 to 1. A level of 0.1 is −20 dB and gives 1 −
    // 20/60 = 2/3; 4.0 is over full scale and stays at 1.
    const Case cases[] = {
        {0.0005, 0, false},  // below −60 dBFS
        {0.001, 0, false},   {0.0, 0, false}, {-1.0, 0, false}, {0.1, 2.0 / 3.0, false},
        {1.0, 1, true},      {0.99, 1 + 20 * std::log10(0.99) / 60, true}, {4.0, 1, true},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(CaptureMeter3::bar(c.level), c.bar, 1e-9) << c.level;
        EXPECT_EQ(CaptureMeter3::barHot(c.level), c.hot) << c.level;
    }
    // NaN compares false with any bound, so a plain clamp would not catch it.
    EXPECT_EQ(CaptureMeter3::bar(std::nan("")), 0);
}

TEST(CaptureMeter3, PeakReadoutAndWarnings) {
    EXPECT_EQ(CaptureMeter3::peakText(1.0), "0.0 dBFS");
    EXPECT_TRUE(CaptureMeter3::peakHot(1.0));
    // The readout's flag is stricter than the bar's, which is already hot at 0.99.
    EXPECT_FALSE(CaptureMeter3::peakHot(0.999));
    EXPECT_EQ(CaptureMeter3::peakText(0), "\u2212\u221e dBFS");
    EXPECT_EQ(CaptureMeter3::peakText(0.4), "-8.0 dBFS");

    const std::string clipping = "Peak reached 0 dBFS. Lower the input gain before another take.";
    const std::string silent = "No signal on an input. Check the channel, connection and gain.";
    struct Case {
        std::vector<float> peaks;
        double elapsed;
        std::optional<std::string> warning;
    };
    // The silence limit lies between 2e-5 and 4e-5, and one input under it is enough.
    const Case cases[] = {
        {{0.4f, 1.0f}, 0.1, clipping},
        {{0.0f, 1.0f}, 2.0, clipping},  // clipping wins over silence
        {{0.4f, 0.0f}, 0.49, std::nullopt},  // the first half second shows no silence
        {{0.4f, 0.0f}, 0.5, silent},
        {{0.4f, 2e-5f}, 3.0, silent},
        {{0.4f, 4e-5f}, 3.0, std::nullopt},
        {{}, 3.0, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(CaptureMeter3::warning(c.peaks, c.elapsed, true), c.warning) << c.elapsed;
    EXPECT_EQ(CaptureMeter3::warning({1.0f}, 0, false), "峰值达到 0 dBFS。请调低输入增益后再录。");
}

TEST(CaptureMeter3, TimeLineIgnoresTheProcessLocale) {
    testing::CommaLocale comma;
    ASSERT_TRUE(comma.active()) << comma.output();
    EXPECT_EQ(CaptureMeter3::timeLine(7.25, 1'048'576 * 12.34, true), "007.25 s  ·  12.3 MiB available");
    EXPECT_EQ(CaptureMeter3::timeLine(123.456, 0, false), "123.46 s  ·  剩余 0.0 MiB");
    EXPECT_EQ(CaptureMeter3::timeLine(1234.5, 0, true), "1234.50 s  ·  0.0 MiB available");
    EXPECT_EQ(CaptureMeter3::peakText(0.4), "-8.0 dBFS");
    // Rounding gives minus zero here, and the sign must not be printed.
    EXPECT_EQ(CaptureMeter3::fixed(-0.01, 1), "0.0");
}

}  // namespace
}  // namespace quillmar::recording
