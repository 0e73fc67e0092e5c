// The scene and reverb panels, offscreen.
#include <QtQml/QQmlExtensionPlugin>

#include "scenes/SceneViews.h"
#include "support/GuiTestMain.h"

// Statically linked QML plugins have to be imported by name; without these lines their modules
// would not be found at run time.
Q_IMPORT_QML_PLUGIN(Quillmar_FramePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_DeskPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_ScenesPlugin)

static void registerViews() {
    quillmar::scenes::registerSceneViews();
}

int main(int argc, char** argv) { return quillmar::test::runGuiTests(argc, argv, {.views = registerViews}); }
