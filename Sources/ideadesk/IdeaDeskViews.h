#pragma once

namespace quillmar::ideadesk {

// Registers "LoopEditor3" in the frame's view registry.
void registerIdeaDeskViews();

}  // namespace quillmar::ideadesk
