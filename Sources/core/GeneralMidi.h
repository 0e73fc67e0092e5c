#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "core/Catalogue.h"

// The General MIDI programme (0-based) that stands for each built-in sound: the MIDI export writes it as
// the track's programme, and the sample-set builder takes each instrument's samples from it.
namespace quillmar::gm {

inline constexpr std::array<std::uint8_t, allPianoVoices.size()> pianoPrograms{0, 1, 2, 0, 0, 3, 4, 5, 6, 7};

inline std::uint8_t program(PianoVoice voice) { return pianoPrograms[static_cast<std::size_t>(voice)]; }

// Programmes of the core instruments 2 and 5 to 21 by catalogue index. The piano and the guitar follow
// their voice and rig, the drums use the percussion kit and the voice track has none (0 here).
inline constexpr std::array<std::uint8_t, coreInstruments> corePrograms{
    0,  0,  33, 0,  0,  19, 46, 107, 110, 40, 41,
    42, 43, 73, 68, 71, 70, 60, 56,  57,  58, 47,
};

// The programme of a catalogue instrument other than the piano (0), the guitar (1), the drums (3) and the
// voice (4); none for those and for an index outside the catalogue.
inline std::optional<std::uint8_t> program(std::int64_t index) {
    if (index < 0 || index >= catalogueSize || index == 0 || index == 1 || index == 3 || index == 4)
        return std::nullopt;
    if (index < coreInstruments) return corePrograms[static_cast<std::size_t>(index)];
    return static_cast<std::uint8_t>(extras()[static_cast<std::size_t>(index - coreInstruments)].program);
}

}  // namespace quillmar::gm
