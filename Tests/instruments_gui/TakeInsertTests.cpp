/*
 * Exercises the TakeInsert3 sheet, which puts the studio's last recorded take into the desk's
 * score, against a real studio and desk. A test stores a take in the studio, opens a sheet on
 * both, sets the position and calls add, then compares the score with a copy taken beforehand. The
 * order matters: a sheet is tied to the take and score present when it opened, so a later change
 * to either makes it stale and add refuses. The closing test renders the score to audio and
 * measures when the inserted note sounds.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <fstream>
#include <functional>
#include <sstream>

#include "desk/Desk3.h"
#include "document/Opus.h"
#include "engine/Render3.h"
#include "platform/defaults/Folders.h"
#include "support/Tools.h"
#include "instruments/TakeInsert3.h"
#include "stage/StageFixture.h"
#include "support/Screens.h"

namespace quillmar::instrument {
namespace {

using document::Opus;
using stage::PerformanceTake3;

// A take of a piano with `notes` notes and, when asked, a voice track with a 1.5 s clip.
PerformanceTake3 takeOf(int notes, bool voice) {
    PerformanceTake3 take;
    take.bpm = 104;
    document::Part3 piano = Opus().parts.get().front();
    piano.id = Uuid::make();
    std::vector<document::Tone3> tones;
    for (int i = 0; i < notes; ++i) tones.push_back({.id = Uuid::make(), .pitch = 60 + i, .start = double(i), .duration = 1});
    piano.notes = tones;
    take.parts.push_back(piano);
    if (voice) {
        // Copying the piano brings its notes along, so they are emptied below; otherwise the voice
        // track would carry notes as well as its clip.
        document::Part3 part = piano;
        part.id = Uuid::make();
        part.name = "人声";
        part.instrument = 4;
        part.notes = std::vector<document::Tone3>{};
        part.clips = std::vector<document::Clip3>{document::Clip3{
            .id = Uuid::make(), .name = "人声", .audio = Bytes(stage::testing::toneWave(10)), .duration = 1.5}};
        take.parts.push_back(part);
    }
    return take;
}

// Shared setup for the tests: a studio in producing mode joined to a desk holding a default Opus,
// with Chinese texts. GoogleTest builds a new fixture for each TEST_F, so takes and score edits do
// not leak from one test to the next. The language guard is a member, so it lasts for the whole
// test.
class TakeSheet : public stage::testing::StageTest {
public:
    std::unique_ptr<stage::Studio> studio = make();
    std::shared_ptr<desk::Desk3> desk = desk::Desk3::exercise(Opus());
    testing::English chinese{false};

    void SetUp() override {
        studio->setDesk(desk);
        studio->setProducing(true);
        studio->setEnMode(false);
    }
    // A score edit the sheet did not see.
    void touchScore() {
        Opus changed = desk->session().current().score;
        changed.title = "另一个";
        desk->install(changed);
    }
};

TEST_F(TakeSheet, ShowsWhatWillBeInserted) {
    studio->setLastTake(takeOf(3, true));
    TakeInsert3 sheet(*studio, *desk);
    ASSERT_TRUE(sheet.hasTake());
    const auto rows = sheet.rows();
    // ASSERT rather than EXPECT, because the lines below index both rows.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toMap()["value"].toString().toStdString(), "3 个音符");
    EXPECT_EQ(rows[1].toMap()["value"].toString().toStdString(), "1.50 s");
    EXPECT_EQ(rows[1].toMap()["name"].toString().toStdString(), "人声");
    EXPECT_EQ(sheet.tempoLine().toStdString(), "演奏速度 104 BPM。音符将跟随工程速度。");
    EXPECT_EQ(sheet.microphoneLine().toStdString(), "麦克风原音会嵌入工程，保持原时长。");
    EXPECT_TRUE(sheet.soloLine().isEmpty());
    EXPECT_TRUE(sheet.message().isEmpty());
    EXPECT_EQ(sheet.projectTitle().toStdString(), "未命名作品");

    studio->setEnMode(true);  // the one language switch: the stage's texts and the shared labels follow
    // The same sheet is asked again after the switch, so its texts must follow the current
    // language rather than the one it opened with.
    EXPECT_EQ(sheet.rows()[0].toMap()["value"].toString().toStdString(), "3 notes");
    EXPECT_EQ(sheet.rows()[1].toMap()["name"].toString().toStdString(), "Voice");
    EXPECT_EQ(sheet.projectTitle().toStdString(), "Untitled");
    EXPECT_EQ(sheet.tempoLine().toStdString(), "Played at 104 BPM. Notes follow project tempo.");
    EXPECT_EQ(sheet.microphoneLine().toStdString(),
              "The original microphone audio is embedded at its recorded duration.");
}

TEST_F(TakeSheet, OneNoteAndNoClipLines) {
    studio->setLastTake(takeOf(1, false));
    TakeInsert3 sheet(*studio, *desk);
    EXPECT_EQ(sheet.rows()[0].toMap()["value"].toString().toStdString(), "1 个音符");
    EXPECT_TRUE(sheet.microphoneLine().isEmpty());
    studio->setEnMode(true);
    EXPECT_EQ(sheet.rows()[0].toMap()["value"].toString().toStdString(), "1 note");
}

TEST_F(TakeSheet, ThePositionByCursorOrBar) {
    desk->seek(10);  // bar 3 of 4/4 at 96 BPM: 10 beats is 6.25 s
    studio->setLastTake(takeOf(2, false));
    TakeInsert3 sheet(*studio, *desk);
    EXPECT_DOUBLE_EQ(sheet.start(), 10);
    EXPECT_EQ(sheet.positionText().toStdString(), "第 3 小节 · 6.25 s");
    sheet.setByBar(true);
    // bar() counts from zero while the text counts from one: beat 10 / 4 gives bar 2, which starts
    // at beat 8 and is shown as bar 3.
    EXPECT_EQ(sheet.bar(), 2);
    EXPECT_DOUBLE_EQ(sheet.start(), 8);
    EXPECT_EQ(sheet.positionText().toStdString(), "第 3 小节");
    // Five steps down from bar 2 must stop at 0, not go negative.
    for (int i = 0; i < 5; ++i) sheet.step(-1);
    EXPECT_EQ(sheet.bar(), 0);
    EXPECT_DOUBLE_EQ(sheet.start(), 0);
    // Twenty steps up stop at 7, the last of the default project's eight bars, which starts at
    // beat 7 * 4 = 28.
    for (int i = 0; i < 20; ++i) sheet.step(1);
    EXPECT_EQ(sheet.bar(), 7);
    EXPECT_DOUBLE_EQ(sheet.start(), 28);
    studio->setEnMode(true);
    EXPECT_EQ(sheet.positionText().toStdString(), "Bar 8");

    // The cursor it opened with is kept, whatever the desk does later.
    desk->seek(1);
    sheet.setByBar(false);
    EXPECT_DOUBLE_EQ(sheet.start(), 10);
}

TEST_F(TakeSheet, RefusalsKeepTheProjectAndShowTheMessage) {
    desk->seek(6);
    studio->setLastTake(takeOf(2, false));
    TakeInsert3 sheet(*studio, *desk);
    const Opus before = desk->session().current().score;
    // Over 512 bars: bar mode at the last bar with a take that reaches far past the end.
    PerformanceTake3 huge = takeOf(1, false);
    // 2400 beats are 600 bars of 4/4. From the cursor at beat 6 the note ends at beat 2406, well
    // past the 2048 beats that 512 bars hold.
    huge.parts[0].notes.edit()[0].duration = 4 * 600;
    studio->setLastTake(huge);
    // Opened after the huge take is stored, so this sheet is not stale and add reaches the length
    // limit.
    TakeInsert3 far(*studio, *desk);
    EXPECT_FALSE(far.add());
    EXPECT_EQ(far.failure(), "超过 512 小节。请提前插入。");
    // Comparing the whole score shows that a refused add leaves no partial insertion behind.
    EXPECT_EQ(desk->session().current().score, before);
    {
        // English holds only inside this block; the last check of the test expects Chinese again.
        testing::English english(true);
        EXPECT_FALSE(far.add());
        EXPECT_EQ(far.message().toStdString(), "Exceeds 512 bars. Try an earlier position.");
    }
    // Stepping moves the start and clears the failure.
    far.setByBar(true);
    EXPECT_EQ(far.failure(), "");
    // The first sheet saw another take: stale, Add refused without a call.
    EXPECT_TRUE(sheet.stale());
    EXPECT_FALSE(sheet.add());
    EXPECT_EQ(sheet.message().toStdString(), "录音或工程已改变，请重新打开。");
}

TEST_F(TakeSheet, StaleOnANewTakeOrAScoreChange) {
    struct Case {
        const char* name;
        std::function<void(TakeSheet&)> change;
    };
    const std::vector<Case> cases{
        {"a new recording", [](TakeSheet& t) { t.studio->setLastTake(takeOf(1, false)); }},
        {"the take is gone", [](TakeSheet& t) { t.studio->setLastTake(std::nullopt); }},
        {"a score edit", [](TakeSheet& t) { t.touchScore(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so each round stores a new take and opens a new sheet
        // before making its change.
        studio->setLastTake(takeOf(2, false));
        TakeInsert3 sheet(*studio, *desk);
        EXPECT_FALSE(sheet.stale());
        const Opus before = desk->session().current().score;
        c.change(*this);
        // Captured after the change, since one case edits the score itself; the refused add must
        // leave that edited score alone.
        const Opus changed = desk->session().current().score;
        EXPECT_TRUE(sheet.stale());
        EXPECT_EQ(sheet.message().toStdString(), "录音或工程已改变，请重新打开。");
        EXPECT_FALSE(sheet.add());
        EXPECT_EQ(desk->session().current().score, changed);
    }
}

TEST_F(TakeSheet, SoloWarning) {
    Opus soloed = desk->session().current().score;
    soloed.parts.edit().front().solo = true;
    // Installed before the sheet opens, because a later score change would make the sheet stale.
    desk->install(soloed);
    studio->setLastTake(takeOf(2, false));
    TakeInsert3 sheet(*studio, *desk);
    EXPECT_EQ(sheet.soloLine().toStdString(), "工程中有独奏轨。取消独奏后可听到新轨。");
    studio->setEnMode(true);
    EXPECT_EQ(sheet.soloLine().toStdString(), "Turn off Solo to hear the new tracks.");
}

TEST_F(TakeSheet, OneInsertionOneUndoAndNeverTwice) {
    const Opus before = desk->session().current().score;
    // A take that needs more bars than the project has, inserted at bar 7's start.
    PerformanceTake3 take = takeOf(3, true);
    // The third note starts at beat 2, so inserted at beat 24 it ends at 24 + 2 + 12 = 38, beyond
    // the 32 beats of eight bars, and the project has to grow.
    take.parts[0].notes.edit()[2].duration = 12;
    studio->setLastTake(take);
    TakeInsert3 sheet(*studio, *desk);
    // The spy must be connected before add, or it would miss the signal.
    QSignalSpy dismissed(&sheet, &TakeInsert3::dismissed);
    sheet.setByBar(true);
    sheet.setBar(6);
    ASSERT_TRUE(sheet.add());
    EXPECT_EQ(dismissed.count(), 1);
    const auto& after = desk->session().current().score;
    EXPECT_EQ(after.parts.get().size(), before.parts.get().size() + 2);
    EXPECT_GT(after.bars.get().size(), before.bars.get().size());
    // The first note sits at beat 0 of the take, so its place in the score equals the start of bar
    // index 6: 6 * 4 = 24.
    EXPECT_DOUBLE_EQ(after.parts.get()[1].notes.get()[0].start, 24);
    // A successful add also clears the studio's take.
    EXPECT_FALSE(studio->lastTake());

    // The second quick press finds the sheet stale.
    EXPECT_TRUE(sheet.stale());
    EXPECT_FALSE(sheet.add());
    EXPECT_EQ(desk->session().current().score.parts.get().size(), before.parts.get().size() + 2);

    // A single undo must remove both tracks and the added bars together.
    desk->history(false);
    EXPECT_EQ(desk->session().current().score, before);
}

// No take is stored here, so the sheet opens empty; it counts as stale and add returns false.
TEST_F(TakeSheet, WithoutATakeThereIsNothingToAdd) {
    TakeInsert3 sheet(*studio, *desk);
    EXPECT_FALSE(sheet.hasTake());
    EXPECT_TRUE(sheet.stale());
    EXPECT_FALSE(sheet.add());
}

// The real renderer and aubio: a one-note piano take at bar 3 of a 4/4 project at 120 BPM sounds at 4 s.
TEST_F(TakeSheet, AnInsertedNoteSoundsWhereTheSheetSaid) {
    Opus project;
    // Both tempo ends are set so the tempo stays level through each bar: beat 8 at 0.5 s per beat
    // falls at 4 s.
    for (auto& bar : project.bars.edit()) bar.bpm = bar.endBPM = 120;
    // The project's own notes are removed so that the first onset found can only come from the
    // inserted take.
    project.parts.edit().front().notes = std::vector<document::Tone3>{};
    auto onBar = desk::Desk3::exercise(project);
    studio->setDesk(onBar);
    PerformanceTake3 take = takeOf(1, false);
    take.parts[0].notes.edit()[0].velocity = 110;
    studio->setLastTake(take);
    TakeInsert3 sheet(*studio, *onBar);
    sheet.setByBar(true);
    sheet.setBar(2);
    ASSERT_DOUBLE_EQ(sheet.start(), 8);
    ASSERT_TRUE(sheet.add()) << sheet.failure();

    const auto mix = engine::Render3::bounce(onBar->session().current().score);
    platform::TemporaryFolder folder{"take-onset"};
    const auto wav = (folder.path() / "mix.wav").string();
    const Bytes bytes = mix.wav(44100, 16);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before aubio opens it.
    std::ofstream(wav, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const std::vector<double> onsets = quillmar::testing::aubioOnsets(wav);
    // Calling front() on an empty vector is undefined, so the test stops here if no onset was
    // found.
    ASSERT_FALSE(onsets.empty());
    // The tolerance is 10 ms, while one beat lasts 500 ms, so a note placed even one beat off
    // fails.
    EXPECT_NEAR(onsets.front(), 4.0, 0.010) << ::testing::PrintToString(onsets);
}

}  // namespace
}  // namespace quillmar::instrument
