// CPU time of the live mixer's `fill` per 512-frame block (thread CPU clock, median over many blocks), as a
// share of the block's own duration, with 1, 16, 64, 128 and 1,024 voices (or the counts given as
// arguments), the hall reverb and the guitar bus running. One mixer holds at most 64 voices and drops the
// oldest beyond, so 128 voices are two full mixers filled in the same block, as when the stage and the
// keyboard monitor both sound, and 1,024 are sixteen. Goal: 1,024 voices in less than a quarter of the
// block. `--quick` fills a few blocks so that the program keeps building and running under ctest; it
// checks no timings.

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/Mixer.h"

using namespace quillmar;
using namespace quillmar::engine;

namespace {

constexpr std::size_t blockFrames = 512;
constexpr double blockSeconds = static_cast<double>(blockFrames) / 44'100;
constexpr double goal = 0.25;   // share of the block time for `goalVoices`
constexpr int goalVoices = 1'024;

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

float sink = 0;  // keeps results alive

// Sustained instruments keep their voices alive for the whole run; the first voice is the guitar, so the
// guitar bus works in every mixer that has one.
constexpr std::int64_t voiceTracks[] = {5, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 6, 0, 2};

Song stageSong() {
    Song song;
    song.reverb.legacy = false;
    song.reverb.mix = 0.6;
    song.reverb.decay = 0.7;
    for (std::int64_t t = 0; t < 22; ++t) song.pan[t] = static_cast<double>(t % 5) * 0.4 - 0.8;
    return song;
}

// The pitch nearest to `wanted` that the sample set holds for the track; `wanted` when it holds none.
std::int64_t pitchFor(std::int64_t t, std::int64_t wanted, const Song& song) {
    for (std::int64_t d = 0; d < 128; ++d)
        for (std::int64_t n : {wanted + d, wanted - d}) {
            const auto key = SampleVoice::key(t, n, song.rig.source, song.piano);
            if (key && Ensemble::shared().zone(*key)) return n;
        }
    return wanted;
}

struct Stage {
    std::vector<std::unique_ptr<Mixer>> mixers;
    int sampled = 0;
    int voices = 0;
};

Stage build(int voices, const Song& song) {
    Stage stage;
    stage.voices = voices;
    const int count = std::max(1, (voices + 63) / 64);
    for (int k = 0; k < count; ++k) {
        auto m = std::make_unique<Mixer>();
        m->sequence(song, 0, 0, false);
        const int here = std::min(64, voices - 64 * k);
        for (int v = 0; v < here; ++v) {
            Note n;
            n.t = v == 0 ? 1 : voiceTracks[static_cast<std::size_t>(v) % std::size(voiceTracks)];
            n.n = pitchFor(n.t, 48 + (v * 7) % 36, song);
            n.v = 90;
            m->add(n, 0, 44'100 * 600, song, {}, 0.8f);
        }
        std::lock_guard guard(m->lock);
        for (const auto& s : m->sounds()) stage.sampled += s->sampleVoice ? 1 : 0;
        stage.mixers.push_back(std::move(m));
    }
    return stage;
}

// Median CPU seconds of filling one block in every mixer of the stage.
double measure(Stage& stage, int blocks) {
    std::vector<float> left(blockFrames), right(blockFrames);
    for (int w = 0; w < std::max(4, blocks / 10); ++w)
        for (auto& m : stage.mixers) m->fill(left, std::span<float>(right));
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(blocks));
    for (int b = 0; b < blocks; ++b) {
        const double start = cpuSeconds();
        for (auto& m : stage.mixers) m->fill(left, std::span<float>(right));
        times.push_back(cpuSeconds() - start);
        sink += left[b % blockFrames] + right[(b * 7) % blockFrames];
    }
    std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    bool quick = false;
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            quick = true;
            continue;
        }
        char* end = nullptr;
        const long n = std::strtol(argv[i], &end, 10);
        if (!end || *end != 0 || n < 1 || n > 65'536) {
            std::fprintf(stderr, "usage: live_mixer [--quick] [voices …]\n");
            return 2;
        }
        counts.push_back(static_cast<int>(n));
    }
    if (counts.empty()) counts = {1, 16, 64, 128, goalVoices};
    const int blocks = quick ? 8 : 4'000;
    std::printf("Live mixer fill, CPU time per %zu-frame block as a share of the block's %.2f ms%s\n", blockFrames,
                blockSeconds * 1e3, quick ? " — quick run, no timings" : "");
    const Song song = stageSong();

    Stage empty = build(0, song);
    const double base = measure(empty, blocks);
    if (!quick) std::printf("%-26s %8.4f of the block  (reference)\n", "empty mixer", base / blockSeconds);

    for (int voices : counts) {
        Stage stage = build(voices, song);
        const double t = measure(stage, blocks);
        char name[64];
        std::snprintf(name, sizeof name, "%d voices (%d sampled)", voices, stage.sampled);
        if (quick) {
            std::printf("%-26s filled %d blocks\n", name, blocks);
            continue;
        }
        const double perVoice = (t - base) / voices;
        std::printf("%-26s %8.4f of the block  per voice %.2f× the empty fill", name, t / blockSeconds,
                    base > 0 ? perVoice / base : 0.0);
        if (voices == goalVoices)
            std::printf("  (goal < %.2f: %s)", goal, t / blockSeconds < goal ? "met" : "NOT MET");
        std::printf("\n");
        if (stage.sampled < voices)
            std::printf("%-26s %d voices play the mixer's own tone: no sample for them\n", "", voices - stage.sampled);
    }
    std::printf("(checksum %g)\n", static_cast<double>(sink));
    return 0;
}
