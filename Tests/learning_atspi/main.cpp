// The practice panel in a real window: the platform and the accessibility bridge come from the AT-SPI
// session the test runs in.
#include "support/GuiTestMain.h"
#include "support/PracticeViews.h"

int main(int argc, char** argv) {
    return quillmar::test::runGuiTests(argc, argv, {.views = quillmar::test::registerPracticeViews, .platform = nullptr});
}
