// The transcription views, offscreen.
#include <QtQml/QQmlExtensionPlugin>

#include "support/GuiTestMain.h"

// Pulls in the statically linked QML plugins, so the scenes can import their modules.
Q_IMPORT_QML_PLUGIN(Quillmar_FramePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_TranscriptionPlugin)

int main(int argc, char** argv) { return quillmar::test::runGuiTests(argc, argv); }
