#pragma once

namespace quillmar::editors {

// Registers the editors' views in the frame's view registry under their view names ("NoteEdit3",
// "Automation3", "WaveEdit3" and the lane overview "LaneBook3"), so the window shell and the lesson
// screens find them by name. Call it once from the main thread, before the windows load.
void registerEditorViews();
// Registers "LaneBook3" alone, for programs that host only the lanes.
void registerLaneViews();

}  // namespace quillmar::editors
