#include <QGuiApplication>
#include <QtQml/QQmlExtensionPlugin>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "audiokit/AudioKitViews.h"
#include "frame/StudioTypes.h"
#include "support/QmlWarnings.h"
#include "workspace/WorkspaceViews.h"

Q_IMPORT_QML_PLUGIN(Quillmar_FramePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_AudioKitPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_DeskPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_WorkspacePlugin)

// Private folders for everything but XDG_RUNTIME_DIR, which is the test graph's own (set by CTest).
int main(int argc, char** argv) {
    std::string pattern = "/tmp/workspace_pipewire_tests-XXXXXX";
    if (!mkdtemp(pattern.data())) return 1;
    const std::filesystem::path root = pattern;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "HOME"}) {
        std::filesystem::create_directories(root / name);
        setenv(name, (root / name).c_str(), 1);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    qputenv("QSG_RHI_BACKEND", "");
    int status = 0;
    {
        QGuiApplication app(argc, argv);
        quillmar::frame::registerStudioTypes();
        quillmar::workspace::registerWorkspaceViews();
        quillmar::audiokit::registerAudioKitViews();
        ::testing::InitGoogleTest(&argc, argv);
        quillmar::test::installQmlWarnings();
        status = RUN_ALL_TESTS();
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return status;
}
