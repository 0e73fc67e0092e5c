#pragma once

namespace quillmar::scenes {

// Registers the pedalboard, the hall reverb panel and the rig cue panel with the view registry.
void registerSceneViews();

}  // namespace quillmar::scenes
