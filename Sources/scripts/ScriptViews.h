#pragma once

namespace quillmar::scripts {

// Registers the script library's views in the frame's view registry under their names: the desk's
// sheets "Script3", "Versions3" and "RigSheet3", and the stage's "ScriptPanel". A window hosts them by
// name through RegisteredView3 and gives them their properties:
// - "Script3", "Versions3", "RigSheet3": `desk` (a Desk3), optionally `view`; "RigSheet3" also takes
//   `close`, and empties the desk's sheet without one;
// - "ScriptPanel": `s` (the stage model); it closes by emptying the stage's sheet.
void registerScriptViews();

}  // namespace quillmar::scripts
