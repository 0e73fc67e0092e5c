#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Song.h"

// Edits of the stage song as plain value operations: switching an extra track, cutting a note out of a
// step range and splicing bars. Each keeps the song's invariants or leaves it unchanged.
namespace quillmar::stage {

// The most events a stage song may hold.
inline constexpr std::size_t maxEvents = 16'384;
// Most bars of a stage song.
inline constexpr std::int64_t maxBars = 128;
// Volume of a track that has never been set.
inline constexpr double defaultVolume = 0.86;

// Switches the extra track `index` (5 … catalogueSize − 1) on or off; any other index changes nothing.
// Switching off drops the track's events, tones, pan and hall sends and resets its mixer entries; the mixer
// lists grow to one entry per catalogue index with the first extra track and shrink back to 5 with the last.
void toggle(Song& song, std::int64_t index);

// The notes (0, 1 or 2) that replace `note` when steps from ..< to are cut out and everything from step
// `to` onward moves by `shift` steps. Reads the song's tempo for a voice tail's source offset; changes
// nothing.
std::vector<Note> cut(const Song& song, const Note& note, std::int64_t from, std::int64_t to, std::int64_t shift);

// Replaces bars at ..< at + removed by `inserted` new bars, keeping events, hall and rig scenes, chords,
// sections and the loop range in step. With `copy` the new bars repeat bar at − 1 (notes clipped to the
// bar, chord, section). Out-of-range requests, and results past 128 bars or 16,384 events, change nothing.
void splice(Song& song, std::int64_t at, std::int64_t removed, std::int64_t inserted, bool copy);

}  // namespace quillmar::stage
