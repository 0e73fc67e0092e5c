/*
 * Feeds picked files and finished exports to the studio and checks what it makes of them. Each
 * test starts with a fresh studio and a folder for its input files, passes a path, an address or
 * an export result to the desk's functions, then reads back the song, alert, notice, input or
 * practice. Where an import must not touch the song, its encoded text is taken beforehand and
 * compared afterwards.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <QTest>
#include <QQuickItem>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/Failure.h"
#include "core/FailureText.h"
#include "frame/StudioLanguage.h"
#include "frame_gui/Scene.h"
#include "performance/RackFiles3.h"
#include "performance/RackModel3.h"
#include "stage/SongJson.h"
#include "stage/StageFixture.h"
#include "support/Patience.h"

namespace quillmar::performance {
namespace {

namespace fs = std::filesystem;
using quillmar::testing::Scene;

class DeskFiles : public stage::testing::StageTest {
public:
    std::unique_ptr<stage::Studio> studio;
    fs::path dir;

    void SetUp() override {
        studio = make();
        studio->setProducing(false);
        dir = folder.path() / "picked";
        fs::create_directories(dir);
    }

    fs::path write(const std::string& name, const std::string& bytes) {
        const auto path = dir / name;
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before the path is handed out. Binary mode keeps zero bytes and line ends as given.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // Gives a file its size without writing the bytes: it is created empty and then extended, and
    // the added range reads as zeros.
    fs::path sparse(const std::string& name, std::uint64_t size) {
        const auto path = dir / name;
        std::ofstream(path, std::ios::binary).close();
        fs::resize_file(path, size);
        return path;
    }

    std::string stageSong() const { return stage::encode(studio->song()); }
};

TEST_F(DeskFiles, AStageSongReplacesThePerformance) {
    Song song = studio->song();
    song.title = "Night Train";
    song.bpm = 132;
    RackModel3 desk;
    desk.setStudio(studio.get());
    EXPECT_TRUE(desk.importFile(QUrl::fromLocalFile(QString::fromStdString(write("song.json", stage::encode(song)).string()))));
    EXPECT_EQ(studio->song().title, "Night Train");
    EXPECT_EQ(studio->song().bpm, 132);
    EXPECT_TRUE(studio->alert().empty());
    EXPECT_TRUE(studio->dirty());
}

TEST_F(DeskFiles, BadFilesAlertAndLeaveTheSongAlone) {
    // Opening a pipe for reading normally blocks until a writer opens the other end. No writer
    // comes here, so an import that opened it that way would hang the test.
    const auto fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto generic = genericFailureText(studio->enMode());
    struct Case {
        const char* what;
        fs::path path;
        bool genericWords;  // refused as invalid, with the generic words
    } cases[] = {
        {"a named pipe", fifo, false},  // refused without waiting for a writer
        {"a device", "/dev/zero", false},
        {"a folder", dir, false},
        {"a missing file", dir / "gone.json", false},
        {"an empty file", write("empty.json", ""), false},
        {"malformed JSON", write("bad.json", "{\"title\": "), false},
        {"not a song", write("list.json", "[1, 2, 3]"), false},
        {"one byte over the limit", sparse("big.json", stage::maxSongBytes + 1), true},
    };
    // Taken once, before the loop, so a change made by one case fails the later ones too.
    const auto before = stageSong();
    for (const auto& c : cases) {
        // Without this the alert of the case before would satisfy the check that an alert was
        // raised.
        studio->setAlert("");
        EXPECT_FALSE(importInto(*studio, c.path)) << c.what;
        EXPECT_FALSE(studio->alert().empty()) << c.what;
        if (c.genericWords) { EXPECT_EQ(studio->alert(), generic) << c.what; }
        EXPECT_EQ(stageSong(), before) << c.what;
    }
}

TEST_F(DeskFiles, AFileOfExactlyTheLimitIsRead) {
    const auto path = sparse("limit.json", stage::maxSongBytes);
    // The limit is inclusive: a file of maxSongBytes is read whole, and one byte more throws.
    EXPECT_EQ(readImport(path).size(), stage::maxSongBytes);
    EXPECT_THROW(readImport(sparse("over.json", stage::maxSongBytes + 1)), Failure);
    // Through the desk the song parser, not the size check, refuses the zeros.
    const auto before = stageSong();
    EXPECT_FALSE(importInto(*studio, path));
    // An oversized file is answered with the generic words, so other words show that this one got
    // past the size check.
    EXPECT_NE(studio->alert(), genericFailureText(studio->enMode()));
    EXPECT_EQ(stageSong(), before);
}

TEST_F(DeskFiles, TheInputOptionTakesTheBytesForAnalysis) {
    studio->setInputMode(true);
    // Gives the analysis something to lose, so that finding it empty after the import means
    // something.
    studio->setAnalysis({Note{}});
    const auto before = stageSong();
    // The length of 12 counts the four zero bytes. Built from the bare literal, the string would
    // end after "RIFF".
    EXPECT_TRUE(importInto(*studio, write("take.wav", std::string("RIFF\0\0\0\0WAVE", 12))));
    ASSERT_TRUE(studio->input().has_value());
    EXPECT_EQ(studio->input()->view(), std::string_view("RIFF\0\0\0\0WAVE", 12));
    EXPECT_TRUE(studio->analysis().empty());
    EXPECT_EQ(stageSong(), before);
    // The same limits hold for audio.
    studio->setInput(std::nullopt);
    EXPECT_FALSE(importInto(*studio, "/dev/zero"));
    // The first input was cleared above, so one found here could only come from the refused
    // device.
    EXPECT_FALSE(studio->input().has_value());
}

TEST_F(DeskFiles, ANonLocalAddressIsRefused) {
    RackModel3 desk;
    desk.setStudio(studio.get());
    EXPECT_FALSE(desk.importFile(QUrl(QStringLiteral("https://example.com/song.json"))));
    EXPECT_EQ(studio->alert(), genericFailureText(studio->enMode()));
}

TEST_F(DeskFiles, ExportCompletionRecordsThePracticeEnding) {
    using Format = desk::ExportFile3::Format;
    // The last argument is the failure text: a string goes to the alert and leaves the notice
    // empty, while nullopt stands for a finished export.
    exportedFrom(*studio, Format::wav, std::string("Disk full"));
    EXPECT_EQ(studio->alert(), "Disk full");
    EXPECT_EQ(studio->notice(), "");
    studio->setAlert("");
    // A saved export is confirmed on the save button for a moment, in the stage's language.
    for (bool english : {false, true}) {
        studio->setEnMode(english);
        exportedFrom(*studio, Format::wav, std::nullopt);
        EXPECT_EQ(studio->notice(), english ? "Exported" : "已导出");
        EXPECT_TRUE(QTest::qWaitFor([&] { return studio->notice().empty(); }, quillmar::testing::patience));
    }

    // The test keeps its own pointer and later changes slow and ending through it without another
    // setPractice, so the checks rely on the studio reading this same object.
    auto game = std::make_shared<stage::Practice3>();
    game->length = 3;
    game->ending = stage::Practice3::Ending::rest();
    game->slow = true;
    studio->setPractice(game);
    exportedFrom(*studio, Format::json, std::nullopt);  // other formats change nothing
    EXPECT_FALSE(studio->practice()->exported.has_value());
    // The spy starts after the json export, so its count covers the mid export alone.
    QSignalSpy published(studio.get(), &stage::Studio::practiceChanged);
    exportedFrom(*studio, Format::mid, std::nullopt);
    EXPECT_EQ(published.count(), 1);
    ASSERT_TRUE(studio->practice()->exported.has_value());
    EXPECT_EQ(studio->practice()->exported->notes, (stage::Practice3::Answer{66, 64, std::nullopt}));
    EXPECT_EQ(studio->practice()->exported->bpm, 60);
    // The expected tempo goes from 60 to 80, so a second export has to renew the record and not
    // keep the first.
    game->slow = false;
    exportedFrom(*studio, Format::mid, std::nullopt);
    EXPECT_EQ(studio->practice()->exported->bpm, 80);
    // No answer: no ending.
    game->ending = stage::Practice3::Ending::listening();
    exportedFrom(*studio, Format::mid, std::nullopt);
    // The record of the export before must be cleared, not left standing.
    EXPECT_FALSE(studio->practice()->exported.has_value());
    EXPECT_TRUE(studio->alert().empty());
}

}  // namespace
}  // namespace quillmar::performance
