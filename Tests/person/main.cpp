// The person-level suite's program: it starts its own X server (Xvfb picks a free display), keeps every
// folder the studio reads private (HOME too; the runtime folder is that of the test's own PipeWire graph,
// given by the graph launcher it runs under), registers the studio's parts as the program does and runs the tests inside the application's
// event loop, as the program runs, so that quitting from the window behaves as it does there.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Person.h"
#include "app/StudioParts.h"
#include "frame/StudioTypes.h"

using quillmar::person::Session;

namespace {

// Xvfb -displayfd writes the display number it chose to the pipe; answers its pid.
int startServer(std::string& display) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // A suite that crashes or is killed never reaches stopServer: the server goes with it, so it does
        // not hold the test runner's output open until the time limit.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(1);
        ::close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (pid < 0 || number.empty()) return -1;
    display = ":" + number;
    return pid;
}

void stopServer(int pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    auto& session = Session::shared();
    session.screens = QUILLMAR_PERSON_SCREENS;
    session.logs = QUILLMAR_PERSON_LOGS;
    const char* temporary = std::getenv("TMPDIR");
    std::string folder = std::string(temporary && *temporary == '/' ? temporary : "/tmp") + "/quillmar-person-XXXXXX";
    if (!::mkdtemp(folder.data())) return 1;
    session.root = folder;
    for (const char* name : {"home", "config", "data", "cache", "state"})
        std::filesystem::create_directories(session.root / name);
    ::setenv("HOME", (session.root / "home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (session.root / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (session.root / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (session.root / "cache").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (session.root / "state").c_str(), 1);
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        std::fprintf(stderr, "no XDG_RUNTIME_DIR: run under quillmar_test_graph\n");
        return 1;
    }
    session.xvfbPid = startServer(session.display);
    if (session.xvfbPid <= 0) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    ::setenv("DISPLAY", session.display.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("QUILLMAR_TEST", "1", 1);

    int status = 1;
    {
        QGuiApplication app(argc, argv);
        quillmar::frame::registerStudioTypes();
        quillmar::app::installStudioParts();
        QTimer::singleShot(0, [&] {
            status = RUN_ALL_TESTS();
            QCoreApplication::exit(status);
        });
        app.exec();
    }
    stopServer(session.xvfbPid);
    std::error_code ignored;
    std::filesystem::remove_all(session.root, ignored);
    return status;
}
