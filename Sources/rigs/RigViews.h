#pragma once

namespace quillmar::rigs {

// Registers "Blueprint", the rig blueprint editor, which takes `studio` (the stage model), `desk` (a
// Desk3 whose focused track's rig it edits; none for the stage song) and `close` (none: it empties the
// stage's sheet).
void registerRigViews();

}  // namespace quillmar::rigs
