#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "document/Opus.h"

namespace quillmar::document {

// What an undoable project or stage edit was; the Edit menu shows its name after "Undo" or "Redo".
enum class StudioAction3 : std::uint8_t {
    loop, project, title, addTrack, removeTrack, tracks, notes, clips, automation, mix,
    tone, rig, timeline, space, master, script, recording, strudel, proposal, agent
};

inline constexpr std::array<StudioAction3, 20> allStudioActions{
    StudioAction3::loop,     StudioAction3::project,    StudioAction3::title,    StudioAction3::addTrack,
    StudioAction3::removeTrack, StudioAction3::tracks,  StudioAction3::notes,    StudioAction3::clips,
    StudioAction3::automation, StudioAction3::mix,      StudioAction3::tone,     StudioAction3::rig,
    StudioAction3::timeline, StudioAction3::space,      StudioAction3::master,   StudioAction3::script,
    StudioAction3::recording, StudioAction3::strudel,   StudioAction3::proposal, StudioAction3::agent};

// The name in the given language, and in the shared interface language.
std::string_view name(StudioAction3 action, bool english);
std::string_view name(StudioAction3 action);

// Names an edit that came without a label from the documents before and after it: the first of these
// that differs decides — identity, pattern binding and source, track count, title, bars, master, halls
// and impulses, then the first track that differs (identity, name, notes, clips, curves, effects, sound,
// and anything else counts as a mix change).
StudioAction3 identify(const Opus& old, const Opus& now);

}  // namespace quillmar::document
