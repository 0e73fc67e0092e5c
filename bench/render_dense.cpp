// Offline render speed of a dense project, against FluidSynth rendering the same notes.
//
// The project: 16 tracks (piano, guitar through a rig, bass, drums, strings with automation, brass,
// woodwinds, organ, harp, Chinese extras and a pad ducked by the drums), the hall on return A and a 3 s
// impulse response on return B, 4 minutes at 120 BPM of eighth-note lines and triads (about 30,000 notes).
//   reference  `fluidsynth -F` on an SMF of the same notes, reverb and chorus off;
//   render     Render3::bounce of the project.
// Printed: each as a multiple of real time (audio seconds per second of work, higher is better), and our
// time per note as a ratio to FluidSynth's; then the render pinned to 1, 2, 4 and 8 of the process's cores
// (the render sizes its threads from them) and the parallel efficiency on 8. Goals: at least 120x real
// time on the machine's cores, at least 50 % efficiency on 8 (a speed-up of 4), a per-note ratio of at
// most 1.
//
// The machine's load average is printed beside the timings: on cores other programs use the figures
// mean little.
//
// --quick renders four bars once to prove that the program still works; it checks no timings.
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/Catalogue.h"
#include "core/Drums.h"
#include "core/GeneralMidi.h"
#include "core/GuitarRig.h"
#include "document/Opus.h"
#include "engine/Bounce3.h"
#include "engine/Render3.h"

extern char** environ;

using namespace quillmar;
using namespace quillmar::document;
using namespace quillmar::engine;

namespace {

constexpr int ticksPerBeat = 480;

struct Line {
    std::string name;
    std::int64_t instrument;
    int program;   // General MIDI programme, -1 for the percussion kit
    bool triads;   // three notes per eighth instead of one
};

const std::vector<Line>& lines() {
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

std::int64_t clampPitch(std::int64_t instrument, std::int64_t pitch) {
    const std::int64_t lo = low()[static_cast<std::size_t>(instrument)];
    const std::int64_t hi = high()[static_cast<std::size_t>(instrument)];
    while (pitch < lo) pitch += 12;
    while (pitch > hi) pitch -= 12;
    return std::clamp(pitch, lo, hi);
}

// The project and the same notes as MIDI events, channel by track (the drums on channel 10).
std::pair<Opus, std::vector<Event>> dense(std::int64_t bars) {
    Opus o;
    Bar3 bar;
    bar.bpm = bar.endBPM = 120;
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

std::string smf(std::vector<Event> events) {
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return std::tie(a.tick, a.order) < std::tie(b.tick, b.order); });
    std::string track{'\x00', '\xFF', '\x51', '\x03', '\x07', '\xA1', '\x20'};  // 120 BPM
    std::int64_t last = 0;
    for (const Event& e : events) {
        std::int64_t delta = e.tick - last;
        last = e.tick;
        std::string vlq(1, static_cast<char>(delta & 0x7F));
        for (delta >>= 7; delta > 0; delta >>= 7) vlq.insert(vlq.begin(), static_cast<char>((delta & 0x7F) | 0x80));
        track += vlq;
        track.push_back(static_cast<char>(e.status));
        track.push_back(static_cast<char>(e.a));
        if ((e.status & 0xF0) != 0xC0) track.push_back(static_cast<char>(e.b));
    }
    track += std::string("\x00\xFF\x2F\x00", 4);
    std::string out = "MThd";
    out += std::string("\0\0\0\6\0\0\0\1", 8);
    out.push_back(static_cast<char>(ticksPerBeat >> 8));
    out.push_back(static_cast<char>(ticksPerBeat & 0xFF));
    out += "MTrk";
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>((track.size() >> s) & 0xFF));
    return out + track;
}

// Runs a program without a shell, its output discarded; its exit status or -1.
int run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

template <class F>
double seconds(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
    const std::int64_t bars = quick ? 4 : 120;
    auto [project, events] = dense(bars);
    const double audio = static_cast<double>(bars) * 2;  // 4/4 at 120 BPM
    const std::int64_t notes = project.noteCount();

    double load[3] = {0, 0, 0};
    const double loadBefore = getloadavg(load, 1) == 1 ? load[0] : -1;
    Bounce3 mix;
    const double ours = seconds([&] { mix = Render3::bounce(project); });

    // The same render on the first k allowed cores; new threads take the pinned thread's set.
    cpu_set_t all;
    CPU_ZERO(&all);
    if (sched_getaffinity(0, sizeof all, &all) != 0) {
        std::perror("sched_getaffinity");
        return 1;
    }
    std::vector<std::pair<int, double>> pinned;
    for (const int cores : {1, 2, 4, 8}) {
        if (cores > CPU_COUNT(&all)) break;
        cpu_set_t some;
        CPU_ZERO(&some);
        for (int c = 0, n = 0; c < CPU_SETSIZE && n < cores; ++c)
            if (CPU_ISSET(c, &all)) CPU_SET(c, &some), ++n;
        sched_setaffinity(0, sizeof some, &some);
        pinned.emplace_back(cores, seconds([&] { Render3::bounce(project); }));
        sched_setaffinity(0, sizeof all, &all);
        if (quick) break;
    }
    if (mix.left.empty()) {
        std::fprintf(stderr, "the render is empty\n");
        return 1;
    }

    char folder[] = "/tmp/quillmar-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path dir(folder);
    {
        std::ofstream(dir / "dense.mid", std::ios::binary) << smf(events);
    }
    int status = 0;
    const double theirs = seconds([&] {
        status = run({"fluidsynth", "-n", "-i", "-q", "-R", "0", "-C", "0", "-r", "44100", "-T", "wav", "-F",
                      (dir / "dense.wav").string(), "/usr/share/sounds/sf2/FluidR3_GM.sf2",
                      (dir / "dense.mid").string()});
    });
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    if (status != 0) {
        std::fprintf(stderr, "fluidsynth failed (%d)\n", status);
        return 1;
    }

    const double loadAfter = getloadavg(load, 1) == 1 ? load[0] : -1;
    std::printf("load average (1 min) %.1f before the renders, %.1f at the end, on %d cores\n", loadBefore, loadAfter,
                CPU_COUNT(&all));
    std::printf("%lld notes, %.0f s of audio, %.1f LUFS\n", static_cast<long long>(notes), audio, mix.lufs);
    std::printf("%-12s %14s\n", "", "x real time");
    std::printf("%-12s %14.1f\n", "fluidsynth", audio / theirs);
    std::printf("%-12s %14.1f   (goal: at least 120, on %d cores)\n", "render", audio / ours, CPU_COUNT(&all));
    for (const auto& [cores, time] : pinned)
        std::printf("%-12s %14.1f\n", (std::to_string(cores) + (cores == 1 ? " core" : " cores")).c_str(), audio / time);
    if (pinned.size() == 4) {
        const double speedup = pinned[0].second / pinned[3].second;
        std::printf("speed-up on 8 cores: %.2f, parallel efficiency %.0f %%   (goal: at least 50 %%)\n", speedup,
                    100 * speedup / 8);
    }
    std::printf("time per note, render / fluidsynth: %.2f   (goal: at most 1)\n",
                (ours / static_cast<double>(notes)) / (theirs / static_cast<double>(notes)));
    return 0;
}
