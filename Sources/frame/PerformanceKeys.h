#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// The computer keyboard as a piano: key index → pitch (or drum pad), a starting octave per instrument,
// and the key letters printed on the on-screen piano.
namespace quillmar::frame {

struct PerformanceKeys {
    // The instrument's index in the catalogue (0 piano, 3 drums, 4 voice, ...).
    std::int64_t track = 0;

    // The 26 keys in index order: two rows of white keys, then the black keys of two octaves.
    static constexpr std::string_view letters = "asdfghjkqwertyuicvbnm23567";
    static constexpr std::array<std::int64_t, 8> whiteSteps{0, 2, 4, 5, 7, 9, 11, 12};
    static constexpr std::array<std::int64_t, 5> blackSteps{1, 3, 6, 8, 10};

    // The pitch (octave 4 puts the first key on 48), or on the drums the pad, for the key at `index`;
    // nothing outside the instrument's range, for an index outside 0 … 25, or on the voice.
    std::optional<std::int64_t> note(std::int64_t index, bool shift, std::int64_t octave) const;

    // The octave to start at; `keyboardRegister` (the stage's register setting) counts only for the piano.
    std::int64_t suggested(std::int64_t keyboardRegister) const;

    // Pitch → the upper-case key letters that play it unshifted at `octave` ("K/Q" where two keys meet);
    // empty for every instrument but the piano.
    std::map<std::int64_t, std::string> pianoHints(std::int64_t octave) const;
};

}  // namespace quillmar::frame
