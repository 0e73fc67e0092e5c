/*
 * Builds small projects in memory for the notation tests. bar, tone and track each fill one
 * document value, score joins such values into an Opus, and feature uses all four for one rich
 * project. Starts and durations are counted in quarter-note beats from the beginning of the piece,
 * not of the bar. Nothing here is range-checked, so a test may pass values out of range.
 */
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
    // An endBPM of 0 means no ramp: bar(4, 4, 120) ends at 120, while bar(4, 4, 120, 140) runs
    // from 120 to 140.
    b.endBPM = endBPM == 0 ? bpm : endBPM;
    b.label = std::move(label);
    b.keySignature = std::move(key);
    return b;
}

inline document::Tone3 tone(std::int64_t pitch, double start, double duration, std::int64_t velocity = 90,
                            std::string style = "normal", double bend = 0) {
    document::Tone3 t;
    // The id is made anew on each call, so two tones with equal arguments still differ in their
    // ids.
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

// A project that uses every element the writer has: CJK title and names, a kit, two voices, a ramp,
// ties over barlines, triplets, dots, a chord, ledger lines, styles, bends, keys, labels and meters.
inline document::Opus feature() {
    using document::KeySignature3;
    // The bars begin at beats 0, 4, 8 and 11, since 3/4 and 6/8 both last three quarter beats, and
    // the piece ends at 14. The tone at 3 lasting 3 beats therefore crosses the barline at 4.
    return score({bar(4, 4, 120, 0, "引子", KeySignature3{2, "major"}), bar(4, 4, 120, 140), bar(3, 4, 140, 0, "B"),
                  bar(6, 8, 96, 0, "", KeySignature3{-1, "minor"})},
                 {track("旋律 <b>&", 0,
                        {tone(84, 0, 1.5, 100, "staccato"), tone(86, 1.5, 0.5), tone(60, 2, 1.0 / 3), tone(62, 2 + 1.0 / 3, 1.0 / 3),
                         tone(64, 2 + 2.0 / 3, 1.0 / 3), tone(67, 3, 3, 80, "tremolo"), tone(72, 3, 0.5), tone(61, 6, 1, 127, "bend", 1.5),
                         tone(60, 8, 1), tone(64, 8, 1), tone(67, 8, 1), tone(70, 9, 2, 60, "pizzicato"), tone(73, 11, 3)}),
                  track("贝斯", 2, {tone(40, 0, 2), tone(43, 2, 2), tone(36, 4, 4), tone(45, 8, 3), tone(38, 11, 3)}),
                  track("鼓组", 3, {tone(0, 0, 0.5), tone(2, 0, 0.5), tone(1, 1, 0.5), tone(4, 2, 1), tone(9, 3, 0.5),
                                    tone(5, 4, 0.25), tone(8, 5, 1), tone(10, 6, 1), tone(3, 7, 1), tone(6, 8, 1), tone(7, 9, 1)}),
                  track("吉他", 1, {tone(40, 0, 1), tone(64, 0, 1), tone(64, 1, 1), tone(52, 1, 1), tone(76, 2, 2)})},
                 "练习曲 · Étude <b>&");
}

}  // namespace quillmar::notation::testing
