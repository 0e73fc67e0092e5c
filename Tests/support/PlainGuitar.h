#pragma once

// A guitar track through a rig with no pedals, so what a test hears is the amp and the cab alone:
// the rig comparisons and scenes start from it and change only what they are about.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/Uuid.h"
#include "document/Opus.h"

namespace quillmar::testing {

// `chord` sounds every `every` beats from beat 0 until `beats`, each note lasting `length` beats.
inline document::Part3 plainGuitar(std::string name, int beats, std::initializer_list<std::int64_t> chord,
                                   double every = 1, double length = 0.9) {
    document::Part3 guitar;
    guitar.id = Uuid::make();
    guitar.name = std::move(name);
    guitar.instrument = 1;
    guitar.rig = GuitarRig();
    guitar.rig.pedals.clear();
    std::vector<document::Tone3> notes;
    for (double beat = 0; beat < beats; beat += every) {
        for (std::int64_t pitch : chord) {
            document::Tone3 t;
            t.id = Uuid::make();
            t.pitch = pitch;
            t.start = beat;
            t.duration = length;
            notes.push_back(t);
        }
    }
    guitar.notes = notes;
    return guitar;
}

}  // namespace quillmar::testing
