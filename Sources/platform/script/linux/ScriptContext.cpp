#include "platform/script/ScriptContext.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <variant>
#include <vector>

#include "core/Failure.h"
#include "core/Json.h"
#include "platform/script/linux/Wire.h"

extern char** environ;

namespace quillmar::platform::script {

const char* workerRoleArgument();

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Beyond its allowance, the time a worker is given to report its own watchdog's time-out before it is
// killed; and the time a worker has to start and make a context.
constexpr auto grace = std::chrono::milliseconds(500);
constexpr auto startAllowance = std::chrono::seconds(10);
// How often a wait looks at the caller's stop request.
constexpr int pollMilliseconds = 50;
// Warm workers kept for the next contexts, and the most resident memory one may keep from its last
// context (a heap grown large is not carried into the next).
constexpr std::size_t keptWorkers = 2;
constexpr std::size_t keptResident = 256u << 20;

struct Worker {
    pid_t pid = -1;
    int fd = -1;
};

// Kills a worker and reaps it; its exit as `waitpid` saw it.
int end(Worker& w, bool kill) {
    int status = 0;
    if (w.pid > 0) {
        if (kill) ::kill(w.pid, SIGKILL);
        while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (w.fd >= 0) ::close(w.fd);
    w = Worker{};
    return status;
}

// Every worker is started from this one thread, which lives as long as the process: a worker asks to be
// killed when the thread that started it ends, and no caller's thread can promise to stay.
class Spawner {
public:
    static Spawner& shared() {
        static Spawner* spawner = new Spawner;  // never destroyed: workers outlive static destruction
        return *spawner;
    }

    Worker start() {
        std::packaged_task<Worker()> task(&Spawner::spawn);
        std::future<Worker> done = task.get_future();
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        wake_.notify_one();
        return done.get();
    }

private:
    Spawner() {
        std::thread([this] { run(); }).detach();
    }

    void run() {
        for (;;) {
            std::packaged_task<Worker()> task;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return !tasks_.empty(); });
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
        }
    }

    static Worker spawn() {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return {};
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&files, pair[1], wire::workerDescriptor);
        posix_spawn_file_actions_addclosefrom_np(&files, wire::workerDescriptor + 1);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        const std::string parent = std::to_string(::getpid());
        char name[] = "quillmar";
        char* argv[] = {name, const_cast<char*>(workerRoleArgument()), const_cast<char*>(parent.c_str()), nullptr};
        Worker w;
        const int failed = ::posix_spawn(&w.pid, "/proc/self/exe", &files, &attributes, argv, environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&files);
        ::close(pair[1]);
        if (failed != 0) {
            ::close(pair[0]);
            return {};
        }
        w.fd = pair[0];
        ::fcntl(w.fd, F_SETFL, ::fcntl(w.fd, F_GETFL) | O_NONBLOCK);
        return w;
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<Worker()>> tasks_;
};

class Pool {
public:
    // Never destroyed, like the spawner: a thread may still be evaluating as the process exits. The warm
    // workers end with the spawner's thread, at exit.
    static Pool& shared() {
        static Pool* pool = new Pool;
        return *pool;
    }

    // A warm worker when there is one, else a new one; `fresh` skips the warm ones.
    Worker take(bool fresh) {
        if (!fresh) {
            std::lock_guard lock(mutex_);
            if (!idle_.empty()) {
                Worker w = idle_.back();
                idle_.pop_back();
                return w;
            }
        }
        return Spawner::shared().start();
    }

    void give(Worker w) {
        {
            std::lock_guard lock(mutex_);
            if (idle_.size() < keptWorkers) {
                idle_.push_back(w);
                return;
            }
        }
        end(w, true);
    }

private:
    std::mutex mutex_;
    std::vector<Worker> idle_;
};

enum class Wait { ok, expired, stopped, closed, memory, failed };

// The resident memory of a process in bytes, or 0.
std::size_t resident(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/statm", static_cast<int>(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char buffer[128];
    const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (n <= 0) return 0;
    buffer[n] = '\0';
    unsigned long long size = 0, pages = 0;
    if (std::sscanf(buffer, "%llu %llu", &size, &pages) != 2) return 0;
    return static_cast<std::size_t>(pages) * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Waits for the worker's socket. The worker's own limit on private memory leaves out what lands in the
// engine's reservations, so its resident memory is watched here as well.
Wait await(int fd, pid_t pid, bool writable, Clock::time_point deadline, const std::stop_token& stop,
           const ScriptContext::Now& now) {
    for (;;) {
        if (stop.stop_requested()) return Wait::stopped;
        if (resident(pid) > ScriptContext::memoryLimit) return Wait::memory;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now()).count();
        if (left <= 0) return Wait::expired;
        pollfd p{fd, static_cast<short>(writable ? POLLOUT : POLLIN), 0};
        const int n = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, pollMilliseconds)));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Wait::failed;
        if (n > 0) return Wait::ok;
    }
}

Wait sendAll(int fd, pid_t pid, std::string_view data, Clock::time_point deadline, const std::stop_token& stop,
            const ScriptContext::Now& now) {
    while (!data.empty()) {
        const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n > 0) {
            data.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (const Wait w = await(fd, pid, true, deadline, stop, now); w != Wait::ok) return w;
            continue;
        }
        return Wait::closed;
    }
    return Wait::ok;
}

Wait receiveAll(int fd, pid_t pid, char* data, std::size_t size, Clock::time_point deadline, const std::stop_token& stop,
               const ScriptContext::Now& now) {
    while (size > 0) {
        const ssize_t n = ::recv(fd, data, size, 0);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (n == 0) return Wait::closed;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (const Wait w = await(fd, pid, false, deadline, stop, now); w != Wait::ok) return w;
            continue;
        }
        return Wait::closed;
    }
    return Wait::ok;
}

std::string request(wire::Op op, std::string_view name, std::string_view body) {
    std::string frame;
    const bool named = op == wire::Op::setString || op == wire::Op::setJson;
    const std::size_t size = 1 + (named ? 4 + name.size() : 0) + body.size();
    frame.reserve(4 + size);
    wire::putLength(frame, static_cast<std::uint32_t>(size));
    frame.push_back(static_cast<char>(op));
    if (named) {
        wire::putLength(frame, static_cast<std::uint32_t>(name.size()));
        frame.append(name);
    }
    frame.append(body);
    return frame;
}

}  // namespace

struct ScriptContext::State {
    double allowance = 0;
    std::stop_token stop;
    ScriptContext::Now now;
    Worker worker;
    bool ready = false;

    // What ended an exchange that did not complete; the worker is gone afterwards.
    Evaluation lost(Wait why) {
        Evaluation e;
        if (why == Wait::expired || why == Wait::stopped) {
            end(worker, true);
            e.status = Evaluation::Status::timedOut;
        } else if (why == Wait::memory) {
            end(worker, true);
            e.status = Evaluation::Status::outOfMemory;
        } else if (why == Wait::closed) {
            // It ended on its own: find out how.
            ::kill(worker.pid, SIGKILL);
            const int status = end(worker, false);
            if (WIFEXITED(status) && WEXITSTATUS(status) == wire::memoryExit)
                e.status = Evaluation::Status::outOfMemory;
            else if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)
                e.status = Evaluation::Status::timedOut;
            else
                e.status = Evaluation::Status::failed;
        } else {
            end(worker, true);
            e.status = Evaluation::Status::failed;
        }
        ready = false;
        return e;
    }

    // One request and its answer's header (and texts), or why there is none.
    struct Answer {
        std::string status;
        bool ok = false;
        std::optional<std::string> texts[3];
        bool oversize = false;
    };
    std::variant<Answer, Evaluation> exchange(const std::string& frame, Clock::time_point deadline) {
        if (worker.fd < 0) {
            Evaluation e;
            e.status = Evaluation::Status::failed;
            return e;
        }
        if (const Wait w = sendAll(worker.fd, worker.pid, frame, deadline, stop, now); w != Wait::ok) return lost(w);
        Answer answer;
        std::string header;
        if (const Wait w = receiveFrame(header, wire::headerCap, deadline); w != Wait::ok) return lost(w);
        json::Value parsed;
        try {
            json::Limits limits;
            limits.values = 8;
            limits.members = 4;
            limits.depth = 2;
            limits.uniqueKeys = true;
            parsed = json::parse(header, limits);
        } catch (const std::exception&) {
            return lost(Wait::failed);
        }
        if (parsed.kind() != json::Value::Kind::object) return lost(Wait::failed);
        if (const json::Value* ok = parsed.find("ok"); ok && ok->kind() == json::Value::Kind::boolean)
            answer.ok = ok->boolean();
        if (const json::Value* status = parsed.find("status"); status && status->kind() == json::Value::Kind::string)
            answer.status = std::string(status->string());
        const std::size_t caps[3] = {textCap + 1, wire::exceptionCap + 4, wire::lineCap + 4};
        for (int i = 0; i < 3; ++i) {
            const json::Value* size = parsed.find(wire::textKeys[i]);
            if (!size) continue;
            if (size->kind() != json::Value::Kind::integer || size->integer() < 0 ||
                static_cast<std::uint64_t>(size->integer()) > caps[i])
                return lost(Wait::failed);
            std::string text;
            if (const Wait w = receiveFrame(text, caps[i], deadline); w != Wait::ok) return lost(w);
            if (text.size() != static_cast<std::size_t>(size->integer())) return lost(Wait::failed);
            if (i == 0 && text.size() > textCap) {
                answer.oversize = true;
                continue;
            }
            answer.texts[i] = std::move(text);
        }
        return answer;
    }

    // A whole frame of at most `cap` bytes; a longer one is a worker out of turn.
    Wait receiveFrame(std::string& out, std::size_t cap, Clock::time_point deadline) {
        char head[4];
        if (const Wait w = receiveAll(worker.fd, worker.pid, head, 4, deadline, stop, now); w != Wait::ok) return w;
        const std::uint32_t size = wire::length(reinterpret_cast<const unsigned char*>(head));
        if (size > cap) return Wait::failed;
        out.assign(size, '\0');
        return receiveAll(worker.fd, worker.pid, out.data(), size, deadline, stop, now);
    }

    bool acknowledged(const std::string& frame, Clock::time_point deadline) {
        auto answer = exchange(frame, deadline);
        const Answer* a = std::get_if<Answer>(&answer);
        return a && a->ok;
    }

    Clock::time_point deadline(std::chrono::duration<double> allowed) const {
        return now() + std::chrono::duration_cast<Clock::duration>(allowed);
    }
};

ScriptContext::ScriptContext(Allowance allowance, std::stop_token stop, Now now) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.allowance = std::max(0.0, allowance.count());
    s.stop = std::move(stop);
    s.now = now ? std::move(now) : Now([] { return Clock::now(); });
    std::string open(sizeof s.allowance, '\0');
    std::memcpy(open.data(), &s.allowance, sizeof s.allowance);
    const std::string frame = request(wire::Op::open, {}, open);
    // A warm worker may have ended meanwhile (or retired): then once more with a fresh one.
    for (bool fresh : {false, true}) {
        s.worker = Pool::shared().take(fresh);
        s.ready = s.acknowledged(frame, s.deadline(startAllowance));
        if (s.ready || s.stop.stop_requested()) break;
        if (s.worker.pid > 0) end(s.worker, true);
    }
}

ScriptContext::~ScriptContext() {
    State& s = *state_;
    if (s.worker.pid > 0 && s.ready && resident(s.worker.pid) <= keptResident) Pool::shared().give(s.worker);
    else if (s.worker.pid > 0) end(s.worker, true);
}

bool ScriptContext::ready() const noexcept { return state_->ready; }

bool ScriptContext::setString(std::string_view name, std::string_view text) {
    State& s = *state_;
    if (!s.ready) return false;
    return s.acknowledged(request(wire::Op::setString, name, text), s.deadline(s.allowance * 1s + grace));
}

bool ScriptContext::setJson(std::string_view name, std::string_view json) {
    State& s = *state_;
    if (!s.ready) return false;
    return s.acknowledged(request(wire::Op::setJson, name, json), s.deadline(s.allowance * 1s + grace));
}

Evaluation ScriptContext::evaluate(std::string_view source) {
    State& s = *state_;
    Evaluation result;
    if (!s.ready) {
        result.status = Evaluation::Status::exception;
        return result;
    }
    auto answer = s.exchange(request(wire::Op::evaluate, {}, source), s.deadline(s.allowance * 1s + grace));
    if (Evaluation* lost = std::get_if<Evaluation>(&answer)) return *lost;
    State::Answer& a = std::get<State::Answer>(answer);
    const std::string_view word = a.status;
    if (word == "value") {
        result.status = Evaluation::Status::value;
    } else if (word == "exception") {
        result.status = Evaluation::Status::exception;
    } else if (word == "timedOut") {
        result.status = Evaluation::Status::timedOut;
        return result;
    } else {
        return s.lost(Wait::failed);
    }
    result.text = std::move(a.texts[0]);
    result.exceptionText = std::move(a.texts[1]);
    result.exceptionLine = std::move(a.texts[2]);
    // The engine's own words for an allocation it could not make.
    // A worker that reached its limit keeps what it holds: it is not used again.
    if (result.status == Evaluation::Status::exception && result.exceptionText == "RangeError: Out of memory")
        return s.lost(Wait::memory);
    return result;
}

}  // namespace quillmar::platform::script
