// The cost of stems: the export of the dense 16-track project (bench/DenseProject.h) through the project
// runner with `--stems all`, against the same export without stems, at 1, 4 and 15 minutes of song (30
// bars a minute at 120 BPM; the longest at 100 BPM, 372 bars, 14 min 53 s, as a project holds at most
// 100,000 notes). Both are measured in the same run and alternated so that the machine's load falls on
// both alike; each export runs in a child process of its own, so that its peak resident memory is its
// own and nothing one leaves behind weighs on the next.
//   export       `--from project.json --only audio --out NEW` (mix.wav, project and report; the score is
//                left out, since a 15-minute dense score is past the MusicXML writer's cap);
//   with stems   the same with `--stems all` (sixteen stem WAV files more).
// Printed per length: seconds and peak resident memory of each (min/median/max over the runs), and the
// ratios of each run's pair. Goal: with stems at most 2x the export's peak memory at 15 minutes, where the
// stems' premasters are past their memory budget and go through files.
//
// Options: --minutes 1,4,15 (the lengths), --runs N (per length, default 5; a 15-minute pair takes about
// a minute on 8 busy cores). --quick exports four bars once to prove that the program still works; it
// checks no timings.
#include <fcntl.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DenseProject.h"
#include "automation/Runner3.h"

using namespace quillmar;

namespace {

struct Spread {
    double min = 0, median = 0, max = 0;
};

Spread spread(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

struct Run {
    double seconds = 0;
    double megabytes = 0;  // peak resident memory
    bool ok = false;
};

// One export in a child process, its summary kept off standard output.
Run exportOnce(const std::vector<std::string>& arguments) {
    std::fflush(stdout);
    std::fflush(stderr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child < 0) return {};
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        ::dup2(null, 1);
        try {
            automation::Runner3::execute(arguments);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            std::fflush(stderr);
            ::_exit(1);
        }
        std::fflush(stdout);
        ::_exit(0);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child) return {};
    Run run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.megabytes = static_cast<double>(usage.ru_maxrss) / 1024;  // kilobytes on Linux
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

std::vector<std::int64_t> list(const std::string& text) {
    std::vector<std::int64_t> out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = text.find(',', from);
        out.push_back(std::stoll(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from)));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return out;
}

void line(const char* what, const Spread& s, const char* format) {
    std::printf("  %-22s", what);
    std::printf(format, s.min);
    std::printf(format, s.median);
    std::printf(format, s.max);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    bool quick = false;
    std::vector<std::int64_t> minutes{1, 4, 15};
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--quick") quick = true;
        else if (a == "--minutes" && i + 1 < argc) minutes = list(argv[++i]);
        else if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "usage: render_stems [--quick] [--minutes 1,4,15] [--runs N]\n");
            return 2;
        }
    }
    if (quick) runs = 1;

    char folder[] = "/tmp/quillmar-stems-XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path dir(folder);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const std::filesystem::path place = dir / name;
        std::filesystem::create_directories(place);
        ::setenv(name, place.c_str(), 1);
    }
    ::setenv("HOME", dir.c_str(), 1);

    cpu_set_t cores;
    CPU_ZERO(&cores);
    sched_getaffinity(0, sizeof cores, &cores);
    std::printf("dense project, 16 tracks, %d runs per length, %d cores\n", runs, CPU_COUNT(&cores));

    int status = 0;
    for (const std::int64_t length : quick ? std::vector<std::int64_t>{0} : minutes) {
        // At most 372 bars, under the notes' cap; a longer song plays them slower.
        const std::int64_t bars = quick ? 4 : std::min<std::int64_t>(length * 30, 372);
        const double bpm = quick ? 120 : std::min(120.0, std::ceil(static_cast<double>(bars) * 4 / static_cast<double>(length)));
        const std::string source = (dir / "project.json").string();
        {
            std::ofstream(source, std::ios::binary) << bench::dense(bars, bpm).first.data3().view();
        }
        std::vector<double> plainSeconds, stemSeconds, plainMB, stemMB, timeRatios, memoryRatios;
        for (int i = 0; i < runs; ++i) {
            const std::string a = (dir / ("plain-" + std::to_string(i))).string();
            const std::string b = (dir / ("stems-" + std::to_string(i))).string();
            const Run plain = exportOnce({"--from", source, "--only", "audio", "--out", a});
            const Run stems = exportOnce({"--from", source, "--only", "audio", "--out", b, "--stems", "all"});
            if (!plain.ok || !stems.ok || !std::filesystem::exists(std::filesystem::path(b) / "stem-15.wav")) {
                std::fprintf(stderr, "an export failed or the stems are missing (%lld bars)\n",
                             static_cast<long long>(bars));
                status = 1;
            }
            std::error_code ignored;
            std::filesystem::remove_all(a, ignored);
            std::filesystem::remove_all(b, ignored);
            if (status != 0) break;
            plainSeconds.push_back(plain.seconds);
            stemSeconds.push_back(stems.seconds);
            plainMB.push_back(plain.megabytes);
            stemMB.push_back(stems.megabytes);
            timeRatios.push_back(stems.seconds / plain.seconds);
            memoryRatios.push_back(stems.megabytes / plain.megabytes);
        }
        if (status != 0) break;
        double load[1] = {0};
        const double average = getloadavg(load, 1) == 1 ? load[0] : -1;
        std::printf("%lld bars at %.0f BPM (%.0f s), load average (1 min) %.1f at the end\n",
                    static_cast<long long>(bars), bpm, static_cast<double>(bars) * 240 / bpm, average);
        std::printf("  %-22s%10s%10s%10s\n", "", "min", "median", "max");
        line("export, seconds", spread(plainSeconds), "%10.2f");
        line("with stems, seconds", spread(stemSeconds), "%10.2f");
        line("export, peak MB", spread(plainMB), "%10.0f");
        line("with stems, peak MB", spread(stemMB), "%10.0f");
        line("time ratio", spread(timeRatios), "%10.2f");
        line("memory ratio", spread(memoryRatios), "%10.2f");
        std::printf("  (goal at 15 minutes: memory ratio at most 2)\n");
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return status;
}
