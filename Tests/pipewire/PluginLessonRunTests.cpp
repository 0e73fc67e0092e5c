// The plug-in lesson run for real: the system's renderer and player, the example plug-in, the variation
// heard to its end on the test sink, kept, and the lesson completed.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>

#include "Tools.h"
#include "core/Lang.h"
#include "desk/Desk3.h"
#include "desk/DeskServices3.h"
#include "document/StudioAction3.h"
#include "ideas/IdeaSession3.h"
#include "learning/LessonExercise3.h"
#include "platform/defaults/Folders.h"

namespace quillmar::learning {
namespace {

using namespace std::chrono_literals;
using pipewiretest::application;
using pipewiretest::Recording;
using pipewiretest::spin;

// Follows the order the lesson enforces: prepare, wait for the render, listen to the end, choose.
// The choice is checked to be closed before and during the listen and open after it.
TEST(PluginLessonRun, PrepareListenToTheEndKeepTheVariationCompletes) {
    application();
    // The status and result texts compared below are English, so the language is switched for the
    // test and put back at the end.
    const bool was = Lang::english();
    Lang::setEnglish(true);
    platform::TemporaryFolder folder("plugin-lesson-run");
    const auto wav = (folder.path() / "heard.wav").string();

    LessonExercise3 ex(LessonAttempt3(Lesson3::plugins), "quillmar-test-sink", false, nullptr,
                       desk::DeskServices3::system());
    // Counted, not just flagged, so that a completion signalled twice fails the test.
    int completions = 0;
    QObject::connect(&ex, &LessonExercise3::completed, [&] { ++completions; });
    ideas::IdeaSession3& session = ex.session();

    ASSERT_TRUE(ex.canPrepare());
    ex.prepare();
    // A refused prepare shows its reason here instead of as a 60 s timeout below.
    ASSERT_EQ(ex.errorLine().toStdString(), "");
    // Rendering goes on after prepare returns; the candidate is looked at once the session is no
    // longer busy.
    ASSERT_TRUE(spin([&] { return !session.busy(); }, 60000ms)) << "the variation never rendered";
    ASSERT_TRUE(ex.prepared()) << session.status();
    ASSERT_NE(session.candidate(), nullptr);
    EXPECT_FALSE(ex.canChoose()) << "not heard yet";
    const auto& clip = *session.current();
    ASSERT_FALSE(clip.blocked.has_value()) << *clip.blocked;
    ASSERT_GT(clip.seconds, 1.0);
    // A copy, because keep resets the session; it is compared with the project's score after the
    // choice.
    const document::Opus variation = session.candidate()->score;

    {
        Recording monitor("quillmar-test-sink", wav);
        // The recorder has to be linked before listening starts, or the beginning of the take
        // would be missing from the file.
        ASSERT_TRUE(monitor.hears()) << "the recorder never linked";
        ex.listen();
        ASSERT_TRUE(session.listening());
        EXPECT_FALSE(ex.canChoose()) << "never while listening";
        // Only a listen that never ends reaches this: a busy machine plays the take late, not never.
        const auto limit = std::chrono::milliseconds(static_cast<long long>(clip.seconds * 1000) + 60000);
        ASSERT_TRUE(spin([&] { return !session.listening(); }, limit)) << session.status();
        ASSERT_TRUE(monitor.takes(0.3)) << "the end of the take reaches the recording";
        monitor.stop(SIGINT);
    }
    EXPECT_EQ(session.status(), "Audition complete");
    EXPECT_TRUE(ex.canChoose()) << session.status();
    // A low threshold that tells sound from silence; it does not judge the level of the mix.
    EXPECT_GT(pipewiretest::peakOf(wav), 0.05) << "the variation was heard on the sink";

    // Passing true picks the variation, as the kept text below confirms. The signal has been
    // counted by the time the call returns, so no wait is needed.
    ex.keep(true);
    EXPECT_EQ(ex.errorLine().toStdString(), "");
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(ex.passed());
    EXPECT_EQ(ex.d().session().current().score, variation);
    // The next undo is the proposal itself, so the kept variation went into the project's history
    // as an undoable step.
    EXPECT_EQ(ex.d().session().commands().undoAction(), document::StudioAction3::proposal);
    EXPECT_EQ(ex.keptText().toStdString(), "You kept the variation.");
    EXPECT_FALSE(ex.prepared()) << "the session is reset after the choice";
    Lang::setEnglish(was);
}

}  // namespace
}  // namespace quillmar::learning
