#pragma once

namespace quillmar::app {

// Installs the stage, the desk's services, every view library, the command line and the window shell,
// before the first window is made.
void installStudioParts();

}  // namespace quillmar::app
