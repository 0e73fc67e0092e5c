// One cycle of the routing mixer: a block pushed from every source, then a monitor read and a published
// read, on the thread's CPU clock, for blocks of 256 and 1,024 frames; the median over many cycles.
//
// Two patches: the largest the mixer takes (96 sources, 128 cables, 8 recording buses, one monitored and
// one published) and a typical one (two interface channels and one app into two buses). It prints the
// CPU time as a share of the block's duration, and the ratio to a bare loop in the same run that adds as
// many mono blocks as there are cables into a stereo buffer with a gain pair. Goal: the largest patch
// under 0.05 of the block time at 1,024 frames.
//
// --quick runs a few cycles on the typical patch to prove the program still works; it checks no timings.
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "routing/LoopMixer3.h"

using namespace quillmar;
using namespace quillmar::routing;

namespace {

constexpr std::uint64_t origin = 1'000'000'000;

std::uint64_t at(std::int64_t frame) {
    return origin + std::uint64_t(std::llround(double(frame) * 1e9 / 48'000.0));
}

std::int64_t cpuNow() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Patch {
    const char* name;
    LoopGraph3 graph;
    std::vector<LoopSource3> sources;
    std::optional<Uuid> published;
};

Patch largest() {
    Patch p{"largest (96 sources, 128 cables, 8 buses)", LoopGraph3::standard(), {}, {}};
    p.graph.buses.clear();
    for (int b = 0; b < 8; ++b) p.graph.buses.push_back(LoopBus3::make("Bus " + std::to_string(b + 1)));
    p.graph.buses[0].monitor = true;
    p.published = p.graph.buses[1].id;
    for (int s = 0; s < 96; ++s) p.sources.push_back(LoopSource3::input(s));
    for (int c = 0; c < 128; ++c) {
        const auto& source = p.sources[std::size_t(c % 96)];
        const auto& bus = p.graph.buses[std::size_t((c + c / 96) % 8)];
        p.graph.cables.push_back({Uuid::make(), source, bus.id, -3.0, (c % 3 - 1) * 0.5, false});
    }
    return p;
}

Patch typical() {
    Patch p{"typical (2 interface channels, 1 app, 2 buses)", LoopGraph3::standard(), {}, {}};
    p.graph.buses.push_back(LoopBus3::make("App"));
    p.graph.buses[0].monitor = true;
    p.sources = {LoopSource3::input(0), LoopSource3::input(1), LoopSource3::application("org.example.player", 0),
                 LoopSource3::application("org.example.player", 1)};
    const double pans[] = {-1, 1, -1, 1};
    for (std::size_t i = 0; i < 4; ++i)
        p.graph.cables.push_back({Uuid::make(), p.sources[i], p.graph.buses[i < 2 ? 0 : 1].id, 0, pans[i], false});
    return p;
}

// CPU ns of each cycle of the mixer.
std::vector<double> mixerCycles(const Patch& p, std::int64_t n, int cycles) {
    std::int64_t now = 0;
    LoopMixer3 mixer(p.graph, 600, 100'663'296, p.published, [&now] { return at(now); });
    mixer.begin(origin);
    std::vector<float> block(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = 0.3f * float(std::sin(0.05 * double(i)));
    std::vector<float> left(static_cast<std::size_t>(n)), right(static_cast<std::size_t>(n));
    std::vector<double> times;
    for (int c = 0; c < cycles; ++c) {
        const std::int64_t first = std::int64_t(c) * n;
        now = first + n;
        const std::int64_t start = cpuNow();
        for (const auto& s : p.sources) mixer.push(s, at(first), block);
        mixer.read(left, right, false);
        if (p.published) mixer.read(left, right, true);
        times.push_back(double(cpuNow() - start));
    }
    // A cycle that mixed nothing would time nothing.
    mixer.read(left, right, false);
    if (std::all_of(left.begin(), left.end(), [](float v) { return v == 0.0f; }) &&
        std::all_of(right.begin(), right.end(), [](float v) { return v == 0.0f; })) {
        std::printf("routing mixer: %s: the monitor stayed silent\n", p.name);
        std::exit(1);
    }
    return times;
}

// CPU ns of each cycle of the bare loop: `blocks` mono blocks added into one stereo buffer.
std::vector<double> bareCycles(std::size_t blocks, std::int64_t n, int cycles) {
    std::vector<float> block(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = 0.3f * float(std::sin(0.05 * double(i)));
    std::vector<float> stereo(2 * static_cast<std::size_t>(n));
    std::vector<double> times;
    float sink = 0;
    for (int c = 0; c < cycles; ++c) {
        const std::int64_t start = cpuNow();
        for (std::size_t b = 0; b < blocks; ++b) {
            const float gl = 0.7f + 0.001f * float(b), gr = 0.7f - 0.001f * float(b);
            for (std::int64_t i = 0; i < n; ++i) {
                stereo[2 * std::size_t(i)] += gl * block[std::size_t(i)];
                stereo[2 * std::size_t(i) + 1] += gr * block[std::size_t(i)];
            }
        }
        times.push_back(double(cpuNow() - start));
        sink += stereo[std::size_t(c) % stereo.size()];
    }
    if (sink == 12345.0f) std::printf(" ");  // keeps the loop from being optimised away
    return times;
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    std::vector<Patch> patches;
    if (!quick) patches.push_back(largest());
    patches.push_back(typical());
    for (const auto& p : patches) {
        for (std::int64_t n : {std::int64_t(256), std::int64_t(1'024)}) {
            // The takes hold 600 s at most, and the largest patch's eight takes far less: stay inside.
            const int cycles = quick ? 20 : int(std::min<std::int64_t>(4'000, 2'000'000 / n));
            const double mixer = median(mixerCycles(p, n, cycles));
            const double bare = median(bareCycles(p.graph.cables.size(), n, cycles));
            const double blockNs = 1e9 * double(n) / 48'000.0;
            std::printf("routing mixer, %s, %4lld frames: %.4f of the block time, %.2f× the bare loop%s\n", p.name,
                        static_cast<long long>(n), mixer / blockNs, mixer / bare,
                        (!quick && p.graph.cables.size() == 128 && n == 1'024) ? " (goal: under 0.05)" : "");
        }
    }
    return 0;
}
