// The rig blueprint offscreen, alone and inside the rig sheet.
#include <QtQml/QQmlExtensionPlugin>

#include "rigs/RigViews.h"
#include "scripts/ScriptViews.h"
#include "support/GuiTestMain.h"

// Referencing the four plugins by name keeps the linker from dropping their static libraries; main
// then passes the view registration and the Basic style to the shared GUI runner.
Q_IMPORT_QML_PLUGIN(Quillmar_FramePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_DeskPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_ScriptsPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_RigsPlugin)

static void registerViews() {
    quillmar::scripts::registerScriptViews();
    quillmar::rigs::registerRigViews();
}

int main(int argc, char** argv) {
    return quillmar::test::runGuiTests(argc, argv, {.views = registerViews, .style = "Basic"});
}
