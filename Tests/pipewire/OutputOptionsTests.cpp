/*
 * Checks the output picker against the real PipeWire graph, in two steps that build on each other.
 * First the sinks it lists are compared with those that pw-dump reports, both reduced to the same
 * "name, tab, description" lines. Then a second sink is chosen and a one-note piece is played
 * while both sinks are recorded, which shows that the sound reaches the chosen sink and stays off
 * the default one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestNode.h"
#include "Tools.h"
#include "desk/Desk3.h"
#include "panels/OutputOptions3.h"
#include "platform/audio/VirtualDevices.h"
#include "platform/defaults/Folders.h"

namespace quillmar {
namespace {

using namespace std::chrono_literals;
using pipewiretest::application;
using pipewiretest::Recording;
using pipewiretest::spin;
using pipewiretest::TestNode;
using quillmar::testing::runTool;

// Every Audio/Sink node as pw-dump lists it: "name<TAB>description".
std::set<std::string> sinksByPwDump() {
    // A sink without a description is given the text "Audio " and its id, so node 42 would read
    // "Audio 42"; the picker's entries have to use the same fallback for the sets to match.
    const auto run = runTool({"bash", "-c",
                              "pw-dump | jq -r '.[] | select(.type == \"PipeWire:Interface:Node\") "
                              "| select(.info.props[\"media.class\"] == \"Audio/Sink\") "
                              "| \"\\(.info.props[\"node.name\"])\\t\\(.info.props[\"node.description\"] // (\"Audio \" + (.id | tostring)))\"'"});
    EXPECT_EQ(run.status, 0) << run.output();
    std::set<std::string> out;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        const auto tab = line.find('\t');
        // Devices that the program recognises as its own are left out here, so the comparison also
        // requires the picker to hide them.
        if (tab == std::string::npos || platform::isOwnDevice(line.substr(0, tab))) continue;
        out.insert(line);
    }
    return out;
}

std::set<std::string> listed(const panels::OutputOptions3& options) {
    std::set<std::string> out;
    for (const auto& entry : options.entries()) {
        const auto map = entry.toMap();
        const std::string tag = map.value(QStringLiteral("tag")).toString().toStdString();
        if (tag.empty()) continue;  // the system default
        const std::string text = map.value(QStringLiteral("text")).toString().toStdString();
        // Anything after the first " · " is cut off before comparing. Without that separator
        // `find` returns npos and `substr` keeps the whole text.
        out.insert(tag + "\t" + text.substr(0, text.find(" · ")));
    }
    return out;
}

// The largest absolute sample of a recording's first channel.
float loudest(const std::string& wav, const platform::TemporaryFolder& folder, const std::string& name) {
    // The recording is converted to headerless 32-bit floats of channel 1, so the bytes can be
    // copied straight into a float vector. An empty result gives 0, which fails the lower bound on
    // sink B but would pass the upper bound on the default sink.
    const auto raw = (folder.path() / (name + ".raw")).string();
    EXPECT_EQ(runTool({"sox", wav, "-t", "raw", "-e", "floating-point", "-b", "32", "-c", "1", raw, "remix", "1"}).status, 0);
    const std::string bytes = quillmar::testing::readAll(raw);
    std::vector<float> x(bytes.size() / sizeof(float));
    if (!x.empty()) std::memcpy(x.data(), bytes.data(), x.size() * sizeof(float));
    float most = 0;
    for (float v : x) most = std::max(most, std::abs(v));
    return most;
}

TEST(OutputOptionsOnPipeWire, ListsTheSinksPwDumpListsAndPlaysOnTheChosenOneOnly) {
    application();
    TestNode b("quillmar-test-sink-b");
    desk::Desk3 desk(document::Opus{}, desk::DeskServices3{});
    panels::OutputOptions3 options;
    options.setDeskObject(&desk);
    bool refreshed = false;
    // Connected before `refresh` is called, so the signal can't slip by unseen.
    QObject::connect(&options, &panels::OutputOptions3::refreshed, [&] { refreshed = true; });
    options.refresh();
    ASSERT_TRUE(spin([&] { return refreshed; }, 20'000ms));
    EXPECT_EQ(desk.deviceValue(), QString());  // listing never touches the chosen device
    const auto ours = listed(options);
    EXPECT_EQ(ours, sinksByPwDump());
    // Equal sets alone would also pass if both lacked the new sink, so its presence is checked
    // separately. The tab in the prefix rules out longer names that merely begin the same way.
    EXPECT_TRUE(std::any_of(ours.begin(), ours.end(), [](const std::string& s) { return s.starts_with("quillmar-test-sink-b\t"); }));

    // Choosing sink B writes the device; a played mix is heard on B's monitor, and not on the default sink.
    options.choose(QStringLiteral("quillmar-test-sink-b"));
    EXPECT_EQ(desk.deviceValue(), QStringLiteral("quillmar-test-sink-b"));
    {
        document::Opus opus;
        document::Tone3 note;
        note.id = Uuid::make();
        note.pitch = 69;
        note.start = 0;
        note.duration = 3;
        note.velocity = 120;
        auto& part = opus.parts.edit()[0];
        // The note is written into the first part of a default document, which is therefore
        // assumed to have at least one.
        part.notes.set({note});
        part.volume = 1;
        opus.bars.set({document::Bar3{4, 4, 120, 120, {}, {}}, document::Bar3{4, 4, 120, 120, {}, {}}});
        desk.install(std::move(opus));
    }
    platform::TemporaryFolder folder("quillmar-output-options");
    const auto onB = (folder.path() / "b.wav").string();
    const auto onDefault = (folder.path() / "default.wav").string();
    {
        Recording recordB("quillmar-test-sink-b", onB);
        Recording recordDefault("quillmar-test-sink", onDefault);
        // Both recorders must be linked before playback, otherwise silence on the default sink
        // could simply mean that nobody was recording it.
        ASSERT_TRUE(recordB.hears() && recordDefault.hears()) << "the recorders never linked";
        desk.bounce("play");
        ASSERT_TRUE(spin([&] { return desk.playing(); }, 20'000ms)) << desk.hint();
        ASSERT_TRUE(recordB.takes(1.2)) << "the playback reaches the recording";
        desk.stop();
        // Recording goes on briefly after the stop so that the last sound gets into the files, and
        // on the default sink this also ensures there is material to judge.
        EXPECT_TRUE(recordB.takes(0.3) && recordDefault.takes(0.3));
        recordB.stop(SIGINT);
        recordDefault.stop(SIGINT);
    }
    EXPECT_GT(loudest(onB, folder, "b"), 0.01f);
    // A tenth of the bound for sink B, so a faint copy of the mix on the default sink is caught
    // while a tiny residue is tolerated.
    EXPECT_LT(loudest(onDefault, folder, "default"), 0.001f);
}

}  // namespace
}  // namespace quillmar
