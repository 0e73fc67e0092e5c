// The presets file: bounded reading with one meaning per name, atomic compact writes, the name rules and
// the byte-exact file comparison.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/AtomicFile.h"
#include "core/Failure.h"
#include "core/Json.h"
#include "core/KeptMembers.h"
#include "routing/LoopPresets3.h"

using namespace quillmar;
using namespace quillmar::routing;
namespace fs = std::filesystem;

namespace {

// Runs LoopPresets3 against real files, with each fixture test working in its own temporary folder
// that is removed afterwards. Most of these tests place text with put or a map with write, read it
// back, and compare the map or the raw bytes. Refusals arrive as Failure exceptions, which
// failureOf turns into text, so a test can tell an invalid argument from a message that names the
// file. The name rules at the end need no file.
struct PresetFile : ::testing::Test {
    fs::path folder;
    fs::path path;

    // mkdtemp replaces the six X's inside the string itself, so pattern holds the real folder name
    // afterwards. The inner folder of path is not made here; write or put has to create it.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "presets-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        folder = pattern;
        path = folder / "Velun Audio" / "Patches.json";
    }
    void TearDown() override { fs::remove_all(folder); }

    // Bypasses LoopPresets3, so a test can place text that write would not produce. The temporary
    // stream closes at the end of its statement, so the bytes are in the file before the next
    // read.
    void put(const fs::path& at, const std::string& text) {
        fs::create_directories(at.parent_path());
        std::ofstream(at, std::ios::binary) << text;
    }
    // A file that cannot be opened gives an empty string, not an error.
    std::string contents(const fs::path& at) {
        std::ifstream in(at, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

// Patches wired from different channels compare unequal, which lets a test tell which preset came
// back.
LoopPatch3 wired(std::int64_t channel) {
    auto patch = LoopPatch3::standard();
    patch.connect(LoopSource3::input(channel), patch.graph.buses[0].id);
    return patch;
}

std::string failureOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Failure& e) {
        return e.isInvalid() ? "<invalid>" : e.message();
    }
    return "<none>";
}

}  // namespace

TEST_F(PresetFile, LivesInTheCompanionsDataFolderWithItsSpace) {
    EXPECT_EQ(LoopPresets3::file(), fs::path(std::getenv("XDG_DATA_HOME")) / "Velun Audio" / "Patches.json");
}

// A file that does not exist reads as an empty map, so a first run needs no special case.
TEST_F(PresetFile, MissingFileHoldsNoPresetsAndTheFirstWriteMakesTheFolder) {
    EXPECT_TRUE(LoopPresets3::read(path).empty());
    LoopPresets3::Map presets{{"Podcast", wired(0)}, {"Band", wired(1)}};
    LoopPresets3::write(presets, path);
    const auto back = LoopPresets3::read(path);
    EXPECT_EQ(back, presets);
    // Compact, and the same text when written again from what was read.
    const auto text = contents(path);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(text.find(": "), std::string::npos);
    LoopPresets3::write(back, path);
    EXPECT_EQ(contents(path), text);

    // An empty map still leaves a file holding an empty object; the file is not deleted.
    LoopPresets3::write({}, path);
    EXPECT_EQ(contents(path), "{}");
    EXPECT_TRUE(LoopPresets3::read(path).empty());
}

TEST_F(PresetFile, WritingReplacesTheFileAndSweepsLeftovers) {
    // A write killed before its rename leaves its temporary file; the first write of this run sweeps it.
    fs::create_directories(path.parent_path());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // SIGKILL cannot be caught, so no cleanup runs in the child and the temporary file stays
        // behind. It takes a separate process because the signal ends the whole of it.
        AtomicFile::write(path, "{}", 0644, [] { ::raise(SIGKILL); });
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child that got past the write would exit normally and fail here. The next two checks pin
    // the starting state: no presets file, and one leftover beside it.
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_FALSE(fs::exists(path));
    ASSERT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);

    LoopPresets3::write({{"A", wired(0)}}, path);
    LoopPresets3::write({{"B", wired(1)}}, path);
    const auto back = LoopPresets3::read(path);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_TRUE(back.contains("B"));
    // Nothing but the file is left in the folder.
    int entries = 0;
    for (const auto& e : fs::directory_iterator(path.parent_path())) entries += e.path() != path;
    EXPECT_EQ(entries, 0);
}

TEST_F(PresetFile, RefusesBadFilesNamingThemAndChangesNothing) {
    const std::string patch = json::write(wired(0).toJson());
    struct Case {
        const char* what;
        std::string text;
    };
    // The repeated name carries a valid patch both times, so the repetition alone is the reason to
    // refuse. 1e999 lies beyond the largest double, about 1.8e308.
    const Case cases[] = {
        {"malformed", "{\"A\":"},
        {"not an object", "[]"},
        {"a name given twice", "{\"A\":" + patch + ",\"A\":" + patch + "}"},
        {"a number past the reader's range", "{\"A\":1e999}"},
    };
    for (const auto& c : cases) {
        put(path, c.text);
        const auto failure = failureOf([&] { LoopPresets3::read(path); });
        EXPECT_NE(failure.find(path.string()), std::string::npos) << c.what << ": " << failure;
        // Writing over an unreadable file is refused as well; replacing it would lose whatever
        // presets it still holds.
        EXPECT_NE(failureOf([&] { LoopPresets3::write({{"B", wired(1)}}, path); }).find(path.string()),
                  std::string::npos)
            << c.what;
        EXPECT_EQ(contents(path), c.text) << c.what;
    }
}

TEST_F(PresetFile, MembersThatAreNotPatchesAreKeptThroughWrites) {
    std::string twoKeys = json::write(wired(0).toJson());
    const std::string one = "{\"input\":{\"_0\":0}}";
    ASSERT_NE(twoKeys.find(one), std::string::npos);
    // The source now has two case keys where a readable one has a single key, yet the text is
    // still valid JSON.
    twoKeys.replace(twoKeys.find(one), one.size(), "{\"input\":{\"_0\":0},\"system\":{\"_0\":0}}");
    const std::string kept[] = {
        "\"not a patch\":{\"graph\":1}",
        "\"two case keys\" : " + twoKeys,
        "\"wrong type\":{\"graph\":{\"buses\":\"x\",\"cables\":[]},\"sources\":[]}",
        "\"an overflowing number\":{\"graph\":{\"buses\":[],\"cables\":[]},\"sources\":[{\"input\":{\"_0\":"
        "99999999999999999999999}}]}",
    };
    const LoopPatch3 a = wired(0), b = wired(1);
    put(path, "{\"A\":" + json::write(a.toJson()) + ",\n" + kept[0] + "," + kept[1] + "," + kept[2] + " , " + kept[3] +
                  "}");
    json::KeptMembers unread;
    const auto presets = LoopPresets3::read(path, unread);
    EXPECT_EQ(presets, (LoopPresets3::Map{{"A", a}}));
    EXPECT_EQ(unread.size(), 4u);

    // A save and a removal write every kept member back as it was.
    LoopPresets3::write({{"A", a}, {"B", b}}, path);
    // A was read as a patch, so leaving it out of the map removes it. The kept members are not in
    // the map either, but they were never read as patches and survive.
    LoopPresets3::write({{"B", b}}, path);
    const std::string text = contents(path);
    // The search covers the whole member text with its odd spacing, such as the blanks around the
    // colon of "two case keys", so a member parsed and written anew would not be found.
    for (const auto& member : kept) EXPECT_NE(text.find(member), std::string::npos) << member << " in " << text;
    EXPECT_EQ(LoopPresets3::read(path), (LoopPresets3::Map{{"B", b}}));

    // A patch saved under a kept name takes its place.
    LoopPresets3::write({{"B", b}, {"not a patch", wired(2)}}, path);
    EXPECT_EQ(contents(path).find("{\"graph\":1}"), std::string::npos);
    EXPECT_EQ(LoopPresets3::read(path).size(), 2u);
}

TEST_F(PresetFile, FieldsOfANewerBuildInAPatchThatReadsAreKeptThroughWrites) {
    const LoopPatch3 a = wired(0), b = wired(1);
    std::string newer = json::write(a.toJson());
    ASSERT_EQ(newer.front(), '{');
    // Position 1 is just after the opening brace, so the unknown field becomes the first member of
    // the patch.
    newer.insert(1, "\"latencyMS\":12,");
    put(path, "{\"A\":" + newer + "}");
    ASSERT_EQ(LoopPresets3::read(path), (LoopPresets3::Map{{"A", a}}));

    LoopPresets3::write({{"A", a}, {"B", b}}, path);
    const json::Value root = json::parse(contents(path));
    ASSERT_TRUE(root.find("A"));
    // Both sides go through the same parse and write, so spacing cannot make them differ, but a
    // lost latencyMS would.
    EXPECT_EQ(json::write(*root.find("A")), json::write(json::parse(newer))) << contents(path);
    EXPECT_EQ(LoopPresets3::read(path), (LoopPresets3::Map{{"A", a}, {"B", b}}));
}

TEST_F(PresetFile, AFilePastTheLimitReadsTheFirstAndKeepsTheRest) {
    json::Value root = json::Value::object();
    const std::size_t stored = LoopPresets3::maxPresets + 8;
    // Counting from 100 keeps the names at three digits, so their text order is their number order
    // and P100 is among those read.
    for (std::size_t i = 0; i < stored; ++i) root.set("P" + std::to_string(100 + i), wired(std::int64_t(i % 4)).toJson());
    put(path, json::write(root));
    json::KeptMembers unread;
    auto presets = LoopPresets3::read(path, unread);
    EXPECT_EQ(presets.size(), LoopPresets3::maxPresets);
    EXPECT_EQ(unread.beyond(), 8u);
    EXPECT_EQ(unread.size(), 8u);

    // A removal writes every preset past the limit back.
    presets.erase("P100");
    // The map holds maxPresets - 1 patches and 8 are kept from the file, which makes stored - 1.
    // The next read fills the freed place from the kept ones and is at the limit again.
    LoopPresets3::write(presets, path);
    EXPECT_EQ(json::parse(contents(path)).members().size(), stored - 1);
    EXPECT_EQ(LoopPresets3::read(path).size(), LoopPresets3::maxPresets);
}

TEST_F(PresetFile, AHandEditedChannelReadsAndIsLeftToTheChecks) {
    LoopPresets3::write({{"A", wired(200)}}, path);
    const auto back = LoopPresets3::read(path);
    EXPECT_EQ(back.at("A").sources[0].index, 200);
}

TEST_F(PresetFile, AHugeFileIsRefusedWithoutReadingIt) {
    fs::create_directories(path.parent_path());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // The LL suffix matters: 5 << 30 is 5,368,709,120, which does not fit in a 32-bit int.
    ASSERT_EQ(::ftruncate(fd, 5LL << 30), 0);  // sparse: 5 GiB of size, nothing on disk
    ::close(fd);
    // Refused by its size alone: the message names the file and no reader's finding.
    auto failure = failureOf([&] { LoopPresets3::read(path); });
    EXPECT_NE(failure.find(path.string()), std::string::npos) << failure;
    EXPECT_EQ(failure.find("JSON"), std::string::npos) << failure;

    // Exactly the limit is read (and found not to be JSON); one byte more is refused as too large.
    fs::resize_file(path, LoopPresets3::maxBytes);
    // The shrunken file is all zero bytes, so reaching the JSON complaint shows that it was really
    // read.
    EXPECT_NE(failureOf([&] { LoopPresets3::read(path); }).find("JSON"), std::string::npos);
    fs::resize_file(path, LoopPresets3::maxBytes + 1);
    EXPECT_EQ(failureOf([&] { LoopPresets3::read(path); }), failure);
}

TEST_F(PresetFile, AFolderAtTheFilesPathIsRefusedOnReadAndWrite) {
    fs::create_directories(path);
    const auto failure = failureOf([&] { LoopPresets3::read(path); });
    EXPECT_NE(failure, "<none>");
    EXPECT_NE(failure, "<invalid>");
    EXPECT_NE(failureOf([&] { LoopPresets3::write({{"A", wired(0)}}, path); }), "<none>");
    EXPECT_TRUE(fs::is_directory(path));
}

TEST_F(PresetFile, AnOversizedMapIsNotWritten) {
    LoopPresets3::write({{"A", wired(0)}}, path);
    const auto before = contents(path);
    auto big = wired(0);
    // The device name alone is as long as the limit, so the quotes and braces around it push the
    // text over.
    big.graph.device = std::string(LoopPresets3::maxBytes, 'x');
    EXPECT_EQ(failureOf([&] { LoopPresets3::write({{"A", big}}, path); }), "<invalid>");
    EXPECT_EQ(contents(path), before);
}

TEST(PresetNames, TrimSortAndAdmit) {
    EXPECT_EQ(LoopPresets3::trimmed("  Podcast \n\t"), "Podcast");
    EXPECT_EQ(LoopPresets3::trimmed("\u3000播客\u3000"), "播客");
    EXPECT_EQ(LoopPresets3::trimmed("a b"), "a b");
    EXPECT_EQ(LoopPresets3::trimmed("\xC2\xA0\r\n A\u2028\u2029\xC2\x85"), "A");
    EXPECT_EQ(LoopPresets3::trimmed(" \t\n"), "");
    EXPECT_EQ(LoopPresets3::trimmed("x\u200B"), "x\u200B");  // a zero-width space is not white space

    LoopPresets3::Map presets{{"b", {}}, {"播客", {}}, {"Z", {}}, {"a", {}}, {"Ä", {}}};
    // Names sort by their UTF-8 bytes: Z is 0x5A and a is 0x61, while Ä begins with 0xC3 and 播
    // with 0xE6.
    EXPECT_EQ(LoopPresets3::names(presets), (std::vector<std::string>{"Z", "a", "b", "Ä", "播客"}));

    std::string chinese33, chinese34;
    for (int i = 0; i < 33; ++i) chinese33 += "音";
    chinese34 = chinese33 + "音";
    ASSERT_EQ(chinese33.size(), 99u);
    struct Case {
        std::string name;
        bool admitted;
    };
    // The limit is 100 bytes, not characters. 音 takes 3 bytes, so 33 of them make 99 and pass,
    // while 34 make 102 and do not.
    const Case cases[] = {{"", false},        {"a", false} /* taken */, {"A", true} /* case matters */,
                          {chinese33, true}, {chinese34, false},        {std::string(100, 'x'), true},
                          {std::string(101, 'x'), false}};
    for (const auto& c : cases) EXPECT_EQ(LoopPresets3::admits(presets, c.name), c.admitted) << c.name;

    LoopPresets3::Map full;
    for (int i = 0; i < 32; ++i) full.emplace("p" + std::to_string(i), LoopPatch3{});
    EXPECT_FALSE(LoopPresets3::admits(full, "new"));
    full.erase("p0");
    EXPECT_TRUE(LoopPresets3::admits(full, "new"));
}

