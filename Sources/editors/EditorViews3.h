#pragma once

namespace quillmar::editors {

// Registers the editors' views in the frame's view registry under their view names ("NoteEdit3", "Automation3", "WaveEdit3"), so
// the window shell's dock and the lesson screens find them by name. Call it once from the main thread,
// before the windows load.
void registerEditorViews();
// Registers "LaneBook3"; kept apart until the window's arrangement hosts it with a sound binding.
void registerLaneViews();

}  // namespace quillmar::editors
