#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/Failure.h"
#include "platform/plugins/Plugins.h"
#include "support/Tools.h"

namespace quillmar::platform {
namespace {

// A drum machine built on Qt's GUI: it makes an application object of its own in a process that has
// none.
constexpr const char* drumkv1 = "http://drumkv1.sourceforge.net/lv2";
constexpr const char* modeVariable = "QUILLMAR_QT_PLUGIN_MODE";

// Opens, renders and closes the drum machine on the host's loading thread, as every mode does; answers
// "" or the refusal.
std::string openRenderClose() {
    try {
        auto unit = pluginHost().open(drumkv1, {});
        unit->reserveMidi(2);
        if (!unit->midi({0, {0x99, 36, 110}}) || !unit->midi({64, {0x89, 36, 0}})) return "MIDI refused";
        std::vector<float> l(maxBlock), r(maxBlock);
        for (int b = 0; b < 100; ++b) {
            unit->run(nullptr, nullptr, l.data(), r.data(), maxBlock);
            for (std::uint32_t i = 0; i < maxBlock; ++i)
                if (!std::isfinite(l[i]) || !std::isfinite(r[i])) return "not finite";
        }
        unit.reset();
        return "";
    } catch (const Failure& e) {
        return e.message();
    }
}

// One mode, in a process of its own: the parent test starts this program again with the mode set.
TEST(QtPlugin, OneMode) {
    const char* mode = std::getenv(modeVariable);
    if (!mode) GTEST_SKIP() << "run by QtPlugin.EveryProcessModeOpensRendersAndClosesOrRefuses";
    setenv("LV2_PATH", "/usr/lib/lv2", 1);
    std::unique_ptr<QCoreApplication> app;
    static int argc = 1;
    static char name[] = "platform_plugins_tests";
    static char* argv[] = {name, nullptr};
    const std::string m = mode;
    if (m == "command line") app = std::make_unique<QCoreApplication>(argc, argv);
    if (m == "studio") app = std::make_unique<QGuiApplication>(argc, argv);
    const std::string result = openRenderClose();
    if (m == "none") EXPECT_EQ(result, "LV2 插件渲染失败");
    else EXPECT_EQ(result, "");
    // Again and again, as a session reopens a track's instrument: freeing the last instance soon after it
    // was made used to abort the process ("QThread: Destroyed while thread is still running").
    if (m != "none") {
        for (int i = 0; i < 4; ++i) EXPECT_EQ(openRenderClose(), "") << i;
    }
    app.reset();
}

TEST(QtPlugin, EveryProcessModeOpensRendersAndClosesOrRefuses) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    struct Case {
        const char* mode;
        const char* platform;
    } cases[] = {
        // The command line runs under a core application with no display at all.
        {"command line", ""},
        // The studio's GUI application, drawn offscreen here.
        {"studio", "offscreen"},
        // A process with no application object: refused, never aborted.
        {"none", ""},
        {"none", "offscreen"},
    };
    for (const Case& c : cases) {
        setenv(modeVariable, c.mode, 1);
        setenv("QT_QPA_PLATFORM", c.platform, 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        const auto run = quillmar::testing::runTool({self, "--gtest_filter=QtPlugin.OneMode"});
        unsetenv(modeVariable);
        EXPECT_EQ(run.status, 0) << c.mode << " / " << c.platform << ":\n" << run.out.substr(0, 3000);
        EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << c.mode << ":\n" << run.out.substr(0, 3000);
    }
}

}  // namespace
}  // namespace quillmar::platform
