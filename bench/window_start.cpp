// The studio window's start against a bare Qt Quick window (one Text item), both started the same way in
// the same run: the same private Xvfb (chosen with -displayfd), the same private XDG folders and HOME, the
// same platform plug-in and window size. Figures: the time from the spawn to the first painted frame (the
// window's first frameSwapped), to the first readable frame (the studio's "readable" mark: the frame that
// shows its arrangement and editor, at full strength; the bare window's first frame is already readable)
// and the resident memory three seconds after it. Each figure is the ratio of the studio to the bare window
// started just before it, min/median/max over alternated runs after one uncounted warm-up of each (the
// machine may be shared: ratios within one run compare); goal ≤ 2× for the first frame and the memory.
// The studio's own start marks (QUILLMAR_START_MARKS) give the time spent in each stage. `--quick` starts each once with a short idle
// wait so that the program keeps building and running under ctest; it checks no timings.
//
// `--bare` is the bare window itself (the benchmark starts its own executable with it).

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Processes.h"
#include "core/StartMarks.h"

// Starts pairs of child processes, follows their start marks over stderr, samples their memory in
// /proc and prints medians and ratios. main prepares the display, folders and environment, then
// calls once for the bare window and again for the studio. once spawns the child, waits in
// readUntil for its final mark, lets it idle in drainFor, reads the memory with procKb and ends
// it, so the two windows of a pair do not run together. Marks are subtracted from the parent's own
// clock, so they must carry nanoseconds of the clock that now reads.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Compared with the median ratio of the first frame and of the resident memory. It only picks the
// printed word: a miss still exits with 0.
constexpr double goal = 2.0;

// Nanoseconds of the monotonic clock, which changes of the wall time do not move and which all
// processes on the machine share. Example: 2 s and 5 ns give 2000000005.
long long now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

int bare(int argc, char** argv) {
    // Marked before any Qt object exists, so the span from the spawn to here is the loading of the
    // executable and its libraries, and Qt's own start falls after it.
    quillmar::startMarks::mark("main");
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(R"(import QtQuick
Window { width: 1380; height: 900; visible: true; Text { anchors.centerIn: parent; text: "Quillmar Studio" } })");
    // The list is empty when the QML fails to load. The early exit closes stderr, so the parent's
    // readUntil stops at once instead of waiting out its limit.
    auto* window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!window) return 1;
    // An atomic_flag cannot be copied, but the connection stores a copy of the lambda, hence the
    // shared pointer. test_and_set returns the old value, which is false only for the first frame.
    auto first = std::make_shared<std::atomic_flag>();
    // With a threaded render loop Qt emits frameSwapped on the render thread. The direct
    // connection stamps the time right there; a queued one would add the wait for a busy main
    // thread.
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [first] {
        if (!first->test_and_set()) quillmar::startMarks::mark("first-frame");
    }, Qt::DirectConnection);
    return app.exec();
}

// Holds the process and the pipe until end releases them. A pid of -1 means there is no process:
// spawn failed or end has already reaped it.
struct Child {
    pid_t pid = -1;
    int err = -1;  // the child's stderr
};

// Gives the child exactly the environment in env and inherits none of this process's variables.
// exe must be a path, since posix_spawn does not search PATH.
Child spawn(const std::string& exe, const std::vector<std::string>& args, const std::vector<std::string>& env) {
    int pipeFds[2];
    // Close-on-exec keeps both pipe ends from staying open in the child; the copy made as
    // descriptor 2 below does not carry that flag and survives.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    // The arrays hold pointers into exe, args and env, which must stay unchanged until posix_spawn
    // returns. Both arrays need the closing null pointer.
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    Child child;
    const int failed = posix_spawn(&child.pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // While the parent kept its own write end open, read would not report the end of the pipe
    // after the child's exit.
    close(pipeFds[1]);
    if (failed) {
        close(pipeFds[0]);
        return {};
    }
    child.err = pipeFds[0];
    return child;
}

// Asks with SIGTERM and waits up to 40 × 50 ms = 2 s, then falls back to SIGKILL, which a process
// cannot ignore. waitpid reaps the child in both cases, and the reset fields make a second call do
// nothing.
void end(Child& child) {
    if (child.pid <= 0) return;
    kill(child.pid, SIGTERM);
    for (int i = 0; i < 40; ++i) {
        if (waitpid(child.pid, nullptr, WNOHANG) == child.pid) {
            child.pid = -1;
            break;
        }
        usleep(50'000);
    }
    if (child.pid > 0) {
        kill(child.pid, SIGKILL);
        waitpid(child.pid, nullptr, 0);
        child.pid = -1;
    }
    if (child.err >= 0) close(child.err);
    child.err = -1;
}

// Reads the child's stderr until `stage` is marked or the time runs out; the marks are collected.
bool readUntil(Child& child, const char* stage, double seconds, std::vector<std::pair<std::string, long long>>& marks,
               std::string& tail) {
    const long long deadline = now() + static_cast<long long>(seconds * 1e9);
    std::string buffer;
    while (now() < deadline) {
        pollfd p{child.err, POLLIN, 0};
        // The floor of 1 ms below matters: 0 would spin through the last millisecond, and a
        // negative timeout, possible once the deadline has passed, would make poll wait without
        // limit.
        const int left = static_cast<int>((deadline - now()) / 1'000'000);
        if (poll(&p, 1, std::max(left, 1)) <= 0) continue;
        char chunk[4096];
        const ssize_t n = read(child.err, chunk, sizeof chunk);
        if (n <= 0) return false;  // the child ended
        buffer.append(chunk, static_cast<std::size_t>(n));
        std::size_t eol;
        // A chunk may stop in the middle of a line, so only complete lines are taken and the rest
        // waits in buffer for the next read.
        while ((eol = buffer.find('\n')) != std::string::npos) {
            const std::string line = buffer.substr(0, eol);
            buffer.erase(0, eol + 1);
            std::istringstream in(line);
            std::string word, name;
            long long at = 0;
            // A mark looks like "start-mark first-frame 123456789": the word, the stage and the
            // time. Other lines are ordinary output and go to tail.
            if (in >> word >> name >> at && word == "start-mark") {
                marks.emplace_back(name, at);
                if (name == stage) return true;
            } else {
                tail += line + '\n';
                // Keeps the last 4000 bytes, so a talkative child cannot grow the text and the
                // newest messages remain for the failure report.
                if (tail.size() > 4000) tail.erase(0, tail.size() - 4000);
            }
        }
    }
    return false;
}

// Drains what the child writes while it idles, so a full pipe never blocks it.
void drainFor(Child& child, double seconds) {
    const long long deadline = now() + static_cast<long long>(seconds * 1e9);
    while (now() < deadline) {
        pollfd p{child.err, POLLIN, 0};
        const int left = static_cast<int>((deadline - now()) / 1'000'000);
        if (poll(&p, 1, std::max(left, 1)) <= 0) continue;
        char chunk[4096];
        if (read(child.err, chunk, sizeof chunk) <= 0) {
            // The pipe has ended, so poll would return at once again and again. Sleeping through
            // the remaining time keeps the idle period at its full length.
            usleep(static_cast<useconds_t>(std::max(left, 1)) * 1000);
            return;
        }
    }
}

// kB from /proc/PID/status (VmRSS) or smaps_rollup (Pss, Private_*).
std::optional<long> procKb(pid_t pid, const char* file, const char* key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::string k;
    long v = 0;
    std::string unit;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream row(line);
        // Lines whose second field is not a number fail to parse and are skipped. The added colon
        // makes the whole key match: "VmRSS" finds "VmRSS: 51200 kB" and gives 51200.
        if (row >> k >> v && k == std::string(key) + ":") return v;
    }
    // Also the result when the file cannot be opened; once turns it into 0.
    return std::nullopt;
}

// Times count from just before the spawn. rssKb includes pages shared with other processes, such
// as library code, while privateKb leaves them out.
struct Run {
    double firstFrameMs = 0;
    double readableMs = 0;
    long rssKb = 0;
    long privateKb = 0;
    std::vector<std::pair<std::string, double>> stages;  // ms since the previous mark (the spawn first)
};

// Runs the window until its `last` mark (its first readable frame).
std::optional<Run> once(const std::string& exe, const std::vector<std::string>& args,
                        const std::vector<std::string>& env, double idle, const char* who, const char* last) {
    const long long spawned = now();
    Child child = spawn(exe, args, env);
    if (child.pid <= 0) {
        std::fprintf(stderr, "%s: could not start %s\n", who, exe.c_str());
        return std::nullopt;
    }
    std::vector<std::pair<std::string, long long>> marks;
    std::string tail;
    if (!readUntil(child, last, 60, marks, tail)) {
        std::fprintf(stderr, "%s: no %s mark within 60 s; its last words:\n%s\n", who, last, tail.c_str());
        end(child);
        return std::nullopt;
    }
    // Falls back to the last mark when the named one did not come. marks is not empty here:
    // readUntil returns true only right after adding the wanted mark, so marks.back() is that
    // mark.
    const auto at = [&](const char* name) {
        const auto found = std::find_if(marks.begin(), marks.end(), [&](const auto& m) { return m.first == name; });
        return found == marks.end() ? marks.back().second : found->second;
    };
    Run run;
    run.firstFrameMs = static_cast<double>(at("first-frame") - spawned) / 1e6;
    run.readableMs = static_cast<double>(marks.back().second - spawned) / 1e6;
    // Turns absolute times into steps: with the spawn at 0 ms and marks at 40 and 120 ms, the
    // stages are 40 and 80 ms. Their sum is readableMs.
    long long before = spawned;
    for (const auto& [name, at] : marks) {
        run.stages.emplace_back(name, static_cast<double>(at - before) / 1e6);
        before = at;
    }
    // The memory has to be read after this wait and before end, because the figures in /proc are
    // gone once the child is reaped.
    drainFor(child, idle);
    run.rssKb = procKb(child.pid, "status", "VmRSS").value_or(0);
    run.privateKb = procKb(child.pid, "smaps_rollup", "Private_Clean").value_or(0) +
                    procKb(child.pid, "smaps_rollup", "Private_Dirty").value_or(0);
    end(child);
    return run;
}

// Takes a copy because it sorts. An even count averages the two middle values, so {4, 1, 3, 2}
// gives 2.5; seven runs give the fourth smallest. Empty input gives 0.
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Spread {
    double min = 0, median = 0, max = 0;
};

Spread spread(const std::vector<double>& v) {
    if (v.empty()) return {};
    return {*std::min_element(v.begin(), v.end()), median(v), *std::max_element(v.begin(), v.end())};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--bare") == 0) return bare(argc, argv);
    const bool quick = argc >= 2 && std::strcmp(argv[1], "--quick") == 0;
    const int runs = quick ? 1 : 7;
    const double idle = quick ? 0.5 : 3.0;

    // mkdtemp writes the final name over the X characters, so this has to be a writable array.
    char base[] = "/tmp/quillmar-window-start-XXXXXX";
    if (!mkdtemp(base)) return 1;
    const fs::path home(base);
    for (const char* d : {"config", "data", "cache", "state", "run", "home"}) fs::create_directories(home / d);
    // The XDG convention wants a runtime folder that only its owner can enter.
    fs::permissions(home / "run", fs::perms::owner_all, fs::perm_options::replace);

    quillmar::bench::Xvfb x = quillmar::bench::startXvfb();
    if (x.pid <= 0) {
        std::fprintf(stderr, "window_start: Xvfb did not start\n");
        fs::remove_all(home);
        return 1;
    }
    // This is the whole environment of both windows, so settings of the caller's session do not
    // reach them; only PATH and LANG are passed on, when set.
    std::vector<std::string> env{"XDG_CONFIG_HOME=" + (home / "config").string(),
                                 "XDG_DATA_HOME=" + (home / "data").string(),
                                 "XDG_CACHE_HOME=" + (home / "cache").string(),
                                 "XDG_STATE_HOME=" + (home / "state").string(),
                                 "XDG_RUNTIME_DIR=" + (home / "run").string(),
                                 "HOME=" + (home / "home").string(),
                                 "DISPLAY=" + x.display,
                                 "QT_QPA_PLATFORM=xcb",
                                 "QUILLMAR_START_MARKS=1"};
    if (const char* path = std::getenv("PATH")) env.push_back(std::string("PATH=") + path);
    if (const char* lang = std::getenv("LANG")) env.push_back(std::string("LANG=") + lang);

    // The link names the running executable whatever argv[0] holds, which gives spawn the real
    // path it needs.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string studio = QUILLMAR_STUDIO_EXE;

    std::vector<double> bareMs, studioMs, studioReadableMs, bareRss, studioRss, barePrivate, studioPrivate, bareLoad;
    std::vector<double> frameRatio, readableRatio, rssRatios;
    std::map<std::string, std::vector<double>> stageMs;
    std::vector<std::string> stageOrder;
    bool ok = true;
    for (int i = -1; i < runs && ok; ++i) {  // run -1 warms the caches and is not counted
        const auto b = once(self, {"--bare"}, env, idle, "bare window", "first-frame");
        const auto s = once(studio, {}, env, idle, "studio window", "readable");
        if (!b || !s) {
            ok = false;
            break;
        }
        if (i < 0 && !quick) {
            std::printf("first (cold) start, not counted: studio %.0f ms (readable %.0f ms), bare %.0f ms\n",
                        s->firstFrameMs, s->readableMs, b->firstFrameMs);
            continue;
        }
        studioReadableMs.push_back(s->readableMs);
        // A figure that could not be read is 0 and must not become a divisor.
        if (b->firstFrameMs > 0) {
            frameRatio.push_back(s->firstFrameMs / b->firstFrameMs);
            readableRatio.push_back(s->readableMs / b->firstFrameMs);
        }
        if (b->rssKb > 0) rssRatios.push_back(static_cast<double>(s->rssKb) / static_cast<double>(b->rssKb));
        bareMs.push_back(b->firstFrameMs);
        // The bare window's first stage ends at its "main" mark, so this is its loading time.
        if (!b->stages.empty()) bareLoad.push_back(b->stages.front().second);
        studioMs.push_back(s->firstFrameMs);
        bareRss.push_back(static_cast<double>(b->rssKb));
        studioRss.push_back(static_cast<double>(s->rssKb));
        barePrivate.push_back(static_cast<double>(b->privateKb));
        studioPrivate.push_back(static_cast<double>(s->privateKb));
        for (const auto& [name, ms] : s->stages) {
            // The map sorts by name; stageOrder keeps the order in which the marks first came, so
            // the table reads as a timeline.
            if (!stageMs.count(name)) stageOrder.push_back(name);
            stageMs[name].push_back(ms);
        }
    }
    // Comes before the test of ok, so a failed run also stops the display and deletes its folders.
    quillmar::bench::stop(x);
    fs::remove_all(home);
    if (!ok) return 1;

    const double sMs = median(studioMs), bMs = median(bareMs);
    const double sRss = median(studioRss), bRss = median(bareRss);
    std::printf("studio window start, stage by stage (median ms since the previous mark):\n");
    // Names the mark before the current row. It points into stageOrder, which must not change
    // during the loop.
    const char* spawnName = "spawn";
    for (const auto& name : stageOrder) {
        std::printf("  %-16s → %-16s %8.1f ms\n", spawnName, name.c_str(), median(stageMs[name]));
        spawnName = name.c_str();
    }
    std::printf("bare window: spawn → main %.1f ms (loading and linking its libraries), main → first frame %.1f ms\n",
                median(bareLoad), bMs - median(bareLoad));
    if (quick) {
        std::printf("started both windows once: studio %.0f ms (readable %.0f ms), %.0f MB; bare %.0f ms, %.0f MB\n",
                    sMs, median(studioReadableMs), sRss / 1024, bMs, bRss / 1024);
        return 0;
    }
    // These are medians of the ratios of the pairs, not ratios of the medians, so a slow spell
    // that hits both windows of a pair largely cancels out.
    const Spread frame = spread(frameRatio), readable = spread(readableRatio), rss = spread(rssRatios);
    std::printf("first painted frame    studio %7.0f ms   bare %6.0f ms   ratio min %.2f× median %.2f× max %.2f×  "
                "(goal ≤ %.0f×: %s)\n",
                sMs, bMs, frame.min, frame.median, frame.max, goal, frame.median <= goal ? "met" : "NOT MET");
    std::printf("first readable frame   studio %7.0f ms   bare %6.0f ms   ratio min %.2f× median %.2f× max %.2f×\n",
                median(studioReadableMs), bMs, readable.min, readable.median, readable.max);
    std::printf("idle resident memory   studio %7.0f MB   bare %6.0f MB   ratio min %.2f× median %.2f× max %.2f×  "
                "(goal ≤ %.0f×: %s)\n",
                sRss / 1024, bRss / 1024, rss.min, rss.median, rss.max, goal, rss.median <= goal ? "met" : "NOT MET");
    // Unlike the ratios above, this one divides the two medians; it prints 0 when the bare figure
    // is missing.
    std::printf("idle private memory    studio %7.0f MB   bare %6.0f MB   ratio %.2f×  (for information)\n",
                median(studioPrivate) / 1024, median(barePrivate) / 1024,
                median(barePrivate) > 0 ? median(studioPrivate) / median(barePrivate) : 0);
    std::printf("(%d alternated runs each; ms are medians, ratios are each studio run over the bare run before it; "
                "memory %.0f s after the readable frame)\n", runs, idle);
    return 0;
}
