// Throughput of the engine's DSP on one thread, as × realtime: seconds of 44.1 kHz stereo processed per
// CPU second: the hall, the master chain, each guitar preset, each pedal alone (the per-pedal cost, in
// microseconds per second of audio) and the twelve-pedal graph. Goal: at least 200× for every preset and
// for the graph. `--quick` runs short inputs so that the program keeps building and running under ctest;
// it checks no timings. A further argument runs only the measures whose name holds it ("graph", "pedal",
// "Reverb"…), for profiling one of them.

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/Denormals.h"
#include "core/GuitarRig.h"
#include "core/Hall.h"
#include "core/Master3.h"
#include "engine/GuitarBus.h"
#include "engine/HallDSP.h"
#include "engine/MasterChain.h"

using namespace quillmar;
using namespace quillmar::engine;

namespace {

constexpr double rate = 44'100;
constexpr double goal = 200;  // × realtime for the hall, the master chain and each rig preset

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Noise with a slow level swing, so compressors and limiters keep working.
std::vector<float> music(std::size_t n, float level, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<float> gauss(0, 1);
    std::vector<float> out(n);
    float low = 0;
    for (std::size_t i = 0; i < n; ++i) {
        low += (gauss(random) - low) * 0.05f;
        const float swing = 0.6f + 0.4f * static_cast<float>(std::sin(2 * 3.141592653589793 * 0.5 * i / rate));
        out[i] = level * swing * (0.7f * low * 4 + 0.3f * gauss(random));
    }
    return out;
}

// Plucked notes every half second: a guitar-like source for the rigs.
std::vector<float> plucks(std::size_t n) {
    std::vector<float> out(n);
    const double notes[] = {82.41, 110, 146.83, 196, 246.94, 329.63};
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t note = i / 22'050;
        const double t = static_cast<double>(i % 22'050) / rate;
        const double f = notes[note % 6];
        double v = 0;
        for (int h = 1; h <= 6; ++h) v += std::sin(2 * 3.141592653589793 * f * h * t) / h;
        out[i] = static_cast<float>(0.4 * v * std::exp(-3 * t));
    }
    return out;
}

float sink = 0;  // keeps results alive
std::string only;  // runs only the measures whose name holds it

bool wanted(const std::string& name) { return only.empty() || name.find(only) != std::string::npos; }

void print(const std::string& name, double seconds, double cpu, bool withGoal, bool quick) {
    const double ratio = cpu > 0 ? seconds / cpu : 0;
    if (quick) {
        std::printf("%-40s ran %.2f s of audio\n", name.c_str(), seconds);
        return;
    }
    if (withGoal)
        std::printf("%-40s %9.1f× realtime   (goal ≥ %.0f×: %s)\n", name.c_str(), ratio, goal,
                    ratio >= goal ? "met" : "NOT MET");
    else
        std::printf("%-40s %9.1f× realtime   (for information)\n", name.c_str(), ratio);
}

void hall(double seconds, bool quick) {
    if (!wanted("hall reverb")) return;
    const auto n = static_cast<std::size_t>(seconds * rate);
    const auto input = music(n, 0.2f, 1);
    HallDSP dsp;
    Hall h;
    h.legacy = false;
    h.decay = 0.7;
    h.predelay = 0.3;
    dsp.configure(h);
    const DenormalGuard denormals;
    const double start = cpuSeconds();
    float acc = 0;
    for (float x : input) {
        const HallFrame f = dsp.run(x);
        acc += f.left - f.right;
    }
    const double cpu = cpuSeconds() - start;
    sink += acc;
    print("hall reverb (steady noise)", seconds, cpu, true, quick);
}

void master(double seconds, bool quick) {
    if (!wanted("master chain")) return;
    const auto n = static_cast<std::size_t>(seconds * rate);
    auto left = music(n, 0.25f, 2), right = music(n, 0.25f, 3);
    Master3 m;
    m.gainDB = 6;
    m.threshold = -18;
    m.ratio = 3;
    m.ceiling = -1;
    m.lowDB = 3;
    m.midDB = -2;
    m.highDB = 4;
    const double start = cpuSeconds();
    const Mastered result = finish(m, left, right);
    const double cpu = cpuSeconds() - start;
    sink += static_cast<float>(result.lufs + result.peakDB);
    print("master chain (EQ, compressor, meters)", seconds, cpu, true, quick);
    if (!quick) std::printf("%-40s %.2f LUFS, %.2f dBTP\n", "", result.lufs, result.peakDB);
}

// A rig with all twelve pedals in two parallel chains and one cable across.
GuitarRig graphRig() {
    GuitarRig rig;
    const EffectKind kinds[12] = {EffectKind::gate,    EffectKind::compressor, EffectKind::overdrive,
                                  EffectKind::amp,     EffectKind::eq,         EffectKind::delay,
                                  EffectKind::wah,     EffectKind::fuzz,       EffectKind::chorus,
                                  EffectKind::flanger, EffectKind::tremolo,    EffectKind::reverb};
    for (EffectKind k : kinds) rig.pedals.push_back(Pedal::make(k));
    std::vector<Cable> links;
    const auto cable = [&](const std::string& from, const std::string& to) { links.push_back({from, to, 0, false}); };
    const auto name = [&](int i) { return rig.pedals[static_cast<std::size_t>(i)].name(); };
    cable("in", name(0));
    for (int i = 0; i < 5; ++i) cable(name(i), name(i + 1));
    cable(name(5), "out");
    cable("in", name(6));
    for (int i = 6; i < 11; ++i) cable(name(i), name(i + 1));
    cable(name(11), "out");
    cable(name(2), name(8));
    rig.links = links;
    return rig;
}

// Seconds of CPU for `seconds` of the plucked source through `rig`, one bus per side: the two run together
// as a track runs them, or each apart (as a render does on two threads).
double rigCost(const GuitarRig& rig, double seconds, bool together = true) {
    const auto n = static_cast<std::size_t>(seconds * rate);
    const auto source = plucks(n);
    GuitarBus left, right;
    left.configure(rig);
    right.configure(rig);
    std::vector<float> l(2048), r(2048);
    const double start = cpuSeconds();
    for (std::size_t at = 0; at < n; at += l.size()) {
        const std::size_t count = std::min(l.size(), n - at);
        std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(at), count, l.begin());
        std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(at), count, r.begin());
        const std::span<float> ls(l.data(), count), rs(r.data(), count);
        if (together) {
            GuitarBus::run(left, ls, right, rs, true);
        } else {
            left.run(ls, true);
            right.run(rs, true);
        }
        sink += l[0] + r[count - 1];
    }
    return cpuSeconds() - start;
}

// Each pedal alone in a rig, so the graph's cost can be read against the sum of its pedals'.
void pedals(double seconds, bool quick) {
    if (!wanted("pedal")) {
        bool any = false;
        for (const EffectKind kind : allEffectKinds) any = any || wanted(std::string(title(kind, true)));
        if (!any) return;
    }
    double sum = 0;
    for (const EffectKind kind : allEffectKinds) {
        if (!wanted("pedal: " + std::string(title(kind, true)))) continue;
        GuitarRig rig;
        rig.pedals.push_back(Pedal::make(kind));
        const double cpu = rigCost(rig, seconds);
        sum += cpu;
        if (quick) continue;
        std::printf("pedal: %-33s %9.1f µs per second of audio  (%.0f× realtime)\n",
                    std::string(title(kind, true)).c_str(), 1e6 * cpu / seconds, seconds / cpu);
    }
    if (!quick && only.empty())
        std::printf("%-40s %9.1f µs per second of audio\n", "all thirteen pedals, one after another",
                    1e6 * sum / seconds);
}

void guitar(const std::string& name, const GuitarRig& rig, double seconds, bool quick, bool withGoal = true) {
    if (!wanted("guitar: " + name)) return;
    if (!rig.valid()) {
        std::printf("guitar: %s skipped: the rig is not valid\n", name.c_str());
        return;
    }
    print("guitar: " + name, seconds, rigCost(rig, seconds), withGoal, quick);
}

// The graph with its sides together (the goal), apart, and against the sum of its twelve pedals alone: the
// part of its cost that is not the pedals' own.
void graph(double seconds, bool quick) {
    if (!wanted("guitar: 12-pedal graph")) return;
    const GuitarRig rig = graphRig();
    const double together = rigCost(rig, seconds);
    print("guitar: 12-pedal graph", seconds, together, true, quick);
    print("guitar: 12-pedal graph, sides apart", seconds, rigCost(rig, seconds, false), false, quick);
    if (quick) return;
    double sum = 0;
    for (const Pedal& pedal : rig.pedals) {
        GuitarRig alone;
        alone.pedals.push_back(pedal);
        sum += rigCost(alone, seconds / 4);
    }
    sum *= 4;
    std::printf("%-40s %9.1f µs per second of audio, %.2f× the sum of its pedals alone (%.1f µs)\n",
                "guitar: 12-pedal graph costs", 1e6 * together / seconds, together / sum, 1e6 * sum / seconds);
}

}  // namespace

int main(int argc, char** argv) {
    bool quick = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) quick = true;
        else only = argv[i];
    }
    std::printf("DSP throughput, one thread, × realtime (44.1 kHz stereo seconds per CPU second)%s\n",
                quick ? " — quick run, no timings" : "");
    hall(quick ? 1 : 120, quick);
    master(quick ? 2 : 240, quick);
    for (const RigPreset& preset : GuitarRig::presets()) guitar(preset.en, preset.rig, quick ? 0.5 : 60, quick);
    pedals(quick ? 0.5 : 30, quick);
    graph(quick ? 0.5 : 60, quick);
    std::printf("(checksum %g)\n", static_cast<double>(sink));
    return 0;
}
