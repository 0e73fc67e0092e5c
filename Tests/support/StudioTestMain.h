#pragma once

// The main of a test program over the studio as the program ships it: every library's views registered
// by the program's own composition, offscreen.

#include "app/StudioParts.h"
#include "support/GuiTestMain.h"

namespace quillmar::test {

inline int runStudioTests(int argc, char** argv) {
    return runGuiTests(argc, argv, {.views = app::installStudioParts, .style = "Basic"});
}

}  // namespace quillmar::test
