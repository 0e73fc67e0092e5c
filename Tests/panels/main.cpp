// The mixer and project panels over real desks, offscreen.
#include <QtQml/QQmlExtensionPlugin>

#include "panels/PanelViews3.h"
#include "support/GuiTestMain.h"

Q_IMPORT_QML_PLUGIN(Quillmar_FramePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_PanelsPlugin)

static void registerViews() {
    quillmar::panels::registerPanelViews();
}

int main(int argc, char** argv) {
    return quillmar::test::runGuiTests(argc, argv, {.views = registerViews, .style = "Basic"});
}
