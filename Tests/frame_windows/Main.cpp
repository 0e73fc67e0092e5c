// The GUI tests need one application object for the whole program, drawn offscreen in software, and
// settings that never reach the user's file.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

#include "platform/defaults/Defaults.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "frame/Studio.h"
#include "stage/Studio.h"
#include "window/WindowShell.h"
#include "support/QmlWarnings.h"

Q_IMPORT_QML_PLUGIN(Quillmar_FramePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_WindowPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_DeskPlugin)

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    quillmar::platform::installDefaults(std::make_shared<quillmar::platform::MemoryDefaults>());
    // The window root keeps its vault in the data folder: a private one for the run.
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    QGuiApplication app(argc, argv);
    // The windows as the program shows them: the real stage and the window shell.
    quillmar::frame::setStudioFactory(quillmar::stage::makeStage);
    quillmar::window::installWindowShell();
    ::testing::InitGoogleTest(&argc, argv);
    quillmar::test::installQmlWarnings();
    return RUN_ALL_TESTS();
}
