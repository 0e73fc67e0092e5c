#pragma once

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/Lang.h"
#include "core/Uuid.h"
#include "document/Opus.h"
#include "ideas/Candidate3.h"
#include "ideas/NoteProposal3.h"
#include "ideas/Selection3.h"

namespace quillmar::ideas::fixture {

using document::Bar3;
using document::Opus;
using document::Part3;
using document::Tone3;

// The interface language for one scope.
struct Language {
    explicit Language(bool english) : was(Lang::english()) { Lang::setEnglish(english); }
    ~Language() { Lang::setEnglish(was); }
    Language(const Language&) = delete;
    Language& operator=(const Language&) = delete;
    bool was;
};

inline Tone3 tone(double start, std::int64_t pitch = 60, double duration = 1) {
    Tone3 t;
    t.id = Uuid::make();
    t.start = start;
    t.pitch = pitch;
    t.duration = duration;
    return t;
}

// Four bars of 4/4 at 120 BPM (two seconds a bar): a piano with one note per beat of bars 0–1, a bass
// (instrument 2) with two notes, and a voice track.
struct Project {
    Opus opus;
    Uuid piano, bass, voice;

    Project() {
        Bar3 bar;
        bar.bpm = 120;
        bar.endBPM = 120;
        opus.bars.set(std::vector<Bar3>(4, bar));
        Part3 p, b, v;
        p.name = "钢琴";
        p.instrument = 0;
        b.name = "Bass";
        b.instrument = 2;
        v.name = "Voice";
        v.instrument = 4;
        p.id = Uuid::make();
        b.id = Uuid::make();
        v.id = Uuid::make();
        std::vector<Tone3> notes;
        for (int i = 0; i < 8; ++i) notes.push_back(tone(i, 60 + i));
        p.notes.set(notes);
        b.notes.set(std::vector<Tone3>{tone(0, 40, 2), tone(4, 43, 2)});
        piano = p.id;
        bass = b.id;
        voice = v.id;
        opus.parts.set({p, b, v});
        opus = opus.checked();
    }

    const Part3& part(const Uuid& id) const {
        for (const Part3& p : *opus.parts)
            if (p.id == id) return p;
        std::abort();
    }
    Selection3 phrase(std::int64_t first = 0, std::int64_t count = 2, std::string base = "base") const {
        return Selection3(opus, std::move(base), first, count, {piano, bass});
    }
};

inline NoteProposal3::Edit write(const Uuid& track, const Tone3& note) { return {"note", track, note.id, note}; }
inline NoteProposal3::Edit erase(const Uuid& track, const Uuid& id) { return {"erase", track, id, std::nullopt}; }

}  // namespace quillmar::ideas::fixture
