#pragma once

#include <cstdint>
#include <optional>

#include "core/Hall.h"
#include "core/Song.h"

// The stage song's hall data as the live mixer and the song reader use it: the cue a hall scene becomes,
// whether a render needs two channels, the reader's check, and keeping scenes on their bars in a bar splice.
namespace quillmar {

// The hall and the per-track sends (one per catalogue index) in force from `frame`: those of `scene`
// when given, else the song's base hall and tone sends. A scene never switches on a hall the song has off.
HallCue hallCue(const Song& song, const std::optional<HallScene>& scene, std::int64_t frame);

// True when the song needs a stereo render: any pan entry, a base hall that is not the legacy room, or a
// non-legacy hall among the scenes while hall automation is on.
bool stereo(const Song& song);

// True when the pans, the base hall and the hall scenes are all within their ranges, the scenes are no
// more than the bars, their ids are distinct and their bars strictly increase and lie inside the song.
bool validHalls(const Song& song);

// Bars start ..< start + removed are replaced by `inserted` bars: scenes in the removed bars go, later
// ones move with their bars. With `copy` the first scene on bar start − 1 is repeated (under a new id) on
// bar `start`, and the list is sorted by bar again.
void spliceHalls(Song& song, std::int64_t start, std::int64_t removed, std::int64_t inserted, bool copy);

}  // namespace quillmar
