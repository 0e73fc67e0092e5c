// The kit in a real window: the platform and the accessibility bridge come from the AT-SPI session
// the test runs in.
#include <QtQml/QQmlExtensionPlugin>

#include "support/GuiTestMain.h"

Q_IMPORT_QML_PLUGIN(Quillmar_FramePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_AudioKitPlugin)

int main(int argc, char** argv) { return quillmar::test::runGuiTests(argc, argv, {.platform = nullptr}); }
