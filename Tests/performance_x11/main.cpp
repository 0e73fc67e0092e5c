// A real window on the X server the test runs under.
#include <QtQml/QQmlExtensionPlugin>

#include "instruments/InstrumentViews3.h"
#include "performance/ClassicViews3.h"
#include "performance/RackModel3.h"
#include "scripts/ScriptViews.h"
#include "strings/StringBoardView3.h"
#include "support/GuiTestMain.h"

Q_IMPORT_QML_PLUGIN(Quillmar_FramePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_StringsPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_InstrumentsPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_DeskPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_PerformancePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_ScriptsPlugin)

static void registerViews() {
    quillmar::strings::registerStringViews();
    quillmar::instrument::registerInstrumentViews();
    quillmar::performance::registerPerformanceViews();
    quillmar::performance::registerClassicViews();
    quillmar::scripts::registerScriptViews();
}

int main(int argc, char** argv) {
    return quillmar::test::runGuiTests(argc, argv, {.views = registerViews, .platform = "xcb"});
}
