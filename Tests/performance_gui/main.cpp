#include <QGuiApplication>
#include <QtQml/QQmlExtensionPlugin>
#include <gtest/gtest.h>

#include <memory>

#include "platform/defaults/Defaults.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "frame/StudioTypes.h"
#include "instruments/InstrumentViews3.h"
#include "performance/ClassicViews3.h"
#include "performance/RackModel3.h"
#include "rigs/RigViews.h"
#include "scenes/SceneViews.h"
#include "scripts/ScriptViews.h"
#include "strings/StringBoardView3.h"
#include "support/QmlWarnings.h"

Q_IMPORT_QML_PLUGIN(Quillmar_FramePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_StringsPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_InstrumentsPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_DeskPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_PerformancePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_ScriptsPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_RigsPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_ScenesPlugin)

// The desk is drawn without a display and by the software renderer, so every machine draws the same.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    qputenv("QSG_RHI_BACKEND", "");
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    quillmar::platform::installDefaults(std::make_shared<quillmar::platform::MemoryDefaults>());
    QGuiApplication app(argc, argv);
    quillmar::frame::registerStudioTypes();
    quillmar::strings::registerStringViews();
    quillmar::instrument::registerInstrumentViews();
    quillmar::performance::registerPerformanceViews();
    quillmar::performance::registerClassicViews();
    quillmar::scripts::registerScriptViews();
    quillmar::rigs::registerRigViews();
    quillmar::scenes::registerSceneViews();
    ::testing::InitGoogleTest(&argc, argv);
    quillmar::test::installQmlWarnings();
    return RUN_ALL_TESTS();
}
