/*
 * Checks the sheet that quantizes bars, repeats them or changes their key. A sheet is built on a
 * snapshot of the score and its revision. The fields are set first, review() then yields either a
 * proposal or a warning, and apply() installs the proposal as one undo step. Once the desk's score
 * has moved past the snapshot the sheet is stale and installs nothing.
 */
#include <gtest/gtest.h>

#include "Fixture.h"
#include "editors/BarEditor3.h"

namespace quillmar::editors {
namespace {

using document::Opus;
using document::Tone3;
using testing::Editing;
using testing::project;
using testing::tone;

// Copies the revision together with the score it belongs to. A later edit on the desk makes the
// pair outdated, which is how a sheet can tell that it is stale.
BarSelection3 selection(const desk::Desk3& desk, std::int64_t bar = 0, std::int64_t grid = 4) {
    return BarSelection3{desk.session().scoreRevision(), desk.session().current().score, bar, 0, grid};
}

// The page at beat 8 becomes bar index 2, and the focused second track becomes the chosen index 1.
// The third track, with instrument 4, is not offered among the instruments. Indices count from 0
// but labels from 1, so track 1 reads "2  Two". Key names depend on the mode: three flats read C
// in minor, and no accidentals read A.
TEST(BarEditor3, OpensOnTheEditorsBarGridAndTrack) {
    Opus opus = project(0, {});
    document::Part3 second;
    second.id = Uuid::make();
    second.name = "Two";
    document::Part3 voice;
    voice.id = Uuid::make();
    voice.instrument = 4;
    opus.parts.edit().push_back(second);
    opus.parts.edit().push_back(voice);
    Editing e(opus);
    e.desk->setFocus(second.id);
    e.editor->setGrid(8);
    e.editor->setPage(8);
    e.editor->openBarEdits();
    ASSERT_NE(e.editor->sheet(), nullptr);
    BarEditor3& sheet = *e.editor->sheet();
    EXPECT_EQ(sheet.first(), 2);
    EXPECT_EQ(sheet.grid(), 8);
    EXPECT_EQ(sheet.tracks(), (std::set<std::int64_t>{1}));
    EXPECT_EQ(sheet.instruments(), (std::vector<std::int64_t>{0, 1}));
    EXPECT_EQ(sheet.trackLabel(1), "2  Two");
    EXPECT_EQ(sheet.keyEntry(2), "D  2♯");
    sheet.setMinor(true);
    EXPECT_EQ(sheet.keyEntry(-3), "C  3♭");
    EXPECT_EQ(sheet.keyEntry(0), "A");
}

// The count is cut to the bars that remain: from index 5 of 8 bars, a request for 4 gives 3. The
// suggested destination is the bar after the source, as in 0 + 4 = 4. In the first case that would
// be 8, past the end, so the suggestion is the three bars in front of the source, 5 - 3 = 2.
TEST(BarEditor3, CountAndSuggestedDestination) {
    struct Case { std::size_t bars; std::int64_t first, requested, count, destination; };
    for (const Case& c : {Case{8, 5, 4, 3, 2}, Case{16, 0, 4, 4, 4}, Case{8, 0, 1, 1, 1}}) {
        Editing e(project(0, {}, std::vector<document::Bar3>(c.bars)));
        BarEditor3 sheet(e.desk.get(), selection(*e.desk, c.first));
        sheet.setRequested(c.requested);
        EXPECT_EQ(sheet.count(), c.count) << c.bars << " " << c.first;
        EXPECT_EQ(sheet.destination(), c.destination) << c.bars << " " << c.first;
    }
}

TEST(BarEditor3, ReviewsGiveSummariesOrTheRefusalTexts) {
    std::vector<document::Bar3> bars(8);
    bars[3].n = 3;  // bar 4 is 3/4
    Tone3 off = tone(60, 0.1, 0.5);
    Tone3 ok = tone(62, 4, 1);
    Tone3 blocker = tone(60, 8.1, 0.5);
    Editing e(project(0, {off, ok, blocker}, bars));
    frame::StudioLanguage::shared().setEnglish(true);
    struct Case {
        const char* what;
        BarEditor3::Mode mode;
        std::int64_t first, requested, destination, copies, grid;
        std::string summary, warning;
    };
    // The first row moves the note at 0.1 to beat 0, while the second finds the note at beat 4
    // already on the grid. The repeat puts one note into two copies, hence two notes in bars 6–7.
    // The collision row copies the note at 0.1 eight beats on to 8.1, right onto the blocker of
    // the same pitch.
    const Case cases[] = {
        {"quantize", BarEditor3::Mode::quantize, 0, 1, 0, 1, 1, "Move 1 starts in bars 1–1.", ""},
        {"nothing off the grid", BarEditor3::Mode::quantize, 1, 1, 0, 1, 4, "", "No changes to apply."},
        {"repeat", BarEditor3::Mode::repeatBars, 1, 1, 5, 2, 4, "Add 2 notes in bars 6–7.", ""},
        {"4/4 into 3/4", BarEditor3::Mode::repeatBars, 1, 1, 3, 1, 4, "", "The target has a different beat count."},
        {"overlapping source", BarEditor3::Mode::repeatBars, 1, 2, 2, 1, 4, "",
         "Choose a separate destination within the project."},
        {"collision", BarEditor3::Mode::repeatBars, 0, 1, 2, 1, 4, "", "Overlapping pitch 60 on track 1 in bar 3."},
    };
    for (const Case& c : cases) {
        BarEditor3 sheet(e.desk.get(), selection(*e.desk));
        sheet.setMode(c.mode);
        sheet.setFirst(c.first);
        sheet.setRequested(c.requested);
        sheet.setDestination(c.destination);
        sheet.setCopies(c.copies);
        sheet.setGrid(c.grid);
        sheet.review();
        EXPECT_EQ(sheet.proposal() ? sheet.proposal()->summary : "", c.summary) << c.what;
        EXPECT_EQ(sheet.warning(), c.warning) << c.what;
    }
    // The language is shared by the whole process. The sheet below and the next test expect
    // Chinese texts, so English must not stay on.
    frame::StudioLanguage::shared().setEnglish(false);
    BarEditor3 zh(e.desk.get(), selection(*e.desk));
    zh.setGrid(1);
    zh.review();
    ASSERT_TRUE(zh.proposal());
    EXPECT_EQ(zh.proposal()->summary, "第 1–1 小节，移动 1 个起音。");
    zh.setMode(BarEditor3::Mode::repeatBars);
    zh.setDestination(2);
    zh.review();
    EXPECT_EQ(zh.warning(), "轨道 1 第 3 小节的同音 60 会重叠。");
    zh.setMode(BarEditor3::Mode::quantize);
    EXPECT_TRUE(zh.warning().empty());  // a mode change clears it
}

// Choosing a bar loads its key into the fields: bar 3 brings its declared three flats in minor,
// while the first bar declares nothing and leaves nothing to change. Turning the declaration off
// removes the key, so the bar follows the one before.
TEST(BarEditor3, KeyModeWritesOrRemovesTheKeyAndApplyIsOneUndoStep) {
    std::vector<document::Bar3> bars(8);
    bars[2].keySignature = document::KeySignature3{-3, "minor"};
    Editing e(project(0, {}, bars));
    BarEditor3 sheet(e.desk.get(), selection(*e.desk));
    sheet.setMode(BarEditor3::Mode::key);
    sheet.review();
    EXPECT_EQ(sheet.warning(), "没有需要改动的内容。");
    sheet.setFirst(2);
    EXPECT_TRUE(sheet.declare());
    EXPECT_TRUE(sheet.minor());
    EXPECT_EQ(sheet.fifths(), -3);
    sheet.setDeclare(false);
    sheet.review();
    ASSERT_TRUE(sheet.proposal());
    EXPECT_EQ(sheet.proposal()->summary, "第 3 小节 · 沿用前一调号");

    // The removal reviewed above was not applied. Only the D major proposal goes in, which is why
    // a single undo step is expected below.
    sheet.setFirst(4);
    sheet.setDeclare(true);
    sheet.setFifths(2);
    sheet.setMinor(false);
    sheet.setEnglish(true);
    sheet.review();
    ASSERT_TRUE(sheet.proposal());
    EXPECT_EQ(sheet.proposal()->summary, "Bar 5 · D major");
    bool dismissed = false;
    QObject::connect(&sheet, &BarEditor3::dismissed, [&] { dismissed = true; });
    sheet.apply();
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(e.undos(), 1u);
    EXPECT_EQ(e.desk->session().current().score.bars->at(4).keySignature, (document::KeySignature3{2, "major"}));
    // The sheet's own apply moves the score on as well, so it is stale afterwards and cannot
    // review again.
    EXPECT_TRUE(sheet.stale());
    EXPECT_FALSE(sheet.canReview());
}

TEST(BarEditor3, AStaleSheetInstallsNothing) {
    Editing e(project(0, {tone(60, 0.1, 0.5)}));
    BarEditor3 sheet(e.desk.get(), selection(*e.desk));
    sheet.setGrid(1);
    sheet.review();
    ASSERT_TRUE(sheet.proposal());
    e.tap(e.x(2), e.y(62));  // another edit moves the project on
    ASSERT_EQ(e.undos(), 1u);
    bool dismissed = false;
    QObject::connect(&sheet, &BarEditor3::dismissed, [&] { dismissed = true; });
    // The proposal was made before the tap added a note. Applying it now must change nothing: no
    // dismissal, no second undo step, and the first note stays at 0.1.
    sheet.apply();
    EXPECT_FALSE(dismissed);
    EXPECT_EQ(e.undos(), 1u);
    EXPECT_DOUBLE_EQ(e.notes()[0].start, 0.1);
    EXPECT_TRUE(sheet.stale());

    // Built after the tap from a fresh snapshot, so it is not stale, and the refusal below comes
    // from having no track chosen. Key mode can do without tracks because the key belongs to the
    // bar.
    BarEditor3 empty(e.desk.get(), selection(*e.desk));
    empty.setTrack(0, false);
    EXPECT_FALSE(empty.canReview());
    empty.setMode(BarEditor3::Mode::key);
    EXPECT_TRUE(empty.canReview());
}

}  // namespace
}  // namespace quillmar::editors
