// The recording panels over real desks of fakes, fake and real LV2 plug-ins, offscreen: third-party
// plug-ins that need a Qt application find one.
#include <QtQml/QQmlExtensionPlugin>

#include "recording/InsertPanel3.h"
#include "support/GuiTestMain.h"

Q_IMPORT_QML_PLUGIN(Quillmar_FramePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_RecordingPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_PhrasePlugin)

static void registerViews() {
    quillmar::recording::registerRecordingViews();
}

int main(int argc, char** argv) {
    return quillmar::test::runGuiTests(argc, argv, {.views = registerViews, .style = "Basic"});
}
