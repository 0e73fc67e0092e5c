/*
 * Checks that a rig sheet's audio engine plays where its desk points, by reading the PipeWire link
 * list before and after the desk changes its device. The engine is started on the default output,
 * the desk is moved to a sink made for this test, and the engine is started again.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "TestNode.h"
#include "Tools.h"
#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "document/Opus.h"
#include "platform/defaults/Folders.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "scripts/RigSheetStage3.h"

namespace quillmar::scripts {
namespace {

using namespace std::chrono_literals;
using pipewiretest::application;
using pipewiretest::spin;
using pipewiretest::TestNode;
using quillmar::testing::runTool;

// The rig sheet's own stage on the real sound server: on the desk's default output first, then on the
// second sink once the desk's device moves there.
TEST(RigSheetOutput, TheSheetsStreamFollowsTheDeskToTheSecondSink) {
    application();
    TestNode b("quillmar-test-sink-rig");
    platform::TemporaryFolder folder{"quillmar-rig-sheet"};
    platform::MemoryDefaults defaults;
    stage::StageEnvironment env;
    env.ownershipFolder = folder.path() / "ownership";
    std::filesystem::create_directories(env.ownershipFolder);
    desk::testing::FakeDeskServices3 fakes;
    // The sheet is given a pointer to this desk, so the desk is declared first and outlives it.
    desk::Desk3 desk(document::Opus{}.checked(), fakes.services());
    RigSheetStage3 sheet(env, defaults);
    sheet.setDesk(&desk);
    sheet.show();
    auto& engine = sheet.local().audio();
    engine.start();
    ASSERT_TRUE(spin([&] { return engine.state() == engine::Audio::State::online; }, 20'000ms));
    // The next check is for a missing link, which would pass trivially if made too soon; the pause
    // gives a wrong link time to appear.
    spin({}, 300ms);
    EXPECT_EQ(runTool({"pw-link", "-l"}).out.find(b.name() + ":playback_FL"), std::string::npos);

    // The new device reaches the engine within this call, with no event loop turn in between; the
    // second start then opens the stream there.
    desk.setDevice(b.name());
    EXPECT_EQ(engine.outputUID(), b.name());
    engine.start();
    ASSERT_TRUE(spin([&] { return engine.state() == engine::Audio::State::online; }, 20'000ms));
    std::string links;
    // The link may be listed a little after the engine reports online, so the list is polled. The
    // last listing is kept for the failure text.
    EXPECT_TRUE(spin([&] {
        links = runTool({"pw-link", "-l"}).out;
        return links.find(b.name() + ":playback_FL") != std::string::npos;
    }, 20'000ms)) << links;
    engine.shutdown();
}

}  // namespace
}  // namespace quillmar::scripts
