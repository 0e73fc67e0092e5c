#pragma once

namespace quillmar::scenes {

// Registers the pedalboard with the view registry.
void registerSceneViews();

}  // namespace quillmar::scenes
