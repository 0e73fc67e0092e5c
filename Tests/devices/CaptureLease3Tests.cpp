/*
 * Checks that a capture or workspace lease shuts out a second lease of its own kind, within one
 * process and against another, and that each refusal carries the right text in the right language.
 * Most checks go through refusal(), which tries to take a lease and turns the outcome into a
 * string to compare. The fixture gives each of its tests a fresh temporary folder and in-memory
 * defaults, so a test can store settings or plant odd lock files without touching the user's own.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "core/Failure.h"
#include "devices/CaptureLease3.h"
#include "platform/defaults/Defaults.h"
#include "platform/defaults/Folders.h"
#include "platform/defaults/fake/MemoryDefaults.h"

extern char** environ;

namespace quillmar::devices {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* cannotVerifyEn = "Cannot verify audio ownership. Check access to ~/.local/share.";
constexpr const char* cannotVerifyZh = "无法验证音频占用状态，请检查 ~/.local/share 目录的权限。";
constexpr const char* captureBusyEn = "Another session is capturing audio. Stop it before starting a new recording.";
constexpr const char* captureBusyZh = "另一个会话正在采集音频，请先停止该会话再开始录制。";
constexpr const char* workspaceBusyEn = "Audio routing is already open. Close the other routing window first.";
constexpr const char* workspaceBusyZh = "音频路由已打开，请先关闭另一个路由窗口。";

// Counts the entries of /proc/self/fd, which include ".", ".." and the descriptor opendir itself
// holds: three open files give 6. Only the difference between two calls means anything.
int openDescriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

// The probe lease is a local, so a successful try lets go again before the caller goes on. Only
// OpusError becomes text; another exception fails the test.
std::string refusal(bool workspace, std::optional<bool> english, const fs::path& dir) {
    try {
        CaptureLease3 lease(workspace, english, dir);
        return "(held)";
    } catch (const OpusError& e) {
        return e.message();
    }
}

class CaptureLease : public ::testing::Test {
protected:
    void SetUp() override {
        previous = platform::installDefaults(std::make_shared<platform::MemoryDefaults>());
        // Only the path is built here. The folder does not exist yet, so a test either makes it or
        // relies on the first lease to do so.
        dir = folder.path() / "Quillmar-Audio-Ownership-v1";
    }
    void TearDown() override { platform::installDefaults(previous); }

    platform::TemporaryFolder folder{"quillmar-lease"};
    fs::path dir;
    std::shared_ptr<platform::Defaults> previous;
};

TEST_F(CaptureLease, KindsExcludeThemselvesInOneProcess) {
    {
        // The block ends all these leases before the later checks that both kinds can be taken
        // again.
        CaptureLease3 capture(false, true, dir);
        EXPECT_GE(capture.descriptor(), 0);
        EXPECT_EQ(refusal(false, true, dir), captureBusyEn);
        EXPECT_EQ(refusal(false, false, dir), captureBusyZh);
        // The other kind is free.
        CaptureLease3 workspace(true, true, dir);
        EXPECT_EQ(refusal(true, true, dir), workspaceBusyEn);
        EXPECT_EQ(refusal(true, false, dir), workspaceBusyZh);

        // A moved lease still holds; the moved-from one holds nothing.
        CaptureLease3 moved(std::move(capture));
        // Reading the moved-from lease is deliberate: -1 must mark that it no longer owns a
        // descriptor, or two objects would close the same one.
        EXPECT_EQ(capture.descriptor(), -1);
        EXPECT_EQ(refusal(false, true, dir), captureBusyEn);
    }
    EXPECT_NO_THROW(CaptureLease3(false, true, dir));
    EXPECT_NO_THROW(CaptureLease3(true, true, dir));

    // The files stay, empty.
    for (const char* name : {"capture.lock", "workspace.lock"}) {
        struct stat st{};
        // lstat does not follow links, so a link in place of the lock file would fail the
        // regular-file check.
        ASSERT_EQ(::lstat((dir / name).c_str(), &st), 0) << name;
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_size, 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}

TEST_F(CaptureLease, FoldersAreCreatedPrivateAndExistingOnesKeepTheirMode) {
    // Two parents are missing as well, so the check covers each level the lease creates and not
    // just the last.
    auto deep = folder.path() / "a" / "b" / "Quillmar-Audio-Ownership-v1";
    CaptureLease3 lease(false, true, deep);
    for (const auto& p : {folder.path() / "a", folder.path() / "a" / "b", deep}) {
        struct stat st{};
        ASSERT_EQ(::stat(p.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << p;
    }

    auto open = folder.path() / "open";
    // The mode is set by a separate chmod because the umask can narrow what create_directory
    // gives.
    fs::create_directory(open);
    ::chmod(open.c_str(), 0755);
    CaptureLease3 other(false, true, open);
    struct stat st{};
    ASSERT_EQ(::stat(open.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
}

TEST_F(CaptureLease, UnverifiableFilesAreRefusedWithoutLeakingDescriptors) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& file)> make;
        bool needsRoot = false;
    };
    // The first link points at a name that does not exist. Opening through it with creation
    // allowed would make that file, which the check after the loop looks for.
    const Case cases[] = {
        {"symbolic link", [&](const fs::path& file) { fs::create_symlink(folder.path() / "elsewhere", file); }},
        {"link to a real file", [&](const fs::path& file) {
             std::ofstream(folder.path() / "real");
             fs::create_symlink(folder.path() / "real", file);
         }},
        {"directory", [](const fs::path& file) { fs::create_directory(file); }},
        {"foreign owner", [](const fs::path& file) {
             // The braces matter: with parentheses this statement would declare a variable called
             // file instead of creating the file.
             std::ofstream{file};
             ASSERT_EQ(::chown(file.c_str(), 4321, 4321), 0);
         }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) continue;  // only root can give a file away
        // Every case uses the same lock path, so what the previous case planted has to go before
        // the next is made.
        fs::remove_all(dir);
        fs::create_directories(dir);
        c.make(dir / "capture.lock");
        // Counted after the obstacle is in place and before both tries, so a descriptor left open
        // by either refusal raises the later count.
        int before = openDescriptors();
        EXPECT_EQ(refusal(false, true, dir), cannotVerifyEn);
        EXPECT_EQ(refusal(false, false, dir), cannotVerifyZh);
        EXPECT_EQ(openDescriptors(), before);
    }
    EXPECT_FALSE(fs::exists(folder.path() / "elsewhere")) << "a lock file was created through the link";

    // No usable folder at all.
    EXPECT_EQ(refusal(false, true, "relative/folder"), cannotVerifyEn);
    EXPECT_EQ(refusal(false, true, ""), cannotVerifyEn);
    // A regular file stands where a folder is needed, first as the lease folder itself and then as
    // its parent.
    std::ofstream(folder.path() / "plain");
    EXPECT_EQ(refusal(false, true, folder.path() / "plain"), cannotVerifyEn);
    EXPECT_EQ(refusal(false, true, folder.path() / "plain" / "below"), cannotVerifyEn);
}

TEST_F(CaptureLease, LanguageFollowsTheEnglishDefault) {
    // Held throughout, so every probe below is refused and only the language of the text varies.
    CaptureLease3 held(false, true, dir);
    struct Case {
        std::optional<platform::DefaultsValue> stored;
        const char* expected;
    };
    const Case cases[] = {
        {std::nullopt, captureBusyEn},
        {platform::DefaultsValue(false), captureBusyZh},
        {platform::DefaultsValue(true), captureBusyEn},
        {platform::DefaultsValue(std::int64_t(0)), captureBusyEn},  // not a Boolean
        {platform::DefaultsValue(std::string("no")), captureBusyEn},
    };
    for (const auto& c : cases) {
        // An empty case means the key is absent, so the value stored by the case before must be
        // removed.
        if (c.stored) platform::defaults().set("english", *c.stored);
        else platform::defaults().remove("english");
        EXPECT_EQ(refusal(false, std::nullopt, dir), c.expected);
    }
}

TEST_F(CaptureLease, HeldByAnotherProcessUntilItEnds) {
    // flock(1) creates a missing lock file but not its folder.
    fs::create_directories(dir);
    auto lock = (dir / "capture.lock").string();
    auto ready = (folder.path() / "ready").string();
    // flock(1) holds the lock for as long as its command runs; the command marks when that began and runs
    // until the mark is taken away.
    std::vector<std::string> argv = {"flock", "-n", lock, "sh", "-c",
                                     "touch \"$0\"; while [ -e \"$0\" ]; do sleep 0.02; done", ready};
    // These pointers lead into the strings of argv, which must stay unchanged until the spawn has
    // returned.
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawnp(&pid, "flock", nullptr, nullptr, args.data(), environ), 0);

    auto deadline = std::chrono::steady_clock::now() + 30s;
    int status = 0;
    // Ends when the mark appears, when 30 s are over, or when the child exits early, since waitpid
    // with WNOHANG returns 0 only while it still runs.
    while (!fs::exists(ready) && std::chrono::steady_clock::now() < deadline && waitpid(pid, &status, WNOHANG) == 0)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(fs::exists(ready)) << "flock did not start";

    // Tried four times, so a refused try that disturbed the other process's lock would show at the
    // next one.
    for (int check = 0; check < 4; ++check) EXPECT_EQ(refusal(false, true, dir), captureBusyEn);
    // The mark must go before the blocking waitpid, or the child would loop on and the wait would
    // never return.
    fs::remove(ready);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // With -n, flock exits with an error at once if the lock is taken, so status 0 proves the
    // child really held it.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "flock could not take the lock";
    EXPECT_NO_THROW(CaptureLease3(false, true, dir));
}

TEST(CaptureLeaseFolder, SharedLocation) {
    EXPECT_EQ(CaptureLease3::standardDirectory(), platform::Folders::data("Quillmar-Audio-Ownership-v1"));
}

}  // namespace
}  // namespace quillmar::devices
