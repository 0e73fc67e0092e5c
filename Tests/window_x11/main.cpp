// The window on a real X server (the test runs under xvfb-run), software-drawn, with settings that
// never reach the user's file and a private data folder.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

#include "frame/Studio.h"
#include "platform/defaults/Defaults.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "stage/Studio.h"
#include "window/WindowShell.h"
#include "support/QmlWarnings.h"

Q_IMPORT_QML_PLUGIN(Quillmar_FramePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_WindowPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_DeskPlugin)

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    quillmar::test::installQmlWarnings();
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "no X display: run under xvfb-run\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_QUICK_BACKEND", "software");
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    quillmar::platform::installDefaults(std::make_shared<quillmar::platform::MemoryDefaults>());
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    QGuiApplication app(argc, argv);
    quillmar::frame::setStudioFactory(quillmar::stage::makeStage);
    quillmar::window::installWindowShell();
    return RUN_ALL_TESTS();
}
