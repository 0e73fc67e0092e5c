#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "strings/Zone.h"

// What the instrument stage shows and at which sizes, as plain values: the tests and the views read the
// same rules.
namespace quillmar::instrument {

// The stage model's and the embedding view's inputs to the layout.
struct StageInputs3 {
    std::int64_t track = 0;
    // The running practice game, if any: its length, `high` flag and whether it shows key letters.
    struct Practice {
        std::int64_t length = 0;
        bool high = false;
        bool showKeys = false;
    };
    std::optional<Practice> practice{};
    std::optional<bool> split{};  // forced one (false) or two (true) rows; none = by width
    bool strings = false;       // harp, guzheng and guqin on their string board
    bool magnify = false;
    std::int64_t oct = 2;  // the piano window 0 … 5
    std::int64_t computerOctave = 4;
    bool english = false;
    // The four stored switches.
    bool showKeyHints = false;
    bool doubleLarge = true;
    bool singleLarge = false;
    bool pinDials = false;
    // Given by the embedding view.
    bool focusedKeys = false;
    bool floatingPedals = false;
    bool compactStage = false;
};

enum class SurfaceKind3 { keys, drums, neck, voice, board };

struct StageFrame3 {
    bool twoRows = false;
    bool large = false;
    bool dials = false;
    double surfaceWidth = 1;  // the playable surface's width beside the dials
    double padding = 8;
    double spacing = 6;
    SurfaceKind3 kind = SurfaceKind3::keys;
    std::optional<std::string> hint;  // the one-line playing hint, when it shows
};

// The piano's visible keys.
namespace PianoWindow3 {
std::vector<std::int64_t> notes(std::int64_t octave, std::int64_t window, bool large, double width);
}

bool hasBoard(std::int64_t track);
// The string board's playing hint in the language of `english`.
std::string boardHint(std::int64_t track, bool english);
// Whether the guitar neck draws the electric body: the guitar track with an electric or muted source.
bool electric(std::int64_t track, std::string_view guitarSource);

// The frame of a W × H stage.
StageFrame3 stageFrame(const StageInputs3& in, double W, double H);
// The pitches the selected track's surface offers at `width` (two rows on the piano when `twoRows`);
// nothing for a track outside the catalogue.
std::vector<std::int64_t> notes(const StageInputs3& in, bool twoRows, double width);

// The keyboard's sizes over a W × H area.
struct KeyboardLayout3 {
    std::vector<std::int64_t> pitches;
    double band = 0;          // the decorative band above the keys
    double minWhite = 23;     // the narrowest white key
    std::int64_t perRow = 1;  // white keys per row
    double contentWidth = 1;  // CW, scrolled when wider than W
    double keyHeight = 0;     // KH
    bool showHints = false;   // letters drawn on the keys
    std::vector<strings::Zone> zones;
};
KeyboardLayout3 keyboardLayout(const StageInputs3& in, double W, double H, bool twoRows);

// The octave-follow target: the index of the zone nearest to the computer octave's pitch (the first on a
// tie), or none when the keys fit and nothing scrolls.
std::optional<std::size_t> followZone(const KeyboardLayout3& keys, std::int64_t track, std::int64_t computerOctave,
                                      double W);

}  // namespace quillmar::instrument
