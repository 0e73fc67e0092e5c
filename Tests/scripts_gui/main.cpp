// The script views offscreen, as the window shows them.
#include <QtQml/QQmlExtensionPlugin>

#include "scripts/ScriptViews.h"
#include "support/GuiTestMain.h"

Q_IMPORT_QML_PLUGIN(Quillmar_FramePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_DeskPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_ScriptsPlugin)

static void registerViews() {
    quillmar::scripts::registerScriptViews();
}

int main(int argc, char** argv) {
    return quillmar::test::runGuiTests(argc, argv, {.views = registerViews, .style = "Basic"});
}
