#pragma once

// The main of a GUI test program: views drawn without a display (unless the program names a platform or
// runs under a session that brings its own) and by the software renderer, so every machine draws the
// same; settings in memory; private folders that live as long as the tests run; the studio's QML types
// registered and then the program's own views. The program's main.cpp keeps its Q_IMPORT_QML_PLUGIN
// lines: those must stand once, in the program itself.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "frame/StudioTypes.h"
#include "platform/defaults/Defaults.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "support/QmlWarnings.h"

namespace quillmar::test {

struct GuiTestMain {
    // Registers the program's views; called once the application object exists.
    std::function<void()> views{};
    // The Qt Quick Controls style, e.g. "Basic"; null keeps Qt's default.
    const char* style = nullptr;
    // The accessibility bridge always on, for tests that read the accessible tree in process.
    bool accessible = false;
    // The Qt platform; null where the platform and the accessibility bridge come from the session the
    // program runs in.
    const char* platform = "offscreen";
};

inline int runGuiTests(int argc, char** argv, const GuiTestMain& main = {}) {
    if (main.platform) qputenv("QT_QPA_PLATFORM", main.platform);
    qputenv("QT_QUICK_BACKEND", "software");
    qputenv("QSG_RHI_BACKEND", "");
    if (main.style) qputenv("QT_QUICK_CONTROLS_STYLE", main.style);
    if (main.accessible) qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    qputenv("QUILLMAR_TEST", "1");
    QTemporaryDir home;
    for (const char* folder : {"config", "data", "cache", "run"}) QDir(home.path()).mkpath(QString::fromLatin1(folder));
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (home.path() + "/run").toUtf8());
    QFile::setPermissions(home.path() + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    platform::installDefaults(std::make_shared<platform::MemoryDefaults>());
    QGuiApplication app(argc, argv);
    // The window registers the studio's types itself; tests that make a view alone need them first.
    frame::registerStudioTypes();
    if (main.views) main.views();
    ::testing::InitGoogleTest(&argc, argv);
    installQmlWarnings();
    return RUN_ALL_TESTS();
}

}  // namespace quillmar::test
