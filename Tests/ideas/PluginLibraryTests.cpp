/*
 * Exercises PluginLibrary3 against a real temporary folder: scanning, installing, switching on and
 * off, and removing. The state of a plug-in is kept in its file name, `<id>.json` when enabled and
 * `<id>.disabled` when not, so a switch is a rename and the tests check names and bytes on disk as
 * well as the scan. Entries come from `discover` and may be stale when they are passed to `toggle`
 * or `remove`; several tests change the folder in between to show that other files keep their
 * contents.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "core/Failure.h"
#include "core/Files3.h"
#include "ideas/PluginLibrary3.h"
#include "IdeasFixture.h"
#include "platform/defaults/Folders.h"

namespace quillmar::ideas {
namespace {

using namespace fixture;
namespace fs = std::filesystem;

// Pastes id and name into the JSON without escaping, so callers must pass text without quotes or
// backslashes.
std::string plugin(const std::string& id, const std::string& name = "Pulse") {
    return R"({"api":1,"id":")" + id + R"(","name":")" + name +
           R"(","version":2,"steps":[{"op":"velocity","value":10,"every":2,"offset":0}]})";
}

// Overwrites an existing file and does not create folders. The stream is a temporary, so the file
// is closed and complete when the statement ends.
void put(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string contents(const fs::path& path) { return std::string(Files3::read(path).view()); }

// Folds each entry into one string such as "a.b:on", so that a single comparison covers ids,
// states and order.
std::vector<std::string> ids(const PluginLibrary3::Inventory& inventory) {
    std::vector<std::string> out;
    for (const auto& e : inventory.entries) out.push_back(e.plugin.id() + (e.enabled ? ":on" : ":off"));
    return out;
}

// Lists the temporary files of an import. An install must leave none behind, whether it succeeds
// or fails.
std::vector<std::string> leftovers(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& item : fs::directory_iterator(folder))
        if (item.path().extension() == ".importing") out.push_back(item.path().filename());
    return out;
}

struct Library : ::testing::Test {
    platform::TemporaryFolder root{"plugins"};
    // The library path is built from `root`, so `root` has to be declared first: members are
    // initialised in order of declaration.
    PluginLibrary3 library{root.path() / "ArrangementPlugins", {}};
    fs::path at(const std::string& name) const { return library.directory / name; }
    // The folder is not made by the fixture, because a missing one is a state that the scan and
    // the first install have to handle.
    void folder() const { fs::create_directories(library.directory); }
};

TEST(PluginLibraryLocal, LivesInTheDataHome) {
    EXPECT_EQ(PluginLibrary3::local().directory,
              platform::Folders::data("Quillmar-Studio-3") / "ArrangementPlugins");
}

// The folder's states and what a scan makes of them.
TEST_F(Library, ScansTheFolderByItsRules) {
    struct Case {
        const char* what;
        std::function<void(Library&)> arrange;
        // Written as `ids` gives them, while `rejected` holds bare file names.
        std::vector<std::string> entries;
        std::vector<std::string> rejected;
    };
    const std::vector<Case> cases = {
        {"missing folder", [](Library&) {}, {}, {}},
        {"name differs from id",
         [](Library& t) { t.folder(); put(t.at("pulse.json"), plugin("demo.pulse")); }, {}, {"pulse.json"}},
        {"both states",
         [](Library& t) {
             // With both names present the state is ambiguous, so both files are rejected and
             // neither one wins.
             t.folder();
             put(t.at("demo.pulse.json"), plugin("demo.pulse"));
             put(t.at("demo.pulse.disabled"), plugin("demo.pulse"));
         },
         {}, {"demo.pulse.disabled", "demo.pulse.json"}},
        {"other extensions and hidden files",
         [](Library& t) {
             // Other extensions, the temporary one included, are passed over in silence. A hidden
             // .json file is reported as rejected.
             t.folder();
             put(t.at("notes.txt"), "hello");
             put(t.at("x.importing"), plugin("x"));
             put(t.at(".hidden.json"), plugin("hidden"));
         },
         {}, {".hidden.json"}},
        {"invalid JSON", [](Library& t) { t.folder(); put(t.at("x.json"), "{nope"); }, {}, {"x.json"}},
        {"over 16 KiB",
         [](Library& t) { t.folder(); put(t.at("big.json"), plugin("big") + std::string(16'400, ' ')); }, {},
         {"big.json"}},
        {"link to a valid file",
         [](Library& t) {
             t.folder();
             put(t.root.path() / "real.json", plugin("demo.pulse"));
             // The link has the right name and leads to a valid plug-in, so what is refused here
             // is the link itself.
             fs::create_symlink(t.root.path() / "real.json", t.at("demo.pulse.json"));
         },
         {}, {"demo.pulse.json"}},
        {"folder with a plug-in name",
         [](Library& t) { t.folder(); fs::create_directories(t.at("a.b.json")); }, {}, {"a.b.json"}},
        {"sorted by file name",
         [](Library& t) {
             t.folder();
             // The file that sorts second is written first, so the expected order cannot come from
             // the order of creation.
             put(t.at("a.c.disabled"), plugin("a.c"));
             put(t.at("a.b.json"), plugin("a.b"));
         },
         {"a.b:on", "a.c:off"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one fixture, so each has to begin without the files of the one before.
        fs::remove_all(library.directory);
        c.arrange(*this);
        const auto inventory = library.discover();
        EXPECT_EQ(ids(inventory), c.entries);
        EXPECT_EQ(inventory.rejected, c.rejected);
    }
}

TEST_F(Library, AFolderThatCannotBeListedThrows) {
    // A missing folder counts as an empty library, but a regular file in its place is an error and
    // must not look like an empty list.
    put(library.directory, "not a folder");
    EXPECT_THROW(library.discover(), SystemFailure);
}

TEST_F(Library, InstallCreatesTheFolderAndNamesTheFileByItsId) {
    library.install(Bytes(plugin("demo.pulse")));
    // The bytes are stored exactly as they were given, and the name comes from the id inside them.
    EXPECT_EQ(contents(at("demo.pulse.json")), plugin("demo.pulse"));
    EXPECT_EQ(ids(library.discover()), std::vector<std::string>{"demo.pulse:on"});
    EXPECT_TRUE(leftovers(library.directory).empty());
}

TEST_F(Library, InstallRefusesAnIdInEitherStateAndInvalidBytes) {
    Language english(true);
    folder();
    // A disabled plug-in still occupies its id. Without this check, installing would put both
    // states side by side, and the scan would then reject both.
    put(at("demo.pulse.disabled"), plugin("demo.pulse", "Old"));
    try {
        library.install(Bytes(plugin("demo.pulse", "New")));
        FAIL() << "installed over a disabled id";
    } catch (const OpusError& e) {
        EXPECT_STREQ(e.what(), "ID already installed. Remove the old version before replacing it.");
    }
    EXPECT_EQ(contents(at("demo.pulse.disabled")), plugin("demo.pulse", "Old"));
    EXPECT_FALSE(fs::exists(at("demo.pulse.json")));
    EXPECT_THROW(library.install(Bytes(std::string("{"))), OpusError);
    EXPECT_TRUE(leftovers(library.directory).empty());
    EXPECT_EQ(PluginLibrary3::installedMessage(false), "标识已安装。如需更换，请先移除旧版。");
}

// A plug-in that appears between the check and the move is never overwritten.
TEST_F(Library, InstallNeverReplacesAFileThatAppearsMeanwhile) {
    Language english(true);
    // The hook runs inside `install` once the check for an installed id has passed. The check
    // cannot see this file, so the move itself has to refuse, and the caller gets the same message
    // as for an id found earlier.
    library.beforeMove = [this] { put(at("demo.pulse.json"), "theirs"); };
    try {
        library.install(Bytes(plugin("demo.pulse")));
        FAIL() << "replaced a file";
    } catch (const OpusError& e) {
        EXPECT_STREQ(e.what(), "ID already installed. Remove the old version before replacing it.");
    }
    EXPECT_EQ(contents(at("demo.pulse.json")), "theirs");
    EXPECT_TRUE(leftovers(library.directory).empty());
}

TEST_F(Library, InstallIntoTroubledFoldersShowsTheErrorAndLeavesNothing) {
    put(library.directory, "a file");
    EXPECT_THROW(library.install(Bytes(plugin("demo.pulse"))), SystemFailure);
    fs::remove(library.directory);
    folder();
    // Root may write regardless of the permission bits, so this part would not fail as expected
    // there and is skipped.
    if (::geteuid() != 0) {
        ::chmod(library.directory.c_str(), 0555);
        EXPECT_THROW(library.install(Bytes(plugin("demo.pulse"))), SystemFailure);
        ::chmod(library.directory.c_str(), 0755);
        // An empty folder shows that neither the plug-in nor a temporary file was left.
        EXPECT_TRUE(fs::is_empty(library.directory));
    }
}

TEST_F(Library, ToggleRoundTripAndNoReplace) {
    library.install(Bytes(plugin("demo.pulse")));
    // The entry is kept for later: after two switches the file has its first name again, so this
    // copy still describes it.
    auto entry = library.discover().entries.at(0);
    library.toggle(entry);
    EXPECT_EQ(ids(library.discover()), std::vector<std::string>{"demo.pulse:off"});
    library.toggle(library.discover().entries.at(0));
    EXPECT_EQ(ids(library.discover()), std::vector<std::string>{"demo.pulse:on"});

    // A file of the other state that appeared meanwhile keeps its bytes.
    put(at("demo.pulse.disabled"), "theirs");
    // The rename meets an occupied name and fails with a SystemFailure, leaving both files as they
    // were.
    EXPECT_THROW(library.toggle(entry), SystemFailure);
    EXPECT_EQ(contents(at("demo.pulse.disabled")), "theirs");
    EXPECT_EQ(contents(at("demo.pulse.json")), plugin("demo.pulse"));
}

TEST_F(Library, RemoveDeletesRegularFilesOnly) {
    library.install(Bytes(plugin("demo.pulse")));
    auto entry = library.discover().entries.at(0);
    library.remove(entry);
    EXPECT_FALSE(fs::exists(at("demo.pulse.json")));
    // The entry still names the deleted file. Removing or switching it reports the system error
    // instead of passing quietly.
    EXPECT_THROW(library.remove(entry), SystemFailure);   // deleted since the scan
    EXPECT_THROW(library.toggle(entry), SystemFailure);

    // A folder now has the name that the entry points to. It must survive, and the failure is
    // marked invalid.
    fs::create_directories(at("demo.pulse.json"));
    try {
        library.remove(entry);
        FAIL() << "removed a folder";
    } catch (const Failure& e) {
        EXPECT_TRUE(e.isInvalid());
    }
    EXPECT_TRUE(fs::is_directory(at("demo.pulse.json")));
}

}  // namespace
}  // namespace quillmar::ideas
