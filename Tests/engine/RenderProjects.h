#pragma once

// Small projects and audio for the offline render tests: tracks with notes and clips, a neutral master
// so that a render is the dry mix, and float WAV bytes for embedded audio.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "ExternalTools.h"
#include "core/Bytes.h"
#include "core/Uuid.h"
#include "document/Opus.h"

namespace quillmar::testing {

// A 32-bit float WAV file image at `rate` with one channel per entry (all the same length).
inline Bytes floatWavBytes(int rate, const std::vector<std::vector<float>>& channels) {
    TempFolder scratch;
    writeFloatWav(scratch.file("a.wav"), rate, channels);
    return Bytes(readAll(scratch.file("a.wav")));
}

inline std::vector<float> constant(std::size_t frames, float value) { return std::vector<float>(frames, value); }

inline std::vector<float> sine(std::size_t frames, double hz, float level, double rate = 44100) {
    std::vector<float> out(frames);
    for (std::size_t i = 0; i < frames; ++i)
        out[i] = level * static_cast<float>(std::sin(2 * M_PI * hz * static_cast<double>(i) / rate));
    return out;
}

inline document::Tone3 tone(std::int64_t pitch, double start, double duration, std::int64_t velocity = 100,
                            std::string style = "normal") {
    document::Tone3 t;
    t.id = Uuid::make();
    t.pitch = pitch;
    t.start = start;
    t.duration = duration;
    t.velocity = velocity;
    t.style = std::move(style);
    return t;
}

inline document::Clip3 clipOf(Bytes audio, double startBeat, double duration, std::string name = "clip") {
    document::Clip3 c;
    c.id = Uuid::make();
    c.name = std::move(name);
    c.audio = std::move(audio);
    c.start = startBeat;
    c.duration = duration;
    return c;
}

// A track without sends, panned centre, at unity volume.
inline document::Part3 track(std::string name, std::int64_t instrument = 0) {
    document::Part3 p;
    p.id = Uuid::make();
    p.name = std::move(name);
    p.instrument = instrument;
    p.volume = 1;
    p.sendA = 0;
    p.sendB = 0;
    return p;
}

// A master that changes nothing but the final 220-frame fade: no equalizer, no compression, no gain,
// the limiter's ceiling at full scale.
inline Master3 neutralMaster() {
    Master3 m;
    m.gainDB = 0;
    m.ratio = 1;
    m.ceiling = 0;
    m.lowDB = m.midDB = m.highDB = 0;
    return m;
}

// `bars` bars of 4/4 at `bpm` (a beat lasts 60/bpm s) with the given tracks, both returns silent, a
// neutral master.
inline document::Opus project(std::vector<document::Part3> parts, std::int64_t bars = 2, double bpm = 120) {
    document::Opus o;
    document::Bar3 bar;
    bar.bpm = bar.endBPM = bpm;
    o.bars = std::vector<document::Bar3>(static_cast<std::size_t>(bars), bar);
    if (parts.empty()) parts.push_back(track("空"));
    o.parts = std::move(parts);
    for (Hall& h : o.halls) h.enabled = false;
    o.master = neutralMaster();
    return o;
}

}  // namespace quillmar::testing
