#pragma once

#include <memory>
#include <vector>

#include "core/Lang.h"
#include "desk/Desk3.h"
#include "document/BeatClock3.h"
#include "document/Opus.h"

namespace quillmar::editors::testing {

// The interface language for one test.
struct Language {
    explicit Language(bool english) : was(Lang::english()) { Lang::setEnglish(english); }
    ~Language() { Lang::setEnglish(was); }
    bool was;
};

// A project of `bars` 4/4 bars at `bpm` with its one track.
inline document::Opus song(std::size_t bars, double bpm = 120) {
    document::Opus opus;
    opus.bars = std::vector<document::Bar3>(bars, document::Bar3{4, 4, bpm, bpm, {}, {}});
    return opus;
}

inline document::BeatClock3 clockOf(const document::Opus& opus) { return document::BeatClock3(opus.bars); }

// How many undo steps the desk's session holds, found by walking back and forward again.
inline int undoSteps(desk::Desk3& desk) {
    int steps = 0;
    while (desk.session().commands().peek(false)) {
        desk.history(false);
        ++steps;
    }
    for (int i = 0; i < steps; ++i) desk.history(true);
    return steps;
}

}  // namespace quillmar::editors::testing
