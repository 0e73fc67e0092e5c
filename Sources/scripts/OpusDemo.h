#pragma once

#include "document/Opus.h"
#include "engine/Resources.h"

namespace quillmar::scripts::opus {

// The demo project "烟雨渡 · 江月", built from the stage song "Yanyu.json" among the resources: a
// slowing tempo plan, the recorded guzheng and erhu zones, playing styles, smoothed expression and send
// curves, the hall impulse response "SpaceIR.wav" in return B when it is there, and the guzheng first.
// Throws `Failure::invalid()` without the song, or the reader's or validator's error.
document::Opus demo();
document::Opus demo(const engine::Resources& resources);

}  // namespace quillmar::scripts::opus
