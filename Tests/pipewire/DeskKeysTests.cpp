#include <gtest/gtest.h>

#include <QCoreApplication>

#include <string>

#include "Tools.h"
#include "core/Song.h"
#include "performance/RackModel3.h"
#include "platform/defaults/Folders.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "stage/Studio.h"

namespace quillmar::performance {
namespace {

using namespace std::chrono_literals;
using pipewiretest::application;
using pipewiretest::Background;
using pipewiretest::spin;
using pipewiretest::statValue;
using quillmar::testing::runTool;

// The peak of a stretch of the recorded monitor.
double peak(const std::string& wav, double from, double seconds) {
    auto stat = runTool({"sox", wav, "-n", "remix", "1", "trim", std::to_string(from), std::to_string(seconds), "stat"});
    EXPECT_EQ(stat.status, 0) << stat.output();
    return statValue(stat.output(), "Maximum amplitude").value_or(-1);
}

// A computer key on the desk sounds on the real output, and its release ends the note.
TEST(DeskKeys, ALetterKeyIsHeardUntilItIsReleased) {
    application();
    platform::TemporaryFolder folder{"quillmar-desk-keys"};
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
    studio->audio().start();
    ASSERT_TRUE(spin([&] { return studio->audio().state() == engine::Audio::State::online; }, 3000ms));

    RackModel3 desk;
    desk.setStudio(studio.get());
    // The warning's reconnect finds the output running.
    studio->setSilent(true);
    desk.reconnectAudio();
    EXPECT_FALSE(studio->silent());

    const auto wav = (folder.path() / "heard.wav").string();
    {
        Background monitor({"pw-record", "--target", "quillmar-test-sink", "-P", "{ stream.capture.sink = true }",
                            "--rate", "48000", "--channels", "2", wav});
        spin({}, 800ms);  // the recorder links; this stretch stays quiet
        ASSERT_TRUE(desk.handleKey(QStringLiteral("a"), Qt::Key_A, true, false, Qt::NoModifier));
        EXPECT_FALSE(studio->held().empty());
        spin({}, 700ms);
        ASSERT_TRUE(desk.handleKey(QString(), Qt::Key_A, false, false, Qt::ControlModifier));
        EXPECT_TRUE(studio->held().empty());
        spin({}, 2500ms);  // the piano's release dies away
        monitor.stop(SIGINT);
    }
    studio->audio().shutdown();
    EXPECT_LT(peak(wav, 0.1, 0.4), 0.005) << "sound before the key";
    EXPECT_GT(peak(wav, 0.8, 0.8), 0.02) << "the key was not heard";
    EXPECT_LT(peak(wav, 3.4, 0.3), 0.005) << "the note hangs after its release";
}

}  // namespace
}  // namespace quillmar::performance
