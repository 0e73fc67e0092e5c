#include "core/AtomicFile.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace quillmar {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "atomic-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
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
    AtomicFile::write(target, std::string("second\0with nul", 15));
    EXPECT_EQ(slurp(target), std::string("second\0with nul", 15));
    AtomicFile::write(target, "");
    EXPECT_EQ(slurp(target), "");
    EXPECT_EQ(names(), std::set<std::string>{"current.json"});
}

TEST_F(AtomicFileTest, ModeIsFilteredByUmask) {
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
        auto fail = [] { throw Failure("disk pulled"); };
        if (replace) {
            EXPECT_THROW(AtomicFile::write(target, "new", 0644, fail), Failure);
        } else {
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
    std::set<std::string> inside;
    for (const auto& e : fs::directory_iterator(dir / "folder")) inside.insert(e.path().filename().string());
    EXPECT_EQ(inside, std::set<std::string>{"inside"});
}

TEST_F(AtomicFileTest, LongNamesStillGetATemporaryFile) {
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

}  // namespace
}  // namespace quillmar
