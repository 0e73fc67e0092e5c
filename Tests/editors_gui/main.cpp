// The editors beside the transcription views, offscreen.
#include <QtQml/QQmlExtensionPlugin>

#include "editors/EditorViews3.h"
#include "transcription/TranscriptionViews.h"
#include "support/GuiTestMain.h"

// Statically linked QML plugins have to be imported by name here, or their modules are not found
// at run time.
Q_IMPORT_QML_PLUGIN(Quillmar_FramePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_TranscriptionPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_EditorsPlugin)

static void registerViews() {
    // The clip editor opens the transcription panel inside its own view, so both sets are
    // registered.
    quillmar::transcription::registerViews();
    quillmar::editors::registerEditorViews();
}

int main(int argc, char** argv) { return quillmar::test::runGuiTests(argc, argv, {.views = registerViews}); }
