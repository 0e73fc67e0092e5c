#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Sf2.h"

namespace quillmar::samplesets {

// Raises whenever the output for the same soundfont changes; part of the stamp setup.sh keeps.
inline constexpr int builderVersion = 1;

// One bank of the sample set: which soundfont preset feeds it and which keys it covers.
struct Instrument {
    std::int64_t bank = 0;       // zone key = bank × 128 + pitch
    std::uint16_t sfBank = 0;    // soundfont bank and preset
    std::uint16_t sfPreset = 0;
    std::int64_t lo = 0;         // pitches (drum pieces for the kit)
    std::int64_t hi = 0;
    bool drums = false;          // the pitch is a drum piece, played at its percussion key
    std::string label;
};

// Every bank, in the order they are built, from the catalogue's own tables.
std::vector<Instrument> plan();

// The version text: the builder version and a hash of the plan, so a changed catalogue rebuilds the set.
std::string versionText();

struct Zone {
    std::int64_t start = 0;
    std::int64_t count = 0;
    std::int64_t loopStart = 0;
    std::int64_t loopEnd = 0;
    double speed = 0;
    float gain = 0;
};

struct SampleSet {
    std::vector<std::int16_t> data;
    std::map<std::int64_t, Zone> zones;
};

// The zones of every bank of the plan. Throws `Failure` when a preset is missing or a key finds no sample.
SampleSet build(const Sf2& sf, const std::vector<Instrument>& banks);

// Ensemble.dat and Ensemble.json contents.
std::string dataFile(const SampleSet& set);
std::string indexFile(const SampleSet& set);

// A 16-bit mono 44,100 Hz WAV file image.
std::string wavFile(const std::vector<std::int16_t>& samples);

// One note of a General MIDI programme (bank 0) at velocity 100, rendered by FluidSynth without reverb
// or chorus: held `hold` seconds, then released for `tail` seconds, mixed to mono.
std::vector<std::int16_t> renderNote(const std::filesystem::path& soundfont, int program, int key, double hold,
                                     double tail);

// Builds everything in memory, then writes the files into `out` (an existing folder). Throws `Failure`.
void run(const std::filesystem::path& soundfont, const std::filesystem::path& out,
         const std::filesystem::path& license);

}  // namespace quillmar::samplesets
