// A whole routing run through the session on the test graph: two channels of the test input recorded
// into one bus and monitored on the test sink, stopped into a take that is exported, checked and inserted
// into a project as a new track, then undone.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <thread>

#include "AppAudioTests.h"
#include "Tools.h"
#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "document/Opus.h"
#include "document/Vault3.h"
#include "frame/StudioLanguage.h"
#include "platform/defaults/Folders.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "routing/LoopSession3.h"
#include "support/Tools.h"

namespace quillmar::routing {
namespace {

using namespace std::chrono_literals;
using pipewiretest::statValue;
using pipewiretest::waitFor;
using quillmar::testing::runTool;

TEST(RoutingRun, RecordsMonitorsExportsAndInsertsATake) {
    frame::StudioLanguage::shared().setEnglish(true);
    platform::TemporaryFolder folder{"quillmar-routing-run"};
    const std::string tones = (folder.path() / "tones.wav").string();
    // The feed plays this file once, so its eight seconds have to cover the setup as well as the
    // two seconds and more that are recorded. Each channel has its own pitch, which lets the
    // checks below tell which input reached which side.
    ASSERT_EQ(pipewiretest::writeFourTones(tones, 8).status, 0);
    pipewiretest::InputFeed feed(tones);

    quillmar::testing::TempFolder vaultFolder, leases;
    desk::testing::FakeDeskServices3 fakes;
    auto vault = std::make_shared<document::Vault3>(vaultFolder.path(), document::Vault3::studioByteLimit);
    auto desk = desk::Desk3::make(vault, fakes.services());
    document::Opus score;
    score.bars.set(std::vector<document::Bar3>(12));
    desk->install(score.checked(), document::StudioAction3::project);
    ASSERT_EQ(desk->error(), "");

    platform::MemoryDefaults prefs;
    LoopSession3 session(prefs, leases.path());
    session.open();
    ASSERT_TRUE(session.ownsWorkspace()) << session.message();
    // Ports arrive as graph reports through the event loop, so the list may still lack the test
    // input just after open().
    ASSERT_TRUE(waitFor([&] {
        const auto& in = session.inputs();
        return std::any_of(in.begin(), in.end(), [](const auto& p) { return p.id == "quillmar-test-input"; });
    }));
    session.edit([](LoopPatch3& p) {
        p.graph.device = "quillmar-test-input";
        const auto bus = p.graph.buses[0].id;
        // Inputs count from zero: input(2) is the third channel, the 440 Hz tone, and input(3) the
        // fourth, 550 Hz. Panned hard left and right, they should come out as channels 1 and 2 of
        // the mix.
        p.connect(LoopSource3::input(2), bus);
        // The pan goes to the cable that connect() has just appended, so each pan has to be set
        // before the next connect().
        p.graph.cables.back().pan = -1;
        p.connect(LoopSource3::input(3), bus);
        p.graph.cables.back().pan = 1;
    });
    session.setMonitor(session.edits().patch.graph.buses[0].id, "quillmar-test-sink");
    ASSERT_TRUE(session.edits().patch.monitored()) << session.message();

    const std::string monitored = (folder.path() / "monitor.wav").string();
    {
        pipewiretest::Recording record("quillmar-test-sink", monitored);
        // The recorder must be linked before the session starts, or the beginning of the monitored
        // sound would be missing from its file.
        ASSERT_TRUE(record.hears()) << "the recorder never linked";
        session.start(desk.get(), std::nullopt);
        ASSERT_TRUE(waitFor([&] { return session.phase() == LoopSession3::Phase::running; })) << session.message();
        // Over two seconds of the session's own clock, however long the machine takes to run them.
        ASSERT_TRUE(waitFor([&] { return session.elapsed() > 2.0; }, 30'000)) << session.elapsed();
        ASSERT_EQ(session.levels().size(), 1u);
        // Half the 0.4 at which the tones were written, so the meter passes with room to spare but
        // silence or a faint leak does not.
        EXPECT_GT(session.levels()[0], 0.2f);
        session.stop("");
        ASSERT_TRUE(waitFor([&] { return session.phase() == LoopSession3::Phase::idle; }));
        // Waiting for another 0.2 s of sink time brings everything played before this call into
        // the file, even if the recorder lags behind.
        EXPECT_TRUE(record.takes(0.2));
        // stop() also reaps the process, so nothing is still writing the file when sox reads it
        // below. The destructor's own stop then finds no process and does nothing.
        record.stop(SIGINT);
    }
    EXPECT_EQ(session.message(), "");
    ASSERT_EQ(session.takes().size(), 1u);
    // A copy, because insert() empties the session's list of takes while take.wav is still needed
    // for the comparison after it.
    const LoopTake3 take = session.takes()[0];
    EXPECT_GT(take.duration, 2.0);

    const auto file = folder.path() / "Mix.wav";
    session.exportTake(take, file);
    EXPECT_EQ(session.message(), "Mix.wav");
    EXPECT_TRUE(session.allTakesSaved());
    const auto probe = quillmar::testing::probeStreams(file.string());
    EXPECT_NE(probe.output().find("sample_rate=48000"), std::string::npos) << probe.output();
    EXPECT_NE(probe.output().find("channels=2"), std::string::npos) << probe.output();
    // sox counts channels from 1, so "1" is the left side. The tones were made at 0.4 and each is
    // panned fully to one side, so a peak between 0.37 and 0.43 shows that the mix neither boosted
    // nor cut them.
    for (const auto& [channel, hz] : {std::pair{"1", 440.0}, std::pair{"2", 550.0}}) {
        const auto report = runTool({"sox", file.string(), "-n", "remix", channel, "trim", "0.3", "stat"}).output();
        EXPECT_NEAR(pipewiretest::pitchOf(file.string(), {"remix", channel, "trim", "0.3"}), hz, 3) << report;
        EXPECT_NEAR(statValue(report, "Maximum amplitude").value_or(0), 0.4, 0.03) << report;
    }
    // "trim 0.8 1" takes one second starting at 0.8 s. The window is bounded because this file,
    // unlike the export, also holds what the sink gave before the session started and after it
    // stopped.
    for (const auto& [channel, hz] : {std::pair{"1", 440.0}, std::pair{"2", 550.0}}) {
        const auto report = runTool({"sox", monitored, "-n", "remix", channel, "trim", "0.8", "1", "stat"}).output();
        EXPECT_NEAR(pipewiretest::pitchOf(monitored, {"remix", channel, "trim", "0.8", "1"}), hz, 3) << report;
        EXPECT_GT(statValue(report, "Maximum amplitude").value_or(0), 0.3) << report;
    }

    // Held by value, so the insert and the undo cannot change what they are compared with.
    const auto before = desk->session().current().score;
    ASSERT_TRUE(session.insert(desk.get())) << session.message();
    EXPECT_TRUE(session.takes().empty());
    const auto& now = desk->session().current().score;
    ASSERT_EQ(now.parts->size(), before.parts->size() + 1);
    EXPECT_EQ(now.parts->back().clips->front().audio, take.wav);
    EXPECT_EQ(desk->tab(), 4);
    // A single call has to bring back the whole earlier score, so the new track and its clip must
    // form one undo step.
    desk->history(false);
    EXPECT_EQ(desk->session().current().score, before);
    frame::StudioLanguage::shared().setEnglish(false);
}

}  // namespace
}  // namespace quillmar::routing
