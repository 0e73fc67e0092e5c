#pragma once

// The dense project the render benches share: 16 tracks (piano, guitar through a rig, bass, drums, strings
// with automation, brass, woodwinds, organ, harp, Chinese extras and a pad ducked by the drums), the hall
// on return A and a 3 s impulse response on return B, eighth-note lines and triads at 120 BPM (unless told), and the
// same notes as MIDI events.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/Catalogue.h"
#include "core/Drums.h"
#include "core/GeneralMidi.h"
#include "core/GuitarRig.h"
#include "document/Opus.h"
#include "engine/Bounce3.h"

namespace quillmar::bench {

using namespace quillmar::document;
using quillmar::engine::Bounce3;

inline constexpr int ticksPerBeat = 480;

struct Line {
    std::string name;
    std::int64_t instrument;
    int program;   // General MIDI programme, -1 for the percussion kit
    bool triads;   // three notes per eighth instead of one
};

inline const std::vector<Line>& lines() {
    static const std::vector<Line> l{
        {"钢琴", 0, 0, true},          {"吉他", 1, 27, true},       {"贝斯", 2, 33, false},
        {"鼓组", 3, -1, false},        {"小提琴", 9, 40, true},      {"中提琴", 10, 41, true},
        {"大提琴", 11, 42, false},     {"小号", 18, 56, false},      {"长号", 19, 57, true},
        {"长笛", 13, 73, false},       {"单簧管", 15, 71, true},     {"管风琴", 5, 19, true},
        {"竖琴", 6, 46, false},        {"琵琶", 80, 107, false},     {"曲笛", 93, 73, false},
        {"铺底", 98, 20, true},
    };
    return l;
}

struct Event {
    std::int64_t tick;
    int order;  // note offs before note ons at one tick
    std::uint8_t status, a, b;
};

inline std::int64_t clampPitch(std::int64_t instrument, std::int64_t pitch) {
    const std::int64_t lo = low()[static_cast<std::size_t>(instrument)];
    const std::int64_t hi = high()[static_cast<std::size_t>(instrument)];
    while (pitch < lo) pitch += 12;
    while (pitch > hi) pitch -= 12;
    return std::clamp(pitch, lo, hi);
}

// The project and the same notes as MIDI events, channel by track (the drums on channel 10). A slower
// tempo stretches the same bars over a longer song.
inline std::pair<Opus, std::vector<Event>> dense(std::int64_t bars, double bpm = 120) {
    Opus o;
    Bar3 bar;
    bar.bpm = bar.endBPM = bpm;
    o.bars = std::vector<Bar3>(static_cast<std::size_t>(bars), bar);
    std::vector<Part3> parts;
    std::vector<Event> events;
    const std::int64_t eighths = bars * 8;
    const int chord[] = {0, 4, 7};
    const int walk[] = {0, 2, 4, 5, 7, 9, 11, 12};
    int channel = 0;
    std::uint32_t seed = 12345;
    for (const Line& line : lines()) {
        Part3 p;
        p.id = Uuid::make();
        p.name = line.name;
        p.instrument = line.instrument;
        p.volume = 0.7;
        p.pan = (channel % 5 - 2) * 0.3;
        p.sendA = 0.2;
        p.sendB = 0.1;
        const int ch = line.program < 0 ? 9 : (channel == 9 ? 15 : channel);
        if (line.program >= 0) events.push_back({0, 0, static_cast<std::uint8_t>(0xC0 | ch), static_cast<std::uint8_t>(line.program), 0});
        std::vector<Tone3> notes;
        const std::int64_t base = line.instrument == 2 ? 40 : line.instrument == 11 ? 48 : 60;
        for (std::int64_t k = 0; k < eighths; ++k) {
            std::vector<std::int64_t> pitches;
            if (line.program < 0) {
                pitches.push_back(k % 4 == 0 ? 0 : k % 4 == 2 ? 1 : 2);
            } else if (line.triads) {
                const std::int64_t root = base + walk[(k / 8) % 8];
                for (int c : chord) pitches.push_back(clampPitch(line.instrument, root + c));
            } else {
                seed = seed * 1664525u + 1013904223u;
                pitches.push_back(clampPitch(line.instrument, base + walk[(seed >> 24) % 8]));
            }
            for (std::int64_t pitch : pitches) {
                Tone3 t;
                t.id = Uuid::make();
                t.pitch = pitch;
                t.start = 0.5 * static_cast<double>(k);
                t.duration = 0.45;
                t.velocity = 70 + static_cast<std::int64_t>(k % 5) * 10;
                notes.push_back(t);
                const int key = line.program < 0 ? static_cast<int>(drums[static_cast<std::size_t>(pitch)]) : static_cast<int>(pitch);
                const std::int64_t on = k * ticksPerBeat / 2;
                events.push_back({on, 2, static_cast<std::uint8_t>(0x90 | ch), static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(t.velocity)});
                events.push_back({on + ticksPerBeat * 45 / 100, 1, static_cast<std::uint8_t>(0x80 | ch), static_cast<std::uint8_t>(key), 0});
            }
        }
        p.notes = std::move(notes);
        if (line.instrument == 1) p.rig = GuitarRig::crunch();
        if (line.instrument == 9) {
            p.point("volume", {0, 0.4, "linear"});
            p.point("volume", {static_cast<double>(bars) * 2, 1.0, "smooth"});
            p.point("volume", {static_cast<double>(bars) * 4, 0.6, "linear"});
            p.point("pan", {0, -0.5, "linear"});
            p.point("pan", {static_cast<double>(bars) * 4, 0.5, "linear"});
        }
        parts.push_back(std::move(p));
        ++channel;
    }
    parts.back().sidechain = parts[3].id;
    parts.back().ducking = 0.6;
    o.parts = std::move(parts);

    // A 3 s stereo response of decaying noise on return B.
    Bounce3 ir;
    const std::size_t irFrames = 3 * 44100;
    ir.left.resize(irFrames);
    ir.right.resize(irFrames);
    for (std::size_t i = 0; i < irFrames; ++i) {
        const float decay = std::exp(-3.0f * static_cast<float>(i) / 44100.0f);
        seed = seed * 1664525u + 1013904223u;
        ir.left[i] = decay * (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f);
        seed = seed * 1664525u + 1013904223u;
        ir.right[i] = decay * (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f);
    }
    o.impulses[1] = ir.wav(44100, 32);
    return {std::move(o), std::move(events)};
}

}  // namespace quillmar::bench
