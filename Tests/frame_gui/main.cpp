// The frame's QML module, offscreen.
#include <QtQml/QQmlExtensionPlugin>

#include "support/GuiTestMain.h"

Q_IMPORT_QML_PLUGIN(Quillmar_FramePlugin)

int main(int argc, char** argv) { return quillmar::test::runGuiTests(argc, argv); }
