/*
 * Checks how the stage inside the rig sheet follows the output device picked on the desk. The
 * fixture runs a fake sound server with two sinks, a desk and a sheet tied to both; tests set a
 * device on the desk, show the sheet and read the result from the engine and the server's streams.
 * The device is taken up once the sheet is shown, so the order of setDevice() and show() matters.
 * Routing finishes on the engine's own queue, so streams are polled, not read at once. A last test
 * needs no audio and reads the focused track's name.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <string>

#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "document/Opus.h"
#include "platform/audio/fake/FakeAudio.h"
#include "platform/defaults/Folders.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "scripts/RigSheetStage3.h"

namespace quillmar::scripts {
namespace {

// Two sinks on a fake sound server that is also the process's, so routing resolves ids against it.
struct RigSheetTest : ::testing::Test {
    std::shared_ptr<platform::FakeAudio> server = std::make_shared<platform::FakeAudio>(graph());
    // Keeps the system that was installed before, so the destructor can put it back and later
    // tests in the process do not inherit this server.
    std::shared_ptr<platform::AudioSystem> previous = platform::installAudioSystem(server);
    platform::TemporaryFolder folder{"rig-sheet"};
    platform::MemoryDefaults defaults;
    desk::testing::FakeDeskServices3 fakes;
    // Declared after the fakes so that it is destroyed before them.
    desk::Desk3 desk{document::Opus{}.checked(), fakes.services()};

    ~RigSheetTest() override { platform::installAudioSystem(previous); }

    static platform::AudioGraph graph() {
        platform::AudioGraph g;
        g.nodes.push_back({.id = 41, .name = "sink-a", .description = "Sink A", .mediaClass = "Audio/Sink", .channels = 2});
        g.nodes.push_back({.id = 42, .name = "sink-b", .description = "Sink B", .mediaClass = "Audio/Sink", .channels = 2});
        g.defaultSink = "sink-a";
        return g;
    }

    std::unique_ptr<RigSheetStage3> sheet() {
        stage::StageEnvironment env;
        env.audio = server.get();
        env.timer = false;
        env.ownershipFolder = folder.path() / "ownership";
        auto made = std::make_unique<RigSheetStage3>(env, defaults);
        made->setDesk(&desk);
        return made;
    }

    // The engine's newest stream once its device queue has routed it.
    platform::FakeOutputStream* routed(const std::string& target) {
        // Read afresh at each poll, because the newest stream can change while routing is under
        // way. On a timeout the last one seen is returned, possibly null, hence the null check in
        // the callers.
        platform::FakeOutputStream* found = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            const auto streams = server->streams();
            found = streams.empty() ? nullptr : streams.back();
            return found && found->target() == target && found->running();
        }, 30'000)) << "no running stream was routed to " << target;
        return found;
    }
};

TEST_F(RigSheetTest, TheSheetsStageFollowsTheDesksDeviceAndNeverRepeatsAnId) {
    desk.setDevice("sink-b");
    auto s = sheet();
    auto& engine = s->local().audio();
    // Taken before show(), so a higher number afterwards proves that showing the sheet chose a
    // route.
    const auto before = engine.routeGeneration();
    s->show();
    EXPECT_EQ(engine.outputUID(), "sink-b");
    auto* stream = routed("sink-b");
    ASSERT_NE(stream, nullptr);
    // 42 is the id graph() gives sink-b; sink-a, the default, is 41, so falling back to the
    // default would fail here.
    EXPECT_EQ(stream->reachedNode(std::chrono::milliseconds(0)), 42u);
    const auto afterShow = engine.routeGeneration();
    EXPECT_GT(afterShow, before);

    // The same id again changes nothing, whether from the desk or a second show.
    desk.setDevice("sink-b");
    s->show();
    EXPECT_EQ(engine.routeGeneration(), afterShow);

    desk.setDevice("sink-a");
    EXPECT_EQ(engine.outputUID(), "sink-a");
    stream = routed("sink-a");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->reachedNode(std::chrono::milliseconds(0)), 41u);
}

TEST_F(RigSheetTest, AnEmptyDeviceStaysOnTheDefaultOutput) {
    auto s = sheet();
    s->show();
    auto& engine = s->local().audio();
    EXPECT_EQ(engine.outputUID(), "");
    // With no device chosen, the test starts the engine itself before it looks for a stream.
    engine.start();
    auto* stream = routed("");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->reachedNode(std::chrono::milliseconds(0)), 41u);  // the default sink
    engine.shutdown();
}

TEST_F(RigSheetTest, AVanishedDeviceLeavesTheEngineUnpreparedAndTheSheetQuiet) {
    auto s = sheet();
    s->show();
    // No node in graph() has this name. The engine still reports it as its output, but nothing may
    // run on it.
    desk.setDevice("sink-gone");
    auto& engine = s->local().audio();
    EXPECT_EQ(engine.outputUID(), "sink-gone");
    // Gives the device queue time to start a stream wrongly; the loop below also passes when there
    // are no streams.
    QTest::qWait(100);
    for (auto* stream : server->streams()) EXPECT_FALSE(stream->running());
    EXPECT_TRUE(s->local().alert().empty());
}

TEST_F(RigSheetTest, NothingIsChosenBeforeTheSheetIsShown) {
    auto s = sheet();
    auto& engine = s->local().audio();
    const auto before = engine.routeGeneration();
    desk.setDevice("sink-b");
    EXPECT_EQ(engine.routeGeneration(), before);
    EXPECT_EQ(engine.outputUID(), "");
}

TEST_F(RigSheetTest, GoingAwayStopsTheSheetsStageFirst) {
    auto s = sheet();
    s->show();
    auto& local = s->local();
    Song song;
    song.chords = std::vector<std::string>(4, "C");
    local.setSong(song);
    local.start(false, false, false);
    ASSERT_TRUE(local.running());
    // Attached after start(), so the one change it counts is the stop.
    QSignalSpy stopped(&local, &stage::Studio::runningChanged);
    // Destroys the sheet and with it the stage that local refers to; from here on only the spy may
    // be read.
    s.reset();
    EXPECT_EQ(stopped.count(), 1);
}

TEST(FocusedTrack, NamesTheDesksFocusedTrack) {
    desk::testing::FakeDeskServices3 fakes;
    document::Opus opus;
    // front() below needs at least one part.
    if (opus.parts->empty()) opus.parts.edit().push_back(document::Part3{.id = Uuid::make()});
    opus.parts.edit().front().name = "Lead";
    desk::Desk3 desk(opus.checked(), fakes.services());
    FocusedTrack3 track;
    EXPECT_EQ(track.name(), QString());
    track.setDeskObject(&desk);
    EXPECT_EQ(track.name(), QStringLiteral("Lead"));
}

}  // namespace
}  // namespace quillmar::scripts
