// "--cli studio --devices" lists the graph's devices without opening a stream.
#include <gtest/gtest.h>

#include <string>

#include "core/Json.h"
#include "support/Tools.h"

namespace {

using quillmar::testing::runTool;
using quillmar::testing::TempFolder;

// Returns the first item with this name, or nullptr if there is none. The pointer leads into the
// parsed document, which must outlive it. Items are expected to have a "name".
const quillmar::json::Value* named(const quillmar::json::Value& list, std::string_view name) {
    for (const auto& item : list.items())
        if (item.find("name")->string() == name) return &item;
    return nullptr;
}

TEST(RunnerDevices, ListsTheFixtureDevices) {
    TempFolder home;
    const std::string h = home.path().string();
    // Without DISPLAY the listing has to work with no X display to connect to, and the fresh
    // folders keep the user's own settings out of the result. The rest of the environment is
    // passed on.
    const auto run = runTool({"env", "-u", "DISPLAY", "HOME=" + h, "XDG_CONFIG_HOME=" + h + "/c", "XDG_DATA_HOME=" + h + "/d",
                              "XDG_CACHE_HOME=" + h + "/k", QUILLMAR_PROGRAM, "--cli", "studio", "--devices"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto devices = quillmar::json::parse(run.out);
    const auto* sink = named(*devices.find("audioOutputs"), "Quillmar Test Sink");
    ASSERT_NE(sink, nullptr) << run.out;
    EXPECT_EQ(quillmar::json::integral(sink->find("channels")), 2);
    EXPECT_EQ(sink->find("rate")->number(), 48000);
    const auto* input = named(*devices.find("audioInputs"), "Quillmar Test Input");
    ASSERT_NE(input, nullptr) << run.out;
    EXPECT_EQ(quillmar::json::integral(input->find("channels")), 4);
    EXPECT_EQ(quillmar::json::write(*input->find("labels")), R"(["AUX0","AUX1","AUX2","AUX3"])");
    // Only the kind is checked, so a machine without MIDI sources passes with an empty list.
    EXPECT_EQ(devices.find("midiSources")->kind(), quillmar::json::Value::Kind::array);
}

}  // namespace
