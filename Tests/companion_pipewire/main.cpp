#include <QApplication>
#include <QtQml/QQmlExtensionPlugin>
#include <gtest/gtest.h>

#include <errno.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "companion/AppMixerView3.h"
#include "frame/StudioTypes.h"
#include "platform/defaults/Defaults.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "support/QmlWarnings.h"
#include "workspace/WorkspaceViews.h"

Q_IMPORT_QML_PLUGIN(Quillmar_FramePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_AudioKitPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_CompanionPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_WorkspacePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_DeskPlugin)

namespace {

// Private folders for everything but the runtime folder, which holds the test graph's socket.
struct PrivateFolders {
    std::filesystem::path root;
    PrivateFolders() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base == '/' ? base : "/tmp") + "/" + program_invocation_short_name + "-XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        root = pattern;
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "HOME"}) {
            const std::filesystem::path folder = root / name;
            std::filesystem::create_directories(folder);
            setenv(name, folder.c_str(), 1);
        }
    }
    ~PrivateFolders() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

}  // namespace

// The app mixer offscreen over a real routing session on the private PipeWire graph.
int main(int argc, char** argv) {
    PrivateFolders folders;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    qputenv("QSG_RHI_BACKEND", "");
    auto defaults = std::make_shared<quillmar::platform::MemoryDefaults>();
    defaults->set("english", true);
    quillmar::platform::installDefaults(defaults);
    QApplication app(argc, argv);
    quillmar::frame::registerStudioTypes();
    quillmar::companion::registerCompanionViews();
    quillmar::workspace::registerWorkspaceViews();
    ::testing::InitGoogleTest(&argc, argv);
    quillmar::test::installQmlWarnings();
    return RUN_ALL_TESTS();
}
