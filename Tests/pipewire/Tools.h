#pragma once

// Runs the PipeWire and sox command-line tools for tests: posix_spawn with an argument vector, never a
// shell. A tool that cannot be started is an error, so the test fails rather than skips.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace quillmar::pipewiretest {

struct Run {
    int status = -1;  // exit status; -1 when killed by a signal
    std::string output;  // stdout and stderr together
};

inline pid_t spawn(const std::vector<std::string>& argv, int outFd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (outFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, outFd, 1);
        posix_spawn_file_actions_adddup2(&actions, outFd, 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot run " + argv[0] + ": " + std::strerror(spawned));
    return pid;
}

inline int waitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline Run run(const std::vector<std::string>& argv) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = 0;
    try {
        pid = spawn(argv, fds[1]);
    } catch (...) {
        close(fds[0]);
        close(fds[1]);
        throw;
    }
    close(fds[1]);
    Run result;
    char buffer[8192];
    for (;;) {
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0) result.output.append(buffer, std::size_t(n));
        else if (n == 0 || errno != EINTR) break;
    }
    close(fds[0]);
    result.status = waitFor(pid);
    return result;
}

// A tool running beside the test, ended by its own process id when the test lets it go.
class Background {
public:
    explicit Background(const std::vector<std::string>& argv) : pid_(spawn(argv, -1)) {}
    ~Background() { stop(SIGTERM); }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    // Sends the signal and reaps the process; returns its exit status.
    int stop(int signal) {
        if (pid_ <= 0) return status_;
        ::kill(pid_, signal);
        status_ = waitFor(pid_);
        pid_ = -1;
        return status_;
    }
    // The process has ended by itself (and is reaped).
    bool ended() {
        if (pid_ <= 0) return true;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            pid_ = -1;
            return true;
        }
        return false;
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_;
    int status_ = -1;
};

// A number after `label` in sox's `stat` report ("Maximum amplitude:     0.500000").
inline std::optional<double> statValue(const std::string& report, const std::string& label) {
    auto at = report.find(label);
    if (at == std::string::npos) return std::nullopt;
    auto colon = report.find(':', at);
    if (colon == std::string::npos) return std::nullopt;
    try {
        return std::stod(report.substr(colon + 1));
    } catch (...) {
        return std::nullopt;
    }
}

template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

}  // namespace quillmar::pipewiretest
