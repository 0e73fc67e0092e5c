#pragma once

namespace quillmar::scripts {

// Registers the script library's views in the frame's view registry under their names.
void registerScriptViews();

}  // namespace quillmar::scripts
