// The ideas desk's views offscreen over real desks of fakes.
#include <QtQml/QQmlExtensionPlugin>

#include "ideadesk/IdeaDeskViews.h"
#include "ideas/IdeaViews.h"
#include "support/GuiTestMain.h"

// The linker can drop a static QML plugin that nothing refers to. These imports refer to each one,
// so a view that needs a further static module needs a line here.
Q_IMPORT_QML_PLUGIN(Quillmar_FramePlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_IdeaDeskPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_DeskPlugin)
Q_IMPORT_QML_PLUGIN(Quillmar_IdeasPlugin)

static void registerViews() {
    quillmar::ideas::registerIdeaViews();
    quillmar::ideadesk::registerIdeaDeskViews();
}

int main(int argc, char** argv) {
    return quillmar::test::runGuiTests(argc, argv, {.views = registerViews, .style = "Basic"});
}
