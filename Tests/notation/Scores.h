#pragma once

// Small projects built by hand for the notation tests.

#include <optional>
#include <string>
#include <vector>

#include "document/Opus.h"

namespace quillmar::notation::testing {

inline document::Bar3 bar(std::int64_t n = 4, std::int64_t d = 4, double bpm = 120, double endBPM = 0,
                          std::string label = {}, std::optional<document::KeySignature3> key = {}) {
    document::Bar3 b;
    b.n = n;
    b.d = d;
    b.bpm = bpm;
    b.endBPM = endBPM == 0 ? bpm : endBPM;
    b.label = std::move(label);
    b.keySignature = std::move(key);
    return b;
}

inline document::Tone3 tone(std::int64_t pitch, double start, double duration, std::int64_t velocity = 90,
                            std::string style = "normal", double bend = 0) {
    document::Tone3 t;
    t.id = Uuid::make();
    t.pitch = pitch;
    t.start = start;
    t.duration = duration;
    t.velocity = velocity;
    t.style = std::move(style);
    t.bend = bend;
    return t;
}

inline document::Part3 track(std::string name, std::int64_t instrument, std::vector<document::Tone3> notes = {}) {
    document::Part3 p;
    p.id = Uuid::make();
    p.name = std::move(name);
    p.instrument = instrument;
    p.notes = std::move(notes);
    return p;
}

inline document::Opus score(std::vector<document::Bar3> bars, std::vector<document::Part3> parts,
                            std::string title = "Test") {
    document::Opus o;
    o.title = std::move(title);
    o.bars = std::move(bars);
    o.parts = std::move(parts);
    return o;
}

}  // namespace quillmar::notation::testing
