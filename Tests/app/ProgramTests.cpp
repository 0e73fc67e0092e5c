/*
 * Runs the built program as a child process to check its command line, and checks in process that
 * a blank project survives a file. The command-line tests remove the display variables, so a run
 * that tried to open a window would show up as a wrong status or stray output. runTool covers the
 * cases with readable output; runRefused spawns by hand because it needs a standard error that is
 * closed or broken.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/AtomicFile.h"
#include "core/Files3.h"
#include "document/Opus.h"
#include "platform/defaults/Folders.h"
#include "support/Tools.h"

using namespace quillmar;
using quillmar::testing::runTool;

namespace {

// The program without any way to reach a display: a GUI application would fail to start here.
std::vector<std::string> headless(std::vector<std::string> arguments) {
    std::vector<std::string> argv{"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", QUILLMAR_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

}  // namespace

TEST(Program, CommandLineRunsWithoutADisplayAndRefusesOnStandardErrorWithOne) {
    // No words: the usage text on standard output, status 0.
    const auto usage = runTool(headless({"--cli"}));
    ASSERT_TRUE(usage.started) << usage.err;
    EXPECT_EQ(usage.status, 0) << usage.err;
    // A search fixed at position 0 is a prefix test; the two escaped bytes are the UTF-8 middle
    // dot.
    EXPECT_EQ(usage.out.rfind("Velun Studio CLI \xC2\xB7 Linux\n", 0), 0u) << usage.out;
    EXPECT_EQ(usage.err, "");

    struct Case {
        const char* name;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"a word the dispatcher refuses", {"--cli", "frobnicate"}},
        {"more words", {"--cli", "frobnicate", "--audio"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = runTool(headless(c.arguments));
        ASSERT_TRUE(run.started) << run.err;
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, usage.out);  // the usage text is the refusal
        EXPECT_EQ(run.err.find("display"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("qt.qpa"), std::string::npos) << run.err;
    }
}

// Runs the program with `--cli frobnicate`, standard output on /dev/null and standard error as `errFd`
// (closed when -1), without display variables. The exit status, or -1 when a signal ended it.
static int runRefused(int errFd) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        // The equals sign belongs to the match, so variables whose names merely begin alike are
        // kept.
        const std::string entry(*e);
        if (entry.starts_with("DISPLAY=") || entry.starts_with("WAYLAND_DISPLAY=") ||
            entry.starts_with("QT_QPA_PLATFORM=")) {
            continue;
        }
        env.push_back(entry);
    }
    // Holds pointers into the strings of env, so it is built once env has stopped growing.
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = QUILLMAR_PROGRAM, cli = "--cli", word = "frobnicate";
    char* argv[] = {program.data(), cli.data(), word.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (errFd >= 0) {
        // The actions run in the child, which leaves the test's own standard error untouched.
        posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
    } else {
        posix_spawn_file_actions_addclose(&actions, STDERR_FILENO);
    }
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // Kept apart from -1, so a program that did not start is not mistaken for one ended by a
    // signal.
    if (spawned != 0) return -2;
    int status = 0;
    // An interrupted wait is retried; otherwise status would be read before the child had ended.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Program, CommandLineFailureExitsWithOneEvenWhenStandardErrorCannotBeWritten) {
    EXPECT_EQ(runRefused(-1), 1) << "standard error closed";

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Must come before the spawn: a child that inherited the read end would keep the pipe whole.
    close(fds[0]);  // nobody reads: the write fails (and must not end the program by SIGPIPE)
    EXPECT_EQ(runRefused(fds[1]), 1) << "standard error a broken pipe";
    close(fds[1]);
}

TEST(Program, BlankProjectSurvivesAFileRoundTrip) {
    platform::TemporaryFolder folder("quillmar-test");
    const auto file = folder.path() / "project.json";
    const document::Opus blank;
    const Bytes written = blank.data3();
    AtomicFile::write(file, written.view(), 0600);
    const document::Opus project = document::Opus::read(Files3::read(file));
    // Compared as a whole first; the checks below pin the defaults, which a round trip alone would
    // not notice changing.
    EXPECT_EQ(project, blank);
    EXPECT_EQ(project.title, "未命名作品");
    EXPECT_EQ(project.bars->size(), 8u);
    EXPECT_EQ(project.parts->size(), 1u);
    EXPECT_EQ(project.length(), 32);
}
