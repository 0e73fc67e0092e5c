#pragma once

namespace quillmar::frame {

// Makes the frame's controllers known to QML under "import Quillmar.Studio": StudioLanguage and
// ReduceMotion3 (the process's instances, as singletons), FullScreen3 (`WindowZoom3::toggle()`), EditCommands3, EditFocus3, PreferenceHistory3,
// TrackedSetting3, HistoryFeedback3, PlaybackFeedback3, BlueprintDisplay3, and
// the types windows are handed (Studio, AudioTermination3, MacUpdates3,
// MacUpdateCommands3, VelunApp). Safe to call more than once; call it after the application object exists.
void registerStudioTypes();

}  // namespace quillmar::frame
