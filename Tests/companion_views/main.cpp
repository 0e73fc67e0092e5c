#include <QApplication>
#include <QtQml/QQmlExtensionPlugin>
#include <gtest/gtest.h>

#include "companion/AppMixerView3.h"
#include "frame/StudioTypes.h"
#include "workspace/WorkspaceViews.h"
#include "support/QmlWarnings.h"

Q_IMPORT_QML_PLUGIN(Quillmar_FramePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_AudioKitPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_CompanionPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_WorkspacePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_DeskPlugin)

// The companion runs under QApplication (its tray needs QtWidgets); its views are drawn offscreen by the
// software renderer, where no tray exists.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    qputenv("QSG_RHI_BACKEND", "");
    QApplication app(argc, argv);
    quillmar::frame::registerStudioTypes();
    quillmar::companion::registerCompanionViews();
    quillmar::workspace::registerWorkspaceViews();
    ::testing::InitGoogleTest(&argc, argv);
    quillmar::test::installQmlWarnings();
    return RUN_ALL_TESTS();
}
