#pragma once

namespace quillmar::ideas {

// Registers "PluginPanel3" in the frame's view registry.
void registerIdeaViews();

}  // namespace quillmar::ideas
