// The patch canvas's views, offscreen.
#include <QtQml/QQmlExtensionPlugin>

#include "canvas/CanvasViews.h"
#include "support/GuiTestMain.h"

// A statically linked QML plugin is registered through this macro; without it the module is not
// found when a scene imports it.
Q_IMPORT_QML_PLUGIN(Quillmar_FramePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_AudioKitPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_CanvasPlugin)

static void registerViews() {
    quillmar::canvas::registerCanvasViews();
}

int main(int argc, char** argv) { return quillmar::test::runGuiTests(argc, argv, {.views = registerViews}); }
