#pragma once

namespace quillmar::scenes {

// Registers the pedalboard and the hall reverb panel with the view registry.
void registerSceneViews();

}  // namespace quillmar::scenes
