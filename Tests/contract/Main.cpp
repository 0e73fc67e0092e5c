// The studio put together as the program does it, in one offscreen GUI application with
// settings that never reach the user's file.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTemporaryDir>

#include <memory>

#include "app/StudioParts.h"
#include "platform/defaults/Defaults.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "support/QmlWarnings.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    QTemporaryDir home;
    for (const char* folder : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(folder, (home.path() + QLatin1Char('/') + QLatin1String(folder)).toUtf8());
    qputenv("HOME", home.path().toUtf8());
    quillmar::platform::installDefaults(std::make_shared<quillmar::platform::MemoryDefaults>());
    QGuiApplication app(argc, argv);
    quillmar::app::installStudioParts();
    ::testing::InitGoogleTest(&argc, argv);
    quillmar::test::installQmlWarnings();
    return RUN_ALL_TESTS();
}
