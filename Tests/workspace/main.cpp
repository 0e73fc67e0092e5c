// The workspace's views, offscreen.
#include <QtQml/QQmlExtensionPlugin>

#include "audiokit/AudioKitViews.h"
#include "support/GuiTestMain.h"
#include "workspace/WorkspaceViews.h"

Q_IMPORT_QML_PLUGIN(Quillmar_FramePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_AudioKitPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_DeskPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_WorkspacePlugin)

static void registerViews() {
    quillmar::workspace::registerWorkspaceViews();
    // The source picker is the kit's: the workspace hosts it by name like the views it does not link.
    quillmar::audiokit::registerAudioKitViews();
}

int main(int argc, char** argv) { return quillmar::test::runGuiTests(argc, argv, {.views = registerViews}); }
