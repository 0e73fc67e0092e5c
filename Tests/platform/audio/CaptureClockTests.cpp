#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/CaptureClock.h"

namespace quillmar::platform {
namespace {

constexpr std::int64_t ms = 1'000'000;
constexpr double rate = 48'000;
constexpr std::uint32_t block = 480;  // 10 ms

struct Case {
    std::string name;
    std::vector<double> measured;  // the server's times, in ms (0: unknown)
    std::vector<double> expected;        // what is reported, in ms
    std::uint32_t first = block;         // the first block's frames
    std::vector<double> positions = {};  // the server's position of each block's cycle, in ms (-1: unknown)
};

// Sequences as the server hands them over: a late callback reads the next cycle's time for the block it
// holds, and the block after it arrives in that same cycle.
const std::vector<Case> cases = {
    {"steady", {1000, 1010, 1020}, {1000, 1010, 1020}},
    {"late callback", {1000, 1020, 1020, 1030}, {1000, 1010, 1020, 1030}},
    {"late by two cycles", {1000, 1030, 1030, 1030, 1040}, {1000, 1010, 1020, 1030, 1040}},
    {"real gap", {1000, 1020, 1030, 1040}, {1000, 1010, 1030, 1040}},
    {"jitter", {1000, 1009.7, 1019, 1029.9}, {1000, 1009.7, 1019.2, 1029.9}},
    {"first block from before the clock ran", {1000, 1035, 1045, 1055}, {1000, 1039.5, 1049, 1058.5}, 1920},
    {"clock jumped back", {1000, 700, 710}, {1000, 700, 710}},
    {"unknown times", {0, 1000, 0, 1020}, {0, 1000, 1010, 1020}},
    // The server's position tells a late callback from cycles the server skipped.
    {"late callback, position in step", {1000, 1020, 1020, 1030}, {1000, 1010, 1020, 1030}, block, {0, 10, 20, 30}},
    {"the server skipped a cycle", {1000, 1010, 1030, 1040}, {1000, 1010, 1030, 1040}, block, {0, 10, 30, 40}},
    {"the server skipped four cycles", {1000, 1010, 1060, 1070, 1080}, {1000, 1010, 1060, 1070, 1080}, block,
     {0, 10, 60, 70, 80}},
    {"skipped, then one position unknown", {1000, 1030, 1040, 1060}, {1000, 1030, 1040, 1050}, block, {0, 30, -1, 60}},
    // A callback that read a later cycle's position as well: the next block shows no advance and the
    // timeline comes back in small steps without overlapping.
    {"late callback, position read ahead", {1000, 1020, 1020, 1030, 1040}, {1000, 1020, 1029.5, 1039, 1048.5},
     block, {0, 20, 20, 30, 40}},
};

TEST(CaptureClock, KeepsEveryBlockAfterTheOneBeforeUnlessTheClockJumped) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureClock clock;
        std::int64_t end = 0;
        for (std::size_t i = 0; i < c.measured.size(); ++i) {
            const std::uint32_t frames = i == 0 ? c.first : block;
            const std::int64_t position = i < c.positions.size() ? std::int64_t(c.positions[i] * ms) : -1;
            const std::int64_t time = clock.stamp(std::int64_t(c.measured[i] * ms), frames, rate, position);
            EXPECT_EQ(time, std::int64_t(c.expected[i] * ms)) << "block " << i;
            if (end > 0 && c.name != "clock jumped back") {
                EXPECT_GE(time, end - CaptureClock::slewNs) << "block " << i;
            }
            if (time > 0) end = time + std::int64_t(frames) * 1'000'000'000 / std::int64_t(rate);
        }
    }
}

TEST(CaptureClock, AnOverlapComesBackToTheServersClockInSmallSteps) {
    CaptureClock clock;
    clock.stamp(1000 * ms, block, rate);
    // Every later block measured 8 ms before where the timeline puts it.
    std::int64_t previous = clock.stamp(1002 * ms, block, rate);
    for (int i = 2; i < 40; ++i) {
        const std::int64_t measured = (1000 + 10 * i - 8) * ms;
        const std::int64_t time = clock.stamp(measured, block, rate);
        EXPECT_GE(time, previous + 10 * ms - CaptureClock::slewNs);
        EXPECT_GE(time, measured);
        previous = time;
    }
    EXPECT_EQ(previous, (1000 + 390 - 8) * ms);
}

TEST(CaptureClock, ResetForgetsTheEarlierConnection) {
    CaptureClock clock;
    clock.stamp(5000 * ms, block, rate);
    clock.reset();
    EXPECT_EQ(clock.stamp(1000 * ms, block, rate), 1000 * ms);
    EXPECT_EQ(clock.stamp(0, block, rate), 1010 * ms);
}

}  // namespace
}  // namespace quillmar::platform
