/*
 * Checks Files3 against real files: existence, hashing, and whole-file reads with a size limit.
 * The fixture makes the files in a temporary folder, and hashes are compared with the sha256sum
 * tool. Reads must refuse directories, devices and pipes with the matching system error, and
 * oversized files with FileTooLarge. Files under /proc cover content longer than the reported
 * size.
 */
#include "core/Files3.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/Tools.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;

// The folder is declared before dir because members are initialised in declaration order and dir
// takes its path from it.
class Files3Test : public ::testing::Test {
protected:
    fs::path put(const std::string& name, const std::string& bytes) {
        auto p = dir / name;
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before its path is returned.
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    fs::path sparse(const std::string& name, off_t size) {
        auto p = dir / name;
        int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_GE(fd, 0);
        // Extending a file with ftruncate sets its size without writing data, which makes huge
        // files cheap.
        EXPECT_EQ(::ftruncate(fd, size), 0);
        ::close(fd);
        return p;
    }
    quillmar::testing::TempFolder folder;
    fs::path dir = folder.path();
};

// Runs `sha256sum <file>` with an argument vector and returns its first field.
std::string sha256sum(const fs::path& file) {
    // The "--" ends the options, so the file name cannot be read as one. The digest is the text
    // before the first space.
    const std::string text = quillmar::testing::runTool({"sha256sum", "--", file.string()}).out;
    return text.substr(0, text.find(' '));
}

TEST_F(Files3Test, ExistsIgnoresTrailingSlashes) {
    auto file = put("song.json", "{}");
    fs::create_directory(dir / "folder");
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    struct Case {
        std::string path;
        bool exists;
    };
    // A regular file followed by a slash counts as existing, although stat would refuse such a
    // path. Stripping slashes must still leave the root for "/" and "//". The dangling link is
    // followed to its missing target and so does not exist.
    const Case cases[] = {
        {file.string(), true},
        {file.string() + "/", true},
        {(dir / "folder").string(), true},
        {(dir / "folder").string() + "/", true},
        {(dir / "folder").string() + "///", true},
        {"/", true},
        {"//", true},
        {"", false},
        {(dir / "missing").string(), false},
        {(dir / "missing").string() + "/", false},
        {(dir / "dangling").string(), false},
    };
    for (const auto& c : cases) EXPECT_EQ(Files3::exists(c.path), c.exists) << c.path;
}

TEST_F(Files3Test, HashAgreesWithSha256sum) {
    EXPECT_EQ(Files3::hash(Bytes()), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // SHA-256 works on 64-byte blocks and pads with one marker byte and an 8-byte length. 55 + 1 +
    // 8 fills one block exactly, while 56 needs a second.
    for (std::size_t size : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 1000u, 123457u}) {
        std::string bytes;
        for (std::size_t i = 0; i < size; ++i) bytes.push_back(static_cast<char>((i * 7919 + size) % 251));
        auto file = put("data-" + std::to_string(size), bytes);
        auto expected = sha256sum(file);
        // Empty or broken output from the tool stops the test here.
        ASSERT_EQ(expected.size(), 64u);
        EXPECT_EQ(Files3::hash(Bytes(bytes)), expected) << size;
        EXPECT_EQ(Files3::hash(std::string_view(bytes)), expected) << size;
        EXPECT_EQ(Files3::hash(Files3::read(file)), expected) << size;
    }
}

TEST_F(Files3Test, ReadsWholeFiles) {
    // The explicit length is needed because the text begins with a zero byte, where a C string
    // would end.
    std::string bytes("\0binary\xFF\n", 9);
    EXPECT_EQ(Files3::read(put("a", bytes)).string(), bytes);
    EXPECT_TRUE(Files3::read(put("empty", "")).empty());
    std::string large(300'000, 'x');
    // The odd last byte shows that the tail arrives, and in its place.
    large[299'999] = 'y';
    EXPECT_EQ(Files3::read(put("large", large)).string(), large);
}

TEST_F(Files3Test, RefusesWhatIsNotARegularFile) {
    fs::create_directory(dir / "folder");
    struct Case {
        fs::path path;
        int error;
    };
    const Case cases[] = {
        {dir / "missing", ENOENT},
        {dir / "folder", EISDIR},
        {"/dev/zero", EINVAL},  // endless: must be refused, not read until the cap
        {"/dev/null", EINVAL},
    };
    for (const auto& c : cases) {
        try {
            Files3::read(c.path);
            ADD_FAILURE() << c.path << " was read";
        } catch (const SystemFailure& e) {
            EXPECT_EQ(e.error(), c.error) << c.path;
            EXPECT_NE(std::string(e.what()).find(c.path.string()), std::string::npos) << e.what();
        }
    }
    // The table has shown that this path throws; the message must also carry the system's wording.
    try {
        Files3::read(dir / "missing");
    } catch (const SystemFailure& e) {
        EXPECT_NE(std::string(e.what()).find(std::strerror(ENOENT)), std::string::npos) << e.what();
    }
}

TEST_F(Files3Test, FifoWithoutWriterDoesNotBlock) {
    auto fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a pipe for reading normally waits for a writer, so the read runs on another thread
    // and the test can time it.
    auto reading = std::async(std::launch::async, [&] {
        try {
            Files3::read(fifo);
            return 0;
        } catch (const SystemFailure& e) {
            return e.error();
        }
    });
    if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Release the blocked reader so the test can end.
        int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        // Closing the write end gives the reader an end of file. Without this release the future
        // from std::async would wait for its thread on destruction, and the test would hang.
        if (w >= 0) ::close(w);
        FAIL() << "reading a FIFO blocked";
    }
    EXPECT_EQ(reading.get(), EINVAL);
}

TEST_F(Files3Test, SizeCap) {
    // This is 270 MiB: 270 * 1,048,576.
    EXPECT_EQ(Files3::cap, 283'115'520u);
    // Sparse, so nothing is written; it must be refused from its size alone.
    auto huge = sparse("huge", static_cast<off_t>(Files3::cap) + 1);
    try {
        Files3::read(huge);
        FAIL() << "read a file over the cap";
    } catch (const OpusError& e) {
        EXPECT_STREQ(e.what(), "文件过大");
    }
    // 2^40 cut to 32 bits would be 0, so the size must be compared at full width.
    EXPECT_THROW(Files3::read(sparse("far", off_t(1) << 40)), FileTooLarge);

    // The boundary, with a small limit.
    auto exact = put("exact", std::string(100, 'a'));
    // The limit is inclusive: 100 bytes pass a limit of 100 and fail one of 99, and an empty file
    // passes a limit of 0.
    EXPECT_EQ(Files3::read(exact, 100).size(), 100u);
    EXPECT_THROW(Files3::read(exact, 99), FileTooLarge);
    EXPECT_TRUE(Files3::read(put("none", ""), 0).empty());
}

// Files under /proc report a size of 0 yet hold text, as a file that grows after its size was taken:
// reading goes on past the size it was told and still stops at the limit.
TEST_F(Files3Test, FileLongerThanItsSizeIsReadUpToTheLimit) {
    struct stat st;
    ASSERT_EQ(::stat("/proc/self/status", &st), 0);
    // Pins the premise of the test: the reported size says nothing about the text that follows.
    ASSERT_EQ(st.st_size, 0);
    auto status = Files3::read("/proc/self/status");
    EXPECT_GT(status.size(), 100u);
    EXPECT_EQ(status.view().substr(0, 5), "Name:");
    EXPECT_THROW(Files3::read("/proc/self/status", 50), FileTooLarge);
}

}  // namespace
}  // namespace quillmar
