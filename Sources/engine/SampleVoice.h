#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "core/Catalogue.h"
#include "core/GuitarRig.h"
#include "core/Song.h"
#include "engine/Ensemble.h"

namespace quillmar::engine {

// The player of one note from the built-in sample set: a zone read with linear interpolation, a one-pole
// low-pass, a body resonance for Chinese instruments, an attack ramp, an exponential decay and a squared
// linear release. Made once per note; `render` then runs on the audio thread without allocating or locking.
// Only state1, state2, phase, lp and envelope change while it plays; `release` may be set by the caller.
struct SampleVoice {
    SampleZone region;
    double speed = 0;
    float scale = 0;
    float filter = 0;
    float attack = 0;
    float decay = 0;
    std::int64_t release = 0;
    double vibrato = 0;
    float buzz = 0;
    float body = 0;
    float state1 = 0;
    float state2 = 0;
    double phase = 0;
    float lp = 0;
    float envelope = 1;
    // The sample data of the set the zone belongs to, which outlives the voice.
    const std::int16_t* samples = nullptr;

    // The voice of a note: `note.t` the catalogue index, `note.n` the pitch (a drum piece 0 to 10 on the
    // drums), `note.v` the velocity. `tone` holds level (0.75 is unity), brightness (0) and length (0.5);
    // missing entries count as unity. `counter` varies the drum hits. No voice when the set has no zone
    // for the note, for a pitch outside 0 to 127 (drum piece outside 0 to 10), an index outside the
    // catalogue or settings that give no finite sound.
    static std::optional<SampleVoice> make(const Note& note, std::span<const double> tone, std::int64_t counter,
                                           GuitarSource source, PianoVoice piano,
                                           const Ensemble& set = Ensemble::shared());

    // The zone key of a note: bank × 128 + pitch; none for the voice track, an index outside the
    // catalogue or a pitch outside its bank.
    static std::optional<std::int64_t> key(std::int64_t t, std::int64_t n, GuitarSource source, PianoVoice piano);

    // Adds frames max(0, start − from) ..< min(stop + release − from, frames) into `left` and, when they
    // are not empty, `send` and `right` (without `right` the voice is mono in `left`), where frames is the
    // length of `left` (the other buffers, when given, hold at least as many). `from` is the absolute frame of buffer frame 0,
    // `start` and `stop` those of the note-on and note-off. The pitch factor is `speedScale` at the
    // first rendered frame and changes by `speedStep` per frame. True while the voice still sounds after
    // the range; false once it has finished and can be dropped.
    bool render(std::span<float> left, std::span<float> send, std::int64_t from, std::int64_t start,
                std::int64_t stop, float space, std::span<float> right, float pan, double speedScale,
                double speedStep);

    // One voice's share of `renderDry`.
    struct Dry {
        SampleVoice* voice = nullptr;
        float* out = nullptr;  // frame f of the range goes to out[f]
        std::int64_t start = 0;
        std::int64_t stop = 0;
        std::int64_t first = 0;  // set by `renderDry`: out[first ..< done] was written, nothing else
        std::int64_t done = 0;
        bool inside = true;  // set by `renderDry`: false once the read position left the zone
    };

    // Renders `frames` frames from absolute frame `from` of each voice at a steady pitch factor of 1 into
    // its own `out`: the signal that `render` scales by its pan and send gains before adding it. Each voice
    // gets exactly the values `render` would compute for it; several voices run side by side. A voice
    // that left its zone has finished; otherwise `sounding` tells whether it goes on.
    static void renderDry(std::span<Dry> voices, std::int64_t from, std::int64_t frames) noexcept;

    // After rendering `frames` frames from `from` without leaving the zone: whether the voice still
    // sounds (what `render` returns).
    bool sounding(std::int64_t from, std::int64_t frames, std::int64_t stop) const noexcept;
};

}  // namespace quillmar::engine
