// The pattern views, offscreen.
#include <QtQml/QQmlExtensionPlugin>

#include "patterns/PatternViews.h"
#include "support/GuiTestMain.h"

// Plugins linked statically into the executable must be imported by name here, or their QML
// modules are not registered when the views load.
Q_IMPORT_QML_PLUGIN(Quillmar_FramePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_DeskPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_PatternsPlugin)

static void registerViews() {
    quillmar::patterns::registerPatternViews();
}

int main(int argc, char** argv) { return quillmar::test::runGuiTests(argc, argv, {.views = registerViews}); }
