#pragma once

// The window shell: the main window's root, the studio window, the tool directory, the studio menu and
// the settings form. The program's entry calls `installWindowShell()` before the application starts, so
// the frame's windows show them; C++ types reach QML under "import Quillmar.Shell", views under
// "import Quillmar.Window". Programs that load it link quillmar_windowplugin and import the static plugin
// with Q_IMPORT_QML_PLUGIN(Quillmar_WindowPlugin).
namespace quillmar::window {

void registerWindowTypes();
void installWindowShell();

}  // namespace quillmar::window
