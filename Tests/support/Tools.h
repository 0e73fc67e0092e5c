#pragma once

// Runs real command-line tools for tests: posix_spawn with an argument vector, never a shell, and a
// private temporary folder for their files. A tool that cannot be started is reported as such, so a
// test that needs it fails rather than skips.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern char** environ;

namespace quillmar::testing {

struct ToolRun {
    bool started = false;  // false when the program could not be found or started (`err` says why)
    int status = -1;       // exit status; -1 when it did not start or died of a signal
    std::string out;
    std::string err;

    // Standard output followed by standard error, for messages and searching.
    std::string output() const { return out + err; }
};

namespace tooldetail {
inline std::vector<char*> arguments(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    return args;
}

inline int waitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
}  // namespace tooldetail

// Runs argv[0] (looked up on PATH) with the arguments, standard input from /dev/null, and captures
// standard output and standard error separately. Both pipes are drained together, so a tool that
// writes a lot to either cannot block.
inline ToolRun runTool(const std::vector<std::string>& argv) {
    ToolRun result;
    if (argv.empty()) {
        result.err = "no program to run";
        return result;
    }
    int outPipe[2], errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    auto args = tooldetail::arguments(argv);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(outPipe[1]);
    close(errPipe[1]);
    if (spawned != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        result.err = "cannot run " + argv[0] + ": " + std::strerror(spawned);
        return result;
    }
    result.started = true;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    char buffer[65536];
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (auto& fd : fds)
        if (fd.fd >= 0) close(fd.fd);
    result.status = tooldetail::waitFor(pid);
    return result;
}

// Runs the tool and returns its standard output; throws with its error output unless it started and
// exited with 0.
inline std::string mustRun(const std::vector<std::string>& argv) {
    ToolRun r = runTool(argv);
    if (!r.started) throw std::runtime_error(r.err);
    if (r.status != 0) throw std::runtime_error(argv[0] + " failed (" + std::to_string(r.status) + "): " + r.err);
    return std::move(r.out);
}

// Runs the tool and records a test failure (a missing tool fails too) unless it exits with 0.
inline bool runToolOrFail(const std::vector<std::string>& argv) {
    const ToolRun run = runTool(argv);
    if (!run.started) {
        ADD_FAILURE() << run.err;
        return false;
    }
    if (run.status != 0) {
        ADD_FAILURE() << argv[0] << " failed with status " << run.status << ":\n" << run.output();
        return false;
    }
    return true;
}

// Starts the tool beside the test with its standard streams on /dev/null; throws when it cannot start.
// The caller reaps it (waitpid) by the returned process id.
inline pid_t startTool(const std::vector<std::string>& argv) {
    if (argv.empty()) throw std::runtime_error("no program to run");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    auto args = tooldetail::arguments(argv);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot run " + argv[0] + ": " + std::strerror(spawned));
    return pid;
}

// Starts the tool like `startTool`, but with its standard output on a pipe whose reading end goes to
// `output` (the caller closes it); standard error stays on /dev/null.
inline pid_t startToolReading(const std::vector<std::string>& argv, int& output) {
    if (argv.empty()) throw std::runtime_error("no program to run");
    int outPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    auto args = tooldetail::arguments(argv);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(outPipe[1]);
    if (spawned != 0) {
        close(outPipe[0]);
        throw std::runtime_error("cannot run " + argv[0] + ": " + std::strerror(spawned));
    }
    output = outPipe[0];
    return pid;
}

// ffprobe's report on the streams of a media file: one "key=value" line per entry asked for, by default
// the sample rate, the channel count and the bits per raw sample.
inline ToolRun probeStreams(const std::string& path,
                            const std::string& entries = "sample_rate,channels,bits_per_raw_sample") {
    return runTool({"ffprobe", "-v", "error", "-show_entries", "stream=" + entries, "-of", "default=noprint_wrappers=1",
                    path});
}

// A private 0700 folder (mkdtemp), removed with everything in it when the object goes.
class TempFolder {
public:
    TempFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/quillmar-test-XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed: " + std::string(std::strerror(errno)));
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void writeAll(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Files that are no text: `n` bytes of a fixed noise, and ASCII text as UTF-16 with its byte order mark.
inline std::string noiseBytes(std::size_t n, std::uint32_t seed) {
    std::string s(n, '\0');
    for (char& c : s) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return s;
}

inline std::string utf16(std::string_view ascii) {
    std::string s = "\xFF\xFE";
    for (const char c : ascii) {
        s.push_back(c);
        s.push_back('\0');
    }
    return s;
}

// The onset times (seconds) aubioonset finds in an audio file on a 64-sample hop, in order. A tool that
// cannot run fails the test and gives none.
inline std::vector<double> aubioOnsets(const std::string& file) {
    const ToolRun run = runTool({"aubioonset", "-H", "64", "-i", file});
    EXPECT_EQ(run.status, 0) << run.output();
    std::vector<double> out;
    std::istringstream lines(run.out);
    for (double t; lines >> t;) out.push_back(t);
    return out;
}

// One frame of aubiopitch: its time (s) and pitch (MIDI note, or Hz with `unit` "Hz"; 0 when unvoiced).
struct AubioFrame {
    double time, pitch;
};

// aubiopitch's frames of an audio file by the yinfft method; throws when the tool fails.
inline std::vector<AubioFrame> aubioPitches(const std::string& file, const std::string& unit = "midi") {
    std::istringstream in(mustRun({"aubiopitch", "-i", file, "-p", "yinfft", "-u", unit}));
    std::vector<AubioFrame> frames;
    double t, p;
    while (in >> t >> p) frames.push_back({t, p});
    return frames;
}

}  // namespace quillmar::testing
