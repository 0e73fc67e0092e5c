#pragma once

namespace quillmar::scenes {

// Registers the pedalboard, the hall reverb and rig cue panels and the rig comparison sheet with the view
// registry.
void registerSceneViews();

}  // namespace quillmar::scenes
