// Offline render speed of a dense project, against FluidSynth rendering the same notes.
//
// The project: 16 tracks (piano, guitar through a rig, bass, drums, strings with automation, brass,
// woodwinds, organ, harp, Chinese extras and a pad ducked by the drums), the hall on return A and a 3 s
// impulse response on return B, 4 minutes at 120 BPM of eighth-note lines and triads (about 30,000 notes).
//   reference  `fluidsynth -F` on an SMF of the same notes, reverb and chorus off;
//   render     Render3::bounce of the project.
// Printed: each as a multiple of real time (audio seconds per second of work, higher is better), and our
// time per note as a ratio to FluidSynth's; then the render pinned to 1, 2, 4 and 8 of the process's cores
// (the render sizes its threads from them) and the parallel efficiency on 8, from `--runs` pairs of
// pinned runs (5 unless given), as its smallest, median and largest. Goals: at least 120x real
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

#include "DenseProject.h"
#include "Median.h"
#include "engine/Bounce3.h"
#include "engine/Render3.h"

extern char** environ;

using namespace quillmar;
using namespace quillmar::document;
using namespace quillmar::engine;
using namespace quillmar::bench;

namespace {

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
    bool quick = false;
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--quick") quick = true;
        else if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    }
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
    const auto pinnedTo = [&](int cores) {
        cpu_set_t some;
        CPU_ZERO(&some);
        for (int c = 0, n = 0; c < CPU_SETSIZE && n < cores; ++c)
            if (CPU_ISSET(c, &all)) CPU_SET(c, &some), ++n;
        sched_setaffinity(0, sizeof some, &some);
        const double time = seconds([&] { Render3::bounce(project); });
        sched_setaffinity(0, sizeof all, &all);
        return time;
    };
    std::vector<std::pair<int, double>> pinned;
    for (const int cores : {1, 2, 4, 8}) {
        if (cores > CPU_COUNT(&all)) break;
        pinned.emplace_back(cores, pinnedTo(cores));
        if (quick) break;
    }
    // The efficiency on 8 from pairs of runs side by side, one core then eight, so that a change in the
    // machine's load between the runs of a pair moves one figure, not all.
    std::vector<double> efficiency;
    if (pinned.size() == 4) {
        efficiency.push_back(pinned[0].second / pinned[3].second / 8);
        for (int i = 1; i < runs; ++i) {
            const double one = pinnedTo(1);
            efficiency.push_back(one / pinnedTo(8) / 8);
        }
        std::sort(efficiency.begin(), efficiency.end());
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
    if (!efficiency.empty())
        std::printf("parallel efficiency on 8 cores over %zu pairs of runs: min %.0f %%, median %.0f %%, max %.0f %%   "
                    "(goal: at least 50 %%)\n",
                    efficiency.size(), 100 * efficiency.front(), 100 * median(efficiency), 100 * efficiency.back());
    std::printf("time per note, render / fluidsynth: %.2f   (goal: at most 1)\n",
                (ours / static_cast<double>(notes)) / (theirs / static_cast<double>(notes)));
    return 0;
}
