#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "PlayerSupport.h"
#include "devices/Preview3.h"

namespace quillmar::devices {
namespace {

using namespace std::chrono_literals;
using playertest::spin;
using playertest::steps;

constexpr const char* badRange = "请重新选择试听区间";

struct PreviewTest : playertest::WithFakeServer {
    std::vector<std::optional<std::string>> readies;
    std::vector<bool> finishes;

    Preview3::Ready ready() {
        return [this](std::optional<std::string> m) { readies.push_back(std::move(m)); };
    }
    std::function<void(bool)> finished() {
        return [this](bool ok) { finishes.push_back(ok); };
    }
};

TEST_F(PreviewTest, PlaysTheRangeAtItsLevelThenStopsByItself) {
    Preview3 preview;
    // Two bars of 0.5 s: from 0.5 s the samples are 2/8 = 0.25.
    preview.run(steps(2, 22050), 0.5, 0.2, 0.5f, "phones", nullptr, ready());
    ASSERT_TRUE(spin([this] { return !readies.empty(); }));
    EXPECT_FALSE(readies[0]) << *readies[0];
    auto* stream = newest();
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(stream->running());
    EXPECT_EQ(stream->target(), "phones");
    auto out = stream->pull(16, 2, 64);
    EXPECT_NEAR(out[0][0], 0.125f, 1e-3);
    EXPECT_NEAR(out[1][0], -0.125f, 1e-3);
    EXPECT_TRUE(spin([&] { return !sounding(stream); }, 30'000ms)) << "stopped after its length";
    EXPECT_EQ(readies.size(), 1u);
}

TEST_F(PreviewTest, WithAFinishedHandlerItPlaysToTheEnd) {
    Preview3 preview;
    preview.run(steps(1, 4410), 0.05, 0.01, 1.0f, "", finished(), ready());
    ASSERT_TRUE(spin([this] { return !readies.empty(); }));
    ASSERT_FALSE(readies[0]);
    // The length does not cut it short: it plays the remaining 0.05 s and then says so.
    spin({}, 100ms);
    auto* stream = newest();
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(stream->running());
    stream->pull(4410, 2, 4410 * 4);
    ASSERT_TRUE(spin([this] { return !finishes.empty(); }));
    EXPECT_EQ(finishes, std::vector<bool>{true});
}

TEST_F(PreviewTest, RefusalsComeThroughReady) {
    struct Case {
        const char* name;
        Bytes data;
        double from, length;
        std::string device;
        bool server;
        std::string message;
    };
    Bytes wav = steps(1, 4410);  // 0.1 s
    const std::vector<Case> cases = {
        {"from at the end", wav, 0.1, 0.05, "", true, badRange},
        {"from before the start", wav, -0.01, 0.05, "", true, badRange},
        {"from not a number", wav, NAN, 0.05, "", true, badRange},
        {"too short", wav, 0, 0.0009, "", true, badRange},
        {"length not a number", wav, 0, NAN, "", true, badRange},
        {"unknown device", wav, 0, 0.05, "unplugged", true, "所选设备不可用，请在母带面板重新选择"},
        {"not audio", Bytes(std::string("RIFF but nothing else")), 0, 0.05, "", true, "请使用有效的单声道或立体声音频"},
        {"no server", wav, 0, 0.05, "", false, "音频输出未就绪"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        fake->setAvailable(k.server);
        readies.clear();
        Preview3 preview;
        preview.run(k.data, k.from, k.length, 1.0f, k.device, finished(), ready());
        ASSERT_TRUE(spin([this] { return !readies.empty(); }));
        spin({}, 20ms);
        ASSERT_EQ(readies.size(), 1u);
        EXPECT_EQ(readies[0].value_or("(started)"), k.message);
    }
    EXPECT_TRUE(finishes.empty());
}

TEST_F(PreviewTest, StopRightAfterRunGivesNoCallbackAndNoSound) {
    for (bool withFinished : {false, true}) {
        SCOPED_TRACE(withFinished);
        readies.clear();
        Preview3 preview;
        preview.run(steps(1, 4410), 0, 0.05, 1.0f, "", withFinished ? finished() : nullptr, ready());
        preview.stop();
        spin({}, 300ms, [this] {
            if (auto* s = newest(); s && s->running()) s->pull(4410, 2, 4410 * 4);
        });
        EXPECT_TRUE(readies.empty());
        EXPECT_TRUE(finishes.empty());
        for (auto* s : fake->streams()) EXPECT_FALSE(s->running());

        // Stopped for good: a later run neither plays nor answers.
        preview.run(steps(1, 4410), 0, 0.05, 1.0f, "", finished(), ready());
        spin({}, 200ms);
        EXPECT_TRUE(readies.empty());
        for (auto* s : fake->streams()) EXPECT_FALSE(s->running());
    }
}

TEST_F(PreviewTest, ASecondRunKeepsItsOwnLength) {
    Preview3 preview;
    preview.run(steps(4, 22050), 0, 0.4, 1.0f, "", nullptr, ready());
    ASSERT_TRUE(spin([this] { return readies.size() == 1; }));
    auto* first = newest();
    spin({}, 250ms);
    // Long enough that a busy machine's slow turns cannot run it out before it is looked at.
    preview.run(steps(8, 22050), 1.0, 2.5, 1.0f, "", nullptr, ready());
    ASSERT_TRUE(spin([this] { return readies.size() == 2; }));
    auto* second = newest();
    ASSERT_NE(first, second);
    EXPECT_FALSE(sounding(first)) << "the earlier audition is stopped";
    // Past the first run's end (0.4 s after it started) the second still plays ...
    spin({}, 300ms);
    EXPECT_TRUE(second->running());
    auto out = second->pull(8, 2, 64);
    EXPECT_NEAR(out[0][0], 0.375f, 1e-3);
    // ... and stops after its own 2.5 s.
    EXPECT_TRUE(spin([&] { return !sounding(second); }, 30'000ms));
}

// The position is the output's clock: it moves only as the output takes the audio, and once the preview
// is stopped there is none.
TEST_F(PreviewTest, ThePositionMovesAsTheOutputTakesTheAudio) {
    Preview3 preview;
    EXPECT_EQ(preview.position(), -1);
    preview.run(steps(2, 22050), 0.5, 0.5, 1.0f, "", finished(), ready());
    ASSERT_TRUE(spin([this] { return !readies.empty(); }));
    ASSERT_FALSE(readies[0]) << *readies[0];
    EXPECT_DOUBLE_EQ(preview.position(), 0.5);
    auto* stream = newest();
    ASSERT_NE(stream, nullptr);
    stream->pull(4410, 2, 4410 * 4);
    EXPECT_NEAR(preview.position(), 0.6, 1e-9);
    preview.stop();
    EXPECT_TRUE(spin([&] { return preview.position() == -1; }));
}

// The watch reads the position at every check of its own clock: on while it moves, however little; the
// stall handler once it stands; nothing more once the listen is over.
TEST(WatchListen, GoesOnWhileThePositionMovesAndEndsWhenItStands) {
    struct Case {
        const char* name;
        std::vector<std::optional<double>> positions;  // the first at the start, then one a check
        int stalls;
        std::size_t checks;
    };
    const std::vector<Case> cases = {
        {"moving slowly", {0.0, 0.01, 0.02, 0.5, 0.51, std::nullopt}, 0, 5},
        {"standing", {1.0, 1.2, 1.2}, 1, 2},
        {"standing from the start", {0.0, 0.0}, 1, 1},
        {"moving backwards", {2.0, 1.0}, 1, 1},
        {"over at once", {std::nullopt}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t read = 0, checks = 0;
        int stalls = 0;
        std::function<void()> due;
        std::vector<double> waits;
        watchListen([&](double seconds, std::function<void()> task) {
                        waits.push_back(seconds);
                        due = std::move(task);
                    },
                    [&] { return read < c.positions.size() ? c.positions[read++] : std::nullopt; },
                    [&] { ++stalls; });
        while (due) {
            auto task = std::move(due);
            due = nullptr;
            ++checks;
            task();
        }
        EXPECT_EQ(stalls, c.stalls);
        EXPECT_EQ(checks, c.checks);
        EXPECT_EQ(read, c.positions.size());
        for (double wait : waits) EXPECT_EQ(wait, listenStallSeconds);
    }
}

}  // namespace
}  // namespace quillmar::devices
