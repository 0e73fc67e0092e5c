#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>

#include "TestNode.h"
#include "Tools.h"
#include "core/Song.h"
#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "instruments/PerformanceMIDI.h"
#include "platform/defaults/Folders.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "stage/Studio.h"

namespace quillmar::instrument {
namespace {

using namespace std::chrono_literals;
using pipewiretest::application;
using pipewiretest::Background;
using pipewiretest::spin;
using pipewiretest::statValue;
using pipewiretest::TestNode;
using quillmar::testing::runTool;

double peak(const std::string& wav) {
    auto stat = runTool({"sox", wav, "-n", "stat"});
    EXPECT_EQ(stat.status, 0) << stat.output();
    return statValue(stat.output(), "Maximum amplitude").value_or(-1);
}

// The stage's output switch over the test graph: the live stream moves to the chosen sink and a hit
// sounds there only; choosing the current output again leaves the stage running.
TEST(StageOutput, ChoosingSinkBMovesTheLiveStreamAndAHitSoundsOnBOnly) {
    application();
    TestNode b("quillmar-test-sink-b");
    platform::TemporaryFolder folder{"quillmar-stage-output"};
    platform::MemoryDefaults defaults;
    stage::StageEnvironment env;
    env.ownershipFolder = folder.path() / "ownership";
    std::filesystem::create_directories(env.ownershipFolder);
    auto studio = std::make_unique<stage::Studio>(false, folder.path() / "stage", defaults, env);
    Song song;
    song.reverb.enabled = false;
    song.reverbAutomation = false;
    studio->setSong(song);
    studio->setProducing(false);
    studio->select(0, 0);
    auto desk = std::make_shared<desk::Desk3>(document::Opus{}.checked(), desk::DeskServices3{});
    studio->setDesk(desk);
    studio->audio().start();
    ASSERT_TRUE(spin([&] { return studio->audio().state() == engine::Audio::State::online; }, 3000ms));

    PerformanceMIDI midi;
    midi.setStage(studio.get());
    midi.chooseOutput(QString::fromStdString(b.name()));
    EXPECT_EQ(desk->device(), b.name());
    studio->audio().start();
    ASSERT_TRUE(spin([&] { return studio->audio().state() == engine::Audio::State::online; }, 3000ms));
    spin({}, 500ms);
    const auto links = runTool({"pw-link", "-l"});
    EXPECT_NE(links.out.find(b.name() + ":playback_FL"), std::string::npos) << links.out;

    const auto onA = (folder.path() / "a.wav").string();
    const auto onB = (folder.path() / "b.wav").string();
    {
        Background recordA({"pw-record", "--target", "quillmar-test-sink", "-P", "{ stream.capture.sink = true }",
                            "--rate", "48000", "--channels", "2", onA});
        Background recordB({"pw-record", "--target", b.name(), "-P", "{ stream.capture.sink = true }", "--rate",
                            "48000", "--channels", "2", onB});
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
    EXPECT_GT(peak(onB), 0.02);
    EXPECT_LT(peak(onA), 0.002);
    studio->audio().shutdown();
}

}  // namespace
}  // namespace quillmar::instrument
