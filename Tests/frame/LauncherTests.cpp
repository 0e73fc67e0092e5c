/*
 * Runs Launcher::main against a recording set of roles and checks which role each argument list
 * and bundle key leads to. main receives the arguments, a bundle with fixed keys and the roles
 * object; it calls back into the roles, and the tests then read what was recorded there. The order
 * of the recorded calls matters, because the installer is asked before the studio opens. Two
 * further tests give writeFailure real descriptors, and the last one lets main act on an
 * installation laid out on disk.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "core/Failure.h"
#include "frame/Launcher.h"
#include "updater/UpdaterEnv.h"

using namespace quillmar;
using namespace quillmar::frame;

namespace {

// Notes each role by name in taken instead of starting it, so a test can compare the order of
// calls and also see that a role was left alone. The two flags script the answers: installed is
// what installOnLaunch returns, and refuse makes the command line throw. Texts given to fail and
// print are kept apart and add nothing to taken.
struct Roles final : LaunchRoles3 {
    bool installed = false;
    bool refuse = false;
    std::vector<std::string> taken;
    // Empty until commandLine runs, which tells "not called" from "called without words": "--cli"
    // alone leaves an engaged but empty vector here.
    std::optional<std::vector<std::string>> cliArguments;
    std::optional<std::string> failure;

    void companion() override { taken.push_back("companion"); }
    void commandLine(const std::vector<std::string>& arguments) override {
        taken.push_back("cli");
        cliArguments = arguments;
        // Thrown after the call and its arguments are recorded, so a refused command still shows
        // up in taken. The test for an empty list keeps arguments[0] from being read when there is
        // none.
        if (refuse) throw Failure("Unknown command: " + (arguments.empty() ? std::string() : arguments[0]));
    }
    bool installOnLaunch() override {
        taken.push_back("install");
        return installed;
    }
    void studio() override { taken.push_back("studio"); }
    void fail(const std::string& message) override { failure = message; }
    void print(const std::string& text) override { printed.push_back(text); }
    std::vector<std::string> printed;
};

// Collects everything until read returns 0 or an error. A pipe reports its end only when no write
// end is open, so the caller must close its own write end first or this blocks.
std::string readAll(int fd) {
    std::string out;
    char buffer[256];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
    return out;
}

}  // namespace

TEST(Launcher, PicksTheRoleFromTheBundleAndTheFirstArgument) {
    struct Case {
        const char* name;
        // nullopt leaves the key out of the bundle altogether. A present value counts only as a
        // Boolean true: the text "true" and the number 1 both lead to the studio, and false does
        // not hold back "--audio".
        std::optional<platform::DefaultsValue> audioOnly;
        std::vector<std::string> arguments;
        bool installed;
        // {"install", "studio"} means the installer returned false and the start went on;
        // {"install"} alone means it returned true and main stopped there.
        std::vector<std::string> taken;
        std::optional<std::vector<std::string>> cli;
    };
    using V = std::vector<std::string>;
    // Element 0 is the program path, element 1 alone picks the role, and the rest goes to the
    // command line. So {"quillmar", "--cli", "render", "a b.json"} hands over two words, the space
    // in the second kept, while "--cli" in third place is ignored.
    const Case cases[] = {
        {"no arguments", std::nullopt, {"quillmar"}, false, {"install", "studio"}, std::nullopt},
        {"--cli alone", std::nullopt, {"quillmar", "--cli"}, false, {"cli"}, V{}},
        {"--cli with two words", std::nullopt, {"quillmar", "--cli", "render", "a b.json"}, false, {"cli"},
         V{"render", "a b.json"}},
        {"--audio", std::nullopt, {"quillmar", "--audio"}, false, {"companion"}, std::nullopt},
        {"--audio --cli", std::nullopt, {"quillmar", "--audio", "--cli"}, false, {"companion"}, std::nullopt},
        {"--CLI differs in case", std::nullopt, {"quillmar", "--CLI", "x"}, false, {"install", "studio"}, std::nullopt},
        {"--cli later never counts", std::nullopt, {"quillmar", "song.json", "--cli"}, false, {"install", "studio"},
         std::nullopt},
        {"--cli= is another word", std::nullopt, {"quillmar", "--cli="}, false, {"install", "studio"}, std::nullopt},
        {"bundle key wins", true, {"quillmar", "--cli", "render"}, false, {"companion"}, std::nullopt},
        {"bundle key false", false, {"quillmar", "--audio"}, false, {"companion"}, std::nullopt},
        {"bundle key not a Boolean", std::string("true"), {"quillmar"}, false, {"install", "studio"}, std::nullopt},
        {"bundle key as a number", std::int64_t{1}, {"quillmar"}, false, {"install", "studio"}, std::nullopt},
        {"installer relaunched", std::nullopt, {"quillmar"}, true, {"install"}, std::nullopt},
        {"installer not asked for the command line", std::nullopt, {"quillmar", "--cli"}, true, {"cli"}, V{}},
        {"no program path at all", std::nullopt, {}, false, {"install", "studio"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Defaults::Map keys;
        std::map<std::string, platform::DefaultsValue, std::less<>> bundleKeys;
        if (c.audioOnly) bundleKeys.emplace("VelunAudioOnly", *c.audioOnly);
        FixedBundle3 bundle(bundleKeys);
        Roles roles;
        roles.installed = c.installed;
        Launcher::main(c.arguments, bundle, roles);
        EXPECT_EQ(roles.taken, c.taken);
        EXPECT_EQ(roles.cliArguments, c.cli);
        EXPECT_FALSE(roles.failure);
    }
}

TEST(Launcher, HelpAndVersionAnswerBeforeAnyRoleStarts) {
    struct Case {
        std::vector<std::string> arguments;
        std::string printed;
    };
    const Case cases[] = {
        {{"quillmar", "--help"}, Launcher::help()},
        {{"quillmar", "--help", "--cli", "render"}, Launcher::help()},
        {{"quillmar", "--version"}, "quillmar 4.2"},
    };
    for (const Case& c : cases) {
        // The bundle asks for the companion here, so an empty taken shows that help and version
        // are answered before that key is acted on. The version line is "quillmar " followed by
        // the short version string, giving "quillmar 4.2".
        std::map<std::string, platform::DefaultsValue, std::less<>> keys{{"CFBundleShortVersionString", std::string("4.2")},
                                                                          {"VelunAudioOnly", true}};
        FixedBundle3 bundle(keys);
        Roles roles;
        Launcher::main(c.arguments, bundle, roles);
        EXPECT_EQ(roles.taken, std::vector<std::string>{}) << c.arguments[1];
        EXPECT_EQ(roles.printed, std::vector<std::string>{c.printed}) << c.arguments[1];
    }
    EXPECT_NE(Launcher::help().find("quillmar --audio"), std::string::npos);
    EXPECT_NE(Launcher::help().find("quillmar --cli"), std::string::npos);
}

TEST(Launcher, ACommandLineFailureIsReportedWithItsMessage) {
    FixedBundle3 bundle;
    Roles roles;
    roles.refuse = true;
    // The Failure thrown by commandLine does not leave main: its message arrives at fail
    // unchanged, and no other role is tried afterwards.
    Launcher::main({"quillmar", "--cli", "frobnicate"}, bundle, roles);
    EXPECT_EQ(roles.failure, "Unknown command: frobnicate");
    EXPECT_EQ(roles.taken, std::vector<std::string>{"cli"});
}

TEST(Launcher, WritesTheFailureWithOneLineFeed) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    EXPECT_TRUE(Launcher::writeFailure(fds[1], "未知命令 bad"));
    // Must come before readAll, which would otherwise wait for more bytes from this same process.
    close(fds[1]);
    EXPECT_EQ(readAll(fds[0]), "未知命令 bad\n");
    close(fds[0]);
}

TEST(Launcher, AFailedWriteIsReportedWithoutKillingTheProcess) {
    // The reader is gone: without care the write would raise SIGPIPE and end this test program.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The read end has to go before the write. While it is open, the pipe would simply buffer the
    // short text and the write would succeed.
    close(fds[0]);
    EXPECT_FALSE(Launcher::writeFailure(fds[1], "message"));
    close(fds[1]);

    // A closed descriptor.
    const int closed = open("/dev/null", O_WRONLY);
    ASSERT_GE(closed, 0);
    // Leaves a number that names no open file as long as nothing is opened in between, so this
    // write fails for a different reason than the broken pipe above.
    close(closed);
    EXPECT_FALSE(Launcher::writeFailure(closed, "message"));
}

namespace {
class LauncherInstall : public updater::test::UpdaterEnv {};
}  // namespace

// A command line that answers is a real start of a freshly installed build: it confirms the installation
// that waits for it (and, with no launcher waiting any more, clears the old build away); one that fails
// confirms nothing.
TEST_F(LauncherInstall, AnAnsweredCommandLineConfirmsAWaitingInstall) {
    // A copy, so the fixture's own settings stay as they were. The stamped version 9.9.9 matches
    // the waiting install's v9.9.9.
    updater::UpdaterSettings3 s = settings;
    s.bundle = updater::test::stampedBundle("9.9.9");
    install(s);
    const std::filesystem::path work = updater::test::waitingInstall(root.path() / "opt" / "quillmar", "v9.9.9");
    const std::filesystem::path record = updater::MacInstall3::stateFolder() / "install.json";
    Roles roles;
    roles.refuse = true;
    Launcher::main({"quillmar", "--cli", "nope"}, FixedBundle3{}, roles);
    ASSERT_TRUE(roles.failure);
    EXPECT_TRUE(std::filesystem::exists(work));
    EXPECT_TRUE(std::filesystem::exists(record));
    // The same roles object is used again, so failure still holds the first run's message. That is
    // why the second run is judged by the files alone.
    roles.refuse = false;
    Launcher::main({"quillmar", "--cli", "render"}, FixedBundle3{}, roles);
    EXPECT_FALSE(std::filesystem::exists(work));
    EXPECT_FALSE(std::filesystem::exists(record));
}
