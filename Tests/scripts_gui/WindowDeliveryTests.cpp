/*
 * Takes one desk through a demo, an import and an export by calling the window object directly,
 * without loading QML. The openers and the audio system are installed for the whole process, so
 * they go in before the desk and window are made and are taken out after these are gone. The test
 * plays the part of the file dialogs itself by reporting their results.
 */
#include <gtest/gtest.h>

#include <QTest>

#include <memory>
#include <string>

#include "desk/Desk3.h"
#include "desk/DeskServices3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "document/Opus.h"
#include "notation/Exchange3.h"
#include "platform/audio/fake/FakeAudio.h"
#include "platform/defaults/Folders.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "scripts/OpusDemo.h"
#include "scripts/OpusOpen.h"
#include "stage/Studio.h"
#include "support/Screens.h"
#include "support/Tools.h"
#include "window/StudioView3.h"

namespace quillmar::scripts {
namespace {

// The studio window's own request path over a desk with the program's opening and demo installed: the
// demo project, a Standard MIDI File opened from the importer, and a MusicXML export handed to the save
// dialog. Only the window's public calls are used, as its QML makes them.
TEST(WindowDelivery, TheWindowOpensTheDemoAFileAndDeliversAnExport) {
    testing::English chinese(false);
    desk::DeskServices3::install([](const Bytes& data, std::string_view ext) { return opus::open(data, ext); },
                                 [] { return opus::demo(); });
    auto previous = platform::installAudioSystem(std::make_shared<platform::FakeAudio>());
    {
        // The inner block destroys the window, desk and studio before the audio system is put back
        // below.
        platform::TemporaryFolder folder{"window-delivery"};
        platform::MemoryDefaults defaults, windowDefaults;
        stage::StageEnvironment env;
        env.timer = false;
        env.ownershipFolder = folder.path() / "ownership";
        auto studio = std::make_unique<stage::Studio>(false, folder.path() / "stage", defaults, env);
        studio->setProducing(true);
        desk::testing::FakeDeskServices3 fakes;
        auto desk = std::make_shared<desk::Desk3>(document::Opus().checked(), fakes.services());
        window::StudioView3 view(studio.get(), desk, windowDefaults);

        view.perform(QStringLiteral("project:jiangyue"));
        EXPECT_EQ(desk->session().current().score.title, "烟雨渡 · 江月");

        testing::TempFolder files;
        // Two tracks at 480 ticks per quarter: a title and one note of 960 ticks, a half note. The
        // title is what shows later that this file was opened.
        testing::writeAll(files.file("table.csv"), std::string(R"(0, 0, Header, 1, 2, 480
1, 0, Start_track
1, 0, Title_t, "Through the window"
1, 0, End_track
2, 0, Start_track
2, 0, Note_on_c, 0, 62, 100
2, 960, Note_off_c, 0, 62, 0
2, 960, End_track
0, 0, End_of_file
)"));
        testing::mustRun({"csvmidi", files.file("table.csv"), files.file("tune.mid")});
        // Sets the state of an open import dialog by hand; importFinished must then clear the
        // importing flag.
        desk->kind = "project";
        desk->setImporting(true);
        view.importFinished(QString::fromStdString(files.file("tune.mid")), {});
        EXPECT_FALSE(desk->importing());
        EXPECT_EQ(desk->errorValue().toStdString(), "");
        EXPECT_EQ(desk->session().current().score.title, "Through the window");

        view.perform(QStringLiteral("export:musicxml"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return desk->saving(); }, 30'000));
        EXPECT_EQ(desk->output().format, desk::ExportFile3::Format::musicxml);
        // The expected text comes from the same score and exporter, so this checks that the export
        // arrives unchanged, not that its XML is right.
        EXPECT_EQ(desk->output().data, Exchange3::xml(desk->session().current().score));
        view.exportFinished(QStringLiteral("Through the window.musicxml"), {});
        EXPECT_FALSE(desk->saving());
        EXPECT_EQ(desk->hintValue().toStdString(), "已导出 Through the window.musicxml");
    }
    platform::installAudioSystem(previous);
    // Empty functions replace the openers, so later tests in this process do not use them.
    desk::DeskServices3::install({}, {});
}

}  // namespace
}  // namespace quillmar::scripts
