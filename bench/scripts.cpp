// Production script overhead against the document's own JSON round trip.
//
// A project of 96 tracks and 100,000 notes, once as it is and once with a 100 MB audio clip, is run
// through `scripted` with an empty script (tokens, the JSON handed to a fresh script context, the
// libraries, JSON back, decode, audio restored, validation). The reference, timed in the same run, is
// `data3` of the same project with its audio replaced by tokens plus a decode of that text (parse and
// `Opus::fromJson`): the least any script entry must do. Times are medians, printed as a ratio (goal: at
// most 5).
//
// Memory: the peak resident size that one `scripted` run adds (the kernel's VmHWM, reset through
// /proc/self/clear_refs after malloc_trim), with the clip minus without it. Since audio never enters the
// script context, the difference stays near zero (goal: under 10 MB).
//
// --quick runs a tiny project once to prove that the program still works; it checks no timings.
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/Json.h"
#include "document/Opus.h"
#include "scripts/Production3.h"

using namespace quillmar;
using namespace quillmar::document;

namespace {

Opus project(std::size_t partCount, std::size_t notes, std::size_t clipBytes) {
    Opus o;
    o.bars = std::vector<Bar3>(64);
    const double length = o.length();
    std::vector<Part3> parts(partCount);
    for (std::size_t i = 0; i < partCount; ++i) {
        Part3& p = parts[i];
        p.id = Uuid::make();
        p.name = "轨道 " + std::to_string(i + 1);
        p.instrument = static_cast<std::int64_t>(i % 3);
        const std::size_t n = notes / partCount + (i < notes % partCount ? 1 : 0);
        std::vector<Tone3> list(n);
        for (std::size_t k = 0; k < n; ++k)
            list[k] = {Uuid::make(), 40 + static_cast<std::int64_t>(k % 28), std::fmod(k * 0.1171875, length - 1),
                       0.25 + static_cast<double>(k % 4) * 0.125, 1 + static_cast<std::int64_t>(k % 127)};
        p.notes = std::move(list);
    }
    if (clipBytes > 0) {
        std::string audio(clipBytes, '\0');
        std::uint32_t seed = 1;
        for (char& c : audio) {
            seed = seed * 1664525u + 1013904223u;
            c = static_cast<char>(seed >> 24);
        }
        Clip3 clip;
        clip.id = Uuid::make();
        clip.name = "take";
        clip.audio = Bytes(std::move(audio));
        clip.duration = 60;
        parts[0].clips.edit().push_back(std::move(clip));
    }
    o.parts = std::move(parts);
    return o.checked();
}

long statusKiB(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0) return std::strtol(line.c_str() + n + 1, nullptr, 10);
    return -1;
}

bool resetPeak() {
    malloc_trim(0);
    const int fd = ::open("/proc/self/clear_refs", O_WRONLY);
    if (fd < 0) return false;
    const bool ok = ::write(fd, "5", 1) == 1;
    ::close(fd);
    return ok;
}

struct Measure {
    double seconds = 0;      // median
    double addedBytes = -1;  // peak addition of the first run; negative when the kernel cannot tell
};

Measure measure(int runs, const std::function<void()>& op) {
    Measure m;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const bool peak = i == 0 && resetPeak();
        const long before = peak ? statusKiB("VmRSS:") : -1;
        const auto start = std::chrono::steady_clock::now();
        op();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (peak) {
            const long high = statusKiB("VmHWM:");
            if (high >= 0 && before >= 0) m.addedBytes = static_cast<double>(high - before) * 1024.0;
        }
    }
    std::sort(times.begin(), times.end());
    m.seconds = times[times.size() / 2];
    return m;
}

// The same project with every asset replaced by a token of 36 bytes, as a script sees it.
Opus tokenised(const Opus& o) {
    Opus copy = o;
    scripts::mapAssets(copy, [](const Bytes& b) { return b.empty() ? b : Bytes(Uuid::make().text()); });
    return copy;
}

struct Figures {
    double ratio;
    double addedBytes;
};

Figures bench(const char* name, const Opus& o, int runs) {
    const Opus tokens = tokenised(o);
    const Measure reference = measure(runs, [&] {
        const Bytes text = tokens.data3(Opus::cap);
        const Opus back = Opus::fromJson(json::In(json::parse(text.view())));
        if (back.parts->size() != o.parts->size()) throw Failure("the decode lost tracks");
    });
    const Measure script = measure(runs, [&] {
        const Opus out = scripts::scripted(o, "");
        if (out != o) throw Failure("an empty script changed the project");
    });
    const double ratio = script.seconds / reference.seconds;
    std::printf("%-12s reference %.3f s  scripted %.3f s  ratio %.2f (goal <= 5)  peak added %.1f MB\n", name,
                reference.seconds, script.seconds, ratio, script.addedBytes / 1e6);
    return {ratio, script.addedBytes};
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
    try {
        const std::size_t parts = quick ? 4 : 96, notes = quick ? 400 : 100'000;
        const std::size_t clip = quick ? 1'000'000 : 100'000'000;
        const int runs = quick ? 1 : 5;
        // The engine's one-time start-up is no part of either figure.
        scripts::scripted(Opus(), "");
        const Figures plain = bench("no audio", project(parts, notes, 0), runs);
        const Figures audio = bench("100 MB clip", project(parts, notes, clip), runs);
        if (plain.addedBytes >= 0 && audio.addedBytes >= 0)
            std::printf("peak memory with the clip minus without: %.1f MB (goal < 10 MB)\n",
                        (audio.addedBytes - plain.addedBytes) / 1e6);
        else
            std::printf("peak memory: the kernel cannot tell\n");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "scripts bench failed: %s\n", e.what());
        return 1;
    }
}
