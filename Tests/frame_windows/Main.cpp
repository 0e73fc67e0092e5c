// The windows as the program shows them, offscreen: the real stage and the window shell.
#include <QtQml/QQmlExtensionPlugin>

#include "frame/Studio.h"
#include "stage/Studio.h"
#include "support/GuiTestMain.h"
#include "window/WindowShell.h"

Q_IMPORT_QML_PLUGIN(Quillmar_FramePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_WindowPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_DeskPlugin)

static void registerViews() {
    quillmar::frame::setStudioFactory(quillmar::stage::makeStage);
    quillmar::window::installWindowShell();
}

int main(int argc, char** argv) {
    return quillmar::test::runGuiTests(argc, argv, {.views = registerViews, .style = "Basic"});
}
