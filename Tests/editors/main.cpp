// The editors' models, the painted canvas and the views as the dock shows them, offscreen.
#include <QtQml/QQmlExtensionPlugin>

#include "editors/EditorViews3.h"
#include "support/GuiTestMain.h"

Q_IMPORT_QML_PLUGIN(Quillmar_FramePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_EditorsPlugin)

static void registerViews() {
    quillmar::editors::registerEditorViews();
    quillmar::editors::registerLaneViews();
}

int main(int argc, char** argv) {
    return quillmar::test::runGuiTests(argc, argv, {.views = registerViews, .style = "Basic"});
}
