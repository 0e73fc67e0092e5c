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
    double pressed = 0, released = 0, end = 0;  // seconds of the recording at the key's press and release, at its end
    {
        pipewiretest::Recording monitor("quillmar-test-sink", wav);
        ASSERT_TRUE(monitor.hears()) << "the recorder never linked";
        ASSERT_TRUE(monitor.takes(0.5));  // this stretch stays quiet
        pressed = monitor.seconds();
        ASSERT_TRUE(desk.handleKey(QStringLiteral("a"), Qt::Key_A, true, false, Qt::NoModifier));
        EXPECT_FALSE(studio->held().empty());
        ASSERT_TRUE(monitor.takes(0.7));
        released = monitor.seconds();
        ASSERT_TRUE(desk.handleKey(QString(), Qt::Key_A, false, false, Qt::ControlModifier));
        EXPECT_TRUE(studio->held().empty());
        ASSERT_TRUE(monitor.takes(2.5));  // the piano's release dies away
        end = monitor.seconds();
        monitor.stop(SIGINT);
    }
    studio->audio().shutdown();
    // By the recording's own time line: the key sounds after `pressed`, its release after `released`.
    EXPECT_LT(peak(wav, 0.05, pressed - 0.05), 0.005) << "sound before the key";
    EXPECT_GT(peak(wav, pressed, released - pressed + 0.5), 0.02) << "the key was not heard";
    EXPECT_LT(peak(wav, end - 0.3, 0.3), 0.005) << "the note hangs after its release";
}

}  // namespace
}  // namespace quillmar::performance
