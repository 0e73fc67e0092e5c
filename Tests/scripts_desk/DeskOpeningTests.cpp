/*
 * Runs the desk with the real opening and demo functions to check how a project first appears and
 * how a loaded file replaces it. The fixture installs both functions before each test and clears
 * them afterwards, while the remaining services come from the fakes. The cases cover a first
 * start, a demo that fails, and a MIDI file that loads or is damaged.
 */
#include <gtest/gtest.h>

#include <QTest>

#include <memory>
#include <string>

#include "core/Failure.h"
#include "desk/Desk3.h"
#include "desk/DeskServices3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "document/Opus.h"
#include "document/Vault3.h"
#include "scripts/OpusDemo.h"
#include "scripts/OpusOpen.h"
#include "support/Tools.h"

namespace quillmar::scripts {
namespace {

using document::Opus;
using document::Vault3;

// The desk as the program's entry leaves it: the real opening and demo installed for the process.
struct DeskOpening : ::testing::Test {
    testing::TempFolder temp;
    desk::testing::FakeDeskServices3 fakes;

    void SetUp() override {
        desk::DeskServices3::install([](const Bytes& data, std::string_view ext) { return opus::open(data, ext); },
                                     [] { return opus::demo(); });
    }
    // The installation outlives the fixture object, so empty functions are put back to keep later
    // tests from inheriting it.
    void TearDown() override { desk::DeskServices3::install({}, {}); }

    // GoogleTest builds a new fixture for each test, so the vault folder has no saved project and
    // the desk makes a first start.
    std::shared_ptr<Vault3> vault() {
        return std::make_shared<Vault3>(temp.path() / "vault", Vault3::studioByteLimit);
    }
};

TEST_F(DeskOpening, AFirstStartShowsTheInstalledDemo) {
    desk::Desk3 desk(vault(), fakes.services());
    const Opus& score = desk.session().current().score;
    EXPECT_EQ(score.title, "烟雨渡 · 江月");
    // ASSERT stops the test here, because front() on an empty list is undefined behaviour.
    ASSERT_FALSE(score.parts->empty());
    EXPECT_EQ(score.parts->front().instrument, 7);  // the guzheng in front
    EXPECT_EQ(desk.demo().title, score.title);
    EXPECT_NO_THROW(score.checked());
}

TEST_F(DeskOpening, ADemoThatCannotBeBuiltStartsBlank) {
    auto services = fakes.services();
    // The failure must stay inside the desk's constructor; an escaping exception would fail the
    // test.
    services.demo = []() -> Opus { throw Failure("演示工程资源缺失"); };
    desk::Desk3 desk(vault(), services);
    EXPECT_EQ(desk.session().current().score.parts->size(), Opus().parts->size());
    EXPECT_NE(desk.session().current().score.title, "烟雨渡 · 江月");
}

TEST_F(DeskOpening, LoadingAStandardMIDIFileReplacesTheProject) {
    testing::writeAll(temp.file("table.csv"), std::string(R"(0, 0, Header, 1, 2, 480
1, 0, Start_track
1, 0, Title_t, "From the desk"
1, 0, Tempo, 500000
1, 0, End_track
2, 0, Start_track
2, 0, Program_c, 0, 40
2, 0, Note_on_c, 0, 67, 100
2, 480, Note_off_c, 0, 67, 0
2, 480, End_track
0, 0, End_of_file
)"));
    // Needs the csvmidi tool on the machine. The capital extension also checks that .MID is
    // recognised. At 480 ticks per quarter and 500000 microseconds each, note 67 lasts half a
    // second.
    testing::mustRun({"csvmidi", temp.file("table.csv"), temp.file("tune.MID")});
    desk::Desk3 desk(Opus().checked(), fakes.services());
    desk.kind = "project";
    desk.load(temp.file("tune.MID"));
    EXPECT_EQ(desk.errorValue().toStdString(), "");
    const Opus& score = desk.session().current().score;
    EXPECT_EQ(score.title, "From the desk");
    // Searches every part, so the test does not depend on which one receives the note.
    bool heard = false;
    for (const auto& part : *score.parts)
        for (const auto& tone : *part.notes) heard = heard || tone.pitch == 67;
    EXPECT_TRUE(heard);

    // A damaged file: the reader's message, and the opened project stays.
    testing::writeAll(temp.file("broken.mid"), std::string("MThd\0\0\0\6", 8));
    // The file holds only the chunk name and a length of 6, with none of those six bytes
    // following.
    desk.load(temp.file("broken.mid"));
    EXPECT_FALSE(desk.errorValue().isEmpty());
    EXPECT_EQ(desk.session().current().score.title, "From the desk");
}

}  // namespace
}  // namespace quillmar::scripts
