#include <QtQml/QQmlExtensionPlugin>

#include "support/CompanionTestMain.h"

Q_IMPORT_QML_PLUGIN(Quillmar_FramePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_AudioKitPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_CompanionPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_WorkspacePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_DeskPlugin)

// The companion's views over a fake sound server; the private folders come with the program's
// PrivateFolders.cpp.
int main(int argc, char** argv) { return quillmar::test::runCompanionTests(argc, argv); }
