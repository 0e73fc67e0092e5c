#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>

#include "LiveStage.h"
#include "TestNode.h"
#include "Tools.h"
#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "instruments/PerformanceMIDI.h"
#include "stage/Studio.h"

namespace quillmar::instrument {
namespace {

using namespace std::chrono_literals;
using pipewiretest::application;
using pipewiretest::Background;
using pipewiretest::spin;
using pipewiretest::TestNode;
using quillmar::testing::runTool;


// The stage's output switch over the test graph: the live stream moves to the chosen sink and a hit
// sounds there only; choosing the current output again leaves the stage running.
TEST(StageOutput, ChoosingSinkBMovesTheLiveStreamAndAHitSoundsOnBOnly) {
    application();
    TestNode b("quillmar-test-sink-b");
    pipewiretest::LiveStage live("quillmar-stage-output");
    auto& studio = live.studio;
    studio->setProducing(false);
    studio->select(0, 0);
    auto desk = std::make_shared<desk::Desk3>(document::Opus{}.checked(), desk::DeskServices3{});
    studio->setDesk(desk);
    studio->audio().start();
    ASSERT_TRUE(spin([&] { return studio->audio().state() == engine::Audio::State::online; }, 20'000ms));

    PerformanceMIDI midi;
    midi.setStage(studio.get());
    midi.chooseOutput(QString::fromStdString(b.name()));
    EXPECT_EQ(desk->device(), b.name());
    studio->audio().start();
    ASSERT_TRUE(spin([&] { return studio->audio().state() == engine::Audio::State::online; }, 20'000ms));
    spin({}, 500ms);
    const auto links = runTool({"pw-link", "-l"});
    EXPECT_NE(links.out.find(b.name() + ":playback_FL"), std::string::npos) << links.out;

    const auto onA = live.file("a.wav");
    const auto onB = live.file("b.wav");
    {
        Background recordA(pipewiretest::recordSink("quillmar-test-sink", onA));
        Background recordB(pipewiretest::recordSink(b.name(), onB));
        spin({}, 500ms);  // the recorders link
        studio->hit(1, 60, 0.9);
        spin({}, 600ms);
        studio->release(1);
        // The current output again: nothing stops.
        const auto before = studio->audio().mix().counter();
        midi.chooseOutput(QString::fromStdString(b.name()));
        spin({}, 300ms);
        EXPECT_GT(studio->audio().mix().counter(), before + 441 * 10);
        recordA.stop(SIGINT);
        recordB.stop(SIGINT);
    }
    EXPECT_GT(pipewiretest::peakOf(onB), 0.02);
    EXPECT_LT(pipewiretest::peakOf(onA), 0.002);
    studio->audio().shutdown();
}

}  // namespace
}  // namespace quillmar::instrument
