#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "document/Opus.h"

namespace quillmar::document::testing {

// A valid project that uses every record: a pattern and its binding, a ramp, a key signature, two
// parts with notes, clips, zones, a sample, curves, rig changes, a sidechain and plug-in texts, one hall
// change and one impulse response. Rules can be broken one at a time by editing a copy.
inline Opus rich() {
    Opus o;
    o.title = "Demo / 演示";
    o.strudelOriginal = Bytes(std::string("note(\"c e g\").s(\"piano\")"));
    {
        auto& bars = o.bars.edit();
        bars[0].label = "Intro";
        bars[0].keySignature = KeySignature3{-3, "minor"};
        bars[1].endBPM = 120;
        bars[2].bpm = 120;
        bars[2].endBPM = 120;
        bars[3].n = 6;
        bars[3].d = 8;
    }
    o.rooms = std::vector<RoomCue3>{{4, Hall{true, 0.3, 0.5, 0.5, 0.1, false}}, {10.5, Hall{}}};
    o.impulses[0] = Bytes(std::string("RIFF\0\0\0\0WAVEfmt ", 16));

    auto& parts = o.parts.edit();
    Part3& piano = parts[0];
    piano.notes = std::vector<Tone3>{{Uuid::make(), 60, 0, 1, 100, "normal", 0, 0},
                                     {Uuid::make(), 72, 1.5, 0.5, 64, "staccato", -2, 0.01}};
    piano.point("volume", {0, 0.8, "linear"});
    piano.point("volume", {8, 1.2, "smooth"});
    piano.point("pan", {2, -1, "hold"});
    piano.rigCues = std::vector<RigCue3>{{2, GuitarRig::crunch()}, {6, GuitarRig{}}};
    piano.rig = GuitarRig::parallel();
    piano.au = "urn:example:eq?0=0.5";

    Part3 guitar;
    guitar.id = Uuid::make();
    guitar.name = "吉他 \"Lead\"";
    guitar.instrument = 1;
    guitar.notes = std::vector<Tone3>{{Uuid::make(), 40, 4, 2, 127, "bend", 2, 0.3}};
    // Made once: every copy of the fixture shares the buffer.
    static const Bytes noise = [] {
        std::string s(3 << 20, '\0');
        std::uint32_t seed = 7;
        for (char& c : s) {
            seed = seed * 1664525u + 1013904223u;
            c = static_cast<char>(seed >> 24);
        }
        return Bytes(std::move(s));
    }();
    guitar.clips = std::vector<Clip3>{
        {Uuid::make(), "take/1", Bytes(std::string("\x00\xff\xfe/+=", 6)), 2, 0.25, 3.5, 0.01, 0.02, 1.5, false},
        {Uuid::make(), "noise", noise, 8, 0, 1, 0, 0, 1, true}};
    guitar.zones = std::vector<Zone3>{{48, 90, Bytes(std::string("soft"))}, {48, 127, Bytes(std::string("loud"))}};
    guitar.sample = Bytes(std::string("sample"));
    guitar.sidechain = piano.id;
    guitar.piano = PianoVoice::felt;
    guitar.tone = {1, 0, 0.25, 0.5};
    guitar.ducking = 0.5;
    guitar.lowDB = -18;
    guitar.highDB = 18;
    guitar.auInstrument = "";
    guitar.mute = true;
    parts.push_back(guitar);

    o.strudelBinding = StrudelBinding3{1, 4, {parts[0].id, guitar.id}, 8};
    return o;
}

inline Part3& part(Opus& o, std::size_t i) { return o.parts.edit()[i]; }

}  // namespace quillmar::document::testing

namespace quillmar::document::testing {

// A project at the counting limits: 96 parts, 100,000 notes, 250,000 curve points, 512 bars and 512 hall
// changes, with `audio` bytes of embedded audio spread over clips of at most `clipBytes`.
inline Opus limits(std::size_t audio, std::size_t clipBytes = 3 << 20) {
    Opus o;
    std::vector<Bar3> bars(512, Bar3{1, 16, 320, 320, "", {}});  // 128 beats, 24 s
    bars[0].label = "Verse ✓";
    bars[7].keySignature = KeySignature3{5, "major"};
    bars[9].endBPM = 20;
    o.bars = std::move(bars);
    const double length = o.length();
    std::vector<RoomCue3> rooms(512);
    for (std::size_t i = 0; i < rooms.size(); ++i) rooms[i] = {i * 0.25, Hall{true, 0.1, 0.2, 0.3, 0.004, i % 2 == 0}};
    o.rooms = std::move(rooms);

    std::vector<Part3> parts(96);
    std::size_t left = audio;
    std::uint32_t seed = 1;
    auto noise = [&seed](std::size_t n) {
        std::string s(n, '\0');
        for (char& c : s) {
            seed = seed * 1664525u + 1013904223u;
            c = static_cast<char>(seed >> 24);
        }
        return Bytes(std::move(s));
    };
    for (std::size_t i = 0; i < parts.size(); ++i) {
        Part3& p = parts[i];
        p.id = Uuid::make();
        p.name = "轨道 " + std::to_string(i + 1);
        p.instrument = static_cast<std::int64_t>(i % 3);
        std::vector<Tone3> notes(i < 64 ? 1'042 : 1'041);
        for (std::size_t k = 0; k < notes.size(); ++k) {
            double start = std::fmod(static_cast<double>(k) * 0.1171875, length - 1);
            notes[k] = {Uuid::make(), 40 + static_cast<std::int64_t>(k % 28), start, 0.3 + (k % 5) * 0.1,
                        1 + static_cast<std::int64_t>(k % 127), std::string(Tone3::styles[k % 9]),
                        (k % 7) * 0.5 - 1.5, (k % 4) * 0.01};
        }
        p.notes = std::move(notes);
        std::size_t points = i < 16 ? 2'605 : 2'604;
        std::vector<Knot3> knots(points);
        for (std::size_t k = 0; k < points; ++k)
            knots[k] = {static_cast<double>(k) * length / static_cast<double>(points), (k % 100) / 100.0,
                        k % 3 == 0 ? "linear" : (k % 3 == 1 ? "smooth" : "hold")};
        p.curves.edit()[i % 2 ? "sendA" : "volume"] = std::move(knots);
    }
    // The audio goes to the first parts, a few MiB a clip.
    for (std::size_t i = 0; left > 0; i = (i + 1) % parts.size()) {
        std::size_t n = std::min(left, clipBytes);
        auto& clips = parts[i].clips.edit();
        clips.push_back({Uuid::make(), "clip", noise(n), static_cast<double>(clips.size()) * 0.5, 0, 10, 0, 0, 1, true});
        left -= n;
    }
    o.parts = std::move(parts);
    return o;
}

}  // namespace quillmar::document::testing
