// The instrument boards, offscreen, their accessible tree read in process.
#include <QtQml/QQmlExtensionPlugin>

#include "instruments/InstrumentViews3.h"
#include "strings/StringBoardView3.h"
#include "support/GuiTestMain.h"

// The QML modules are linked in as static plugins, so each one is imported here by name for its
// types to be available to the engine.
Q_IMPORT_QML_PLUGIN(Quillmar_FramePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_StringsPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_InstrumentsPlugin)

static void registerViews() {
    quillmar::strings::registerStringViews();
    quillmar::instrument::registerInstrumentViews();
}

// registerViews is handed over as a callback for the runner to call.
int main(int argc, char** argv) {
    return quillmar::test::runGuiTests(argc, argv, {.views = registerViews, .accessible = true});
}
