// CPU time of one playback route's effect chain per 512-frame stereo block at 48 kHz (thread CPU clock,
// median over many blocks), as a share of the block's own duration: the equaliser and the compressor
// active and the signal above the threshold, once steady and once with a new settings plan as soon as
// 576 samples have passed since the last, so that crossfades keep running both chains. The crossfading figure is taken over the blocks that
// fade from their first sample to their last, and is also given relative to the steady chain measured in
// the same run. `--quick` runs a few blocks so that the program keeps building and running under ctest;
// it checks no timings.

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "appaudio/PlaybackRackDSP3.h"
#include "core/Denormals.h"
#include "Median.h"

using namespace quillmar;
using namespace quillmar::appaudio;

namespace {

constexpr std::size_t blockFrames = 512;
constexpr double rate = 48'000;
constexpr double blockSeconds = static_cast<double>(blockFrames) / rate;
constexpr double goal = 0.02;  // share of the block time for one crossfading route

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

PlaybackProfile3 profile(double thresholdDB, double lowDB) {
    PlaybackProfile3 p;
    p.gain = 0.9;
    p.inserts = {PlaybackProfile3::Insert::eq, PlaybackProfile3::Insert::compressor};
    p.eq = {lowDB, -3, 2, false};
    p.compressor = {thresholdDB, 4, 8, 120, false};
    return p;
}

struct Input {
    std::vector<float> left, right;
};

// Loud noise, far above the threshold, so the compressor works on every sample.
Input loud(std::size_t frames) {
    std::mt19937 random(1);
    std::uniform_real_distribution<float> uniform(-0.7f, 0.7f);
    Input in{std::vector<float>(frames), std::vector<float>(frames)};
    for (std::size_t i = 0; i < frames; ++i) {
        in.left[i] = uniform(random);
        in.right[i] = uniform(random);
    }
    return in;
}

float sink = 0;  // keeps results alive

// Medians of the steady blocks and of the blocks that crossfade throughout.
struct Figures {
    double steady = 0;
    double fading = 0;
    std::size_t steadyBlocks = 0;
    std::size_t fadingBlocks = 0;
};

Figures measure(std::size_t blocks) {
    const Input source = loud(blockFrames * 64);
    std::vector<float> left(blockFrames), right(blockFrames);
    auto load = [&](std::size_t block) {
        const std::size_t at = (block % 64) * blockFrames;
        std::memcpy(left.data(), source.left.data() + at, blockFrames * sizeof(float));
        std::memcpy(right.data(), source.right.data() + at, blockFrames * sizeof(float));
    };

    Figures figures;
    std::vector<double> steady, fading;
    {
        PlaybackRackDSP3 dsp(rate, profile(-24, 4));
        for (std::size_t b = 0; b < blocks; ++b) {
            load(b);
            const double start = cpuSeconds();
            dsp.process(left, right);
            steady.push_back(cpuSeconds() - start);
            sink += left[b % blockFrames];
        }
    }
    {
        PlaybackRackDSP3 dsp(rate, profile(-24, 4));
        const PlaybackRackDSP3::Plan plans[] = {{PlaybackRackDSP3::Chain(profile(-30, 6), rate), 0.9},
                                                {PlaybackRackDSP3::Chain(profile(-24, 4), rate), 0.9}};
        std::size_t sincePlan = dsp.fade;
        std::size_t next = 0;
        for (std::size_t b = 0; b < blocks * 2; ++b) {
            if (sincePlan >= static_cast<std::size_t>(dsp.fade)) {
                dsp.post(plans[next++ % 2]);
                sincePlan = 0;
            }
            load(b);
            const double start = cpuSeconds();
            dsp.process(left, right);
            const double spent = cpuSeconds() - start;
            sincePlan += blockFrames;
            // A fade that started at this block's first sample still runs after its last.
            if (dsp.remainingFade() == dsp.fade - static_cast<std::int64_t>(blockFrames)) fading.push_back(spent);
            sink += left[b % blockFrames];
        }
    }
    figures.steady = quillmar::bench::median(steady) / blockSeconds;
    figures.fading = quillmar::bench::median(fading) / blockSeconds;
    figures.steadyBlocks = steady.size();
    figures.fadingBlocks = fading.size();
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    DenormalGuard guard;
    const Figures f = measure(quick ? 8 : 20'000);
    std::printf("playback chain, %zu-frame stereo blocks at 48 kHz, equaliser and compressor above the threshold\n",
                blockFrames);
    std::printf("steady:      %.5f of real time (median of %zu blocks)\n", f.steady, f.steadyBlocks);
    std::printf("crossfading: %.5f of real time (median of %zu blocks that fade throughout)\n", f.fading,
                f.fadingBlocks);
    std::printf("crossfading / steady: %.2f\n", f.steady > 0 ? f.fading / f.steady : 0.0);
    if (!quick) {
        std::printf("goal: one crossfading route under %.2f of real time: %s\n", goal, f.fading < goal ? "met" : "missed");
    }
    return sink == 12345.0f ? 1 : 0;
}
