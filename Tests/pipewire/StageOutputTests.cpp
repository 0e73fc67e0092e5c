/*
 * Drives the stage's choice of output down to real sinks and judges it by what each sink played.
 * The stage goes online before a sink is chosen; the choice is then read back from the desk, the
 * engine is started again, and pw-link shows whether a stream has reached the new sink. Two
 * recorders, one for each sink, then run over the same hit and release, and their peaks decide the
 * result.
 */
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
using pipewiretest::Recording;
using pipewiretest::spin;
using pipewiretest::TestNode;
using quillmar::testing::runTool;


// The stage's output switch over the test graph: the live stream moves to the chosen sink and a hit
// sounds there only; choosing the current output again leaves the stage running.
TEST(StageOutput, ChoosingSinkBMovesTheLiveStreamAndAHitSoundsOnBOnly) {
    application();
    // Declared before the stage and so destroyed after it: the sink outlasts the stream that plays
    // on it.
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
    // Kept outside the lambda so that a failure prints the last listing. Being online does not
    // tell which sink the stream is on, hence the look at the links.
    std::string links;
    EXPECT_TRUE(spin([&] {
        links = runTool({"pw-link", "-l"}).out;
        return links.find(b.name() + ":playback_FL") != std::string::npos;
    }, 20'000ms)) << links;

    const auto onA = live.file("a.wav");
    const auto onB = live.file("b.wav");
    {
        Recording recordA("quillmar-test-sink", onA);
        Recording recordB(b.name(), onB);
        ASSERT_TRUE(recordA.hears() && recordB.hears()) << "the recorders never linked";
        studio->hit(1, 60, 0.9);
        ASSERT_TRUE(recordB.takes(0.6));
        studio->release(1);
        // The current output again: nothing stops.
        const auto before = studio->audio().mix().counter();
        midi.chooseOutput(QString::fromStdString(b.name()));
        // The mixer's counter has to rise by more than 4,410 after the repeated choice; a stopped
        // stage would leave it standing.
        EXPECT_TRUE(spin([&] { return studio->audio().mix().counter() > before + 441 * 10; }, 20'000ms))
            << "the stage stopped";
        EXPECT_TRUE(recordA.takes(0.3) && recordB.takes(0.3)) << "the release reaches the recordings";
        recordA.stop(SIGINT);
        recordB.stop(SIGINT);
    }
    // The limits lie a factor of ten apart, so a hit that sounded on both sinks cannot pass.
    EXPECT_GT(pipewiretest::peakOf(onB), 0.02);
    EXPECT_LT(pipewiretest::peakOf(onA), 0.002);
    studio->audio().shutdown();
}

}  // namespace
}  // namespace quillmar::instrument
