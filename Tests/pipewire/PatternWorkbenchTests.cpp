#include <gtest/gtest.h>

#include <string>

#include "Tools.h"
#include "core/Lang.h"
#include "desk/Desk3.h"
#include "desk/ExportFile3.h"
#include "document/Vault3.h"
#include "patterns/StrudelDrafts3.h"
#include "patterns/StrudelPanel3.h"

namespace quillmar::patterns {
namespace {

using namespace std::chrono_literals;
using pipewiretest::application;
using pipewiretest::spin;
using pipewiretest::statValue;
using quillmar::testing::runTool;
using quillmar::testing::TempFolder;

// The workbench as the studio window has it: the real evaluation, render and audition player, over a desk
// that keeps its project in a vault, playing on the test graph's sink.
TEST(PatternWorkbench, TheExampleIsPreviewedHeardWrittenAndUndoneInOneStep) {
    application();
    const bool wasEnglish = Lang::english();
    Lang::setEnglish(true);
    TempFolder folder;
    auto desk = desk::Desk3::make(
        std::make_shared<document::Vault3>(folder.path() / "vault", document::Vault3::studioByteLimit));
    desk->setDevice("quillmar-test-sink");
    StrudelDrafts3 drafts(folder.path() / "drafts");
    drafts.load(desk->session().current().score, desk->bar());
    StrudelPanel3 panel(*desk, drafts);
    int leaves = 0;
    QObject::connect(&panel, &StrudelPanel3::leaveRequested, [&] { ++leaves; });

    // Typed into an empty draft one keystroke at a time, as the editor hands each edit on.
    const std::string& example = StrudelDrafts3::example();
    ASSERT_EQ(example.size(), 76u);
    panel.setCode("");
    for (std::size_t i = 1; i <= example.size(); ++i) panel.setCode(example.substr(0, i));
    EXPECT_EQ(drafts.text(), example);

    // Preview: JavaScriptCore evaluates the draft and the engine renders its tracks.
    panel.preview(false);
    ASSERT_TRUE(spin([&] { return !panel.busy(); }, 60s)) << panel.status();
    ASSERT_EQ(panel.status(), "");
    ASSERT_NE(panel.current(), nullptr);
    const StrudelTake3 take = *panel.current();
    EXPECT_GT(take.duration, 1.0);
    EXPECT_EQ(take.affected().size(), 4u);  // piano, bd, hh and sd
    EXPECT_TRUE(panel.canWrite());

    // Listen plays the take on the sink, to its end, and it is heard there.
    const std::string heard = folder.file("heard.wav");
    {
        pipewiretest::Recording record("quillmar-test-sink", heard);
        ASSERT_TRUE(record.hears()) << "the recorder never linked";
        panel.listen();
        ASSERT_TRUE(panel.playing()) << panel.status();
        EXPECT_EQ(panel.listenLabel().toStdString(), "Stop");
        ASSERT_TRUE(spin([&] { return !panel.playing(); }, std::chrono::milliseconds(int(take.duration * 1000) + 60000)))
            << panel.status();
        EXPECT_EQ(panel.status(), "") << "the player ended with a message instead of playing to its end";
        EXPECT_TRUE(record.takes(0.3)) << "the end of the take reaches the recording";
        record.stop(SIGINT);
    }
    const auto stat = runTool({"sox", heard, "-n", "stat"});
    ASSERT_EQ(stat.status, 0) << stat.output();
    EXPECT_GT(statValue(stat.output(), "RMS     amplitude").value_or(0), 0.001) << stat.output();
    EXPECT_GT(statValue(stat.output(), "Length (seconds)").value_or(0), take.duration - 0.5) << stat.output();

    // The pattern's audio goes out through the one save dialog's writer as "pattern.wav".
    panel.exportItem(3);
    ASSERT_TRUE(panel.saving());
    EXPECT_EQ(panel.filename(), "pattern.wav");
    EXPECT_EQ(panel.output().format, desk::ExportFile3::Format::previewWAV);
    const std::string wav = folder.file(panel.filename());
    desk::saveExportFile3(wav, panel.output());
    panel.setSaving(false);
    const auto probe = quillmar::testing::probeStreams(wav);
    ASSERT_EQ(probe.status, 0) << probe.output();
    EXPECT_NE(probe.out.find("sample_rate=44100"), std::string::npos) << probe.out;
    EXPECT_NE(probe.out.find("channels=2"), std::string::npos) << probe.out;
    EXPECT_NE(probe.out.find("bits_per_raw_sample=24"), std::string::npos) << probe.out;

    // Write: the tracks join the project as one edit, and the workbench asks to leave.
    const document::Opus before = desk->session().current().score;
    panel.write();
    EXPECT_EQ(panel.status(), "");
    EXPECT_EQ(leaves, 1);
    const document::Opus written = desk->session().current().score;
    EXPECT_EQ(written, take.project);
    EXPECT_EQ(written.parts->size(), before.parts->size() + 4);
    EXPECT_EQ(written.strudelOriginal, Bytes(example));

    // One undo puts the project back as it was.
    desk->history(false);
    EXPECT_EQ(desk->session().current().score, before);
    Lang::setEnglish(wasEnglish);
}

}  // namespace
}  // namespace quillmar::patterns
