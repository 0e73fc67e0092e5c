// Live-control round trips against a trivial echo server on the same kind of socket.
//
// The live-control server runs over a stage on a fake sound server, with this program's main thread
// running the event loop the requests are carried out on. Beside it an echo server answers on its own
// Unix-domain stream socket: one connection per request, one JSON line in, the same line back. A client
// thread makes N sequential round trips of {"action":"status"} to each and prints the requests per
// second, how many echo round trips one live round trip takes (goal: at most 2, a rate ratio live/echo of
// at least 0.5). It then sends requests of 1 MiB and 2 MiB to the
// live server, which reads each whole before refusing its extra key, and prints the ratio of their
// round-trip times (goal: at most 2.5, reading grows linearly).
//
// --quick makes a few round trips to prove the program still works; it checks no timings.
#include <QCoreApplication>
#include <QMetaObject>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "automation/LiveControl.h"
#include "platform/audio/fake/FakeAudio.h"
#include "platform/defaults/Defaults.h"
#include "platform/defaults/Folders.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "platform/ipc/Ipc.h"
#include "stage/Studio.h"

using namespace quillmar;
using automation::LiveControl;
namespace ipc = platform::ipc;
using Clock = std::chrono::steady_clock;

namespace {

// One request and its reply on a new connection, as the program's own client makes it.
std::string roundTrip(const std::string& path, const std::string& line) {
    const int fd = LiveControl::openSocket();
    ipc::Outcome address = ipc::Outcome::ok;
    while (ipc::connectPath(fd, path, address) == EAGAIN) std::this_thread::yield();
    LiveControl::writeAll(fd, line);
    const automation::LiveMessage reply = LiveControl::readMessage(fd, 30);
    ipc::closeDescriptor(fd);
    return *reply.text;
}

// Answers each connection with the line it sent, until `stop`.
void echo(int listener, const std::atomic<bool>& stop) {
    std::vector<char> buffer(1 << 16);
    while (!stop) {
        if (ipc::waitFor(listener, false, 50) != ipc::Ready::ready) continue;
        const int fd = ipc::acceptOne(listener);
        if (fd < 0) continue;
        std::string line;
        const double deadline = ipc::uptime() + 2;
        while (line.find('\n') == std::string::npos && ipc::uptime() < deadline) {
            if (ipc::waitFor(fd, false, 100) != ipc::Ready::ready) continue;
            const ssize_t n = ipc::receiveSome(fd, buffer.data(), buffer.size());
            if (n <= 0) break;
            line.append(buffer.data(), static_cast<std::size_t>(n));
        }
        try {
            LiveControl::writeAll(fd, line);
        } catch (...) {
        }
        ipc::closeDescriptor(fd);
    }
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int n = quick ? 5 : 2000;
    platform::installDefaults(std::make_shared<platform::MemoryDefaults>());
    QCoreApplication app(argc, argv);

    platform::TemporaryFolder folder("quillmar-bench-live");
    const std::string liveDir = (folder.path() / "l").string();
    const std::string echoPath = (folder.path() / "echo.sock").string();
    ::mkdir(liveDir.c_str(), 0700);
    ::setenv("QUILLMAR_SOCKET_DIR", liveDir.c_str(), 1);

    platform::FakeAudio server;
    platform::MemoryDefaults preferences;
    stage::StageEnvironment environment;
    environment.audio = &server;
    environment.timer = false;
    environment.mediaTime = [] { return 500.0; };
    environment.ownershipFolder = folder.path() / "ownership";
    stage::Studio studio(false, folder.path() / "stage", preferences, environment);
    LiveControl live;
    live.start(studio, false);

    const int echoListener = ipc::openStream();
    if (ipc::bindPath(echoListener, echoPath) != ipc::Outcome::ok || !ipc::listenOn(echoListener, 8)) {
        std::fprintf(stderr, "cannot start the echo server\n");
        return 1;
    }
    std::atomic<bool> stopEcho{false};
    std::thread echoThread(echo, echoListener, std::cref(stopEcho));

    int status = 0;
    std::thread client([&] {
        try {
            const std::string request = "{\"action\":\"status\"}\n";
            auto rate = [&](const std::string& path) {
                const auto start = Clock::now();
                for (int i = 0; i < n; ++i) roundTrip(path, request);
                return n / seconds(Clock::now() - start);
            };
            const double echoRate = rate(echoPath);
            const double liveRate = rate(live.socketPath());
            const double times = echoRate / liveRate;  // one live round trip in echo round trips
            std::printf("status round trips: live %.0f/s (%.1f µs), echo %.0f/s (%.1f µs): a live round trip takes "
                        "%.2f× the echo's, rate ratio live/echo %.3f (goal ≤ 2×, a rate ratio ≥ 0.5: %s)\n",
                        liveRate, 1e6 / liveRate, echoRate, 1e6 / echoRate, times, liveRate / echoRate,
                        times <= 2 ? "met" : "NOT MET");

            auto padded = [](std::size_t size) {
                const std::string head = "{\"action\":\"status\",\"pad\":\"";
                return head + std::string(size - head.size() - 2, 'x') + "\"}\n";
            };
            auto best = [&](const std::string& line) {
                double fastest = 1e9;
                for (int i = 0; i < (quick ? 1 : 9); ++i) {
                    const auto start = Clock::now();
                    const std::string reply = roundTrip(live.socketPath(), line);
                    fastest = std::min(fastest, seconds(Clock::now() - start));
                    if (reply.find("Unexpected command parameter") == std::string::npos) throw Failure(reply);
                }
                return fastest;
            };
            const double one = best(padded(1 << 20));
            const double two = best(padded(2 << 20));
            std::printf("large requests: 1 MiB %.2f ms, 2 MiB %.2f ms, ratio %.2f (goal <= 2.5)\n", one * 1e3,
                        two * 1e3, two / one);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "live_control: %s\n", error.what());
            status = 1;
        }
        QMetaObject::invokeMethod(&app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    });
    app.exec();
    client.join();
    stopEcho = true;
    echoThread.join();
    ipc::closeDescriptor(echoListener);
    live.stop();
    return status;
}
