/*
 * Runs this binary's GoogleTest cases inside one offscreen Qt application: environment first, then
 * the application, QML registrations and warning hook, and last the tests, whose result becomes
 * the exit code.
 */
#include <QGuiApplication>
#include <QtQml/QQmlExtensionPlugin>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "audiokit/AudioKitViews.h"
#include "frame/StudioTypes.h"
#include "support/PrivateFolders.h"
#include "support/QmlWarnings.h"
#include "workspace/WorkspaceViews.h"

// Statically linked QML plugins need these references, or the linker may drop them and their
// imports fail at run time.
Q_IMPORT_QML_PLUGIN(Quillmar_FramePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_AudioKitPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_DeskPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_WorkspacePlugin)

// Private folders for everything but XDG_RUNTIME_DIR, which is the test's own graph's (set by the graph
// launcher the test runs under).
int main(int argc, char** argv) {
    const quillmar::test::PrivateFolders folders(quillmar::test::PrivateFolders::Runtime::shared);
    // Qt reads this while constructing QGuiApplication, so it must be set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    qputenv("QSG_RHI_BACKEND", "");
    int status = 0;
    {
        // The inner block destroys the application before `folders` goes out of scope.
        QGuiApplication app(argc, argv);
        quillmar::frame::registerStudioTypes();
        quillmar::workspace::registerWorkspaceViews();
        quillmar::audiokit::registerAudioKitViews();
        ::testing::InitGoogleTest(&argc, argv);
        quillmar::test::installQmlWarnings();
        status = RUN_ALL_TESTS();
    }
    return status;
}
