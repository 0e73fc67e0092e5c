/*
 * Runs AtomicFile against real files in a temporary folder made for each test, and checks both the
 * bytes of the target and the names left in the folder. The plain writes, refusals and failures
 * come first: a failed write must leave the old bytes and no temporary file. The later tests leave
 * or lock temporary files, partly from forked children, and check which of them a sweep takes.
 * Files are set up and read back with plain streams, so the checks do not lean on the code under
 * test.
 */
#include "core/AtomicFile.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <atomic>

#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/Files3.h"
#include "core/Lang.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X's in place, so it needs a writable string, and the folder's
        // real name is known only after the call.
        std::string pattern = (fs::temp_directory_path() / "atomic-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        // With an error code, a failed removal does not throw out of the teardown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // A missing file reads as "", just like an empty one; where the difference matters, the tests
    // look at names() as well.
    static std::string slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
    // Every name in the folder: shows a temporary file left behind.
    std::set<std::string> names() const {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
        return out;
    }
    fs::path dir;
};

TEST_F(AtomicFileTest, WritesAndReplaces) {
    auto target = dir / "current.json";
    AtomicFile::write(target, "first");
    EXPECT_EQ(slurp(target), "first");
    // The length is given because a constructor from the bare literal would stop at the nul: 6
    // bytes, the nul and 8 more make 15.
    AtomicFile::write(target, std::string("second\0with nul", 15));
    EXPECT_EQ(slurp(target), std::string("second\0with nul", 15));
    AtomicFile::write(target, "");
    EXPECT_EQ(slurp(target), "");
    EXPECT_EQ(names(), std::set<std::string>{"current.json"});
}

// The words before the path follow the interface language; the system's reason comes after.
TEST_F(AtomicFileTest, AFileThatCannotBeWrittenIsSaidInTheInterfaceLanguage) {
    put(dir / "plain", "x");
    // A regular file stands where the path needs a folder, which the system reports as ENOTDIR.
    const fs::path target = dir / "plain" / "inside.json";
    const bool was = Lang::english();
    for (bool english : {false, true}) {
        Lang::setEnglish(english);
        try {
            AtomicFile::write(target, "data");
            ADD_FAILURE() << "written under a file";
        } catch (const SystemFailure& e) {
            const std::string opening = english ? "Cannot write file “" + target.string() + "”: "
                                                : "无法写入文件 “" + target.string() + "”：";
            EXPECT_TRUE(e.message().starts_with(opening)) << e.message();
            EXPECT_EQ(e.error(), ENOTDIR);
        }
    }
    // The language is shared by the whole process, so it is put back for the tests that follow.
    Lang::setEnglish(was);
    EXPECT_EQ(slurp(dir / "plain"), "x");
}

TEST_F(AtomicFileTest, ModeIsFilteredByUmask) {
    // The mask 022 takes the write bit from group and others: 0666 becomes 0644, while 0600 has
    // nothing to lose. It applies to the whole process, so the old mask returns before any check
    // can end the test.
    mode_t old = ::umask(022);
    AtomicFile::write(dir / "public", "x");
    AtomicFile::write(dir / "private", "x", 0600);
    AtomicFile::write(dir / "wide", "x", 0666);
    ::umask(old);
    struct Case {
        const char* name;
        mode_t mode;
    };
    for (auto c : {Case{"public", 0644}, Case{"private", 0600}, Case{"wide", 0644}}) {
        struct stat st;
        ASSERT_EQ(::stat((dir / c.name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.mode) << c.name;
    }
}

TEST_F(AtomicFileTest, FailureBeforeRenameKeepsOldFile) {
    auto target = dir / "current.json";
    put(target, "old");
    for (bool replace : {true, false}) {
        // Passed as the step that runs just before the rename, so the failure comes at the last
        // moment when the old file can still be kept.
        auto fail = [] { throw Failure("disk pulled"); };
        if (replace) {
            EXPECT_THROW(AtomicFile::write(target, "new", 0644, fail), Failure);
        } else {
            // The name is not taken, so only the hook can stop this write; names() then shows that
            // neither the file nor a temporary one stayed.
            EXPECT_THROW(AtomicFile::writeNew(dir / "fresh.json", "new", 0644, fail), Failure);
        }
        EXPECT_EQ(slurp(target), "old");
        EXPECT_EQ(names(), std::set<std::string>{"current.json"}) << replace;
    }
}

TEST_F(AtomicFileTest, WriteNewNeverReplaces) {
    auto target = dir / "take.json";
    AtomicFile::writeNew(target, "one");
    EXPECT_EQ(slurp(target), "one");
    try {
        AtomicFile::writeNew(target, "two");
        FAIL() << "replaced an existing file";
    } catch (const AlreadyExists& e) {
        EXPECT_EQ(e.error(), EEXIST);
    }
    EXPECT_EQ(slurp(target), "one");
    EXPECT_EQ(names(), std::set<std::string>{"take.json"});
}

TEST_F(AtomicFileTest, BadTargetsFailCleanly) {
    fs::create_directory(dir / "folder");
    put(dir / "folder" / "inside", "kept");
    struct Case {
        fs::path target;
        int error;
    };
    // In order: the parent folder does not exist, the target is itself a folder, and a regular
    // file sits in the middle of the path.
    const Case cases[] = {
        {dir / "missing" / "file", ENOENT},
        {dir / "folder", EISDIR},
        {dir / "folder" / "inside" / "x", ENOTDIR},
    };
    for (const auto& c : cases) {
        try {
            AtomicFile::write(c.target, "x");
            ADD_FAILURE() << c.target << " was written";
        } catch (const SystemFailure& e) {
            EXPECT_EQ(e.error(), c.error) << c.target;
            EXPECT_NE(std::string(e.what()).find(c.target.string()), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(names(), std::set<std::string>{"folder"});
    EXPECT_EQ(slurp(dir / "folder" / "inside"), "kept");
    // names() lists only the top folder, so a temporary file left inside "folder" needs this
    // second listing.
    std::set<std::string> inside;
    for (const auto& e : fs::directory_iterator(dir / "folder")) inside.insert(e.path().filename().string());
    EXPECT_EQ(inside, std::set<std::string>{"inside"});
}

TEST_F(AtomicFileTest, LongNamesStillGetATemporaryFile) {
    // 255 bytes is the usual limit for one file name, so a temporary name made by adding a suffix
    // to the whole target name would be refused.
    auto target = dir / std::string(255, 'n');
    AtomicFile::write(target, "long");
    EXPECT_EQ(slurp(target), "long");
    EXPECT_EQ(names().size(), 1u);
}

TEST_F(AtomicFileTest, MoveAsideNeverReplaces) {
    auto from = dir / "defaults.json";
    auto to = dir / "defaults.json.corrupt";
    put(from, "bad bytes");
    AtomicFile::moveAside(from, to);
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(slurp(to), "bad bytes");

    put(from, "newer");
    // The earlier set-aside copy must survive, and the refused file must stay where it was, so
    // neither content is lost.
    EXPECT_THROW(AtomicFile::moveAside(from, to), AlreadyExists);
    EXPECT_EQ(slurp(from), "newer");
    EXPECT_EQ(slurp(to), "bad bytes");

    try {
        AtomicFile::moveAside(dir / "missing", dir / "elsewhere");
        FAIL();
    } catch (const SystemFailure& e) {
        EXPECT_EQ(e.error(), ENOENT);
    }
}

TEST_F(AtomicFileTest, SyncFolder) {
    EXPECT_NO_THROW(AtomicFile::syncFolder(dir));
    EXPECT_THROW(AtomicFile::syncFolder(dir / "missing"), SystemFailure);
}

// Writes run in children killed just before their rename, as `kill -9` or a power cut stops a save.
TEST_F(AtomicFileTest, SweepRemovesWhatKilledWritesLeftAndNothingElse) {
    auto killedWrite = [&](const fs::path& target) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // SIGKILL cannot be caught, so no cleanup runs in the child and its temporary file
            // stays behind.
            AtomicFile::write(target, "half", 0644, [] { ::raise(SIGKILL); });
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Shows that the child died in the hook; a write that never reached it would end in a
        // normal exit.
        ASSERT_TRUE(WIFSIGNALED(status));
    };
    AtomicFile::write(dir / "current.json", "kept");
    killedWrite(dir / "current.json");
    killedWrite(dir / "other.json");
    std::set<std::string> left = names();
    // current.json and one temporary file from each of the two killed writes.
    ASSERT_EQ(left.size(), 3u);
    // Look-alikes that are not ours to remove: a link (whose target must survive), a folder, and names
    // of another form.
    put(dir / "victim", "keep me");
    fs::create_symlink(dir / "victim", dir / ".victim.tmp-abcdef");
    fs::create_directory(dir / ".folder.tmp-abcdef");
    // Each name misses the form in one way: five characters at the end, capitals, no leading dot,
    // seven characters, and no file name before the ".tmp-".
    for (const char* other : {".x.tmp-abcde", ".x.tmp-ABCDEF", "x.tmp-abcdef", ".x.tmp-abcdefg", ".tmp-abcdef"})
        put(dir / other, "user's");
    // Everything now in the folder except the two leftovers, which makes nine names: current.json,
    // the victim, the link, the folder and the five look-alikes.
    const std::set<std::string> kept = [&] {
        std::set<std::string> all = names();
        for (const auto& n : left)
            if (n != "current.json") all.erase(n);
        return all;
    }();

    EXPECT_EQ(AtomicFile::sweep(dir), 2u);
    EXPECT_EQ(names(), kept);
    EXPECT_EQ(slurp(dir / "current.json"), "kept");
    EXPECT_EQ(slurp(dir / "victim"), "keep me");
    EXPECT_EQ(AtomicFile::sweep(dir), 0u);
    EXPECT_EQ(AtomicFile::sweep(dir / "missing"), 0u);
}

TEST_F(AtomicFileTest, SweepKeepsATemporaryFileThatAnotherProcessHolds) {
    put(dir / ".a.json.tmp-000000", "in flight");
    put(dir / ".b.json.tmp-000000", "left over");
    // Two pipes keep the processes in step: the child reports on the first that it has the lock,
    // and waits on the second before it exits.
    int ready[2];
    int done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Holds the lock as a save in flight does, until told to stop.
        int fd = ::open((dir / ".a.json.tmp-000000").c_str(), O_WRONLY);
        char c = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
        [[maybe_unused]] auto w = ::write(ready[1], &c, 1);
        [[maybe_unused]] auto r = ::read(done[0], &c, 1);
        ::_exit(0);
    }
    char c = 0;
    // Blocks until the child has tried for the lock, so the sweep cannot run too early; an 'n'
    // ends the test here.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    EXPECT_EQ(AtomicFile::sweep(dir), 1u);
    EXPECT_EQ(names(), std::set<std::string>{".a.json.tmp-000000"});
    c = 'x';
    // This byte ends the child's wait. Its exit drops the lock, and waiting for that exit makes
    // sure the next sweep finds the file free.
    ASSERT_EQ(::write(done[1], &c, 1), 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Once its writer is gone it is a leftover like any other.
    EXPECT_EQ(AtomicFile::sweep(dir), 1u);
    EXPECT_TRUE(names().empty());
    for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
}

TEST_F(AtomicFileTest, WritesRacingASweepAllLand) {
    // A sweep may find a write's file between its creation and its lock; the write must notice and
    // start again rather than rename a file the sweep took.
    std::atomic<bool> stop = false;
    std::thread sweeper([&] {
        while (!stop) AtomicFile::sweep(dir);
    });
    for (int i = 0; i < 300; ++i) AtomicFile::write(dir / "f.json", std::to_string(i));
    stop = true;
    // The sweeper must have ended before the folder is listed, and a thread still joinable at its
    // destruction would end the program.
    sweeper.join();
    // The writes count from 0 to 299, so any other content means that the last one was lost.
    EXPECT_EQ(slurp(dir / "f.json"), "299");
    EXPECT_EQ(names(), std::set<std::string>{"f.json"});
}

TEST_F(AtomicFileTest, SweepOnceSweepsAFolderTheFirstTimeOnly) {
    put(dir / ".a.tmp-000000", "");
    EXPECT_EQ(AtomicFile::sweepOnce(dir), 1u);
    put(dir / ".a.tmp-000000", "");
    // The same folder spelled with an extra "/./" must be recognised as already swept, so the new
    // leftover is neither counted nor removed.
    EXPECT_EQ(AtomicFile::sweepOnce(dir / "." / ""), 0u);
    EXPECT_EQ(names(), std::set<std::string>{".a.tmp-000000"});
}

}  // namespace
}  // namespace quillmar
