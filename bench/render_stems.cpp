// The cost of stems: the export of the dense 16-track project (bench/DenseProject.h) through the project
// runner with `--stems all`, against the same export without stems, both measured in the same run and
// alternated so that the machine's load falls on both alike.
//   export       `--from project.json --out NEW` (mix.wav, score and report files);
//   with stems   the same with `--stems all` (sixteen stem WAV files more);
//   solo renders the mix and a solo render of every track, each made into a WAV image: how stems were
//                made before they came out of the mix's own pass (measured once, for comparison).
// Printed: the seconds of each (min/median/max over the runs), the ratio of each run's pair, and the solo
// renders against the export's median. Goal: with stems at most 2x the export, on 8 or more cores.
//
// --quick exports four bars once to prove that the program still works; it checks no timings.
#include <fcntl.h>
#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DenseProject.h"
#include "automation/Runner3.h"
#include "engine/Render3.h"

using namespace quillmar;
using namespace quillmar::engine;

namespace {

struct Spread {
    double min = 0, median = 0, max = 0;
};

Spread spread(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

template <class F>
double seconds(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The runner prints its summary on standard output: kept out of the bench's own lines.
void quietly(const std::vector<std::string>& arguments) {
    std::fflush(stdout);
    const int saved = ::dup(1);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(null, 1);
    ::close(null);
    try {
        automation::Runner3::execute(arguments);
    } catch (...) {
        std::fflush(stdout);
        ::dup2(saved, 1);
        ::close(saved);
        throw;
    }
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
    const std::int64_t bars = quick ? 4 : 200;
    const int runs = quick ? 1 : 5;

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

    const document::Opus project = bench::dense(bars).first;
    const std::string source = (dir / "project.json").string();
    {
        std::ofstream(source, std::ios::binary) << project.data3().view();
    }

    int status = 0;
    std::vector<double> plain, stems;
    double solos = 0;
    try {
        for (int i = 0; i < runs; ++i) {
            const std::string a = (dir / ("plain-" + std::to_string(i))).string();
            const std::string b = (dir / ("stems-" + std::to_string(i))).string();
            plain.push_back(seconds([&] { quietly({"--from", source, "--out", a}); }));
            stems.push_back(seconds([&] { quietly({"--from", source, "--out", b, "--stems", "all"}); }));
            if (!std::filesystem::exists(std::filesystem::path(b) / "stem-15.wav")) {
                std::fprintf(stderr, "the stems are missing\n");
                status = 1;
            }
            std::filesystem::remove_all(a);
            std::filesystem::remove_all(b);
        }
        solos = seconds([&] {
            (void)Render3::bounce(project).wav(44100, 16);
            for (const document::Part3& p : *project.parts) (void)Render3::bounce(project, p.id).wav(44100, 16);
        });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        status = 1;
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    if (status != 0) return status;

    cpu_set_t cores;
    CPU_ZERO(&cores);
    sched_getaffinity(0, sizeof cores, &cores);
    double load[1] = {0};
    const double average = getloadavg(load, 1) == 1 ? load[0] : -1;
    std::vector<double> ratios;
    for (std::size_t i = 0; i < plain.size(); ++i) ratios.push_back(stems[i] / plain[i]);
    const Spread p = spread(plain), s = spread(stems), r = spread(ratios);
    std::printf("%lld bars, 16 tracks, %d runs, %d cores, load average (1 min) %.1f at the end\n",
                static_cast<long long>(bars), runs, CPU_COUNT(&cores), average);
    std::printf("%-14s %8s %8s %8s\n", "seconds", "min", "median", "max");
    std::printf("%-14s %8.2f %8.2f %8.2f\n", "export", p.min, p.median, p.max);
    std::printf("%-14s %8.2f %8.2f %8.2f\n", "with stems", s.min, s.median, s.max);
    std::printf("%-14s %8.2f\n", "solo renders", solos);
    std::printf("with stems / export, run by run: min %.2f, median %.2f, max %.2f   (goal: at most 2 on 8 or more cores)\n",
                r.min, r.median, r.max);
    std::printf("solo renders / export: %.2f\n", solos / p.median);
    return 0;
}
