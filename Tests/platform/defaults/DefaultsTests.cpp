/*
 * Checks the settings store in two forms, a JSON file and a fake in memory, through the same
 * calls. The file tests share a fixture that points XDG_CONFIG_HOME at a temporary folder; many
 * write through one FileDefaults and read through a second on the same path, so that the compared
 * values have gone through the file. A settings file that cannot be read is reported once by
 * takeUnreadFile, and a change that cannot be stored by takeWriteFailure. The tests at the end use
 * MemoryDefaults for type conversion, failure on request and replacing the process-wide instance.
 */
#include "platform/defaults/Defaults.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Env.h"
#include "support/Unwritable.h"
#include "core/Failure.h"
#include "platform/defaults/Folders.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "platform/defaults/linux/FileDefaults.h"

namespace quillmar::platform {
namespace {

namespace fs = std::filesystem;
using tests::ScopedEnv;

// Reads in binary mode, so the result can be compared byte for byte. A file that cannot be opened
// also reads as empty text.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces what the file held. The parent folders come first because ofstream does not create
// them, and the temporary stream closes at the end of its statement, so the bytes are in the file
// before the caller goes on.
void put(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// Each test gets its own configuration folder.
class FileDefaultsTest : public ::testing::Test {
protected:
    // Declared first because the two members below are built from its path; on teardown the
    // variable is restored before the folder is removed.
    TemporaryFolder tmp{"defaults-test"};
    ScopedEnv config{"XDG_CONFIG_HOME", tmp.path().string()};
    fs::path file = tmp.path() / "Quillmar" / "defaults.json";

    // Lists all names beside the settings file, so that leftovers of a write or a file moved aside
    // show up. The folder must exist, or the iterator throws.
    std::set<std::string> names() const {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(file.parent_path())) out.insert(e.path().filename().string());
        return out;
    }
};

TEST_F(FileDefaultsTest, StandardFileFollowsXdgConfigHome) {
    EXPECT_EQ(FileDefaults::standardFile(), file);
    ScopedEnv home("HOME", "/home/tester");
    // An unset variable and a relative path are treated alike: both lead to .config under HOME.
    for (std::optional<std::string> ignored : {std::optional<std::string>(), std::optional<std::string>("rel")}) {
        ScopedEnv unset("XDG_CONFIG_HOME", ignored);
        EXPECT_EQ(FileDefaults::standardFile(), "/home/tester/.config/Quillmar/defaults.json");
    }
}

TEST_F(FileDefaultsTest, EveryTypeSurvivesReopening) {
    // The length is given because the first byte is zero and would otherwise end the text at once.
    // The byte 0xFF is never valid in UTF-8, so these bytes could not pass through the file as
    // plain JSON text.
    const std::string binary("\0\x01\xFF/+=", 6);
    const Defaults::Map values = {
        {"bool.true", true},
        {"bool.false", false},
        {"int.zero", std::int64_t(0)},
        {"int.max", std::numeric_limits<std::int64_t>::max()},
        {"int.min", std::numeric_limits<std::int64_t>::min()},
        {"double.whole", 2.0},
        {"double.tenth", 0.1},
        {"double.negativeZero", -0.0},
        {"double.tiny", 5e-324},
        {"double.huge", 1.7976931348623157e308},
        {"text", std::string("钢琴 \"quoted\" a/b \\ \n")},
        {"text.empty", std::string()},
        {"bytes", Bytes(binary)},
        {"bytes.empty", Bytes()},
        {"键", std::string("值")},
    };
    {
        // The inner scope ends this store before the second one opens the file, so the second can
        // know the values only from disk.
        FileDefaults d(file);
        for (const auto& [k, v] : values) d.set(k, v);
    }
    FileDefaults reopened(file);
    for (const auto& [k, v] : values) {
        auto got = reopened.object(k);
        ASSERT_TRUE(got) << k;
        // Equality of the values already covers the type; comparing the index on its own makes a
        // failure say whether the type or the content changed.
        EXPECT_EQ(got->index(), v.index()) << k;
        EXPECT_EQ(*got, v) << k;
    }
    EXPECT_EQ(*reopened.data("bytes"), Bytes(binary));
    EXPECT_EQ(reopened.integer("int.min"), std::numeric_limits<std::int64_t>::min());
    EXPECT_FALSE(reopened.movedAside());
    // Only the settings file is left in the folder, and only its owner can read it.
    EXPECT_EQ(names(), std::set<std::string>{"defaults.json"});
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask 077 picks the bits for group and others: mode 0600 leaves 0, while 0644 would leave
    // 044.
    EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST_F(FileDefaultsTest, FileFormIsTagged) {
    FileDefaults d(file);
    d.set("gain", 1.0);
    d.set("count", 3);
    d.set("on", true);
    d.set("name", "x/y");
    d.set("blob", Bytes(std::string_view("\x01\x02\x03")));
    // Comparing the whole text also fixes the key order, which is by name and not by time of
    // setting, and the lack of spaces. The bytes 01 02 03 become the base64 text AQID. The double
    // 1.0 is written as a bare 1, so only its tag keeps it from being read back as an integer.
    EXPECT_EQ(slurp(file),
              R"({"blob":{"bytes":"AQID"},"count":{"int":3},"gain":{"double":1},"name":{"string":"x/y"},)"
              R"("on":{"bool":true}})");
}

TEST_F(FileDefaultsTest, ListsOfMixedEntriesRoundTrip) {
    const DefaultsList mixed{std::string("vlc"), std::int64_t(3), true, 2.5, Bytes(std::string_view("\x01")),
                             std::string("")};
    {
        FileDefaults d(file);
        d.set("favorites", mixed);
        d.set("empty", DefaultsList{});
    }
    EXPECT_NE(slurp(file).find(R"("empty":{"list":[]})"), std::string::npos) << slurp(file);
    // The search covers the first four entries in order; the bytes and the empty text at the end
    // are covered by the comparison after reopening.
    EXPECT_NE(slurp(file).find(R"("favorites":{"list":[{"string":"vlc"},{"int":3},{"bool":true},{"double":2.5},)"),
              std::string::npos)
        << slurp(file);
    FileDefaults again(file);
    EXPECT_EQ(again.list("favorites"), mixed);
    // A list stored empty comes back as an empty list, whereas a key that is absent gives no value
    // at all.
    EXPECT_EQ(again.list("empty"), DefaultsList{});
    EXPECT_FALSE(again.list("missing"));
    again.set("text", "x");
    EXPECT_FALSE(again.list("text")) << "only a list reads as a list";
    EXPECT_FALSE(again.string("favorites")) << "a list is no text";

    MemoryDefaults memory;
    memory.set("favorites", mixed);
    EXPECT_EQ(memory.list("favorites"), mixed);
}

TEST_F(FileDefaultsTest, ReadsAHandWrittenFile) {
    // The keys are not sorted here, so reading may not rely on the order that writing produces.
    put(file, R"({"gain":{"double":1},"count":{"int":3},"on":{"bool":false},"blob":{"bytes":"AQID"}})");
    FileDefaults d(file);
    EXPECT_EQ(d.object("gain"), DefaultsValue(1.0));
    EXPECT_EQ(d.object("count"), DefaultsValue(std::int64_t(3)));
    EXPECT_EQ(d.object("on"), DefaultsValue(false));
    EXPECT_EQ(d.data("blob"), Bytes(std::string_view("\x01\x02\x03")));
}

TEST_F(FileDefaultsTest, RegisteredLayerSitsUnderStoredValues) {
    FileDefaults d(file);
    d.registerDefaults({{"volume", 0.8}, {"language", std::string("zh")}});
    // A second registration merges key by key: volume changes from 0.8 to 0.5, autosave is added,
    // and language stays from the first call.
    d.registerDefaults({{"volume", 0.5}, {"autosave", true}});
    EXPECT_EQ(d.number("volume"), 0.5);
    EXPECT_EQ(d.string("language"), "zh");
    EXPECT_TRUE(d.boolean("autosave"));
    EXPECT_FALSE(fs::exists(file)) << "registering stores nothing";

    d.set("volume", 0.25);
    EXPECT_EQ(d.number("volume"), 0.25);
    // Removing the stored 0.25 uncovers the registered 0.5 again; the key does not become empty.
    d.remove("volume");
    EXPECT_EQ(d.number("volume"), 0.5);
    // Removing a key that was never stored must pass without an exception.
    d.remove("never-set");

    d.set("language", "en");
    FileDefaults reopened(file);
    EXPECT_EQ(reopened.string("language"), "en");
    EXPECT_FALSE(reopened.object("autosave")) << "registered values are not written";
    EXPECT_FALSE(reopened.object("volume"));
}

TEST_F(FileDefaultsTest, CorruptFilesAreMovedAsideIntact) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The rows go from text that does not parse to JSON that parses but breaks the tagged form,
    // such as a value without a tag, with two tags, or with 1.5 under the int tag. The bytes C0 80
    // are an overlong form of zero, which UTF-8 forbids.
    const Case cases[] = {
        {"not JSON", "{\"a\": {\"int\": 1"},
        {"empty", ""},
        {"array", "[1,2]"},
        {"untagged", R"({"a":1})"},
        {"unknown tag", R"({"a":{"float":1.5}})"},
        {"two tags", R"({"a":{"int":1,"bool":true}})"},
        {"wrong type", R"({"a":{"int":1.5}})"},
        {"bad base64", R"({"a":{"bytes":"!!!"}})"},
        {"repeated key", R"({"a":{"int":1},"a":{"int":2}})"},
        {"invalid UTF-8", "{\"a\":{\"string\":\"\xC0\x80\"}}"},
        {"list not an array", R"({"a":{"list":{"string":"x"}})"},
        {"list of a list", R"({"a":{"list":[{"list":[]}]}})"},
        {"untagged list entry", R"({"a":{"list":["x"]}})"},
    };
    for (const auto& c : cases) {
        // Each case starts without the folder, so the count of names at the end covers this case
        // alone.
        fs::remove_all(file.parent_path());
        put(file, c.bytes);
        {
            FileDefaults d(file);
            d.registerDefaults({{"a", std::int64_t(7)}});
            auto aside = d.movedAside();
            ASSERT_TRUE(aside) << c.what;
            EXPECT_EQ(aside->parent_path(), file.parent_path());
            // With a start position of 0, rfind can match only at the beginning, so this tests the
            // prefix and leaves the rest of the name open.
            EXPECT_EQ(aside->filename().string().rfind("defaults.json.corrupt-", 0), 0u) << *aside;
            EXPECT_EQ(slurp(*aside), c.bytes) << c.what;
            EXPECT_FALSE(fs::exists(file)) << c.what;
            // The registered 7 sits under the same key as the damaged entries. Reading 7 shows
            // that nothing was taken from a partly readable file, for example neither the 1 nor
            // the 2 of the repeated key.
            EXPECT_EQ(d.integer("a"), 7) << c.what;
            // Told once, to the window that opens first.
            EXPECT_EQ(d.takeUnreadFile(), aside) << c.what;
            EXPECT_FALSE(d.takeUnreadFile()) << c.what;
            // Taking the notice uses up the notice only; movedAside goes on naming the file for as
            // long as the store lives.
            EXPECT_EQ(d.movedAside(), aside) << c.what;
            d.set("b", 1);
        }
        // The next start reads the new file and has nothing to tell.
        FileDefaults next(file);
        EXPECT_EQ(next.integer("b"), 1) << c.what;
        EXPECT_FALSE(next.takeUnreadFile()) << c.what;
        // The two names are the new defaults.json and the file moved aside; a temporary file left
        // by the write would make three.
        EXPECT_EQ(names().size(), 2u) << c.what;
    }
}

TEST_F(FileDefaultsTest, ReadableOrMissingFilesHaveNothingToTell) {
    // A missing file is a normal first start and not a loss, so there is no notice.
    EXPECT_FALSE(FileDefaults(file).takeUnreadFile());
    {
        FileDefaults d(file);
        d.set("a", 1);
    }
    EXPECT_FALSE(FileDefaults(file).takeUnreadFile());
    MemoryDefaults memory;
    EXPECT_FALSE(memory.takeUnreadFile());
}

TEST_F(FileDefaultsTest, AFolderInPlaceOfTheFileIsMovedAsideUntouchedUntilASettingChanges) {
    // This makes a folder at the very path where the settings file belongs.
    fs::create_directories(file / "inside");
    put(file / "inside" / "note", "mine");
    FileDefaults d(file);
    const auto aside = d.takeUnreadFile();
    ASSERT_TRUE(aside);
    EXPECT_EQ(slurp(*aside / "inside" / "note"), "mine");
    // Opening moves the folder away and puts nothing in its place; the regular file appears only
    // with the first set.
    EXPECT_FALSE(fs::exists(file));
    d.set("a", 1);
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(slurp(*aside / "inside" / "note"), "mine");
}

TEST_F(FileDefaultsTest, OversizedFileIsMovedAsideUnread) {
    fs::create_directories(file.parent_path());
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // ftruncate sets the length without any data being written, so a file one byte over the limit
    // costs little time.
    ASSERT_EQ(::ftruncate(fd, FileDefaults::limit + 1), 0);
    ::close(fd);
    FileDefaults d(file);
    ASSERT_TRUE(d.movedAside());
    EXPECT_EQ(fs::file_size(*d.movedAside()), FileDefaults::limit + 1);
    EXPECT_FALSE(d.object("anything"));
}

TEST_F(FileDefaultsTest, SecondCorruptFileGetsItsOwnName) {
    put(file, "bad one");
    // The temporary store moves the file in its constructor and is gone after this statement. The
    // second one follows at once, so the two names must differ even when made in nearly the same
    // moment.
    auto first = FileDefaults(file).movedAside();
    put(file, "bad two");
    auto second = FileDefaults(file).movedAside();
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(slurp(*first), "bad one");
    EXPECT_EQ(slurp(*second), "bad two");
}

TEST_F(FileDefaultsTest, TextTheFileCannotHoldIsRefusedAlone) {
    FileDefaults d(file);
    d.set("kept", 1);
    const std::string before = slurp(file);
    // Text the file cannot hold, in a key or a value: refused, told, and never in the way of later writes.
    EXPECT_FALSE(d.set("bad\xFF", 2));
    // The bytes ED A0 80 would encode the surrogate U+D800, which UTF-8 does not allow. Unlike a
    // change that the disk turns down, a refused text is not kept in memory either: the key still
    // reads 1 and the file keeps its bytes.
    EXPECT_FALSE(d.set("kept", std::string("\xED\xA0\x80")));
    EXPECT_EQ(d.lastWriteFailure()->cause, DefaultsWriteFailure::Cause::invalidText);
    EXPECT_EQ(d.integer("kept"), 1);
    EXPECT_FALSE(d.object("bad\xFF"));
    EXPECT_EQ(slurp(file), before);
    EXPECT_EQ(names(), std::set<std::string>{"defaults.json"});
    EXPECT_TRUE(d.set("next", 3));
    // A write that succeeds clears the last failure, so this reports the present state and not a
    // history.
    EXPECT_FALSE(d.lastWriteFailure());
    EXPECT_EQ(FileDefaults(file).integer("next"), 3);
}

// A store that cannot take a change, as a read-only folder, a file in the folder's place or a store at its
// size limit: the change is kept for the run, told once per cause, and never thrown.
TEST_F(FileDefaultsTest, AChangeThatCannotBeStoredIsKeptInMemoryAndToldOncePerCause) {
    // Here largest is the size limit handed to the store. The function in block sets up the
    // obstacle and returns the object that can lift it, or null where the size limit alone makes
    // the write fail.
    struct Case {
        const char* what;
        std::uint64_t largest;
        std::function<std::unique_ptr<test::Unwritable>()> block;
        DefaultsWriteFailure::Cause cause;
    };
    const std::vector<Case> cases{
        {"unwritable folder", FileDefaults::limit,
         [&] { return std::make_unique<test::Unwritable>(file.parent_path()); },
         DefaultsWriteFailure::Cause::unwritable},
        {"at the size limit", 400, [] { return std::unique_ptr<test::Unwritable>(); },
         DefaultsWriteFailure::Cause::tooLarge},
    };
    for (const Case& c : cases) {
        fs::remove_all(file.parent_path());
        {
            FileDefaults seed(file);
            seed.set("old", 1);
        }
        FileDefaults d(file, c.largest);
        int told = 0;
        const int watch = d.watchWriteFailures([&] { ++told; });
        // Blocked only now, because the seed had to reach the file and the store under test had to
        // read it first.
        auto blocked = c.block();
        // With a limit of 400, a text of 500 characters cannot fit. With the normal limit 10
        // characters fit easily, so there the folder is the only reason to fail.
        const std::string big(c.largest == FileDefaults::limit ? 10 : 500, 'x');
        EXPECT_FALSE(d.set("first", big)) << c.what;
        // The second failure has the same cause, so told must stay at 1 while memory takes the
        // newer text.
        EXPECT_FALSE(d.set("first", big + "y")) << c.what;
        EXPECT_EQ(d.string("first"), big + "y") << c.what;
        ASSERT_TRUE(d.lastWriteFailure()) << c.what;
        EXPECT_EQ(d.lastWriteFailure()->cause, c.cause) << c.what;
        EXPECT_EQ(d.lastWriteFailure()->key, "first") << c.what;
        EXPECT_EQ(told, 1) << c.what;
        // Taking hands the failure out once, which is why the next call gives nothing;
        // lastWriteFailure only looks and can be asked again.
        const auto taken = d.takeWriteFailure();
        ASSERT_TRUE(taken) << c.what;
        EXPECT_EQ(taken->cause, c.cause) << c.what;
        EXPECT_EQ(taken->file, file) << c.what;
        EXPECT_FALSE(d.takeWriteFailure()) << c.what;
        // The watcher holds a reference to told, which is declared after the store and so ends
        // before it. It is removed while both are alive.
        d.unwatchWriteFailures(watch);
        // A null object marks the size limit case, where there is nothing to lift and the store
        // recovers by itself.
        if (blocked) {
            // Every later change fails for the same cause, untold; all of it reaches the file once the
            // folder can be written again.
            EXPECT_FALSE(d.set("second", 2)) << c.what;
            EXPECT_FALSE(d.remove("old")) << c.what;
            EXPECT_FALSE(d.object("old")) << c.what;
            EXPECT_FALSE(d.takeWriteFailure()) << c.what;
            blocked->restore();
            EXPECT_TRUE(d.set("third", 3)) << c.what;
            FileDefaults after(file);
            EXPECT_EQ(after.string("first"), big + "y") << c.what;
            EXPECT_EQ(after.integer("second"), 2) << c.what;
            EXPECT_FALSE(after.object("old")) << c.what;
        } else {
            // The value too large for the file stays out of it; every other setting is still stored.
            EXPECT_TRUE(d.set("second", 2)) << c.what;
            FileDefaults after(file, c.largest);
            EXPECT_FALSE(after.object("first")) << c.what;
            EXPECT_EQ(after.integer("second"), 2) << c.what;
            EXPECT_EQ(d.string("first"), big + "y") << c.what;
            // Made small again, it is written.
            EXPECT_TRUE(d.set("first", "small")) << c.what;
            EXPECT_EQ(FileDefaults(file, c.largest).string("first"), "small") << c.what;
        }
    }
}

// When the settings file cannot be read or moved aside, it is never overwritten.
TEST_F(FileDefaultsTest, UnreadableFileIsNotOverwritten) {
    // The folder of the file is a plain file, so nothing under it can be read, moved or written.
    put(tmp.path() / "Quillmar", "not a folder");
    FileDefaults d(file);
    EXPECT_FALSE(d.movedAside());
    // Nothing could be moved, so the notice names the file at its own place. An empty movedAside
    // together with a notice is what sets this outcome apart from a file moved aside.
    EXPECT_EQ(d.takeUnreadFile(), file);
    EXPECT_FALSE(d.takeUnreadFile());
    d.registerDefaults({{"x", std::int64_t(4)}});
    EXPECT_EQ(d.integer("x"), 4);
    // The change holds for the run only, and says why it was not stored.
    EXPECT_FALSE(d.set("x", 5));
    EXPECT_EQ(d.integer("x"), 5);
    // The folder could not be written either, yet the cause given is the unread file, which tells
    // a caller why its settings are being held back.
    EXPECT_EQ(d.takeWriteFailure()->cause, DefaultsWriteFailure::Cause::unreadKept);
    EXPECT_EQ(slurp(tmp.path() / "Quillmar"), "not a folder");
}

TEST_F(FileDefaultsTest, ChangesFromManyThreadsAreAllKept) {
    {
        FileDefaults d(file);
        // Declared after the store, so the threads are joined before the store is destroyed; the
        // reopened store therefore sees finished work only.
        std::vector<std::jthread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&d, t] {
                for (int i = 0; i < 10; ++i) {
                    // Key and value are unique to the thread and the step: thread 2 at step 7 sets
                    // t2.7 to 207. With 40 keys in one file, saving from a stale copy would drop
                    // keys of another thread and show up below.
                    d.set("t" + std::to_string(t) + "." + std::to_string(i), t * 100 + i);
                    (void)d.integer("t0.0");
                }
            });
        }
    }
    FileDefaults reopened(file);
    for (int t = 0; t < 4; ++t) {
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(reopened.integer("t" + std::to_string(t) + "." + std::to_string(i)), t * 100 + i);
        }
    }
}

TEST(Defaults, TypedLookupsConvert) {
    MemoryDefaults d({
        {"int", std::int64_t(3)},
        {"double", 2.9},
        {"negative", -2.9},
        {"big", 1e300},
        {"yes", std::string("YES")},
        {"no", std::string("false")},
        {"digits", std::string("12")},
        {"decimal", std::string("1.5")},
        {"word", std::string("piano")},
        {"true", true},
        {"bytes", Bytes(std::string_view("ab"))},
    });
    // Holds what each typed lookup must give for one key. Where nothing can be converted, the
    // first three fall back to false or 0, while text falls back to no value.
    struct Case {
        const char* key;
        bool boolean;
        std::int64_t integer;
        double number;
        std::optional<std::string> string;
    };
    // Doubles are cut toward zero, so 2.9 gives 2 and -2.9 gives -2, and 1e300 is held at the
    // largest 64-bit integer. The text YES counts as true and 1, the text 1.5 gives the integer 1,
    // and piano gives 0. A stored bool does not read as text.
    const Case cases[] = {
        {"missing", false, 0, 0, std::nullopt},
        {"int", true, 3, 3, "3"},
        {"double", true, 2, 2.9, "2.9"},
        {"negative", true, -2, -2.9, "-2.9"},
        {"big", true, std::numeric_limits<std::int64_t>::max(), 1e300, "1e+300"},
        {"yes", true, 1, 1, "YES"},
        {"no", false, 0, 0, "false"},
        {"digits", true, 12, 12, "12"},
        {"decimal", true, 1, 1.5, "1.5"},
        {"word", false, 0, 0, "piano"},
        {"true", true, 1, 1, std::nullopt},
        {"bytes", false, 0, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(d.boolean(c.key), c.boolean) << c.key;
        EXPECT_EQ(d.integer(c.key), c.integer) << c.key;
        EXPECT_EQ(d.number(c.key), c.number) << c.key;
        EXPECT_EQ(d.string(c.key), c.string) << c.key;
        // Only the entry stored as bytes reads as data; text is not turned into bytes.
        EXPECT_EQ(d.data(c.key).has_value(), std::string(c.key) == "bytes") << c.key;
    }
}

TEST(Defaults, SetKeepsTheTypeItWasGiven) {
    MemoryDefaults d;
    d.set("a", 5);
    d.set("b", 5u);
    d.set("c", 5.0);
    d.set("d", 5.0f);
    // A literal is the delicate case: as a pointer it converts to bool by a built-in conversion,
    // so a careless overload would store true here.
    d.set("e", "five");
    d.set("f", std::string_view("five"));
    d.set("g", false);
    // The stored alternative is examined directly, because the typed lookups convert and would
    // hide a wrong type.
    EXPECT_TRUE(std::holds_alternative<std::int64_t>(*d.object("a")));
    EXPECT_TRUE(std::holds_alternative<std::int64_t>(*d.object("b")));
    EXPECT_TRUE(std::holds_alternative<double>(*d.object("c")));
    EXPECT_TRUE(std::holds_alternative<double>(*d.object("d")));
    EXPECT_TRUE(std::holds_alternative<std::string>(*d.object("e")));
    EXPECT_TRUE(std::holds_alternative<std::string>(*d.object("f")));
    EXPECT_TRUE(std::holds_alternative<bool>(*d.object("g")));
}

// While failures are switched on, set and remove return false but still take effect in memory, as
// with a file store whose folder cannot be written. The first success afterwards clears the last
// failure.
TEST(Defaults, FakeFailsWritesWhenAsked) {
    MemoryDefaults d;
    d.set("x", 1);
    d.failWrites(true);
    EXPECT_FALSE(d.set("x", 2));
    EXPECT_EQ(d.integer("x"), 2);
    EXPECT_FALSE(d.remove("x"));
    EXPECT_FALSE(d.object("x"));
    EXPECT_EQ(d.takeWriteFailure()->cause, DefaultsWriteFailure::Cause::unwritable);
    EXPECT_FALSE(d.takeWriteFailure());
    d.failWrites(false);
    EXPECT_TRUE(d.set("x", 3));
    EXPECT_FALSE(d.lastWriteFailure());
}

TEST(Defaults, ProcessWideInstanceCanBeReplaced) {
    auto fake = std::make_shared<MemoryDefaults>();
    // installDefaults returns the instance it replaces. That one must be put back, or later tests
    // in the process would run on this fake; the last line does so and checks that the fake is
    // what comes out.
    auto previous = installDefaults(fake);
    defaults().set("through", 9);
    EXPECT_EQ(fake->integer("through"), 9);
    EXPECT_EQ(&defaults(), fake.get());
    EXPECT_EQ(installDefaults(previous), fake);
}

}  // namespace
}  // namespace quillmar::platform
