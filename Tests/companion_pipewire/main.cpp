#include <QtQml/QQmlExtensionPlugin>

#include <memory>

#include "platform/defaults/Defaults.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "support/CompanionTestMain.h"
#include "support/PrivateFolders.h"

Q_IMPORT_QML_PLUGIN(Quillmar_FramePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_AudioKitPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_CompanionPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_WorkspacePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_DeskPlugin)

// The app mixer offscreen over a real routing session on the test's own PipeWire graph, whose socket lives
// in the runtime folder the graph launcher gave the run.
int main(int argc, char** argv) {
    const quillmar::test::PrivateFolders folders(quillmar::test::PrivateFolders::Runtime::shared);
    return quillmar::test::runCompanionTests(argc, argv, [] {
        auto defaults = std::make_shared<quillmar::platform::MemoryDefaults>();
        defaults->set("english", true);
        quillmar::platform::installDefaults(defaults);
    });
}
