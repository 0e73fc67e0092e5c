/*
 * Checks how desktop entry files are parsed, found and listed, and how icon names are stored for
 * streams. Parsing is tested on text alone; lookup is tested on real files in two temporary data
 * folders, which the fixture announces through XDG variables before a test builds its
 * XdgDesktopEntries. Lookups by id, by path and by listing are run over the same files, so their
 * answers can be compared.
 */
#include "platform/appicons/DesktopEntries.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "platform/appicons/linux/XdgDesktopEntries.h"

namespace quillmar::platform {
namespace {

namespace fs = std::filesystem;

// The other groups carry decoys: "Wrong" before the right group, "New" and another Exec after it.
// Any of them in the result means that the parser read beyond its group. For display names,
// zh_CN.UTF-8 drops its encoding to find zh_CN, de_AT falls back to de, and fr_FR finds nothing
// and gets the plain Name.
TEST(DesktopEntries, ReadsOnlyTheDesktopEntryGroup) {
    auto e = parseDesktopEntry(
        "# comment\n[Other]\nName=Wrong\n[Desktop Entry]\nType=Application\nName=Music\\sPlayer\nName[zh_CN]=音乐\n"
        "Name[de]=Musik\nNoDisplay=false\nHidden=true\nExec=\"/opt/my player/run\" --x \"a \\\"b\\\"\" %U\n"
        "StartupWMClass=MyPlayer\nIcon=player\n[Desktop Action New]\nName=New\nExec=rm -rf /\n");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->type, "Application");
    EXPECT_EQ(e->name, "Music Player");
    EXPECT_EQ(e->displayName("zh_CN.UTF-8"), "音乐");
    EXPECT_EQ(e->displayName("de_AT.UTF-8"), "Musik");
    EXPECT_EQ(e->displayName("fr_FR"), "Music Player");
    EXPECT_TRUE(e->hidden);
    // Hidden=true alone is enough to make the entry invisible, although its type is Application
    // and NoDisplay is false.
    EXPECT_FALSE(e->visibleApplication());
    // Quotes group words and are removed, an escaped quote inside them stays as a character, and
    // the field code %U is passed through unexpanded.
    EXPECT_EQ(e->exec, (std::vector<std::string>{"/opt/my player/run", "--x", "a \"b\"", "%U"}));
    EXPECT_EQ(e->program(), "run");
    EXPECT_EQ(e->startupWMClass, "MyPlayer");
    EXPECT_EQ(e->icon, "player");

    EXPECT_FALSE(parseDesktopEntry("[Desktop Action]\nType=Application\n"));
    EXPECT_FALSE(parseDesktopEntry("Type=Application\nName=No group\n"));
    EXPECT_FALSE(splitExec("\"open quote"));
    EXPECT_EQ(splitExec("  mpv   --  "), (std::vector<std::string>{"mpv", "--"}));
    // The parser sees only text and cannot know the id, so the test fills it in; with no Name, the
    // display name falls back to it.
    auto unnamed = parseDesktopEntry("[Desktop Entry]\nType=Application\n");
    ASSERT_TRUE(unnamed);
    unnamed->id = "org.example.Unnamed";
    EXPECT_EQ(unnamed->displayName("en_US"), "org.example.Unnamed");
}

class XdgFolders : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the string holds the real folder name
        // afterwards.
        std::string pattern = "/tmp/quillmar-desktop-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern.data()));
        root_ = pattern;
        fs::create_directories(root_ / "home/applications/kde");
        fs::create_directories(root_ / "sys/applications");
        setenv("XDG_DATA_HOME", (root_ / "home").c_str(), 1);
        setenv("XDG_DATA_DIRS", (root_ / "sys").c_str(), 1);
    }
    void TearDown() override {
        fs::remove_all(root_);
        unsetenv("XDG_DATA_DIRS");
    }
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // when a test reads it. The parent folder must already exist.
    void write(const fs::path& rel, const std::string& text) { std::ofstream(root_ / rel) << text; }

    fs::path root_;
};

TEST_F(XdgFolders, FindsEntriesFirstFolderFirstAndRefusesWhatIsNotAnEntry) {
    const std::string app = "[Desktop Entry]\nType=Application\nName=";
    write("home/applications/org.example.Player.desktop", app + "Home\n");
    write("sys/applications/org.example.Player.desktop", app + "System\n");
    write("sys/applications/mpv.desktop", app + "mpv\nExec=/usr/bin/mpv %U\n");
    write("home/applications/kde/org.example.Nested.desktop", app + "Nested\n");
    // The value alone is as long as the limit, so with the header in front the file is certainly
    // above it.
    write("sys/applications/big.desktop", app + std::string(desktopEntryLimit, 'x') + "\n");
    write("sys/applications/nogroup.desktop", "Type=Application\n");
    fs::create_directories(root_ / "sys/applications/folder.desktop");
    // Opening a FIFO for reading normally blocks until a writer appears, so a lookup that opened
    // it like a regular file would hang here.
    ASSERT_EQ(mkfifo((root_ / "sys/applications/fifo.desktop").c_str(), 0600), 0);

    XdgDesktopEntries entries;
    auto home = entries.entry("org.example.Player");
    ASSERT_TRUE(home);
    EXPECT_EQ(home->name, "Home");
    // A subfolder becomes a prefix joined with a dash: kde/org.example.Nested.desktop has the id
    // kde-org.example.Nested.
    auto nested = entries.entry("kde-org.example.Nested");
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->name, "Nested");
    EXPECT_TRUE(entries.entry("mpv"));
    for (const char* refused : {"big", "nogroup", "folder", "fifo", "missing"}) EXPECT_FALSE(entries.entry(refused)) << refused;

    std::vector<std::string> ids;
    for (const auto& e : entries.all()) ids.push_back(e.id);
    // The list is sorted by id, names the Player found in both folders once, and leaves out the
    // refused files.
    EXPECT_EQ(ids, (std::vector<std::string>{"kde-org.example.Nested", "mpv", "org.example.Player"}));
    EXPECT_EQ(entries.all().back().name, "Home");

    EXPECT_TRUE(entries.file(root_ / "sys/applications/mpv.desktop"));
    EXPECT_FALSE(entries.file(root_ / "sys/applications/nogroup.desktop"));
}

TEST_F(XdgFolders, HostileIdsNeverReachAPath) {
    // A file outside the application folders that "../x" would reach.
    write("home/x.desktop", "[Desktop Entry]\nType=Application\nName=Outside\n");
    write("home/applications/a.desktop", "[Desktop Entry]\nType=Application\nName=A\n");
    XdgDesktopEntries entries;
    for (const std::string& id : {std::string("../x"), std::string("a/b"), std::string("..") + "/home/x",
                                  std::string("a\x01"), std::string(256, 'a'), std::string("a."), std::string(".a"),
                                  std::string("a b"), std::string("é"), std::string()})
        EXPECT_FALSE(entries.entry(id)) << id;
    // The control case: a plain id in the same folder is found, so the refusals above come from
    // the ids themselves.
    EXPECT_TRUE(entries.entry("a"));
}

// The first check needs an id that nothing else in the process has named, because the names
// outlive a single call.
TEST(StreamIcons, KeepTheLastNameGivenPerApplication) {
    EXPECT_FALSE(streamIcon("org.example.Icons"));
    setStreamIcon("org.example.Icons", "first");
    setStreamIcon("org.example.Icons", "second");
    EXPECT_EQ(streamIcon("org.example.Icons"), "second");
}

}  // namespace
}  // namespace quillmar::platform
