#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "core/Json.h"
#include "platform/script/linux/Engine.h"
#include "platform/script/linux/Wire.h"

// The worker side: the program's own executable started with `wire::workerRole`. It is recognised
// before `main` (from the executable's initialisers, which glibc hands the argument vector), so every
// program that links the script layer, the studio and its tests alike, can be a worker without its
// `main` knowing.
namespace quillmar::platform::script {

namespace {

// A CPU-time allowance above any evaluation's running time, and the total after which a warm worker
// retires instead of taking another context.
constexpr rlim_t cpuHardSeconds = 3600;
constexpr double cpuRetireSeconds = 1800;

bool readAll(int fd, void* data, std::size_t size) {
    auto* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool sendFrame(int fd, std::string_view payload) {
    std::string head;
    wire::putLength(head, static_cast<std::uint32_t>(payload.size()));
    return writeAll(fd, head) && writeAll(fd, payload);
}

std::optional<std::string> readFrame(int fd) {
    unsigned char head[4];
    if (!readAll(fd, head, 4)) return std::nullopt;
    std::string payload(wire::length(head), '\0');
    if (!readAll(fd, payload.data(), payload.size())) return std::nullopt;
    return payload;
}

// The longest prefix of at most `cap` bytes that ends on a character boundary.
std::string shortened(std::string text, std::size_t cap) {
    if (text.size() <= cap) return text;
    std::size_t end = cap;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    text += "…";
    return text;
}

double cpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Lets the next evaluation use its allowance twice over in CPU time (the engine's collector runs on
// threads of its own), and no more.
void allowCpu(double allowance) {
    rlimit limit{};
    ::getrlimit(RLIMIT_CPU, &limit);
    const double wanted = cpuSeconds() + 2 * allowance + 5;
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, static_cast<rlim_t>(wanted) + 1);
    ::setrlimit(RLIMIT_CPU, &limit);
}

// The worker's private writable memory once the engine has started.
rlim_t reserved = 0;

// The "data" field of /proc/self/statm in bytes, or 0; safe in a signal handler.
rlim_t dataBytes() {
    char buffer[256];
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
        ::close(fd);
        if (n > 0) {
            buffer[n] = '\0';
            // size resident shared text lib data dt, in pages
            const char* p = buffer;
            for (int field = 0; field < 5 && p; ++field) {
                p = std::strchr(p, ' ');
                if (p) ++p;
            }
            if (p) {
                unsigned long long pages = 0;
                while (*p >= '0' && *p <= '9') pages = pages * 10 + static_cast<unsigned long long>(*p++ - '0');
                return static_cast<rlim_t>(pages * static_cast<unsigned long long>(::sysconf(_SC_PAGESIZE)));
            }
        }
    }
    return 0;
}

// The engine ends the process with a trap when an allocation fails. A crash with the private memory
// near its limit is that, and says so with its exit status; any other crash keeps its signal.
void crashed(int) {
    if (reserved > 0 && dataBytes() >= reserved + ScriptContext::memoryLimit / 4 * 3) ::_exit(wire::memoryExit);
}

void limit(int resource, rlim_t soft, rlim_t hard) {
    const rlimit value{soft, hard};
    if (::setrlimit(resource, &value) != 0) ::_exit(1);
}

void serve(int fd) {
    std::unique_ptr<Engine> engine;
    for (;;) {
        std::optional<std::string> frame = readFrame(fd);
        if (!frame || frame->empty()) return;
        const auto op = static_cast<wire::Op>((*frame)[0]);
        std::string_view body = std::string_view(*frame).substr(1);
        json::Value header = json::Value::object();
        std::string texts[3];
        bool haveText[3] = {false, false, false};
        if (op == wire::Op::open) {
            if (cpuSeconds() > cpuRetireSeconds) return;
            double allowance = 0;
            if (body.size() != sizeof allowance) return;
            std::memcpy(&allowance, body.data(), sizeof allowance);
            engine.reset();
            allowCpu(allowance);
            engine = std::make_unique<Engine>(ScriptContext::Allowance(allowance));
            header.set("ok", engine->ready());
        } else if (op == wire::Op::setString || op == wire::Op::setJson) {
            if (!engine || body.size() < 4) return;
            const std::uint32_t nameBytes = wire::length(reinterpret_cast<const unsigned char*>(body.data()));
            if (body.size() - 4 < nameBytes) return;
            const std::string_view name = body.substr(4, nameBytes);
            const std::string_view value = body.substr(4 + nameBytes);
            header.set("ok", op == wire::Op::setString ? engine->setString(name, value) : engine->setJson(name, value));
        } else if (op == wire::Op::evaluate) {
            if (!engine) return;
            const Evaluation e = engine->evaluate(body);
            using Status = Evaluation::Status;
            header.set("status", e.status == Status::value       ? "value"
                                 : e.status == Status::exception ? "exception"
                                                                 : "timedOut");
            const std::optional<std::string>* parts[3] = {&e.text, &e.exceptionText, &e.exceptionLine};
            const std::size_t caps[3] = {ScriptContext::textCap + 1, wire::exceptionCap, wire::lineCap};
            for (int i = 0; i < 3; ++i) {
                if (!*parts[i]) continue;
                // An over-long value is cut one byte past the cap, so the studio sees it is too long.
                texts[i] = i == 0 ? (*parts[i])->substr(0, caps[i]) : shortened(**parts[i], caps[i]);
                haveText[i] = true;
                header.set(std::string(wire::textKeys[i]), static_cast<std::int64_t>(texts[i].size()));
            }
        } else {
            return;
        }
        if (!sendFrame(fd, json::write(header))) return;
        for (int i = 0; i < 3; ++i)
            if (haveText[i] && !sendFrame(fd, texts[i])) return;
    }
}

void workerRole(int argc, char** argv, char**) {
    if (argc < 3 || wire::workerRole != argv[1]) return;
    // Never outlive the studio, even one that ended before this line.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (std::to_string(::getppid()) != argv[2]) ::_exit(0);
    limit(RLIMIT_CORE, 0, 0);
    limit(RLIMIT_CPU, cpuHardSeconds, cpuHardSeconds);
    // Before the engine, which keeps handlers it finds and passes on what it does not handle itself.
    struct sigaction action {};
    action.sa_handler = &crashed;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGTRAP, SIGABRT}) ::sigaction(signal, &action, nullptr);
    // The engine reserves some 66 GB of writable address space when it starts and never fills most of
    // it, so neither an address-space limit nor one on private writable memory can be set before it
    // starts. It starts here, before any script is read; what it then holds plus the limit is the most
    // private writable memory the worker may have.
    if (!Engine::start()) ::_exit(1);
    reserved = dataBytes();
    if (reserved == 0) ::_exit(1);
    limit(RLIMIT_DATA, reserved + ScriptContext::memoryLimit, reserved + ScriptContext::memoryLimit);
    serve(wire::workerDescriptor);
    ::_exit(0);
}

// glibc calls the executable's initialisers with (argc, argv, envp).
[[gnu::used, gnu::section(".init_array")]] void (*const recognise)(int, char**, char**) = &workerRole;

}  // namespace

// The studio side names the role through this, so linking the studio side links the worker side too.
const char* workerRoleArgument() { return wire::workerRole.data(); }

}  // namespace quillmar::platform::script
