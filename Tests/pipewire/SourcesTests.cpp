// Adding sources over the real device registry: the picker's interfaces with their real descriptions, a
// 7-channel source's channel names, and a stereo pair of the test input applied as two cables.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdlib>
#include <filesystem>

#include "Tools.h"
#include "audiokit/AudioInputsModel3.h"
#include "audiokit/AudioSourcesModel3.h"
#include "frame/StudioLanguage.h"
#include "platform/audio/Audio.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "routing/LoopSession3.h"

namespace quillmar::audiokit {
namespace {

using quillmar::testing::runTool;
namespace fs = std::filesystem;

// Tests the condition before the clock, so one that already holds returns at once, even with no
// time left. Events run between tries because the registry's and the session's reports are
// delivered through them; a plain sleep would hold them back.
bool waitUntil(const std::function<bool()>& done, int ms = 8'000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A virtual source of seven named channels, never suspended, destroyed with the test.
struct SevenChannels {
    // Zero means that no node was found, and the destructor then has nothing to destroy.
    std::uint32_t id = 0;
    SevenChannels() {
        // object.linger keeps the node alive after the pw-cli that made it has exited, so it has
        // to be destroyed explicitly. The order in audio.position is the order in which the sheet
        // is expected to name the channels.
        const std::string props =
            "{ factory.name=support.null-audio-sink node.name=quillmar-test-seven node.description=Seven"
            " media.class=Audio/Source/Virtual audio.position=[ FL FR FC LFE SL SR RL ] object.linger=true"
            " session.suspend-timeout-seconds=0 }";
        auto made = runTool({"pw-cli", "create-node", "adapter", props});
        EXPECT_EQ(made.status, 0) << made.output();
        waitUntil([&] {
            if (const auto* n = platform::audioSystem().graph().node("quillmar-test-seven")) id = n->id;
            return id != 0;
        });
        EXPECT_NE(id, 0u);
    }
    ~SevenChannels() {
        if (id == 0) return;
        runTool({"pw-cli", "destroy", std::to_string(id)});
        const auto gone = id;
        // Waits until the registry has dropped the node, so that a later test does not find it
        // still listed.
        waitUntil([&] { return platform::audioSystem().graph().node(gone) == nullptr; });
    }
};

struct SourcesOnPipeWire : ::testing::Test {
    platform::MemoryDefaults prefs;
    fs::path leases;
    std::unique_ptr<routing::LoopSession3> session;

    void SetUp() override {
        frame::StudioLanguage::shared().setEnglish(true);
        // mkdtemp writes the generated name over the X's in place, which is why it gets a mutable
        // string that is read back afterwards.
        std::string pattern = (fs::temp_directory_path() / "leases-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        leases = pattern;
    }
    void TearDown() override {
        // The session goes first, since it was opened on the lease folder that is removed next.
        session.reset();
        fs::remove_all(leases);
    }
    // The count does not say which ports have arrived, so the tests still wait for theirs by id
    // after this.
    void open(std::size_t atLeast) {
        session = std::make_unique<routing::LoopSession3>(prefs, leases);
        session->open();
        ASSERT_TRUE(session->ownsWorkspace()) << session->message();
        ASSERT_TRUE(waitUntil([&] { return session->inputs().size() >= atLeast; }));
    }
    // Gives nullptr while the port is not listed. The pointer leads into the session's list, so
    // look the port up again after events have run instead of keeping it.
    const devices::AudioPort3* port(const std::string& id) const {
        for (const auto& p : session->inputs())
            if (p.id == id) return &p;
        return nullptr;
    }
};

TEST_F(SourcesOnPipeWire, ThePickerListsTheRealInterfacesAndTheirChannels) {
    SevenChannels seven;
    open(2);
    ASSERT_TRUE(waitUntil([&] { return port("quillmar-test-seven") && port("quillmar-test-input"); }));
    AudioSourcesModel3 picker;
    picker.setSession(session.get());
    QStringList descriptions;
    for (const auto& v : picker.interfaceList()) descriptions << v.toMap()["description"].toString();
    EXPECT_TRUE(descriptions.contains("Seven · 7 ch · 48000 Hz")) << descriptions.join(" | ").toStdString();
    // The name in front is taken from the port itself; only the channel count and the rate are
    // fixed here.
    const auto test = QString::fromStdString(port("quillmar-test-input")->description());
    EXPECT_TRUE(test.endsWith(" · 4 ch · 48000 Hz")) << test.toStdString();
    EXPECT_TRUE(descriptions.contains(test));

    AudioInputsModel3 sheet;
    sheet.setSession(session.get());
    sheet.setPort(*port("quillmar-test-seven"));
    EXPECT_EQ(sheet.channels(), 7);
    // Seven channels make three full pairs, and the last channel, RL, takes a fourth by itself.
    EXPECT_EQ(sheet.pairs(), 4);
    QStringList labels;
    for (int ch = 0; ch < 7; ++ch) labels << sheet.label(ch);
    EXPECT_EQ(labels, (QStringList{"FL", "FR", "FC", "LFE", "SL", "SR", "RL"}));
}

TEST_F(SourcesOnPipeWire, AStereoPairOfTheTestInputBecomesTwoCables) {
    open(1);
    ASSERT_TRUE(waitUntil([&] { return port("quillmar-test-input") != nullptr; }));
    // The second bus is chosen as the start bus, so cables that simply went to the first one would
    // fail the check below.
    session->edit([](routing::LoopPatch3& p) { p.graph.buses.push_back(routing::LoopBus3::make("Mix 2")); });
    const auto chosen = session->edits().patch.graph.buses.at(1).id;
    AudioInputsModel3 sheet;
    sheet.setStartBus(QString::fromStdString(chosen.text()));
    sheet.setSession(session.get());
    sheet.setPort(*port("quillmar-test-input"));
    // Pair 0 is channels 0 and 1, which become the left cable at pan -1 and the right one at pan
    // 1, in that order.
    sheet.stereo(0);
    ASSERT_TRUE(sheet.apply()) << sheet.error().toStdString();
    const auto& cables = session->edits().patch.graph.cables;
    ASSERT_EQ(cables.size(), 2u);
    for (const auto& c : cables) EXPECT_EQ(c.bus, chosen);
    EXPECT_EQ(cables[0].pan, -1.0);
    EXPECT_EQ(cables[1].pan, 1.0);
    // The same two cables seen from the input: for the chosen bus, channel 0 sits at -1.0 and
    // channel 1 at 1.0.
    EXPECT_EQ(session->inputMap("quillmar-test-input"), (routing::LoopChannelMap3{{chosen, {{0, -1.0}, {1, 1.0}}}}));
}

}  // namespace
}  // namespace quillmar::audiokit
