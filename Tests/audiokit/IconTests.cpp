/*
 * Checks the way from an application id to a drawn icon: a desktop entry is found, its Icon value
 * leads to a theme name or to a file's bytes, and the result becomes an image. The fixture builds
 * its own data folders and icon theme and points the environment and QIcon at them, while one test
 * installs a fake that records the paths opened. The installed desktop entries are shared by the
 * whole process, so the tests keep the value that installDesktopEntries returns and install it
 * again at the end.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "audiokit/AudioIcons3.h"
#include "platform/appicons/AppIcons.h"
#include "platform/appicons/DesktopEntries.h"
#include "platform/appicons/fake/FakeDesktopEntries.h"
#include "platform/appicons/linux/XdgAppIcons.h"

namespace fs = std::filesystem;
using namespace quillmar::platform;

namespace {

// Binary mode keeps NUL bytes and line ends as given. The stream is a temporary, so the file is
// closed and complete when this returns.
void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// The icon text goes in as it is, so callers can pass a theme name, an absolute path or something
// malformed.
std::string entry(const std::string& icon) {
    return "[Desktop Entry]\nType=Application\nName=Fixture\nExec=fixture\nIcon=" + icon + "\n";
}

// The format follows from the file's suffix. A failed ASSERT leaves this helper but not its
// caller, which goes on with the failure recorded.
void png(const fs::path& file, QColor colour) {
    fs::create_directories(file.parent_path());
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(file.string())));
}

// Application folders and an icon theme of this test's own.
class AppIconFolders : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        root = fs::path(dir.path().toStdString());
        home = root / "data";
        // The final 1 overwrites inherited values, so lookups use these folders and not those of
        // the desktop running the test.
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        setenv("XDG_DATA_DIRS", (root / "system").c_str(), 1);
        apps = home / "applications";
        write(root / "icons/fixture/index.theme",
              "[Icon Theme]\nName=Fixture\nDirectories=16x16/apps\n\n[16x16/apps]\nSize=16\nType=Fixed\n");
        png(root / "icons/fixture/16x16/apps/fixture-player.png", Qt::red);
        png(root / "icons/fixture/16x16/apps/fixture-stream.png", Qt::green);
        QIcon::setThemeSearchPaths({QString::fromStdString((root / "icons").string())});
        QIcon::setThemeName(QStringLiteral("fixture"));
        // Keeps the installed entries for TearDown to put back.
        previous = installDesktopEntries(nullptr);
        installAppIcons(nullptr);
    }
    void TearDown() override {
        installDesktopEntries(previous);
        installAppIcons(nullptr);
    }

    // Deletes the folder tree when the fixture is destroyed, which is after TearDown has run.
    QTemporaryDir dir;
    fs::path root, home, apps;
    std::shared_ptr<DesktopEntries> previous;
};

TEST_F(AppIconFolders, ThemeNamesFilesAndTheStreamName) {
    write(apps / "org.example.Player.desktop", entry("fixture-player"));
    png(root / "pictures/tuner.png", Qt::blue);
    write(apps / "org.example.Tuner.desktop", entry((root / "pictures/tuner.png").string()));
    write(root / "system/applications/org.example.Shared.desktop", entry("fixture-player"));

    XdgAppIcons icons;
    // A theme name comes with an empty file and no bytes; the Tuner entry below shows the other
    // form, with a path and the bytes read from it.
    EXPECT_EQ(icons.lookup("org.example.Player"), (AppIcon{"fixture-player", {}, {}}));
    EXPECT_EQ(icons.lookup("org.example.Shared")->theme, "fixture-player") << "found in XDG_DATA_DIRS too";
    const auto file = icons.lookup("org.example.Tuner");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->file, root / "pictures/tuner.png");
    EXPECT_FALSE(file->bytes.empty());

    setStreamIcon("org.example.Player", "fixture-stream");
    EXPECT_EQ(icons.lookup("org.example.Player")->theme, "fixture-stream") << "the stream's name comes first";
    setStreamIcon("org.example.Player", "../../etc/passwd");
    EXPECT_EQ(icons.lookup("org.example.Player")->theme, "fixture-player") << "a stream name with folders is no theme name";
    // An empty name withdraws the stream's icon, so the drawing below starts from the desktop
    // entry again.
    setStreamIcon("org.example.Player", "");

    // Drawn: the theme's red, the file's blue; unknown ids draw nothing.
    const QImage themed = quillmar::audiokit::appIconImage(QStringLiteral("org.example.Player"), QSize(16, 16));
    ASSERT_FALSE(themed.isNull());
    // The pictures are one flat colour, so a pixel from the middle is enough to tell them apart.
    EXPECT_EQ(themed.pixelColor(8, 8), QColor(Qt::red));
    EXPECT_EQ(quillmar::audiokit::appIconImage(QStringLiteral("org.example.Tuner"), QSize(16, 16)).pixelColor(8, 8),
              QColor(Qt::blue));
    EXPECT_TRUE(quillmar::audiokit::appIconImage(QStringLiteral("org.example.Missing"), QSize(16, 16)).isNull());
}

TEST_F(AppIconFolders, BadEntriesAndIconsLeaveTheSymbolFace) {
    // The entry begins well formed and names an icon that the theme has, so the 71,680 bytes of
    // padding are the reason for refusing it.
    write(apps / "huge.desktop", entry("fixture-player") + std::string(70 * 1024, '#'));
    // Opening a FIFO for reading normally blocks until a writer appears, so a plain open here
    // would hang the test instead of failing it.
    ASSERT_EQ(mkfifo((apps / "fifo.desktop").c_str(), 0600), 0);
    // The length of 8 keeps the NUL bytes inside the literal. The literal is split after \x7f
    // because the E would otherwise be read as one more hex digit.
    write(apps / "binary.desktop", std::string("\x7f" "ELF\0\0\x01\x02", 8) + std::string(300, '\0'));
    write(apps / "gone.desktop", entry((root / "pictures/gone.png").string()));
    write(apps / "text.desktop", entry("/etc/passwd"));
    write(apps / "climb.desktop", entry((root / "pictures/../pictures/tuner.png").string()));
    write(apps / "folder.desktop", entry("sub/fixture-player"));
    write(apps / "noicon.desktop", "[Desktop Entry]\nType=Application\nName=None\n");
    write(apps / "notimage.desktop", entry((root / "pictures/notes.png").string()));
    // The suffix says picture but the content is text, so the trouble shows only when the bytes
    // are decoded.
    write(root / "pictures/notes.png", "not a picture");
    // A file past the icon limit, sparse so the test stays small.
    {
        const fs::path big = root / "pictures/big.png";
        fs::create_directories(big.parent_path());
        std::ofstream(big).close();
        // One byte over the limit, the smallest size that must be refused.
        fs::resize_file(big, appIconLimit + 1);
        write(apps / "big.desktop", entry(big.string()));
    }
    // A folder with a picture's name: the path exists but can't be read as a file.
    fs::create_directories(root / "pictures/dir.png");
    write(apps / "dir.desktop", entry((root / "pictures/dir.png").string()));

    XdgAppIcons icons;
    // notimage is left out of this list because its file can be read; it is checked by drawing
    // instead.
    for (const char* id : {"huge", "fifo", "binary", "gone", "text", "climb", "folder", "noicon", "big", "dir"})
        EXPECT_FALSE(icons.lookup(id)) << id;
    // A file that reads but is no picture draws nothing.
    EXPECT_TRUE(quillmar::audiokit::appIconImage(QStringLiteral("notimage"), QSize(16, 16)).isNull());
}

TEST(AppIcons, HostileIdsOpenNoPath) {
    auto fake = std::make_shared<FakeDesktopEntries>();
    auto previous = installDesktopEntries(fake);
    XdgAppIcons icons;
    // The explicit length of 6 keeps the NUL in the middle of the id; without it the string would
    // end at "nul" and be an ordinary name.
    const std::string hostile[] = {"",          "../etc/passwd", "/etc/passwd", "a/b",    "a..b",       ".hidden",
                                   "trailing.", "with space",    "tab\tid",     "nl\nid", std::string("nul\0id", 6), "ünï",
                                   "..",        std::string(256, 'a')};
    for (const auto& id : hostile) EXPECT_FALSE(icons.lookup(id)) << id;
    // A missing entry also makes lookup fail. The empty list is what shows that these ids were
    // turned down before a path was opened.
    EXPECT_TRUE(fake->opened().empty());
    EXPECT_FALSE(icons.lookup("org.example.Fine"));
    // The counterpart: a well-formed id has no icon either, but it does open one path, directly
    // inside the fake's root.
    ASSERT_EQ(fake->opened().size(), 1u);
    EXPECT_EQ(fake->opened().front().parent_path(), FakeDesktopEntries::root);
    installDesktopEntries(previous);
}

}  // namespace
