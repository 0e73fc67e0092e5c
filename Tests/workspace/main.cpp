#include <QGuiApplication>
#include <QtQml/QQmlExtensionPlugin>
#include <gtest/gtest.h>

#include "audiokit/AudioKitViews.h"
#include "frame/StudioTypes.h"
#include "support/QmlWarnings.h"
#include "workspace/WorkspaceViews.h"

Q_IMPORT_QML_PLUGIN(Quillmar_FramePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_AudioKitPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_DeskPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_WorkspacePlugin)

// The workspace drawn without a display and by the software renderer, so every machine draws the same.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    qputenv("QSG_RHI_BACKEND", "");
    QGuiApplication app(argc, argv);
    quillmar::frame::registerStudioTypes();
    quillmar::workspace::registerWorkspaceViews();
    // The source picker is the kit's: the workspace hosts it by name like the views it does not link.
    quillmar::audiokit::registerAudioKitViews();
    ::testing::InitGoogleTest(&argc, argv);
    quillmar::test::installQmlWarnings();
    return RUN_ALL_TESTS();
}
