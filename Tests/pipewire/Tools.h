#pragma once

// Helpers for tests against the PipeWire graph, on top of the shared tool runner: a tool running in the
// background, the graph's server held still, a recorder of what a sink plays that is waited for by the
// sink's own clock, sox's stat report, waiting for the graph to catch up, and the one Qt application
// object whose event loop delivers the players' and engines' main-thread reports.

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/EventLoop.h"
#include "support/Tools.h"

namespace quillmar::pipewiretest {

using quillmar::testing::application;
using quillmar::testing::spin;

// The server's own players and recorders (pw-play, pw-record, pw-cat) move their samples on their main
// thread, at normal priority: on a busy machine that thread misses cycles, and the test hears a dropout
// that is not the program's. They get the real-time priority the program's streams take, where the
// machine allows it.
inline void keepTime(pid_t pid, const std::string& program) {
    const auto name = program.substr(program.find_last_of('/') + 1);
    if (name != "pw-play" && name != "pw-record" && name != "pw-cat") return;
    sched_param param{};
    param.sched_priority = 80;
    sched_setscheduler(pid, SCHED_FIFO, &param);  // refused without the right to it: goes on as it was
}

// Holds the calling thread at real-time priority while it lives, where the machine allows it. For the
// stage's main thread during a run: its timer hands the mixer each click and note only tens of
// milliseconds before it is due, and on a busy machine a thread at normal priority is left waiting past
// that. Threads and processes it starts meanwhile begin at normal priority.
class KeepingTime {
public:
    KeepingTime() {
        if (pthread_getschedparam(pthread_self(), &policy_, &before_) != 0) return;
        sched_param param{};
        param.sched_priority = 70;
        raised_ = pthread_setschedparam(pthread_self(), SCHED_FIFO | SCHED_RESET_ON_FORK, &param) == 0;
    }
    ~KeepingTime() {
        if (raised_) pthread_setschedparam(pthread_self(), policy_, &before_);
    }
    KeepingTime(const KeepingTime&) = delete;
    KeepingTime& operator=(const KeepingTime&) = delete;

private:
    int policy_ = SCHED_OTHER;
    sched_param before_{};
    bool raised_ = false;
};

// A tool running beside the test, ended by its own process id when the test lets it go.
class Background {
public:
    explicit Background(const std::vector<std::string>& argv) : pid_(testing::startTool(argv)) {
        keepTime(pid_, argv.front());
    }
    ~Background() { stop(SIGTERM); }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    // Sends the signal and reaps the process; returns its exit status.
    int stop(int signal) {
        if (pid_ <= 0) return status_;
        ::kill(pid_, signal);
        status_ = testing::tooldetail::waitFor(pid_);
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

// The test graph's server held still (SIGSTOP) for the object's life, as a machine that gives it no time
// would: its driver then skips the cycles it missed.
class HeldServer {
public:
    HeldServer() {
        const char* run = std::getenv("XDG_RUNTIME_DIR");
        std::ifstream file(std::string(run ? run : "") + "/../pipewire.pid");
        file >> pid_;
        held_ = pid_ > 0 && ::kill(pid_, SIGSTOP) == 0;
    }
    ~HeldServer() {
        if (held_) ::kill(pid_, SIGCONT);
    }
    HeldServer(const HeldServer&) = delete;
    HeldServer& operator=(const HeldServer&) = delete;
    bool held() const { return held_; }

private:
    pid_t pid_ = 0;
    bool held_ = false;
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

// The loudest sample of a recording, after sox effects such as {"remix", "1", "trim", "0.5", "1"}; -1 when
// sox cannot read it.
inline double peakOf(const std::string& wav, std::vector<std::string> effects = {}) {
    std::vector<std::string> command{"sox", wav, "-n"};
    command.insert(command.end(), effects.begin(), effects.end());
    command.push_back("stat");
    const auto stat = quillmar::testing::runTool(command);
    if (stat.status != 0) return -1;
    return statValue(stat.output(), "Maximum amplitude").value_or(-1);
}

// pw-record taking what a sink plays (its monitor) into a stereo 48 kHz file.
inline std::vector<std::string> recordSink(const std::string& sink, const std::string& wav) {
    return {"pw-record", "--target", sink, "-P", "{ stream.capture.sink = true }", "--rate", "48000", "--channels", "2", wav};
}

// pw-record on a sink's monitor (`recordSink`), running beside the test. It is made once the recorder
// hears the sink (its file has grown past the header), however long a busy machine takes to link it; a
// sink with nothing playing gives it silence, so that holds before anything plays.
class Recording : public Background {
public:
    Recording(const std::string& sink, const std::string& wav) : Recording(recordSink(sink, wav), wav) {}
    // Any pw-record `command` that writes `wav` in the format `recordSink` asks for.
    Recording(const std::vector<std::string>& command, std::string wav) : Background(command), wav_(std::move(wav)) {
        hears_ = until([&] { return size() >= header + 4096; });
    }

    // The recorder took the sink's sound before the limit.
    bool hears() const { return hears_; }
    // How much of the sink's sound is in the file: whatever the sink plays from now on comes after it.
    double seconds() const {
        const auto bytes = size();
        return bytes > header ? double((bytes - header) / frameBytes) / 48000 : 0;
    }
    // Runs the main thread's events until `seconds` more of the sink's sound are in the file: what the sink
    // played before the call is then recorded, however far behind the recorder runs. Whether it was.
    bool takes(double seconds) {
        const auto from = size();
        const auto more = static_cast<std::uintmax_t>(seconds * 48000) * frameBytes;
        return until([&] { return size() >= from + more; });
    }

private:
    // pw-record's own sample format: 16-bit, stereo as `recordSink` asks.
    static constexpr std::uintmax_t frameBytes = 4;
    static constexpr std::uintmax_t header = 44;

    std::uintmax_t size() const {
        std::error_code error;
        const auto bytes = std::filesystem::file_size(wav_, error);
        return error ? 0 : bytes;
    }
    // A limit that only a recorder that has died or never linked reaches.
    template <class Done>
    static bool until(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            else std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    std::string wav_;
    bool hears_ = false;
};

// The graph's server held still `times` times for `each`, as a busy desktop holds it, the sink playing on
// for 0.6 s of its own clock (as `recording` hears it) after each; it stops early once `done` holds. The
// stalls are timed on a thread of their own so that a busy main thread cannot lengthen them. Whether the
// server could be held and ran again every time.
template <class Done>
bool holdUp(Recording& recording, int times, std::chrono::milliseconds each, Done done) {
    for (int stall = 0; stall < times && !done(); ++stall) {
        bool held = false;
        std::thread([&held, each] {
            HeldServer server;
            held = server.held();
            std::this_thread::sleep_for(each);
        }).join();
        if (!held || !recording.takes(0.6)) return false;
    }
    return true;
}

// Runs the main thread's events until `done` holds or `ms` milliseconds pass; whether it held. The graph's
// reports reach the main thread later than a fake's, so the default leaves a loaded graph time.
template <class Done>
bool waitFor(Done done, int ms = 20'000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Four sines of 220, 330, 440 and 550 Hz, one a channel, as a 48 kHz float file of `seconds`.
inline testing::ToolRun writeFourTones(const std::string& wav, int seconds) {
    return testing::runTool({"sox", "-n", "-r", "48000", "-c", "4", "-b", "32", "-e", "floating-point", wav, "synth",
                             std::to_string(seconds), "sine", "220", "sine", "330", "sine", "440", "sine", "550", "vol",
                             "0.4"});
}

// A four-channel file played into the test input's feed, so that the test input's first four channels carry
// it; made once the stream has had half a second to start.
class InputFeed : public Background {
public:
    explicit InputFeed(const std::string& wav)
        : Background({"pw-play", "--target", "quillmar-test-input-feed", "--channel-map", "AUX0,AUX1,AUX2,AUX3", wav}) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
};

template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = std::chrono::milliseconds(20'000)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

}  // namespace quillmar::pipewiretest
