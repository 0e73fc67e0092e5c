// Cost of undoable editing on a project at the limits, against a plain deep copy of the same project.
//
// The project passes validation and holds 96 tracks, 100,000 notes, 250,000 curve points, 512 bars and
// about 180 MiB of embedded audio in clips, zones and impulses. Timed in this process, each figure the
// median of repeated runs:
//   reference  a deep copy of the project with every list and byte buffer duplicated;
//   commit     copy the project, change one note of one track, apply it to the session;
//   undo/redo  one step back, one step forward.
// Times are printed as ratios to the reference (goal: at most 0.25 each). Memory is the resident size
// that a session holds after 40 one-note edits, as a ratio to the resident size of one project (goal: at
// most 1.1), beside the same figure for a history of deep copies (measured for one copy and scaled).
//
// --quick runs a small project a few times to prove that the program still works; it checks no timings.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "document/ProjectSession3.h"
#include "Median.h"

using namespace quillmar;
using namespace quillmar::document;

namespace {

struct Size {
    std::size_t tracks, notes, points, bars, clipBytes, zoneBytes, impulseBytes;
    int runs;
};

Bytes noise(std::size_t n, std::uint32_t seed) {
    std::string s(n, '\0');
    for (char& c : s) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return Bytes(std::move(s));
}

Opus build(const Size& z) {
    Opus o;
    Bar3 bar;
    bar.bpm = bar.endBPM = 140;  // 512 bars of 4/4 last 877 s, inside the 15-minute limit
    o.bars = std::vector<Bar3>(z.bars, bar);
    const double length = o.length();
    o.impulses = {noise(z.impulseBytes, 1), noise(z.impulseBytes, 2)};
    std::vector<Part3> parts;
    for (std::size_t t = 0; t < z.tracks; ++t) {
        Part3 p;
        p.id = Uuid::make();
        p.name = "Track " + std::to_string(t + 1);
        p.instrument = 0;
        std::vector<Tone3> notes;
        const std::size_t n = z.notes / z.tracks + (t < z.notes % z.tracks ? 1 : 0);
        for (std::size_t i = 0; i < n; ++i) {
            Tone3 tone;
            tone.id = Uuid::make();
            tone.pitch = 36 + static_cast<std::int64_t>(i % 48);
            tone.start = static_cast<double>(i) * (length - 1) / static_cast<double>(n);
            tone.duration = 0.5;
            notes.push_back(tone);
        }
        p.notes = std::move(notes);
        std::vector<Knot3> knots;
        const std::size_t k = z.points / z.tracks + (t < z.points % z.tracks ? 1 : 0);
        for (std::size_t i = 0; i < k; ++i)
            knots.push_back(Knot3{static_cast<double>(i) * length / static_cast<double>(k), 0.8, "linear"});
        p.curves = Curves3{{"volume", std::move(knots)}};
        Clip3 clip;
        clip.id = Uuid::make();
        clip.name = "clip";
        clip.audio = noise(z.clipBytes, static_cast<std::uint32_t>(t + 10));
        clip.start = static_cast<double>(t);
        clip.duration = 10;
        p.clips = std::vector<Clip3>{clip};
        p.zones = std::vector<Zone3>{Zone3{60, 127, noise(z.zoneBytes, static_cast<std::uint32_t>(t + 500))}};
        parts.push_back(std::move(p));
    }
    o.parts = std::move(parts);
    return o;
}

Bytes duplicate(const Bytes& b) { return Bytes(std::string(b.view())); }

// Every list and every byte buffer copied anew: what a history without shared buffers would hold.
Opus deepCopy(const Opus& o) {
    Opus c = o;
    if (o.strudelOriginal) c.strudelOriginal = duplicate(*o.strudelOriginal);
    c.bars = std::vector<Bar3>(*o.bars);
    c.rooms = std::vector<RoomCue3>(*o.rooms);
    for (Bytes& b : c.impulses) b = duplicate(b);
    std::vector<Part3> parts = *o.parts;
    for (Part3& p : parts) {
        p.notes = std::vector<Tone3>(*p.notes);
        std::vector<Clip3> clips = *p.clips;
        for (Clip3& clip : clips) clip.audio = duplicate(clip.audio);
        p.clips = std::move(clips);
        p.rigCues = std::vector<RigCue3>(*p.rigCues);
        p.curves = Curves3(*p.curves);
        if (p.sample) p.sample = duplicate(*p.sample);
        std::vector<Zone3> zones = *p.zones;
        for (Zone3& zone : zones) zone.audio = duplicate(zone.audio);
        p.zones = std::move(zones);
    }
    c.parts = std::move(parts);
    return c;
}

Opus oneNoteEdit(const Opus& o, int k) {
    Opus next = o;
    const std::size_t track = static_cast<std::size_t>(k) % next.parts->size();
    Tone3& note = next.parts.edit()[track].notes.edit()[0];
    note.velocity = 1 + (note.velocity + k) % 127;
    return next;
}

template <class F>
double seconds(F&& f) {
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Resident bytes of this process, after freed heap memory has gone back to the system.
double resident() {
    malloc_trim(0);
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) * 1024.0;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const Size z = quick ? Size{8, 2'000, 4'000, 64, 64 << 10, 16 << 10, 32 << 10, 3}
                         : Size{96, 100'000, 250'000, 512, 1'560'000, 360'000, 1 << 20, 15};

    const double before = resident();
    Opus doc = build(z);
    doc.checked();
    const double one = resident() - before;
    std::printf("project: %zu tracks, %lld notes, %zu bars, resident %.1f MiB\n", doc.parts->size(),
                static_cast<long long>(doc.noteCount()), doc.bars->size(), one / (1 << 20));

    std::vector<double> copies, commits, undos, redos;
    for (int r = 0; r < z.runs; ++r) {
        std::optional<Opus> copy;
        copies.push_back(seconds([&] { copy = deepCopy(doc); }));
    }
    {
        ProjectSession3 session(doc);
        for (int r = 0; r < z.runs; ++r) {
            commits.push_back(seconds([&] {
                if (!session.apply(ProjectSession3::Edit::score(oneNoteEdit(session.current().score, r))))
                    std::abort();
            }));
        }
        for (int r = 0; r < z.runs; ++r) {
            undos.push_back(seconds([&] {
                if (!session.apply(ProjectSession3::Edit::history(false))) std::abort();
            }));
            redos.push_back(seconds([&] {
                if (!session.apply(ProjectSession3::Edit::history(true))) std::abort();
            }));
        }
    }
    const double reference = quillmar::bench::median(copies);
    std::printf("deep copy (reference): %.3f ms\n", reference * 1e3);
    std::printf("commit of a one-note edit: %.3f ms, %.3fx the deep copy (goal <= 0.25)\n", quillmar::bench::median(commits) * 1e3,
                quillmar::bench::median(commits) / reference);
    std::printf("undo: %.3f ms, %.3fx (goal <= 0.25)\n", quillmar::bench::median(undos) * 1e3, quillmar::bench::median(undos) / reference);
    std::printf("redo: %.3f ms, %.3fx (goal <= 0.25)\n", quillmar::bench::median(redos) * 1e3, quillmar::bench::median(redos) / reference);

    // Memory: a session that took 40 edits, against the project it started from.
    double held = 0;
    {
        const double start = resident();
        ProjectSession3 session(doc);
        for (int k = 0; k < 40; ++k)
            session.apply(ProjectSession3::Edit::score(oneNoteEdit(session.current().score, k)));
        held = resident() - start;
        if (session.commands().ledger.past.size() != 40) std::abort();
    }
    double perDeepCopy = 0;
    {
        const double start = resident();
        Opus copy = deepCopy(doc);
        perDeepCopy = resident() - start;
        if (copy.noteCount() != doc.noteCount()) std::abort();
    }
    std::printf("memory after 40 edits: %.3fx one project (goal <= 1.1); a history of deep copies: %.1fx\n",
                (one + held) / one, (one + 40 * perDeepCopy) / one);
    return 0;
}
