// The performance desk and its racks, offscreen, their accessible tree read in process.
#include "rigs/RigViews.h"
#include "scenes/SceneViews.h"
#include "support/GuiTestMain.h"
#include "support/PerformanceViews.h"

Q_IMPORT_QML_PLUGIN(Quillmar_RigsPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_ScenesPlugin)

static void registerViews() {
    quillmar::test::registerPerformanceDeskViews();
    quillmar::rigs::registerRigViews();
    quillmar::scenes::registerSceneViews();
}

int main(int argc, char** argv) {
    return quillmar::test::runGuiTests(argc, argv, {.views = registerViews, .accessible = true});
}
