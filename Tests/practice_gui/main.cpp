// The practice panel alone, offscreen.
#include "support/GuiTestMain.h"
#include "support/PracticeViews.h"

int main(int argc, char** argv) {
    return quillmar::test::runGuiTests(argc, argv, {.views = quillmar::test::registerPracticeViews});
}
