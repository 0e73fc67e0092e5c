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
#include "support/PrivateFolders.h"
#include "support/QmlWarnings.h"
#include "workspace/WorkspaceViews.h"

Q_IMPORT_QML_PLUGIN(Quillmar_FramePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_AudioKitPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_CompanionPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_WorkspacePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_DeskPlugin)

namespace {

}  // namespace

// The app mixer offscreen over a real routing session on the private PipeWire graph.
int main(int argc, char** argv) {
    const quillmar::test::PrivateFolders folders(quillmar::test::PrivateFolders::Runtime::shared);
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
