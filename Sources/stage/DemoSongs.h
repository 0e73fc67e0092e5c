#pragma once

#include <string_view>
#include <vector>

#include "core/Song.h"
#include "engine/Resources.h"

// The stage's built-in songs. Every one is built from the default song by fixed rules, so two calls give
// equal songs except for the note ids.
namespace quillmar::stage {

// The new empty song of a genre: rock in the wood room at 120 BPM; classical in the concert hall with the
// nylon rig, violin and cello.
Song blank(Genre genre);

// True: the "星河" demo, whose notes come from the "Stars.csv" resource (without notes when it is missing
// or unreadable); false: `rock()`.
Song demo(bool stars, const engine::Resources& resources = engine::Resources::main());

// The notes of a "Stars" resource text: one note per line of exactly four decimal integers t, n, s, d.
std::vector<Note> starsNotes(std::string_view text);

// "破晓公路" (rock, 120 BPM, 16 bars), "庭院小夜曲" (classical, 88 BPM, 16 bars) and "摇滚卡农" (rock,
// 96 BPM, 42 bars, five rig scenes).
Song rock();
Song classical();
Song canon();

}  // namespace quillmar::stage
