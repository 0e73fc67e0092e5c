#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>
#include <stop_token>
#include <string>
#include <thread>

#include "platform/script/ScriptContext.h"

using namespace quillmar::platform::script;
using namespace std::chrono_literals;
using Status = Evaluation::Status;

extern char** environ;

TEST(ScriptContext, EvaluatesAndReportsExceptions) {
    ScriptContext context(5s);
    ASSERT_TRUE(context.ready());
    const Evaluation sum = context.evaluate("String(1 + 2)");
    EXPECT_EQ(sum.status, Status::value);
    EXPECT_EQ(sum.text, "3");
    EXPECT_FALSE(context.evaluate("42").text);

    const Evaluation thrown = context.evaluate("\n\nthrow new TypeError('bad');");
    EXPECT_EQ(thrown.status, Status::exception);
    EXPECT_EQ(thrown.exceptionText, "TypeError: bad");
    EXPECT_EQ(thrown.exceptionLine, "3");

    const Evaluation plain = context.evaluate("throw 'words';");
    EXPECT_EQ(plain.exceptionText, "words");
    EXPECT_EQ(plain.exceptionLine, "undefined");

    // An exception whose conversion itself throws has no text.
    const Evaluation opaque = context.evaluate("throw {toString() { throw 1; }, line: 7};");
    EXPECT_FALSE(opaque.exceptionText);
    EXPECT_EQ(opaque.exceptionLine, "7");
}

TEST(ScriptContext, TextsKeepEveryCharacter) {
    ScriptContext context(5s);
    const std::string title("a\0b 乐 \xF0\x9F\x8E\xB5", 12);
    ASSERT_TRUE(context.setString("title", title));
    EXPECT_EQ(context.evaluate("String(title.length)").text, "8");
    EXPECT_EQ(context.evaluate("title").text, title);
    // Broken sequences become U+FFFD, one each.
    ASSERT_TRUE(context.setString("broken", std::string("x\xC3\xff\xE4\xB8", 5)));
    EXPECT_EQ(context.evaluate("broken").text, "x\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    // A lone surrogate made in JavaScript comes back as U+FFFD.
    EXPECT_EQ(context.evaluate("'\\uD800z'").text, "\xEF\xBF\xBDz");
    EXPECT_EQ(context.evaluate(std::string("'\0'.length + ''", 15)).text, "1");

    // Any name a global can have, the empty one too.
    ASSERT_TRUE(context.setString("", "nameless"));
    EXPECT_EQ(context.evaluate("globalThis['']").text, "nameless");
    ASSERT_TRUE(context.setJson("data", R"({"a":[1,2,{"b":"乐"}]})"));
    EXPECT_EQ(context.evaluate("data.a[2].b").text, "乐");
    EXPECT_FALSE(context.setJson("bad", "{nope"));
}

TEST(ScriptContext, NothingReachesOutside) {
    ScriptContext context(5s);
    const Evaluation globals = context.evaluate(
        "[typeof print, typeof readFile, typeof load, typeof setTimeout, typeof fetch, typeof XMLHttpRequest,"
        " typeof require, typeof console.log].join(',')");
    EXPECT_EQ(globals.text, "undefined,undefined,undefined,undefined,undefined,undefined,undefined,function");
    EXPECT_TRUE(context.evaluate("console.log('quiet'); console.error('quiet');").ok());
}

namespace {

// A clock for a context's own waits that moves only when the test moves it, and counts how often the
// context looked at it: the context looks once per wait of at most 50 ms while an evaluation runs.
class TestClock {
public:
    ScriptContext::Now now() {
        return [this] {
            std::lock_guard guard(lock_);
            ++reads_;
            changed_.notify_all();
            return time_;
        };
    }
    void advance(std::chrono::duration<double> by) {
        std::lock_guard guard(lock_);
        time_ += std::chrono::duration_cast<std::chrono::steady_clock::duration>(by);
    }
    int reads() {
        std::lock_guard guard(lock_);
        return reads_;
    }
    // Returns once the context has looked `n` more times.
    void looked(int n) {
        std::unique_lock guard(lock_);
        const int until = reads_ + n;
        changed_.wait(guard, [&] { return reads_ >= until; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::chrono::steady_clock::time_point time_{std::chrono::hours(1)};
    int reads_ = 0;
};

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

// The worker's own watchdog ends plain loops at the allowance: this side's clock stands still, so it
// never gives up on the worker, and the context goes on.
TEST(ScriptContext, TheTimeLimitEndsLoopsAndTheContextGoesOn) {
    TestClock clock;
    ScriptContext context(200ms, {}, clock.now());
    for (const char* loop : {"while (true) {}", "function f() { for (;;) {} } f();",
                             "try { while (true) {} } catch (e) {} 'escaped'"}) {
        const auto start = std::chrono::steady_clock::now();
        const Evaluation e = context.evaluate(loop);
        EXPECT_EQ(e.status, Status::timedOut) << loop;
        EXPECT_GE(seconds(start), 0.199) << loop;  // not before its allowance
        EXPECT_FALSE(e.text);
        EXPECT_FALSE(e.exceptionText);
        EXPECT_TRUE(context.ready()) << loop;
    }
    EXPECT_EQ(context.evaluate("'after'").text, "after");
    // An allowance of several watchdog slices is watched to its end too.
    ScriptContext longer(700ms, {}, clock.now());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(longer.evaluate("while (true) {}").status, Status::timedOut);
    EXPECT_GE(seconds(start), 0.699);
    EXPECT_TRUE(longer.ready());
    // Each evaluation has its own allowance: three short ones in a row together outlast one allowance. Each
    // keeps well inside it, so a busy machine that holds the thread back a while does not end one.
    ScriptContext roomy(1000ms, {}, clock.now());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(roomy.evaluate("const end" + std::to_string(i) + " = Date.now() + 400; while (Date.now() < end" +
                                   std::to_string(i) + ") {}")
                        .ok());
}

// What the watchdog cannot end is ended on this side's clock: not before the allowance and its grace
// have passed on it, and at the first look after.
TEST(ScriptContext, WhatTheWatchdogCannotEndEndsAtTheDeadline) {
    for (const char* source : {"(function f(){Promise.resolve().then(f)})();",
                               "new WebAssembly.Instance(new WebAssembly.Module(new Uint8Array([0,97,115,109,1,0,0,0,1,4,"
                               "1,96,0,0,3,2,1,0,7,5,1,1,102,0,0,10,9,1,7,0,3,64,12,0,11,11]))).exports.f()"}) {
        SCOPED_TRACE(source);
        TestClock clock;
        ScriptContext context(1s, {}, clock.now());
        ASSERT_TRUE(context.ready());
        std::atomic<bool> done{false};
        Evaluation e;
        std::jthread evaluating([&] {
            e = context.evaluate(source);
            done = true;
        });
        clock.looked(5);
        clock.advance(1400ms);  // the allowance and most of the grace
        clock.looked(5);
        EXPECT_FALSE(done);
        clock.advance(200ms);
        const int past = clock.reads();
        evaluating.join();
        EXPECT_LE(clock.reads() - past, 2);
        EXPECT_EQ(e.status, Status::timedOut);
        EXPECT_FALSE(e.text);
        EXPECT_FALSE(context.ready());  // the worker was killed with it
    }
}

// A stop request kills the worker at once, even in what the watchdog cannot end; the clock stands
// still, so nothing else could have ended it.
TEST(ScriptContext, AStopRequestEndsTheEvaluation) {
    for (const char* source : {"while (true) {}", "(function f(){Promise.resolve().then(f)})();"}) {
        SCOPED_TRACE(source);
        TestClock clock;
        std::stop_source stop;
        ScriptContext context(60s, stop.get_token(), clock.now());
        Evaluation e;
        std::jthread evaluating([&] { e = context.evaluate(source); });
        clock.looked(3);
        const int asked = clock.reads();
        stop.request_stop();
        evaluating.join();
        EXPECT_LE(clock.reads() - asked, 2);
        EXPECT_EQ(e.status, Status::timedOut);
        EXPECT_FALSE(context.ready());
    }
}

TEST(ScriptContext, ThreadsRunTheirOwnContexts) {
    Evaluation looping, normal;
    {
        std::jthread a([&] {
            ScriptContext context(300ms);
            looping = context.evaluate("for (;;) {}");
        });
        std::jthread b([&] {
            ScriptContext context(30s);
            normal = context.evaluate("let s = 0; for (let i = 0; i < 1000000; i++) s += i; String(s)");
        });
    }
    EXPECT_EQ(looping.status, Status::timedOut);
    EXPECT_EQ(normal.status, Status::value);
    EXPECT_EQ(normal.text, "499999500000");
}

namespace {

// The script workers whose parent is `parent`.
std::vector<pid_t> workersOf(pid_t parent) {
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream cmdline(entry.path() / "cmdline");
        std::string words((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
        if (words.find("--quillmar-script-worker") == std::string::npos) continue;
        std::ifstream status(entry.path() / "status");
        std::string line;
        while (std::getline(status, line))
            if (line.starts_with("PPid:") && std::stoi(line.substr(5)) == parent) found.push_back(std::stoi(name));
    }
    return found;
}

bool alive(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("State:")) return line.find('Z') == std::string::npos;
    return false;
}

// A WebAssembly function that loops for good: (func (loop (br 0))).
constexpr const char* wasmLoop =
    "new WebAssembly.Instance(new WebAssembly.Module(new Uint8Array([0,97,115,109,1,0,0,0,1,4,1,96,0,0,3,2,1,0,"
    "7,5,1,1,102,0,0,10,9,1,7,0,3,64,12,0,11,11]))).exports.f()";

}  // namespace

// What would take the program's memory ends with the worker at its limit, well inside an allowance that
// would have said "timed out", and the next context works as before.
TEST(ScriptWorker, HostileScriptsEndWithinTheirLimits) {
    for (const char* source : {"var a = []; for (;;) a.push(new Array(1e5).fill(1.5));",
                               "var s = []; for (;;) s.push('x'.repeat(1e6) + Math.random());",
                               "var x = 'x'; for (;;) x += x;"}) {
        SCOPED_TRACE(source);
        ScriptContext context(60s);
        ASSERT_TRUE(context.ready());
        const Evaluation e = context.evaluate(source);
        EXPECT_EQ(e.status, Status::outOfMemory);
        EXPECT_FALSE(e.text);
        EXPECT_FALSE(e.exceptionText);
        ScriptContext next(5s);
        EXPECT_EQ(next.evaluate("String(6 * 7)").text, "42");
    }
    // What ends with the worker at its deadline leaves the next context working too.
    {
        ScriptContext looping(300ms);
        EXPECT_EQ(looping.evaluate(wasmLoop).status, Status::timedOut);
        ScriptContext next(5s);
        EXPECT_EQ(next.evaluate("String(6 * 7)").text, "42");
    }
    // Deep recursion is the engine's own error, and the context goes on.
    ScriptContext context(5s);
    const Evaluation deep = context.evaluate("function r() { return r() + 1; } r()");
    EXPECT_EQ(deep.status, Status::exception);
    EXPECT_EQ(deep.exceptionText, "RangeError: Maximum call stack size exceeded.");
    EXPECT_EQ(context.evaluate("'after'").text, "after");
}

TEST(ScriptWorker, AKilledWorkerTakesItsContextWithIt) {
    ScriptContext context(300ms);
    ASSERT_TRUE(context.setString("kept", "yes"));
    EXPECT_EQ(context.evaluate("(function f(){Promise.resolve().then(f)})();").status, Status::timedOut);
    EXPECT_FALSE(context.ready());
    EXPECT_FALSE(context.setString("more", "no"));
    EXPECT_EQ(context.evaluate("kept").status, Status::exception);
}

TEST(ScriptWorker, TextsPastTheCapAreNoText) {
    ScriptContext context(20s);
    const Evaluation flood = context.evaluate("'x'.repeat(" + std::to_string(ScriptContext::textCap + 1) + ")");
    EXPECT_EQ(flood.status, Status::value);
    EXPECT_FALSE(flood.text);
    const Evaluation full = context.evaluate("'y'.repeat(" + std::to_string(ScriptContext::textCap) + ")");
    ASSERT_TRUE(full.text);
    EXPECT_EQ(full.text->size(), ScriptContext::textCap);
    // A huge exception text comes back shortened, not whole.
    const Evaluation thrown = context.evaluate("throw 'e'.repeat(1e7)");
    ASSERT_TRUE(thrown.exceptionText);
    EXPECT_LT(thrown.exceptionText->size(), 5000u);
}

TEST(ScriptWorker, WarmWorkersServeLaterContexts) {
    pid_t first = 0;
    {
        ScriptContext context(5s);
        ASSERT_TRUE(context.setString("left", "behind"));
        const auto workers = workersOf(::getpid());
        ASSERT_FALSE(workers.empty());
        first = workers.front();
    }
    ScriptContext again(5s);
    // A fresh context in the same worker: nothing of the last one is left.
    EXPECT_EQ(again.evaluate("typeof left").text, "undefined");
    const auto workers = workersOf(::getpid());
    EXPECT_NE(std::find(workers.begin(), workers.end(), first), workers.end());
    EXPECT_LE(workers.size(), 3u);
}

TEST(ScriptWorker, AWorkerThatGrewLargeIsNotKept) {
    std::vector<pid_t> before = workersOf(::getpid());
    pid_t grown = 0;
    {
        ScriptContext context(20s);
        ASSERT_TRUE(context.evaluate("var big = new Array(6e7).fill(1.5); 'x'").ok());
        for (pid_t pid : workersOf(::getpid()))
            if (std::find(before.begin(), before.end(), pid) == before.end()) grown = pid;
        if (!grown) {
            // It was a warm one: the one whose memory grew.
            for (pid_t pid : workersOf(::getpid())) {
                std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
                long size = 0, resident = 0;
                statm >> size >> resident;
                if (resident * ::sysconf(_SC_PAGESIZE) > (256l << 20)) grown = pid;
            }
        }
        ASSERT_NE(grown, 0);
    }
    EXPECT_FALSE(alive(grown));
}

// The child half of the next test, run in a process of its own.
TEST(ScriptWorker, DISABLED_HoldAWorker) {
    ScriptContext context(60s);
    ASSERT_TRUE(context.ready());
    std::printf("worker %d\n", workersOf(::getpid()).front());
    std::fflush(stdout);
    context.evaluate("while (true) {}");
}

TEST(ScriptWorker, NoWorkerOutlivesTheProgram) {
    int out[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, out[1], 1);
    char self[] = "platform_script_tests";
    char filter[] = "--gtest_filter=ScriptWorker.DISABLED_HoldAWorker";
    char disabled[] = "--gtest_also_run_disabled_tests";
    char* argv[] = {self, filter, disabled, nullptr};
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, "/proc/self/exe", &files, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&files);
    ::close(out[1]);
    std::string text;
    char buffer[256];
    while (text.find("worker ") == std::string::npos || text.find('\n', text.find("worker ")) == std::string::npos) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        ASSERT_GT(n, 0) << text;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    const pid_t worker = std::stoi(text.substr(text.find("worker ") + 7));
    const int watched = static_cast<int>(::syscall(SYS_pidfd_open, worker, 0));
    ASSERT_GE(watched, 0);
    ASSERT_TRUE(alive(worker));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The worker's end is the event: its process descriptor turns readable when it exits. The minute is
    // only there so that a worker left running fails the test instead of holding it.
    pollfd ended{watched, POLLIN, 0};
    EXPECT_EQ(::poll(&ended, 1, 60'000), 1);
    ::close(watched);
    EXPECT_FALSE(alive(worker));
}
