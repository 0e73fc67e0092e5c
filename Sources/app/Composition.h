#pragma once

namespace quillmar::app {

// Puts the studio together from its libraries: their QML modules, the views they register by name and the
// parts the window shell is handed. The program runs it first; tests that need the studio as it ships run
// it too, so they meet the same views in the same hosts.
void compose();

}  // namespace quillmar::app
