// A real window on the X server the test runs under.
#include "support/GuiTestMain.h"
#include "support/PerformanceViews.h"

int main(int argc, char** argv) {
    return quillmar::test::runGuiTests(argc, argv,
                                       {.views = quillmar::test::registerPerformanceDeskViews, .platform = "xcb"});
}
