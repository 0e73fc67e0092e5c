#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Json.h"

// The built-in instrument list. An instrument is known everywhere by its index 0 to 106: the 22 core
// instruments of the stage come first, then the extras that follow General MIDI programs. Every list is
// built once on first use and is read without locks from any thread afterwards, the audio thread included.
namespace quillmar {

// Number of instruments; it sizes every per-track list of a song that has extra tracks.
inline constexpr std::int64_t catalogueSize = 107;
// Number of core instruments; extra k has index coreInstruments + k.
inline constexpr std::int64_t coreInstruments = 22;

// One extra instrument.
struct Part {
    std::string zh;
    std::string english;
    std::int64_t program = 0;  // General MIDI program, 0-based; a hint for export and sound class only
    std::int64_t lo = 0;       // lowest playable MIDI note
    std::int64_t hi = 0;       // highest playable MIDI note
    std::string group;         // family, Chinese
    std::string category;      // family, English

    friend bool operator==(const Part&, const Part&) = default;
};

// The 85 extras in stored order; entry k is instrument 22 + k.
const std::vector<Part>& extras();

// Per instrument index (107 entries each): Chinese and English names, lowest and highest pitch.
const std::vector<std::string>& cn();
const std::vector<std::string>& en();
const std::vector<std::int64_t>& low();
const std::vector<std::int64_t>& high();

// "C4" for 60, "C♯4" for 61 (U+266F, never "#"), "C-1" for 0. Defined for n >= 0.
std::string pitch(std::int64_t n);

// The name of `pitch` on stage track `track`: the drum piece ("Kick" … "Pedal", English in both
// languages) on the drum track 3, where an index outside 0 … 10 shows its number; `pitch(n)` elsewhere.
std::string labelNote(std::int64_t track, std::int64_t pitch);

// True for the black keys of a piano keyboard; false for negative n.
bool black(std::int64_t n);

// The family name of an instrument in either language; an index outside the catalogue gives "".
const std::string& family(std::int64_t index, bool english);

// Whether the instrument belongs to one of the Chinese families (its Chinese family name starts with "中国").
bool modeled(std::int64_t index);

// The catalogue as scripts and automation see it: one object per instrument, in index order, with "id",
// "zh", "en", "low", "high", "family" (the English family name) and "modeled".
json::Value instruments();

// The piano sound of a song's piano track. The raw value is its stored key in files.
enum class PianoVoice { concert, bright, studio, upright, felt, honky, tines, fm, harpsichord, clav };

// All voices in declaration order.
inline constexpr std::array<PianoVoice, 10> allPianoVoices{
    PianoVoice::concert, PianoVoice::bright, PianoVoice::studio,      PianoVoice::upright, PianoVoice::felt,
    PianoVoice::honky,   PianoVoice::tines,  PianoVoice::fm,          PianoVoice::harpsichord, PianoVoice::clav};

std::string_view title(PianoVoice voice, bool english);
std::string_view raw(PianoVoice voice);
// Exact, case-sensitive match of a stored key; anything else gives no voice.
std::optional<PianoVoice> parsePianoVoice(std::string_view raw);
// Reads a stored key; anything else fails naming the key path. Written as `json::Value(raw(voice))`.
PianoVoice pianoVoiceFromJson(const json::In& in);

}  // namespace quillmar
