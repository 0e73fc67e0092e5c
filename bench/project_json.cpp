// Project document write and read speed and memory against a plain read of the same file.
//
// Projects that pass validation: one heavy with embedded audio, one at the counting limits (tracks,
// notes, curve points, bars, hall changes), and that one again as a single track whose note ids are crafted
// to collide under an unkeyed hash. Each is written to a file in a private temporary folder, then
// timed in this process, each figure the median of repeated runs:
//   reference  a plain read(2) of the file into memory, warm in the page cache;
//   write      Opus::data3 of the project;
//   read       Opus::read of the file's bytes (parse, decode, validate).
// Times are printed as ratios to the reference. Memory is the peak resident size an operation adds:
// the kernel's high-water mark (VmHWM) is reset to the current size by writing "5" to
// /proc/self/clear_refs after freed heap memory is handed back (malloc_trim), the operation runs, and
// VmHWM minus the resident size before it is the addition, printed as a ratio to the file size.
//
// Then files made to be refused, near the size cap (one array of zeros, millions of bars, millions of
// one-key objects, a repeated key after a text that fills the file): the time of the refusal against the
// plain read and against reading a valid file of the same size, and the memory it adds.
//
// --quick runs tiny projects once to prove that the program still works; it checks no timings.
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/AtomicFile.h"
#include "document/Opus.h"

using namespace quillmar;
using namespace quillmar::document;

namespace {

Bytes noise(std::size_t n, std::uint32_t seed) {
    std::string s(n, '\0');
    for (char& c : s) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return Bytes(std::move(s));
}

Opus audioHeavy(std::size_t clips, std::size_t clipBytes) {
    Opus o;
    auto& parts = o.parts.edit();
    parts.resize(8, parts[0]);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        parts[i].id = Uuid::make();
        parts[i].name = "音频 " + std::to_string(i + 1);
        parts[i].instrument = 4;
    }
    for (std::size_t k = 0; k < clips; ++k) {
        auto& list = parts[k % parts.size()].clips.edit();
        list.push_back({Uuid::make(), "clip " + std::to_string(k), noise(clipBytes, static_cast<std::uint32_t>(k + 1)),
                        static_cast<double>(list.size()), 0, 3.5, 0.005, 0.02, 1, true});
    }
    return o;
}

// The k-th of a family of distinct ids whose halves a and b keep a ^ (b × 0x9E3779B97F4A7C15) constant, so
// that an unkeyed multiply-and-xor hash gives them all one value, as a hostile file could.
Uuid crafted(std::uint64_t k) {
    std::uint64_t b = k * 7919 + 1;
    std::uint64_t a = 0x1234567890ABCDEFull ^ (b * 0x9E3779B97F4A7C15ull);
    std::array<std::uint8_t, 16> bytes{};
    for (int i = 0; i < 8; ++i) {
        bytes[i] = static_cast<std::uint8_t>(a >> (56 - 8 * i));
        bytes[8 + i] = static_cast<std::uint8_t>(b >> (56 - 8 * i));
    }
    return Uuid(bytes);
}

Opus noteHeavy(std::size_t partCount, std::size_t notes, std::size_t points, std::size_t barCount, std::size_t cues,
               bool craftedIds = false) {
    Opus o;
    std::vector<Bar3> bars(barCount, Bar3{1, 16, 320, 320, "", {}});
    if (barCount > 9) {
        bars[0].label = "Intro";
        bars[8].keySignature = KeySignature3{-2, "minor"};
        bars[9].endBPM = 160;
    }
    o.bars = std::move(bars);
    const double length = o.length();
    std::vector<RoomCue3> rooms(cues);
    for (std::size_t i = 0; i < cues; ++i) rooms[i] = {length * static_cast<double>(i) / static_cast<double>(cues), Hall{true, 0.4, 0.5, 0.5, 0.1, false}};
    o.rooms = std::move(rooms);
    std::vector<Part3> parts(partCount);
    for (std::size_t i = 0; i < partCount; ++i) {
        Part3& p = parts[i];
        p.id = Uuid::make();
        p.name = "轨道 " + std::to_string(i + 1);
        p.instrument = static_cast<std::int64_t>(i % 3);
        std::size_t n = notes / partCount + (i < notes % partCount ? 1 : 0);
        std::vector<Tone3> list(n);
        for (std::size_t k = 0; k < n; ++k)
            list[k] = {Uuid::make(), 40 + static_cast<std::int64_t>(k % 28), std::fmod(k * 0.1171875, length - 1),
                       0.25 + (k % 4) * 0.125, 1 + static_cast<std::int64_t>(k % 127),
                       std::string(Tone3::styles[k % Tone3::styles.size()]), (k % 5) * 0.25, (k % 3) * 0.01};
        if (craftedIds)
            for (std::size_t k = 0; k < n; ++k) list[k].id = crafted(k);
        p.notes = std::move(list);
        std::size_t m = points / partCount + (i < points % partCount ? 1 : 0);
        std::vector<Knot3> knots(m);
        for (std::size_t k = 0; k < m; ++k)
            knots[k] = {length * static_cast<double>(k) / static_cast<double>(m), (k % 97) / 97.0,
                        k % 3 == 0 ? "linear" : (k % 3 == 1 ? "smooth" : "hold")};
        p.curves.edit()[i % 2 ? "pan" : "volume"] = std::move(knots);
    }
    o.parts = std::move(parts);
    return o;
}

long statusKiB(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    std::size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0) return std::strtol(line.c_str() + n + 1, nullptr, 10);
    return -1;
}

bool resetPeak() {
    malloc_trim(0);
    int fd = ::open("/proc/self/clear_refs", O_WRONLY);
    if (fd < 0) return false;
    bool ok = ::write(fd, "5", 1) == 1;
    ::close(fd);
    return ok;
}

struct Measure {
    double seconds = 0;     // median
    double addedBytes = -1;  // peak addition of one run; negative when the kernel cannot tell
};

// Runs `op` `runs` times; the memory figure comes from the first run.
Measure measure(int runs, const std::function<void()>& op) {
    Measure m;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        bool peak = i == 0 && resetPeak();
        long before = peak ? statusKiB("VmRSS:") : -1;
        auto start = std::chrono::steady_clock::now();
        op();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (peak) {
            long high = statusKiB("VmHWM:");
            if (high >= 0 && before >= 0) m.addedBytes = static_cast<double>(high - before) * 1024.0;
        }
    }
    std::sort(times.begin(), times.end());
    m.seconds = times[times.size() / 2];
    return m;
}

std::string plainRead(const std::filesystem::path& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw Failure("cannot open " + file.string());
    struct stat st {};
    ::fstat(fd, &st);
    std::string data(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::read(fd, data.data() + done, data.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (done != data.size()) throw Failure("short read of " + file.string());
    return data;
}

struct Goals {
    double read, write, memory;  // <= 0: none
};

// Seconds per byte of reading the audio-heavy project, the yardstick of the hostile cases.
double validReadPerByte = 0;

bool bench(const char* name, const Opus& project, const std::filesystem::path& folder, int runs, bool quick,
           Goals goals) {
    project.checked();
    const auto file = folder / (std::string(name) + ".json");
    {
        Bytes data = project.data3();
        AtomicFile::write(file, data.view(), 0600);
    }
    const double size = static_cast<double>(std::filesystem::file_size(file));

    // The file is read once first so that every timed read finds it in the page cache.
    std::string input = plainRead(file);
    Measure reference = measure(runs, [&] { std::string again = plainRead(file); });
    Measure write = measure(runs, [&] {
        Bytes out = project.data3();
        if (out.size() != input.size()) throw Failure("the written size changed");
    });
    Measure read = measure(runs, [&] {
        Opus back = Opus::read(std::string_view(input));
        if (quick && !(back == project)) throw Failure("the project read back differs");
    });

    auto memory = [&](const Measure& m) -> std::string {
        if (m.addedBytes < 0) return "n/a";
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.2fx", m.addedBytes / size);
        return buf;
    };
    std::printf("%s: %.1f MiB file, %zu parts, %lld notes; reference read %.2f ms\n", name, size / 1048576.0,
                project.parts->size(), static_cast<long long>(project.noteCount()), reference.seconds * 1e3);
    std::printf("  %-10s %9s %9s %9s %9s\n", "", "time", "goal", "memory", "goal");
    std::printf("  %-10s %8.2fx %9s %9s %9s\n", "reference", 1.0, "", memory(reference).c_str(), "");
    auto line = [&](const char* what, const Measure& m, double goal) {
        char g[32], mg[32];
        if (goal > 0) std::snprintf(g, sizeof g, "<= %.0fx", goal);
        else std::snprintf(g, sizeof g, "-");
        if (goals.memory > 0) std::snprintf(mg, sizeof mg, "<= %.1fx", goals.memory);
        else std::snprintf(mg, sizeof mg, "-");
        double ratio = m.seconds / reference.seconds;
        std::printf("  %-10s %8.2fx %9s %9s %9s\n", what, ratio, g, memory(m).c_str(), mg);
        bool ok = (goal <= 0 || ratio <= goal) && (goals.memory <= 0 || m.addedBytes < 0 || m.addedBytes / size <= goals.memory);
        return ok;
    };
    bool ok = line("write", write, goals.write);
    ok = line("read", read, goals.read) && ok;
    if (!quick) std::printf("  %s\n", ok ? "within the goals" : "OUTSIDE THE GOALS");
    // The first project, heavy with audio, is what a valid file near the cap is.
    if (validReadPerByte == 0) validReadPerByte = read.seconds / size;
    return ok;
}

// Files made to be refused, near the size cap: the reader must refuse each with at most twice the file's
// size added in memory, in at most three times what reading a valid file of that size takes.
std::string hostile(const char* shape, std::size_t size) {
    auto fill = [size](std::string head, std::string_view piece, std::string_view tail) {
        const std::size_t room = size - std::min(size, head.size() + tail.size());
        head.reserve(size);
        for (std::size_t n = room / piece.size(); n > 0; --n) head += piece;
        if (!head.empty() && head.back() == ',') head.pop_back();
        head += tail;
        return head;
    };
    const std::string_view name = shape;
    if (name == "zeros") return fill("[", "0,", "]");
    if (name == "bars") return fill("{\"bars\":[", "{\"bpm\":96,\"d\":4,\"endBPM\":96,\"label\":\"\",\"n\":4},", "]}");
    if (name == "one-key objects") return fill("{\"parts\":[{\"notes\":[", "{\"a\":0},", "]}]}");
    // Refused only at its last bytes: the whole text is scanned first.
    return fill("{\"title\":\"", "x", "\",\"title\":\"\"}");
}

bool benchHostile(const char* shape, std::size_t size, const std::filesystem::path& folder, int runs, bool quick) {
    const auto file = folder / "hostile.json";
    {
        std::string text = hostile(shape, size);
        AtomicFile::write(file, text, 0600);
    }
    const std::string input = plainRead(file);
    const double bytes = static_cast<double>(input.size());
    std::string message;
    Measure reference = measure(runs, [&] { std::string again = plainRead(file); });
    Measure read = measure(runs, [&] {
        try {
            Opus::read(std::string_view(input));
        } catch (const Failure& e) {
            message = e.message();
            return;
        }
        throw Failure(std::string("a hostile file was read: ") + shape);
    });
    const double valid = validReadPerByte * bytes;
    const double memory = read.addedBytes < 0 ? -1 : read.addedBytes / bytes;
    std::printf("hostile %s: %.1f MiB file, refused: %s\n", shape, bytes / 1048576.0, message.substr(0, 100).c_str());
    std::printf("  time %.2f ms: %.2fx the plain read, %.3fx a valid read of this size (goal <= 3x); memory %s "
                "(goal <= 2x)\n",
                read.seconds * 1e3, read.seconds / reference.seconds, valid > 0 ? read.seconds / valid : 0.0,
                memory < 0 ? "n/a" : (std::to_string(memory).substr(0, 5) + "x").c_str());
    const bool ok = (valid <= 0 || read.seconds <= 3 * valid) && memory <= 2;
    if (!quick) std::printf("  %s\n", ok ? "within the goals" : "OUTSIDE THE GOALS");
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    try {
        std::string pattern = (std::filesystem::temp_directory_path() / "project-json-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw Failure("cannot make a temporary folder");
        const std::filesystem::path folder = pattern;
        struct Cleanup {
            std::filesystem::path path;
            ~Cleanup() {
                std::error_code ignored;
                std::filesystem::remove_all(path, ignored);
            }
        } cleanup{folder};

        const int runs = quick ? 1 : 7;
        if (quick) {
            bench("audio-heavy", audioHeavy(4, 64 << 10), folder, runs, true, {10, 8, 1.5});
            bench("note-heavy", noteHeavy(4, 1'000, 2'000, 16, 16), folder, runs, true, {150, 60, 0});
            bench("note-heavy-crafted-ids", noteHeavy(1, 1'000, 2'000, 16, 16, true), folder, runs, true, {150, 0, 0});
            for (const char* shape : {"zeros", "bars", "one-key objects", "repeated key"})
                benchHostile(shape, 1 << 20, folder, runs, true);
        } else {
            // 60 clips of 3 MiB: 180 MiB of audio, about 240 MiB of Base64.
            bench("audio-heavy", audioHeavy(60, 3 << 20), folder, runs, false, {10, 8, 1.5});
            bench("note-heavy", noteHeavy(96, 100'000, 250'000, 512, 512), folder, runs, false, {150, 60, 0});
            // One track of 100,000 notes whose ids a plain hash would send to one slot. Only reading looks at
            // the ids, so only the read has a goal: that of the note-heavy project.
            bench("note-heavy-crafted-ids", noteHeavy(1, 100'000, 8'192, 512, 512, true), folder, runs, false,
                  {150, 0, 0});
            for (const char* shape : {"zeros", "bars", "one-key objects", "repeated key"})
                benchHostile(shape, static_cast<std::size_t>(Opus::cap) - 4096, folder, runs, false);
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
