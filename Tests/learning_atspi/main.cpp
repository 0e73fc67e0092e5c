#include <QGuiApplication>
#include <QtQml/QQmlExtensionPlugin>
#include <gtest/gtest.h>

#include <memory>

#include "frame/StudioTypes.h"
#include "instruments/InstrumentViews3.h"
#include "learning/PracticePanel3.h"
#include "performance/ClassicViews3.h"
#include "performance/RackModel3.h"
#include "platform/defaults/Defaults.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "scripts/ScriptViews.h"
#include "strings/StringBoardView3.h"
#include "support/QmlWarnings.h"

Q_IMPORT_QML_PLUGIN(Quillmar_FramePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_StringsPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_InstrumentsPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_DeskPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_PerformancePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_ScriptsPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_LearningPlugin)

int main(int argc, char** argv) {
    // The platform and the accessibility bridge come from the AT-SPI session the test runs in.
    qputenv("QT_QUICK_BACKEND", "software");
    quillmar::platform::installDefaults(std::make_shared<quillmar::platform::MemoryDefaults>());
    QGuiApplication app(argc, argv);
    quillmar::frame::registerStudioTypes();
    quillmar::strings::registerStringViews();
    quillmar::instrument::registerInstrumentViews();
    quillmar::performance::registerPerformanceViews();
    quillmar::performance::registerClassicViews();
    quillmar::scripts::registerScriptViews();
    quillmar::learning::registerLearningViews();
    ::testing::InitGoogleTest(&argc, argv);
    quillmar::test::installQmlWarnings();
    return RUN_ALL_TESTS();
}
