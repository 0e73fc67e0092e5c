// The recording panels' tests run in one offscreen GUI application: the screenshots load the panels' QML
// module, and third-party plug-ins that need a Qt application find one. Settings stay in memory.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

#include "frame/StudioTypes.h"
#include "platform/defaults/Defaults.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "recording/InsertPanel3.h"
#include "support/QmlWarnings.h"

Q_IMPORT_QML_PLUGIN(Quillmar_FramePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_RecordingPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_PhrasePlugin)

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    quillmar::platform::installDefaults(std::make_shared<quillmar::platform::MemoryDefaults>());
    QGuiApplication app(argc, argv);
    quillmar::frame::registerStudioTypes();
    quillmar::recording::registerRecordingViews();
    ::testing::InitGoogleTest(&argc, argv);
    quillmar::test::installQmlWarnings();
    return RUN_ALL_TESTS();
}
