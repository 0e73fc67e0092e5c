// Standard MIDI File reading and writing.
//
// 1. A maximal file (800,000 events, 100,000 notes, about 24 MiB) read by `readMIDI` against `midicsv`
//    on the same file; goal: at most 0.5 of midicsv's time.
// 2. 100,000 overlapping note-ons of one key with their note-offs, against the same count spread over
//    all keys; goal: a ratio of at most 1.5, so matching a note-off stays O(1).
// 3. Writing a 96-track project of 100,000 notes.
//
// --quick runs all three on small inputs and checks no timings.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "notation/Exchange3.h"

extern char** environ;

namespace {

using namespace quillmar;
using Clock = std::chrono::steady_clock;

void be(std::string& out, std::uint64_t value, int bytes) {
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out.push_back(char((value >> shift) & 0xFF));
}

void vl(std::string& out, std::uint64_t value) {
    for (const auto b : Exchange3::vl(value)) out.push_back(char(b));
}

std::string file(const std::vector<std::string>& tracks, int division) {
    std::string out("MThd\0\0\0\x06\0\x01", 10);
    be(out, tracks.size(), 2);
    be(out, std::uint64_t(division), 2);
    for (const auto& body : tracks) {
        out += "MTrk";
        be(out, body.size(), 4);
        out += body;
    }
    return out;
}

// Notes in one track: `keyOf(i)` gives each note's key; every note-on comes first, then the note-offs
// in the same order, and `padding` text events of `textBytes` each fill the file towards its size.
template <class Key>
std::string notesTrack(int notes, Key keyOf, int padding, int textBytes) {
    std::string body;
    for (int i = 0; i < notes; ++i) {
        vl(body, 0);
        body += char(0x90);
        body += char(keyOf(i));
        body += char(100);
    }
    for (int i = 0; i < notes; ++i) {
        vl(body, i == 0 ? 480 : 0);
        body += char(0x80);
        body += char(keyOf(i));
        body += char(0);
    }
    const std::string text(std::size_t(textBytes), 'x');
    for (int i = 0; i < padding; ++i) {
        vl(body, 0);
        body += "\xFF\x01";
        vl(body, text.size());
        body += text;
    }
    body += std::string("\x00\xFF\x2F\x00", 4);
    return body;
}

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

template <class F>
double timed(F&& f) {
    const auto start = Clock::now();
    f();
    return seconds(start);
}

// Runs a program with its output thrown away; false when it could not run or failed.
bool run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {}
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int notes = quick ? 1'000 : 100'000;

    // 1. The maximal file: 200,000 note events and 600,000 text events of 36 bytes.
    {
        const int padding = quick ? 6'000 : 599'998;
        const std::string bytes = file({notesTrack(notes, [](int i) { return 24 + i % 80; }, padding, 36)}, 960);
        char path[] = "/tmp/quillmar-bench-smf-XXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0 || write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) return 1;
        close(fd);
        std::size_t parts = 0;
        const double ours = timed([&] { parts = Exchange3::readMIDI(Bytes(bytes)).parts->size(); });
        const double theirs = timed([&] {
            if (!run({"midicsv", path, "/dev/null"})) std::fprintf(stderr, "midicsv failed\n");
        });
        unlink(path);
        std::printf("maximal file: %.1f MiB, %zu part(s); readMIDI %.3f s, midicsv %.3f s, ratio %.2f (goal <= 0.5)\n",
                    double(bytes.size()) / 1048576.0, parts, ours, theirs, ours / theirs);
    }

    // 2. Note-off matching: one key against all keys.
    {
        const std::string oneKey = file({notesTrack(notes, [](int) { return 60; }, 0, 0)}, 960);
        const std::string allKeys = file({notesTrack(notes, [](int i) { return 21 + i % 88; }, 0, 0)}, 960);
        const double one = timed([&] { (void)Exchange3::readMIDI(Bytes(oneKey)); });
        const double all = timed([&] { (void)Exchange3::readMIDI(Bytes(allKeys)); });
        std::printf("note-offs: one key %.3f s, all keys %.3f s, ratio %.2f (goal <= 1.5)\n", one, all, one / all);
    }

    // 3. Writing 96 tracks of 100,000 notes.
    {
        document::Opus opus;
        document::Bar3 fast;
        fast.bpm = fast.endBPM = 200;  // 512 bars within the document's 15 minutes
        opus.bars = std::vector<document::Bar3>(512, fast);
        std::vector<document::Part3> parts;
        const int perPart = notes / 96 + 1;
        for (int k = 0; k < 96; ++k) {
            document::Part3 part;
            part.id = Uuid::make();
            part.name = "Part " + std::to_string(k + 1);
            std::vector<document::Tone3> tones;
            for (int i = 0; i < perPart && k * perPart + i < notes; ++i) {
                document::Tone3 t;
                t.id = Uuid::make();
                t.pitch = 40 + (i % 40);
                t.start = (i * 1.7 + k * 0.01);
                while (t.start >= 2047) t.start -= 2047;
                t.duration = 0.75;
                tones.push_back(t);
            }
            part.notes = tones;
            parts.push_back(part);
        }
        opus.parts = parts;
        std::size_t size = 0;
        const double took = timed([&] { size = Exchange3::midi(opus).size(); });
        std::printf("writer: 96 tracks, %d notes, %.1f MiB in %.3f s\n", notes, double(size) / 1048576.0, took);
    }
    return 0;
}
