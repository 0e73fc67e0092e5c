// The rig blueprint offscreen, alone and inside the rig sheet. Settings stay in memory.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

#include "frame/StudioTypes.h"
#include "platform/defaults/Defaults.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "rigs/RigViews.h"
#include "scripts/ScriptViews.h"
#include "support/QmlWarnings.h"

Q_IMPORT_QML_PLUGIN(Quillmar_FramePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_DeskPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_ScriptsPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_RigsPlugin)

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    qputenv("QUILLMAR_TEST", "1");
    quillmar::platform::installDefaults(std::make_shared<quillmar::platform::MemoryDefaults>());
    QGuiApplication app(argc, argv);
    quillmar::frame::registerStudioTypes();
    quillmar::scripts::registerScriptViews();
    quillmar::rigs::registerRigViews();
    ::testing::InitGoogleTest(&argc, argv);
    quillmar::test::installQmlWarnings();
    return RUN_ALL_TESTS();
}
