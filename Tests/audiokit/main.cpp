// The kit's views, offscreen.
#include <QtQml/QQmlExtensionPlugin>

#include "audiokit/AudioKitViews.h"
#include "support/GuiTestMain.h"

// Static QML plugins are linked in only when named here; without these lines their modules could
// not be loaded.
Q_IMPORT_QML_PLUGIN(Quillmar_FramePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_AudioKitPlugin)

static void registerViews() {
    quillmar::audiokit::registerAudioKitViews();
}

int main(int argc, char** argv) { return quillmar::test::runGuiTests(argc, argv, {.views = registerViews}); }
