#pragma once

// The main of the companion's test programs. The companion runs under QApplication (its tray needs
// QtWidgets); its views are drawn offscreen by the software renderer, where no tray exists. The program's
// main.cpp keeps its Q_IMPORT_QML_PLUGIN lines: those must stand once, in the program itself.

#include <gtest/gtest.h>

#include <QApplication>

#include <functional>

#include "companion/AppMixerView3.h"
#include "frame/StudioTypes.h"
#include "support/QmlWarnings.h"
#include "workspace/WorkspaceViews.h"

namespace quillmar::test {

// `beforeApplication` runs ahead of the application object, for what must be in place when it starts
// (installed settings).
inline int runCompanionTests(int argc, char** argv, const std::function<void()>& beforeApplication = {}) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    qputenv("QSG_RHI_BACKEND", "");
    if (beforeApplication) beforeApplication();
    QApplication app(argc, argv);
    frame::registerStudioTypes();
    companion::registerCompanionViews();
    workspace::registerWorkspaceViews();
    ::testing::InitGoogleTest(&argc, argv);
    installQmlWarnings();
    return RUN_ALL_TESTS();
}

}  // namespace quillmar::test
