// Audition cost against the renders it is made of.
//
// The project: 8 bars of 4/4 at 120 BPM, four tracks (piano, bass, strings, flute) of eighth notes, and
// three candidates over the whole phrase that soften different notes.
//   reference  four plain Render3::bounce calls of the project and the candidates, with the tail the
//              audition window needs;
//   audition   Audition3::render of the project with the three candidates.
// Printed: both times (the fastest of the rounds) and their ratio, and the ratio of each round, one
// measured right after the other, as min / median / max. Goal: at most 1.1 (cutting, measuring and
// encoding the window add at most a tenth).
//
// --quick runs a two-bar phrase once to prove that the program still works; it checks no timings.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "document/Opus.h"
#include "engine/Render3.h"
#include "ideas/Audition3.h"
#include "ideas/Candidate3.h"
#include "ideas/Selection3.h"

using namespace quillmar;
using namespace quillmar::document;
using namespace quillmar::ideas;

namespace {

Opus project(std::size_t bars) {
    Bar3 bar;
    bar.bpm = bar.endBPM = 120;
    Opus opus;
    opus.bars.set(std::vector<Bar3>(bars, bar));
    std::vector<Part3> parts;
    const std::int64_t instruments[] = {0, 2, 9, 13};
    const std::int64_t roots[] = {60, 40, 67, 72};
    for (int t = 0; t < 4; ++t) {
        Part3 p;
        p.id = Uuid::make();
        p.name = "Track " + std::to_string(t + 1);
        p.instrument = instruments[t];
        std::vector<Tone3> notes;
        for (std::size_t i = 0; i < bars * 8; ++i) {
            Tone3 n;
            n.id = Uuid::make();
            n.start = static_cast<double>(i) / 2;
            n.duration = 0.5;
            n.pitch = roots[t] + static_cast<std::int64_t>(i % 5);
            notes.push_back(n);
        }
        p.notes.set(notes);
        parts.push_back(p);
    }
    opus.parts.set(parts);
    return opus.checked();
}

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const std::size_t bars = quick ? 2 : 8;
    const int rounds = quick ? 1 : 7;

    const Opus base = project(bars);
    std::set<Uuid> tracks;
    for (const Part3& p : *base.parts) tracks.insert(p.id);
    const Selection3 phrase(base, "bench", 0, static_cast<std::int64_t>(bars), tracks);
    std::vector<Candidate3> candidates;
    for (int c = 0; c < 3; ++c) {
        NoteProposal3 proposal{1, "bench", {}};
        for (const Part3& p : *base.parts)
            for (std::size_t i = static_cast<std::size_t>(c); i < p.notes->size(); i += 3) {
                Tone3 n = p.notes->at(i);
                n.velocity = 60 + c * 10;
                proposal.edits.push_back({"note", p.id, n.id, n});
            }
        candidates.emplace_back(base, phrase, proposal, "Take " + std::to_string(c + 1));
    }
    std::vector<Opus> projects{base};
    for (const Candidate3& c : candidates) projects.push_back(c.score);
    const auto [from, to] = Audition3::window(phrase);
    const double tail = std::min(std::max(0.0, to - base.duration()), 3.0);

    double plain = 1e300, audition = 1e300;
    std::vector<double> ratios;
    for (int r = 0; r < rounds; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        for (const Opus& p : projects) (void)engine::Render3::bounce(p, std::nullopt, tail);
        const double p = seconds(std::chrono::steady_clock::now() - t0);
        t0 = std::chrono::steady_clock::now();
        const auto clips = Audition3::render(base, candidates, false);
        const double a = seconds(std::chrono::steady_clock::now() - t0);
        plain = std::min(plain, p);
        audition = std::min(audition, a);
        ratios.push_back(a / p);
        if (clips.size() != 4) {
            std::fprintf(stderr, "expected four clips, got %zu\n", clips.size());
            return 1;
        }
    }
    std::printf("window %.2f–%.2f s, %zu bars, 4 projects\n", from, to, bars);
    std::printf("four plain bounces   %.3f s\n", plain);
    std::printf("Audition3::render    %.3f s\n", audition);
    std::sort(ratios.begin(), ratios.end());
    std::printf("ratio                %.3f (goal: at most 1.1); by round min %.3f, median %.3f, max %.3f\n",
                audition / plain, ratios.front(), ratios[ratios.size() / 2], ratios.back());
    return 0;
}
