#include "companion/LoginItem3.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Failure.h"
#include "quillmar/AppIds.h"
#include "support/Tools.h"

namespace quillmar::companion {
namespace {

namespace fs = std::filesystem;
using quickMenu::Login3;
using quickMenu::LoginState3;

// Each test in a fresh autostart folder of the private config folder, with a neighbour's entry beside ours.
struct LoginItemTest : ::testing::Test {
    fs::path folder;
    fs::path neighbour;

    void SetUp() override {
        // XDG_CONFIG_HOME must be set, as a path cannot be built from the null that getenv returns
        // otherwise. It must also point to a private folder, because the whole autostart folder
        // below it is deleted next.
        folder = fs::path(std::getenv("XDG_CONFIG_HOME")) / "autostart";
        fs::remove_all(folder);
        fs::create_directories(folder);
        neighbour = folder / "other.desktop";
        quillmar::testing::writeAll(neighbour, "[Desktop Entry]\nType=Application\nName=Other\nExec=other\n");
    }
    // Compares the full text, so even a rewritten but equivalent neighbour would fail.
    void expectNeighbourKept() {
        EXPECT_EQ(quillmar::testing::readAll(neighbour), "[Desktop Entry]\nType=Application\nName=Other\nExec=other\n");
    }
};

// Goes through on, off and off again with one state object. The second off finds no file and must
// still give no warning.
TEST_F(LoginItemTest, OnWritesAValidEntryOffRemovesIt) {
    const LoginItem3 item("/opt/quillmar/bin/quillmar");
    EXPECT_EQ(item.file(), folder / (std::string(appIds::companion) + ".desktop"));
    LoginState3 state;
    quickMenu::loginChanged(true, true, item, state, true);
    EXPECT_EQ(state.warning, "");
    EXPECT_EQ(state.login, Login3::enabled);
    const std::string text = quillmar::testing::readAll(item.file());
    EXPECT_EQ(text,
              "[Desktop Entry]\nType=Application\nName=Velun Audio\nExec=/opt/quillmar/bin/quillmar\n"
              "X-GNOME-Autostart-enabled=true\n");
    // A second opinion from the desktop entry validator, independent of the expected text above.
    EXPECT_TRUE(quillmar::testing::runToolOrFail({"desktop-file-validate", item.file().string()}));

    quickMenu::loginChanged(false, true, item, state, true);
    EXPECT_EQ(state.login, Login3::notRegistered);
    EXPECT_FALSE(fs::exists(item.file()));
    quickMenu::loginChanged(false, true, item, state, true);  // already off
    EXPECT_EQ(state.warning, "");
    expectNeighbourKept();
    // One entry left means only the neighbour: no leftover of ours, such as a temporary file,
    // remains.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// A path with a space, quote, dollar or backslash is quoted as a whole. Inside the quotes the last
// three get a backslash, and that backslash is doubled because the file format unescapes values
// once before the Exec rules apply. So $ becomes \\$, and a single backslash becomes four. An
// apostrophe needs the quotes only, and a percent sign is doubled without any.
TEST_F(LoginItemTest, ExecArgumentFollowsTheDesktopEntryRules) {
    struct Case {
        const char* path;
        const char* exec;
    };
    const std::vector<Case> cases{
        {"/usr/bin/quillmar", "/usr/bin/quillmar"},
        {"/home/me/My Apps/quillmar", R"("/home/me/My Apps/quillmar")"},
        {"/opt/say \"hi\"/q", R"("/opt/say \\"hi\\"/q")"},
        {"/opt/$HOME/q", R"("/opt/\\$HOME/q")"},
        {"/opt/back\\slash/q", R"("/opt/back\\\\slash/q")"},
        {"/opt/100%/q", "/opt/100%%/q"},
        {"/opt/it's/q", R"("/opt/it's/q")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(LoginItem3::execArgument(c.path), c.exec);
        const LoginItem3 item(c.path);
        item.set(true);
        EXPECT_TRUE(quillmar::testing::runToolOrFail({"desktop-file-validate", item.file().string()}));
    }
    // A path that cannot be written as an Exec line changes nothing on disk.
    const LoginItem3 good("/usr/bin/quillmar");
    // Puts a good entry in place first, so that each bad path below has something it could damage.
    good.set(true);
    const std::string before = quillmar::testing::readAll(good.file());
    // Two paths that are not absolute, and two with control characters.
    for (const char* bad : {"quillmar", "relative/quillmar", "/opt/new\nline", "/opt/tab\there"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(LoginItem3::execArgument(bad), Failure);
        LoginState3 state;
        // Building the item with a bad path must not throw. Its file() does not depend on the
        // program path, so it points to the good entry written above.
        const LoginItem3 item(bad);
        // The failure must arrive as a warning in state; an exception escaping here would fail the
        // test.
        quickMenu::loginChanged(true, true, item, state, true);
        EXPECT_NE(state.warning, "");
        EXPECT_EQ(state.login, Login3::enabled);  // what is really there
        EXPECT_EQ(quillmar::testing::readAll(item.file()), before);
    }
}

// Status depends on the entry's own group: Hidden=true there means not registered, while the same
// key under another group is ignored. The second text has no Exec at all and still counts as
// enabled, so the program path plays no part.
TEST_F(LoginItemTest, StatusReadsWhatIsOnDisk) {
    const LoginItem3 item("/usr/bin/quillmar");
    EXPECT_EQ(item.status(), Login3::notRegistered);
    quillmar::testing::writeAll(item.file(), "[Desktop Entry]\nType=Application\nName=Velun Audio\nExec=x\nHidden=true\n");
    EXPECT_EQ(item.status(), Login3::notRegistered);
    quillmar::testing::writeAll(item.file(), "[Desktop Entry]\nHidden=false\n[Other Group]\nHidden=true\n");
    EXPECT_EQ(item.status(), Login3::enabled);

    // The status is read again each time the menu shows, not only when the toggle changes.
    LoginState3 state;
    quickMenu::loginShown(true, item, state);
    EXPECT_EQ(state.login, Login3::enabled);
    fs::remove(item.file());
    // The file is already gone, so the kept enabled value proves that the disk was not looked at.
    quickMenu::loginShown(false, item, state);  // not stand-alone: nothing is read
    EXPECT_EQ(state.login, Login3::enabled);
    quickMenu::loginShown(true, item, state);
    EXPECT_EQ(state.login, Login3::notRegistered);
}

TEST_F(LoginItemTest, AFolderInTheEntrysPlaceIsReportedAndKept) {
    const LoginItem3 item("/usr/bin/quillmar");
    fs::create_directories(item.file());
    LoginState3 state;
    // An old warning must give way to the new one, not survive beside a fresh failure.
    state.warning = "an earlier failure";
    quickMenu::loginChanged(true, true, item, state, true);
    EXPECT_NE(state.warning, "");
    EXPECT_NE(state.warning, "an earlier failure");
    EXPECT_EQ(state.login, Login3::notRegistered);
    EXPECT_TRUE(fs::is_directory(item.file()));

    state.warning.clear();
    quickMenu::loginChanged(false, true, item, state, false);
    EXPECT_NE(state.warning, "");
    EXPECT_TRUE(fs::is_directory(item.file()));  // an empty folder would otherwise go with remove()
    expectNeighbourKept();
}

// With the second argument false, asking for on writes no file and leaves the state at its
// default.
TEST_F(LoginItemTest, OnlyTheStandaloneCompanionTouchesIt) {
    const LoginItem3 item("/usr/bin/quillmar");
    LoginState3 state;
    quickMenu::loginChanged(true, false, item, state, true);
    EXPECT_FALSE(fs::exists(item.file()));
    EXPECT_EQ(state.login, Login3::notRegistered);
}

// The real seam: the path alone as its argument vector, the environment inherited, no shell (a path with
// a space and a dollar sign stays one path), and the child reaped once it ends.
TEST(OpenStudio, TheRealSpawnStartsThePathAloneAndLeavesNoZombie) {
    const fs::path folder = fs::path(std::getenv("XDG_DATA_HOME")) / "spawn $HOME test";
    fs::create_directories(folder);
    const fs::path program = folder / "studio";
    const fs::path report = folder / "report";
    // The script reports its argument count and one inherited variable, so "0 inherited" proves
    // both. It finds the report's folder from $0, which works only if the path arrived unsplit and
    // unexpanded.
    quillmar::testing::writeAll(program, "#!/bin/sh\necho \"$# $QUILLMAR_SPAWN_PROBE\" > \"$(dirname \"$0\")/report\"\n");
    fs::permissions(program, fs::perms::owner_all);
    // Set before the spawn, because a child gets its environment when it starts.
    setenv("QUILLMAR_SPAWN_PROBE", "inherited", 1);
    ASSERT_EQ(quickMenu::spawnAlone(program), 0);
    // One deadline covers both waits below, so together they take about 30 seconds at most.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto patient = [&] { return std::chrono::steady_clock::now() < limit; };
    // The line is there whole once the shell has ended, which it does before its reaper sees it go.
    std::string text;
    // The report can exist before its line is written, so the loop waits for the full text rather
    // than for the file. The last text read is kept for the failure message.
    while (patient() && (text = fs::exists(report) ? quillmar::testing::readAll(report) : "") != "0 inherited\n")
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(text, "0 inherited\n");
    // Reaped in the background: no child of ours is left, running or dead.
    bool none = false;
    while (patient() && !none) {
        siginfo_t info{};  // looked at, never reaped here
        // With WNOHANG the call returns 0 while a child is still running, and also for a dead
        // child not yet reaped; only ECHILD means that none is left. WNOWAIT keeps this probe from
        // reaping the child itself, which would hide a missing reaper. P_ALL counts every child of
        // the test process.
        none = waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) < 0 && errno == ECHILD;
        if (!none) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(none);
    // A program that cannot be started is reported by its errno value as the result, not by an
    // exception.
    EXPECT_EQ(quickMenu::spawnAlone(folder / "missing"), ENOENT);
    unsetenv("QUILLMAR_SPAWN_PROBE");
    fs::remove_all(folder);
}

// No path is given when the first argument is true, or when the executable is empty or relative.
// Otherwise startStudio hands the path to the given spawn function exactly once and returns its
// result.
TEST(OpenStudio, StartsTheRunningExecutableAlone) {
    EXPECT_EQ(quickMenu::studioExecutable(true, "/opt/quillmar/bin/quillmar"), std::nullopt);
    EXPECT_EQ(quickMenu::studioExecutable(false, ""), std::nullopt);
    EXPECT_EQ(quickMenu::studioExecutable(false, "bin/quillmar"), std::nullopt);
    const auto studio = quickMenu::studioExecutable(false, "/opt/quillmar/bin/quillmar");
    ASSERT_TRUE(studio);
    std::vector<fs::path> spawned;
    EXPECT_EQ(quickMenu::startStudio(*studio, [&](const fs::path& p) {
        spawned.push_back(p);
        return 0;
    }),
              0);
    EXPECT_EQ(spawned, (std::vector<fs::path>{"/opt/quillmar/bin/quillmar"}));
}

}  // namespace
}  // namespace quillmar::companion
