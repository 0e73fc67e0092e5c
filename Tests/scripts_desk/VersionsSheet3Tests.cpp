/*
 * Tests the sheet that lists a project's saved versions, over a real vault in a temporary folder.
 * The desk supplies the version paths and storage sizes, from which the sheet makes its rows and
 * storage line; choosing a row by its path reads that file and gives either a proposal to restore
 * or a note saying why not. Snapshots and restores pass through the vault's queue and come back as
 * events, so a test has to drain both before it looks. Texts follow the interface language, which
 * the fixture sets to Chinese first.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/Lang.h"
#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "document/Opus.h"
#include "document/Vault3.h"
#include "scripts/VersionsSheet3.h"
#include "support/Tools.h"

namespace quillmar::scripts {
namespace {

namespace fs = std::filesystem;
using document::Opus;
using document::Vault3;

struct VersionsSheet3Test : ::testing::Test {
    testing::TempFolder temp;
    // Only named here, not created; tests that write their own files into it create it first.
    fs::path folder = temp.path() / "Quillmar-Studio-3";
    desk::testing::FakeDeskServices3 fakes;
    std::shared_ptr<Vault3> vault = std::make_shared<Vault3>(folder, Vault3::studioByteLimit);
    // Declared last so that it goes before the vault and the fakes it was built from.
    std::unique_ptr<desk::Desk3> desk;

    void SetUp() override {
        Lang::setEnglish(false);
        desk = std::make_unique<desk::Desk3>(vault, fakes.services());
        desk->setSheet(desk::Sheet3::versions);
    }
    // Waits for the vault's queue, then handles the events its work has posted. Those events may
    // queue more work, hence several rounds instead of one.
    void drain() {
        for (int i = 0; i < 5; ++i) {
            vault->io().sync([] {});
            QCoreApplication::processEvents();
            QTest::qWait(5);
        }
    }
    std::string row(const VersionsSheet3& sheet, int i, const char* key) {
        // A missing key gives an empty string, but the index has to be in range, so check the row
        // count first where it may vary.
        return sheet.rows().at(i).toMap().value(QString::fromLatin1(key)).toString().toStdString();
    }
};

TEST_F(VersionsSheet3Test, EmptyStorageShowsTheFormattersZeroAndNoRows) {
    VersionsSheet3 sheet;
    sheet.setDesk(desk.get());
    desk->setStorage({});
    desk->setVersions({});
    EXPECT_TRUE(sheet.rows().isEmpty());
    // The expected line is built with the sheet's own formatter, so the test fixes the layout and
    // not how zero is written.
    const QString zero = VersionsSheet3::size(0);
    EXPECT_EQ(sheet.storageLine(), QStringLiteral("当前工程 ") + zero + QStringLiteral("  ·  含所有备份 ") + zero);
    EXPECT_FALSE(sheet.proposed());
    EXPECT_EQ(sheet.note().toStdString(), "选择一个版本，查看相对于当前工程的改动。");
}

// A built-in piece's version reads in the interface language; a typed title as typed; sizes under a
// kilobyte in the window's words.
TEST_F(VersionsSheet3Test, NamesAndSizesFollowTheInterfaceLanguage) {
    fs::create_directories(folder);
    // The built-in title itself contains the " · " that separates date, title and ending, so the
    // name cannot simply be cut at each separator. In English the whole title turns into
    // "Jiangyue", while the date and the ending stay.
    const fs::path demo = folder / "2026-01-01 10-00-00 · 烟雨渡 · 江月 · AB12C.json";
    const fs::path typed = folder / "2026-01-01 10-00-01 · 我的歌 · CD34E.json";
    for (const fs::path& p : {demo, typed}) testing::writeAll(p, Opus().data3().view());
    desk->setVersions({demo, typed});
    desk->setStorage({{"current.json", 512}});
    for (bool english : {false, true}) {
        Lang::setEnglish(english);
        VersionsSheet3 sheet;
        sheet.setDesk(desk.get());
        EXPECT_EQ(row(sheet, 0, "name"), english ? "2026-01-01 10-00-00 · Jiangyue · AB12C"
                                                 : "2026-01-01 10-00-00 · 烟雨渡 · 江月 · AB12C");
        EXPECT_EQ(row(sheet, 1, "name"), "2026-01-01 10-00-01 · 我的歌 · CD34E");
        EXPECT_EQ(VersionsSheet3::size(512).toStdString(), english ? "512 bytes" : "512 字节");
        // Kilobytes are counted in thousands: 2048 / 1000 = 2.048, shown as 2.05 in both
        // languages.
        EXPECT_EQ(VersionsSheet3::size(2048).toStdString(), "2.05 kB");
    }
    Lang::setEnglish(false);
}

TEST_F(VersionsSheet3Test, ASnapshotAddsARowWhileTheSelectionStays) {
    VersionsSheet3 sheet;
    sheet.setDesk(desk.get());
    sheet.snapshot();
    drain();
    ASSERT_EQ(sheet.rows().size(), 1);
    const QString first = QString::fromStdString(row(sheet, 0, "path"));
    // The selection is a path, not a row number, so it still names the same version after a new
    // row is added.
    sheet.choose(first);
    // The same project as the open one: only the first line.
    const Opus open = desk->session().current().score;
    EXPECT_TRUE(sheet.proposed());
    EXPECT_EQ(sheet.note().toStdString(),
              open.title + " · " + std::to_string(open.parts->size()) + " 轨 / " + std::to_string(open.noteCount()) + " 音符");
    // The size arrives with the snapshot; the test did not set any storage itself.
    EXPECT_FALSE(row(sheet, 0, "size").empty());

    Opus changed = open;
    changed.title = "Later";
    desk->install(changed);
    QTest::qWait(1100);  // dated copies are named by the second
    sheet.snapshot();
    drain();
    EXPECT_EQ(sheet.rows().size(), 2);
    EXPECT_EQ(sheet.item(), first);
    EXPECT_TRUE(sheet.proposed());

    // Choosing the older version tells what restoring it would change; restoring closes the sheet.
    sheet.choose(first);
    // The title now differs from the open project's, so the note goes on past its first line to
    // list the change.
    EXPECT_NE(sheet.note().toStdString().find('\n'), std::string::npos) << sheet.note().toStdString();
    sheet.restore();
    EXPECT_EQ(desk->sheet(), std::nullopt);
    // The sheet closes at once, but the restored project is there only after the queue has been
    // drained.
    drain();
    EXPECT_EQ(desk->session().current().score.title, open.title);
}

TEST_F(VersionsSheet3Test, PreviousAutosaveAndBadFilesGiveTheirTexts) {
    fs::create_directories(folder);
    const fs::path previous = folder / "previous.json";
    const fs::path damaged = folder / "damaged.json";
    const fs::path notProject = folder / "2026-01-01 10-00-00.json";
    // Created empty and then stretched to one byte over Opus::cap, so the size check is met
    // without writing that much data.
    const fs::path huge = folder / "huge.json";
    Opus old;
    old.title = "Old";
    testing::writeAll(previous, old.data3().view());
    testing::writeAll(damaged, std::string("{\"version\":3,"));
    testing::writeAll(notProject, std::string("[1,2,3]"));
    { std::ofstream(huge).close(); fs::resize_file(huge, static_cast<std::uintmax_t>(Opus::cap) + 1); }
    desk->setVersions({previous, damaged, notProject, huge});
    // Sizes are matched by file name. The damaged file has no entry, so its size stays empty, and
    // the total is 2048 + 1000 = 3048.
    desk->setStorage({{"previous.json", 2048}, {"current.json", 1000}});

    VersionsSheet3 sheet;
    sheet.setDesk(desk.get());
    EXPECT_EQ(row(sheet, 0, "name"), "上次自动备份");
    EXPECT_EQ(row(sheet, 0, "size"), VersionsSheet3::size(2048).toStdString());
    EXPECT_EQ(row(sheet, 1, "name"), "damaged");
    EXPECT_EQ(row(sheet, 1, "size"), "");
    // Names come from the file name alone: this file holds no project and is still listed like a
    // dated version.
    EXPECT_EQ(row(sheet, 2, "name"), "2026-01-01 10-00-00");
    EXPECT_EQ(sheet.storageLine().toStdString(), "当前工程 " + VersionsSheet3::size(1000).toStdString() +
                                                     "  ·  含所有备份 " + VersionsSheet3::size(3048).toStdString());

    sheet.choose(QString::fromStdString(previous.string()));
    EXPECT_TRUE(sheet.proposed());
    // The first 7 bytes are "Old", a space, the two-byte dot and another space.
    EXPECT_EQ(sheet.note().toStdString().substr(0, 7), "Old · ");
    // Three ways to fail: JSON cut short, valid JSON that is no project, and a file over the size
    // limit.
    for (const fs::path& bad : {damaged, notProject, huge}) {
        const Opus before = desk->session().current().score;
        sheet.choose(QString::fromStdString(bad.string()));
        EXPECT_FALSE(sheet.proposed()) << bad;
        EXPECT_FALSE(sheet.note().isEmpty()) << bad;
        // A bad file still becomes the selected one, with a note in place of a proposal, and the
        // open project does not change.
        EXPECT_EQ(sheet.item().toStdString(), bad.string());
        EXPECT_EQ(desk->session().current().score, before);
    }
    sheet.choose(QString::fromStdString(huge.string()));
    EXPECT_EQ(sheet.note().toStdString(), "文件过大");

    Lang::setEnglish(true);
    // A new sheet, set up after the switch, so its rows and notes are made in English from the
    // same versions.
    VersionsSheet3 english;
    english.setDesk(desk.get());
    EXPECT_EQ(english.rows().at(0).toMap().value("name").toString().toStdString(), "Previous autosave");
    english.choose(QString::fromStdString(huge.string()));
    EXPECT_EQ(english.note().toStdString(), "File too large.");
}

}  // namespace
}  // namespace quillmar::scripts
