/*
 * Checks where the folders of a user are placed, and that the private ones are private. The
 * lookups read the environment on each call, so the tests change HOME, the XDG variables or TMPDIR
 * through ScopedEnv and compare the resulting path. The tests of the runtime fallback and of
 * TemporaryFolder work on the real file system and look at modes, links and removal.
 */
#include "platform/defaults/Folders.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Env.h"
#include "core/Failure.h"

namespace quillmar::platform {
namespace {

namespace fs = std::filesystem;
using tests::ScopedEnv;

// Gives the value expected when HOME is of no use: the home folder that the user database holds
// for the real user id, or empty text if there is no entry.
std::string passwordHome() {
    struct passwd* pw = ::getpwuid(::getuid());
    return pw ? pw->pw_dir : "";
}

TEST(Folders, FollowTheBaseDirectoryRules) {
    ScopedEnv home("HOME", "/home/tester");
    using Getter = fs::path (*)(std::string_view);
    // One row for each getter; the three share a signature, so a function pointer lets one loop
    // apply the same rules to all of them.
    struct Case {
        const char* variable;
        Getter get;
        const char* fallback;
    };
    const Case cases[] = {
        {"XDG_CONFIG_HOME", &Folders::config, "/home/tester/.config/Quillmar"},
        {"XDG_DATA_HOME", &Folders::data, "/home/tester/.local/share/Quillmar"},
        {"XDG_CACHE_HOME", &Folders::cache, "/home/tester/.cache/Quillmar"},
    };
    for (const auto& c : cases) {
        {
            ScopedEnv set(c.variable, "/xdg/place");
            EXPECT_EQ(c.get("Quillmar"), "/xdg/place/Quillmar") << c.variable;
            // A name may have several parts, which become nested folders.
            EXPECT_EQ(c.get("Quillmar/Vault"), "/xdg/place/Quillmar/Vault") << c.variable;
        }
        // Unset, empty and relative values are all passed over in favour of the folder under HOME.
        for (std::optional<std::string> ignored : {std::optional<std::string>(), std::optional<std::string>(""),
                                                   std::optional<std::string>("relative/place")}) {
            ScopedEnv set(c.variable, ignored);
            EXPECT_EQ(c.get("Quillmar"), c.fallback) << c.variable << "=" << ignored.value_or("(unset)");
        }
    }
}

TEST(Folders, HomeFallsBackToThePasswordDatabase) {
    {
        ScopedEnv home("HOME", "/somewhere");
        EXPECT_EQ(Folders::home(), "/somewhere");
    }
    for (std::optional<std::string> ignored :
         {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("rel")}) {
        ScopedEnv home("HOME", ignored);
        // Unset as well, or config would take its path from this variable and never ask for the
        // home folder.
        ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
        EXPECT_EQ(Folders::home(), passwordHome());
        EXPECT_EQ(Folders::config("Quillmar"), fs::path(passwordHome()) / ".config/Quillmar");
    }
}

TEST(Folders, RefuseNamesThatLeaveTheFolder) {
    ScopedEnv data("XDG_DATA_HOME", "/xdg");
    // The parts ./a and a/. are refused although they would stay inside, and a/../../b shows that
    // a climb in the middle of a name is found too.
    for (const char* bad : {"", "/etc", "..", "../x", "a/../../b", "./a", "a/."}) {
        EXPECT_THROW(Folders::data(bad), Failure) << bad;
        EXPECT_THROW(Folders::cache(bad), Failure) << bad;
    }
}

class RuntimeFallback : public ::testing::Test {
protected:
    TemporaryFolder tmp{"runtime-test"};
    // The fallback folder is made under TMPDIR, so it lands inside tmp and is removed along with
    // it.
    ScopedEnv tmpdir{"TMPDIR", tmp.path().string()};
    ScopedEnv runtime{"XDG_RUNTIME_DIR", std::nullopt};
    // The user id keeps the folders of different users apart under a shared root: user 1000 gets
    // quillmar-runtime-1000.
    fs::path expected = tmp.path() / ("quillmar-runtime-" + std::to_string(::getuid()));
};

TEST_F(RuntimeFallback, UsesXdgRuntimeDirWhenAbsolute) {
    ScopedEnv set("XDG_RUNTIME_DIR", "/run/user/1234");
    EXPECT_EQ(Folders::runtime("Quillmar"), "/run/user/1234/Quillmar");
    ScopedEnv relative("XDG_RUNTIME_DIR", "run");
    EXPECT_EQ(Folders::runtime("Quillmar"), expected / "Quillmar");
}

TEST_F(RuntimeFallback, CreatesAPrivateFolder) {
    EXPECT_EQ(Folders::runtime("Quillmar"), expected / "Quillmar");
    struct stat st;
    // lstat does not follow links, so this examines the entry itself and not what it may point to.
    ASSERT_EQ(::lstat(expected.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A second call accepts the folder it made.
    EXPECT_EQ(Folders::runtime("Quillmar"), expected / "Quillmar");
}

TEST_F(RuntimeFallback, RefusesAFolderOthersCanEnter) {
    ASSERT_EQ(::mkdir(expected.c_str(), 0700), 0);
    // The mode given to mkdir is narrowed by the umask, so chmod sets it exactly. The folder
    // belongs to the right user, which leaves its mode as the only reason to refuse it.
    ASSERT_EQ(::chmod(expected.c_str(), 0755), 0);
    EXPECT_THROW(Folders::runtime("Quillmar"), Failure);
}

TEST_F(RuntimeFallback, RefusesALinkInItsPlace) {
    fs::create_directory(tmp.path() / "elsewhere");
    ::chmod((tmp.path() / "elsewhere").c_str(), 0700);
    // The target is a private folder of the same user, so the link itself is the only ground for
    // refusal.
    fs::create_directory_symlink(tmp.path() / "elsewhere", expected);
    EXPECT_THROW(Folders::runtime("Quillmar"), Failure);
}

TEST(TemporaryFolder, IsPrivateAndRemovedWithItsContents) {
    fs::path where;
    {
        TemporaryFolder t;
        where = t.path();
        struct stat st;
        ASSERT_EQ(::stat(where.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(where.parent_path(), Folders::temporaryRoot());
        // Nested contents make sure that the removal goes all the way down.
        fs::create_directories(where / "a" / "b");
        { std::FILE* f = std::fopen((where / "a" / "b" / "c").c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
    }
    EXPECT_FALSE(fs::exists(where));
}

TEST(TemporaryFolder, MovingHandsOverOwnership) {
    fs::path first;
    fs::path second;
    {
        TemporaryFolder a;
        first = a.path();
        TemporaryFolder b(std::move(a));
        // An empty path marks an object that owns nothing; if the old one kept its path, two
        // objects would remove the same folder.
        EXPECT_TRUE(a.path().empty());
        EXPECT_EQ(b.path(), first);
        TemporaryFolder c;
        second = c.path();
        c = std::move(b);
        // The folder c held before is gone at once; the moved one lives on in c.
        EXPECT_FALSE(fs::exists(second));
        EXPECT_TRUE(fs::exists(first));
    }
    EXPECT_FALSE(fs::exists(first));
}

TEST(TemporaryFolder, UsesTmpdir) {
    TemporaryFolder outer;
    ScopedEnv tmpdir("TMPDIR", outer.path().string());
    TemporaryFolder inner("probe");
    EXPECT_EQ(inner.path().parent_path(), outer.path());
    EXPECT_EQ(inner.path().filename().string().rfind("probe-", 0), 0u);
    ScopedEnv relative("TMPDIR", "relative");
    // A relative TMPDIR is passed over for /tmp and not resolved against the working folder.
    EXPECT_EQ(Folders::temporaryRoot(), "/tmp");
}

}  // namespace
}  // namespace quillmar::platform
