#include <gtest/gtest.h>

#include <QCoreApplication>

#include <string>

#include "LiveStage.h"
#include "Tools.h"
#include "performance/RackModel3.h"
#include "stage/Studio.h"

namespace quillmar::performance {
namespace {

using namespace std::chrono_literals;
using pipewiretest::application;
using pipewiretest::Background;
using pipewiretest::spin;

// The peak of a stretch of the recorded monitor.
double peak(const std::string& wav, double from, double seconds) {
    return pipewiretest::peakOf(wav, {"remix", "1", "trim", std::to_string(from), std::to_string(seconds)});
}

// A computer key on the desk sounds on the real output, and its release ends the note.
TEST(DeskKeys, ALetterKeyIsHeardUntilItIsReleased) {
    application();
    pipewiretest::LiveStage live("quillmar-desk-keys");
    auto& studio = live.studio;
    studio->setProducing(false);
    studio->select(0, 0);
    studio->audio().start();
    ASSERT_TRUE(spin([&] { return studio->audio().state() == engine::Audio::State::online; }, 20'000ms));

    RackModel3 desk;
    desk.setStudio(studio.get());
    // The warning's reconnect finds the output running.
    studio->setSilent(true);
    desk.reconnectAudio();
    EXPECT_FALSE(studio->silent());

    const auto wav = live.file("heard.wav");
    {
        Background monitor(pipewiretest::recordSink("quillmar-test-sink", wav));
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
