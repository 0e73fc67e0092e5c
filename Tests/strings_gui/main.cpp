// The string boards, offscreen, their accessible tree read in process.
#include <QtQml/QQmlExtensionPlugin>

#include "strings/StringBoardView3.h"
#include "support/GuiTestMain.h"

Q_IMPORT_QML_PLUGIN(Quillmar_FramePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_StringsPlugin)

static void registerViews() {
    quillmar::strings::registerStringViews();
}

int main(int argc, char** argv) {
    return quillmar::test::runGuiTests(argc, argv, {.views = registerViews, .accessible = true});
}
