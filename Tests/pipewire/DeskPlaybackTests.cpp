/*
 * Takes a Desk3 from bounce to the end of playback over the test graph, with a fake renderer that
 * hands back a finished mix, and checks cursor, hints and failure text. The fixture builds a new
 * desk for each test, which picks a device, calls bounce("play") and waits on the desk's state.
 * One test follows a normal run to its end; the other names a device the graph does not have.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "Tools.h"
#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"

namespace quillmar::desk {
namespace {

using namespace std::chrono_literals;
using pipewiretest::application;
using pipewiretest::spin;

// One 4/4 bar at 240 BPM (1 s, 4 beats) and its mix: a 440 Hz sine at half scale.
struct OneBar {
    document::Opus opus;
    engine::Bounce3 mix;

    OneBar() {
        document::Bar3 bar;
        // Equal start and end tempo keep the bar at 4 · 60 / 240 = 1 s, the length of the 44100
        // frames made below.
        bar.bpm = bar.endBPM = 240;
        opus.bars.set({bar});
        opus = opus.checked();
        for (std::size_t i = 0; i < 44100; ++i) {
            mix.left.push_back(float(0.5 * std::sin(2 * std::numbers::pi * 440 * double(i) / 44100)));
            mix.right.push_back(mix.left.back());
        }
        mix.lufs = -9;
        // Half scale is 20 · log10(0.5) ≈ -6.02 dB, so this figure agrees with the samples, though
        // nothing here measures it.
        mix.peakDB = -6;
    }
};

// The desk's own player and clock over the test graph; only the render is stood in for.
struct DeskPlayback : ::testing::Test {
    OneBar bar;
    std::shared_ptr<testing::FakeRenderer3> renderer = std::make_shared<testing::FakeRenderer3>();
    std::unique_ptr<Desk3> desk;

    void SetUp() override {
        application();
        renderer->setImmediate(bar.mix);
        DeskServices3 services;
        services.renderer = renderer;
        desk = std::make_unique<Desk3>(bar.opus, services);
    }
};

TEST_F(DeskPlayback, PlaysToTheEndOnTheSink) {
    desk->setDevice("quillmar-test-sink");
    std::vector<double> cursors;
    std::vector<std::string> hints;
    // Connected before the bounce, so that the first hint is in the list too.
    QObject::connect(desk.get(), &Desk3::sessionChanged, [&] { cursors.push_back(desk->cursor()); });
    QObject::connect(desk.get(), &Desk3::hintChanged, [&] { hints.push_back(desk->hint()); });

    desk->bounce("play");
    ASSERT_TRUE(spin([&] { return desk->playing(); }, 20'000ms));
    // playing() alone is not taken as proof of a start: the hint must follow before startedAt() is
    // looked at.
    ASSERT_TRUE(spin([&] { return desk->hint() == "播放中"; }, 20'000ms)) << desk->hint();
    EXPECT_TRUE(desk->playbackFeedback().startedAt().has_value());
    ASSERT_TRUE(spin([&] { return !desk->playing(); }, 20'000ms));

    EXPECT_EQ(desk->hint(), "播放结束");
    EXPECT_EQ(desk->playbackFailure(), std::nullopt);
    EXPECT_EQ(desk->cursor(), 0);
    EXPECT_EQ(desk->playbackFeedback().startedAt(), std::nullopt);
    // Positions rose through the bar before the cursor went back to the start.
    ASSERT_GE(cursors.size(), 5u);
    EXPECT_EQ(cursors.back(), 0);
    double highest = 0;
    for (std::size_t i = 0; i + 1 < cursors.size(); ++i) highest = std::max(highest, cursors[i]);
    // The cursor counts beats, four to the second here: 2.5 is 0.625 s into the bar and 4.0 its
    // end.
    EXPECT_GE(highest, 2.5);
    EXPECT_LE(highest, 4.0);
    const std::vector<std::string> expected{"正在离线处理", "处理完成", "正在连接音频输出", "播放中", "播放结束"};
    EXPECT_EQ(hints, expected);
}

TEST_F(DeskPlayback, ADeviceNotInTheGraphEndsWithItsMessage) {
    desk->setDevice("no-such-device");
    // A cursor off zero lets the last check tell "left alone" from "reset".
    desk->seek(1);
    desk->bounce("play");
    // playing() is false before a start as well as after a failure, so the wait is on the failure.
    ASSERT_TRUE(spin([&] { return desk->playbackFailure().has_value(); }, 20'000ms));
    EXPECT_EQ(desk->playbackFailure(), "所选设备不可用，请在母带面板重新选择");
    EXPECT_EQ(desk->hint(), "所选设备不可用，请在母带面板重新选择");
    EXPECT_FALSE(desk->playing());
    EXPECT_EQ(desk->cursor(), 1);  // only a normal end goes back to the start
}

}  // namespace
}  // namespace quillmar::desk
