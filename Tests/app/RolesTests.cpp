// The studio and the audio companion start as real processes on the offscreen platform and keep running
// until stopped, their windows loaded without a single warning (any warning ends the process here).
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "support/Tools.h"

using quillmar::testing::TempFolder;

namespace {

// Starts the program with its own home and runtime folders and warnings made fatal.
pid_t start(const TempFolder& home, const std::vector<std::string>& arguments) {
    std::filesystem::create_directories(home.path() / "run");
    std::filesystem::permissions(home.path() / "run", std::filesystem::perms::owner_all);
    std::vector<std::string> argv{"env",
                                  "-u",
                                  "DISPLAY",
                                  "-u",
                                  "WAYLAND_DISPLAY",
                                  "HOME=" + home.path().string(),
                                  "XDG_CONFIG_HOME=" + home.file("config"),
                                  "XDG_DATA_HOME=" + home.file("data"),
                                  "XDG_CACHE_HOME=" + home.file("cache"),
                                  "XDG_RUNTIME_DIR=" + home.file("run"),
                                  "QT_QPA_PLATFORM=offscreen",
                                  "QT_FATAL_WARNINGS=1",
                                  QUILLMAR_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return quillmar::testing::startTool(argv);
}

}  // namespace

TEST(Program, StudioAndCompanionStartAndRunUntilStopped) {
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {"--audio"}, {"--CLI"}}) {
        SCOPED_TRACE(arguments.empty() ? std::string("studio") : arguments[0]);
        TempFolder home;
        const pid_t pid = start(home, arguments);
        int status = 0;
        pid_t ended = 0;
        for (int i = 0; i < 40 && ended == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ended = waitpid(pid, &status, WNOHANG);
        }
        EXPECT_EQ(ended, 0) << "ended early, status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status));
        if (ended == 0) {
            kill(pid, SIGTERM);
            waitpid(pid, &status, 0);
        }
    }
}
