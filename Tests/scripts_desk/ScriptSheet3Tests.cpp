/*
 * Takes the desk's script sheet through its cycle of edit, preview and apply. A preview runs the
 * script on a worker and leaves a proposal without touching the project; apply then writes the
 * proposal and closes the sheet. A proposal holds only for the code and the project version it was
 * made from, so an edit drops it and a commit made elsewhere gets it refused until the next
 * preview. The tests read the outcome from the message, the proposed state and the "expression"
 * curve of the first part.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <string>

#include "core/Lang.h"
#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "document/Opus.h"
#include "frame/Language.h"
#include "scripts/ScriptSheet3.h"
#include "support/EventLoop.h"

namespace quillmar::scripts {
namespace {

using document::Opus;

// Adds no part itself; the tests read part 0 with at(), so a default Opus has to bring one.
Opus project() {
    Opus opus;
    opus.title = "Sheet";
    return opus.checked();
}

struct ScriptSheet3Test : ::testing::Test {
    desk::testing::FakeDeskServices3 fakes;
    std::unique_ptr<desk::Desk3> owned = std::make_unique<desk::Desk3>(project(), fakes.services());
    // Bound to the object that owned holds, so owned must not be reset while a test uses it.
    desk::Desk3& desk = *owned;

    void SetUp() override {
        Lang::setEnglish(false);
        // Opened here so that an empty desk.sheet() later proves that apply() closed it.
        desk.setSheet(desk::Sheet3::script);
    }
    void TearDown() override { Lang::setEnglish(false); }
    static bool until(const std::function<bool()>& done) { return QTest::qWaitFor(done, 20000); }

    // Runs a preview to its end.
    static void previewed(ScriptSheet3& sheet) {
        sheet.preview();
        // Busy has to be set by the time preview() returns; otherwise the wait below could end
        // before the run began.
        EXPECT_TRUE(sheet.busy());
        ASSERT_TRUE(until([&] { return !sheet.busy(); }));
    }
};

// The table of states: Preview and Apply as each state allows them.
TEST_F(ScriptSheet3Test, StartsEditingRunsAndProposes) {
    ScriptSheet3 sheet;
    sheet.setDesk(&desk);
    // The starting code draws a curve of two points, from 0.45 up to 1 at beat 8 or at the end of
    // a shorter score. That is why the applied curve has size 2.
    EXPECT_EQ(sheet.code().toStdString(),
              "// 第 1 轨，8 拍渐强\nconst p = studio.part(0)\nconst end = studio.at(score.bars.length)\n"
              "studio.curve(0, \"expression\",\n    [[0,0.45],[Math.min(end,8),1]], \"smooth\")");
    EXPECT_EQ(sheet.message().toStdString(), "先预览修改，再作为一次编辑应用。只运行自己审阅过的脚本。");
    EXPECT_FALSE(sheet.proposed());
    previewed(sheet);
    ASSERT_TRUE(sheet.proposed()) << sheet.message().toStdString();
    EXPECT_NE(sheet.message().toStdString(), "无变化");
    EXPECT_EQ(desk.session().current().score.parts->at(0).curves->count("expression"), 0u);  // untouched

    sheet.apply();
    EXPECT_EQ(desk.sheet(), std::nullopt);
    EXPECT_EQ(desk.session().current().score.parts->at(0).curves->at("expression").size(), 2u);
}

TEST_F(ScriptSheet3Test, NoChangesStillApplies) {
    ScriptSheet3 sheet;
    sheet.setDesk(&desk);
    sheet.setCode("// nothing");
    EXPECT_EQ(sheet.message().toStdString(), "脚本已修改，请重新预览");
    previewed(sheet);
    EXPECT_EQ(sheet.message().toStdString(), "无变化");
    // A script that changes nothing still yields a proposal, so Apply works and closes the sheet.
    ASSERT_TRUE(sheet.proposed());
    sheet.apply();
    EXPECT_EQ(desk.sheet(), std::nullopt);
}

TEST_F(ScriptSheet3Test, ACommitBetweenPreviewAndApplyIsRefusedUntilPreviewedAgain) {
    ScriptSheet3 sheet;
    sheet.setDesk(&desk);
    previewed(sheet);
    ASSERT_TRUE(sheet.proposed());
    Opus other = desk.session().current().score;
    other.title = "Changed elsewhere";
    // Moves the project on from the version the preview was made from.
    desk.install(other);
    sheet.apply();
    EXPECT_EQ(sheet.message().toStdString(), "版本冲突，请重新预览");
    EXPECT_EQ(desk.sheet(), desk::Sheet3::script);
    // The refusal keeps the proposal and the sheet, and writes nothing: the other title stands and
    // there is no curve.
    EXPECT_TRUE(sheet.proposed());
    EXPECT_EQ(desk.session().current().score.title, "Changed elsewhere");
    EXPECT_EQ(desk.session().current().score.parts->at(0).curves->count("expression"), 0u);

    // Runs against the project as it is now, so the other title and the new curve both survive the
    // apply.
    previewed(sheet);
    sheet.apply();
    EXPECT_EQ(desk.sheet(), std::nullopt);
    EXPECT_EQ(desk.session().current().score.title, "Changed elsewhere");
    EXPECT_EQ(desk.session().current().score.parts->at(0).curves->at("expression").size(), 2u);
}

TEST_F(ScriptSheet3Test, AnEditOrAFailedPreviewDropsTheProposal) {
    ScriptSheet3 sheet;
    sheet.setDesk(&desk);
    previewed(sheet);
    ASSERT_TRUE(sheet.proposed());
    // One trailing space is enough: the code's text is compared, not its effect.
    sheet.setCode(sheet.code() + " ");
    EXPECT_FALSE(sheet.proposed());
    EXPECT_EQ(sheet.message().toStdString(), "脚本已修改，请重新预览");
    // With no proposal at all, apply() gives the same message as for a version conflict.
    sheet.apply();
    EXPECT_EQ(sheet.message().toStdString(), "版本冲突，请重新预览");

    previewed(sheet);
    ASSERT_TRUE(sheet.proposed());
    sheet.setCode("throw new Error(\"boom\")");
    // The edit has already dropped the old proposal; the failing run must not leave a new one.
    previewed(sheet);
    EXPECT_FALSE(sheet.proposed());
    EXPECT_NE(sheet.message().toStdString().find("boom"), std::string::npos) << sheet.message().toStdString();
}

TEST_F(ScriptSheet3Test, EnglishMessagesGoThroughTheLabelTableAndOldTextsStay) {
    ScriptSheet3 sheet;
    sheet.setDesk(&desk);
    const QString chineseCode = sheet.code();
    Lang::setEnglish(true);
    EXPECT_EQ(sheet.code(), chineseCode);  // produced texts stay
    sheet.setCode("studio.part(999)");
    EXPECT_EQ(sheet.message().toStdString(), "Script changed. Preview again.");
    previewed(sheet);
    EXPECT_FALSE(sheet.proposed());
    // The failure's text, through the label table in English.
    EXPECT_FALSE(sheet.message().isEmpty());
    // Passing the message through the table once more changes nothing, so it is already in its
    // English form wherever the table has one.
    EXPECT_EQ(sheet.message().toStdString(), frame::label(sheet.message().toStdString(), true));
    // Built in the language set at the time of the call, unlike the sheet's own code above. The 33
    // characters end just after "beat".
    EXPECT_EQ(ScriptSheet3::exampleCode().toStdString().substr(0, 33), "// Track 1, crescendo over 8 beat");
}

TEST_F(ScriptSheet3Test, AClosedSheetIgnoresALateAnswer) {
    auto sheet = std::make_unique<ScriptSheet3>();
    sheet->setDesk(&desk);
    sheet->preview();
    // No events have been handled since preview(), so the answer cannot have arrived before the
    // sheet is gone.
    sheet.reset();
    // The preview's task has ended and its answer has been delivered (to nowhere).
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(30'000));
    ASSERT_TRUE(quillmar::testing::delivered());
    EXPECT_EQ(desk.session().current().score.parts->at(0).curves->count("expression"), 0u);
}

}  // namespace
}  // namespace quillmar::scripts
