#pragma once

namespace quillmar::panels {

// Adds the mixer and project panels to the frame's view registry, where the window finds them by name.
void registerPanelViews();

}  // namespace quillmar::panels
