/*
 * Sounds one note through the note editor and checks with sox that the sink's recording is neither
 * silent nor too short. The recorder is linked before the note is triggered, so its beginning
 * isn't missed.
 */
#include <gtest/gtest.h>

#include <string>

#include "Tools.h"
#include "desk/Desk3.h"
#include "editors/NoteEdit3.h"
#include "platform/defaults/Folders.h"

namespace quillmar {
namespace {

using namespace std::chrono_literals;
using pipewiretest::application;
using pipewiretest::Recording;
using pipewiretest::spin;
using pipewiretest::statValue;
using quillmar::testing::runTool;

// A tap's audition, rendered with the built-in samples and played on the default device, is heard.
TEST(NoteAudition, AnAuditionSoundsOnTheDefaultOutput) {
    application();
    platform::TemporaryFolder folder("quillmar-audition");
    const auto wav = (folder.path() / "out.wav").string();
    desk::Desk3 desk{document::Opus()};
    editors::NoteEdit3 editor;
    editor.setDesk(&desk);
    {
        Recording record("quillmar-test-sink", wav);
        ASSERT_TRUE(record.hears()) << "the recorder never linked";
        document::Tone3 note;
        note.id = Uuid::make();
        note.pitch = 60;
        note.duration = 1;
        note.velocity = 100;
        editor.sound(note);
        // Ends on playback or on a message from the editor, so a failure shows up at once instead
        // of after 20 s; the next line tells the two apart.
        ASSERT_TRUE(spin([&] { return editor.playing() || !editor.info().empty(); }, 20000ms));
        ASSERT_TRUE(editor.info().empty()) << editor.info();
        ASSERT_TRUE(record.takes(1.3)) << "the audition reaches the recording";
        EXPECT_TRUE(editor.info().empty()) << editor.info();
        record.stop(SIGINT);
    }
    auto stat = runTool({"sox", wav, "-n", "stat"});
    ASSERT_EQ(stat.status, 0) << stat.output();
    // Taken over the whole file, including the quiet stretch before the note, so the bound is far
    // below the note's own level.
    EXPECT_GT(statValue(stat.output(), "RMS     amplitude").value_or(0), 0.001) << stat.output();
    EXPECT_GT(statValue(stat.output(), "Length (seconds)").value_or(0), 1.0) << stat.output();
}

}  // namespace
}  // namespace quillmar
