#pragma once

// The main of a test program over the studio as the program ships it (every library's views registered
// by the program's own composition), offscreen, over private folders and settings in memory. The folders
// live as long as the tests run.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <memory>

#include "app/StudioParts.h"
#include "frame/StudioTypes.h"
#include "platform/defaults/Defaults.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "support/QmlWarnings.h"

namespace quillmar::test {

inline int runStudioTests(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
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
    app::installStudioParts();
    ::testing::InitGoogleTest(&argc, argv);
    installQmlWarnings();
    return RUN_ALL_TESTS();
}

}  // namespace quillmar::test
