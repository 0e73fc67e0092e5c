#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "stage/Practice3.h"

namespace quillmar::learning {

// One note slot of the practice panel.
struct PracticeCard3 {
    bool matched = false;
    bool highlighted = false;
    std::string text;   // the pitch, "·" or the rest word
    std::string label;  // for assistive technology: "Note n"
    std::string value;  // the text, with the matched mark
};

// Everything the practice panel shows that depends on the game, in the panel's language.
struct PracticeLook3 {
    std::vector<PracticeCard3> cards;
    std::string status;
    std::string back;      // the back button's title, by where the game was opened from
    std::string settings;  // "4 notes · 80 BPM"
    bool playing = false;
    bool stop = false;      // only Stop while a version plays
    bool compare = false;   // A and B once there is an answer
    bool listen = false;    // Listen otherwise
    bool hint = false;
    bool hide = false;
    bool exportable = false;
    bool endingOn = false;  // the ending menu's face is lit once an ending is chosen or being chosen
    std::string octave;
    std::string hintKey;    // the computer key of the expected note, for the note hint
};

// The computer-keyboard octave whose key letters the hints name: 4 for a five-note question in the normal
// octave (it reaches down to B3), else 5.
std::int64_t hintOctave(const stage::Practice3& game);

// The panel's texts and states for `game`; `keys` maps pitches to their computer-key text.
PracticeLook3 practiceLook(const stage::Practice3& game, bool english, const std::map<std::int64_t, std::string>& keys);

// The status line's timing text.
std::string timingLine(const stage::Practice3& game, bool english);

}  // namespace quillmar::learning
