/*
 * Drives the rig comparison sheet on an exercise desk with fake services, from its labels through
 * preparing, listening and keeping to undo. Preparation ends some time after the call that starts
 * it, so the tests pump the event loop before they read its outcome. A finished preparation and a
 * usable comparison are separate facts: a refused request ends with a status text and no
 * comparison. The interface language is shared state, so the fixture sets it before each test and
 * puts it back afterwards.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "frame/StudioLanguage.h"
#include "scenes/RigCompareModel3.h"
#include "support/EventLoop.h"
#include "support/PlainGuitar.h"

namespace quillmar::scenes {
namespace {

using document::Opus;
using document::Part3;

// A piano, then a guitar through a plain rig playing four bars of chords.
Opus project() {
    Opus score;
    score.bars.edit().resize(4);
    // The new score holds one part already, so the guitar lands at index 1, where the tests look
    // for it.
    Part3 guitar = quillmar::testing::plainGuitar("吉他", 16, {40, 47, 52});
    score.parts.edit()[0].id = Uuid::make();
    score.parts.edit().push_back(guitar);
    return score.checked();
}

class RigCompareSheet : public ::testing::Test {
protected:
    // Member order matters: the desk is built from the fakes' services and the sheet gets a bare
    // pointer to the desk. Destruction runs in reverse, so the sheet goes before what it points
    // to.
    desk::testing::FakeDeskServices3 fakes;
    std::shared_ptr<desk::Desk3> desk = desk::Desk3::exercise(project(), fakes.services());
    RigCompareModel3 sheet;

    void SetUp() override {
        frame::StudioLanguage::shared().setEnglish(true);
        desk->setFocus(desk->session().current().score.parts->at(1).id);
        sheet.setDeskObject(desk.get());
    }
    void TearDown() override { frame::StudioLanguage::shared().setEnglish(false); }
    // True means only that preparation ended within the limit, not that it succeeded, so callers
    // check ready() as well.
    bool waitReady(int ms = 30000) {
        return quillmar::testing::waitFor([&] { return !sheet.preparing(); }, ms);
    }
};

TEST_F(RigCompareSheet, LabelsAndTheRequestsChanges) {
    EXPECT_EQ(sheet.a(), 2);
    EXPECT_EQ(sheet.b(), 4);
    EXPECT_EQ(sheet.trackName(), QStringLiteral("Guitar"));  // through the label table
    EXPECT_EQ(sheet.bars(), QStringLiteral("Bars 1–4"));
    // Bars are indexed from 0 and a passage covers at most four, cut at the end of the score:
    // index 3 leaves bar 4 alone, index 0 gives bars 1 to 4.
    sheet.setFirst(3);
    EXPECT_EQ(sheet.bars(), QStringLiteral("Bar 4"));
    EXPECT_TRUE(sheet.status().isEmpty());  // nothing to invalidate yet
    sheet.setFirst(9);
    EXPECT_EQ(sheet.first(), 3);  // kept inside the bars
    EXPECT_TRUE(sheet.pedalsA().contains(QStringLiteral(" → ")));
    frame::StudioLanguage::shared().setEnglish(false);
    EXPECT_EQ(sheet.bars(), QStringLiteral("第 4 小节"));
    sheet.setFirst(0);
    EXPECT_EQ(sheet.bars(), QStringLiteral("第 1–4 小节"));
    frame::StudioLanguage::shared().setEnglish(true);
}

TEST_F(RigCompareSheet, PreparesPlaysKeepsAndUndoes) {
    const Opus original = desk->session().current().score;
    sheet.setFirst(1);
    sheet.prepare();
    EXPECT_TRUE(sheet.preparing());
    ASSERT_TRUE(waitReady());
    ASSERT_TRUE(sheet.ready()) << sheet.status().toStdString();
    const QVariantList versions = sheet.versions();
    ASSERT_EQ(versions.size(), 3);
    // The quietest version needs no level change and reads zero. Equal loudness could give several
    // zeros, hence at least one.
    int zero = 0;
    for (const QVariant& v : versions) {
        const QString state = v.toMap().value(QStringLiteral("state")).toString();
        EXPECT_TRUE(state.endsWith(QStringLiteral(" dB"))) << state.toStdString();
        if (state == QStringLiteral("+0.0 dB")) ++zero;
    }
    EXPECT_GE(zero, 1);
    EXPECT_EQ(sheet.keepTitle(), QStringLiteral("Keep"));
    EXPECT_FALSE(sheet.canKeep());

    // A version stopped early is not heard; one played to its end can be kept.
    sheet.finishedForTest(1, false);
    EXPECT_EQ(sheet.status(), QStringLiteral("Playback interrupted. Try again."));
    sheet.finishedForTest(1, true);
    EXPECT_EQ(sheet.versions().at(1).toMap().value(QStringLiteral("state")).toString(), QStringLiteral("Heard"));
    // Choosing it: listening selects the version (there is no sound server here; the player is stopped).
    QMetaObject::invokeMethod(&sheet, "listen", Q_ARG(int, 1));
    sheet.stop();
    EXPECT_EQ(sheet.selected(), 1);
    EXPECT_EQ(sheet.keepTitle(), QStringLiteral("Keep A"));
    EXPECT_TRUE(sheet.canKeep());
    ASSERT_TRUE(sheet.comparison());
    EXPECT_NE(sheet.comparison()->projects[1], sheet.comparison()->projects[0]);
    EXPECT_EQ(sheet.comparison()->projects[0], desk->session().current().score);
    // From bar index 1 the passage is cut at the end of the score, so there is one cue at its
    // start and none after it to bring the earlier rig back.
    EXPECT_EQ(sheet.comparison()->projects[1].parts->at(1).rigCues->size(), 1u);
    ASSERT_TRUE(sheet.keep()) << sheet.status().toStdString();
    EXPECT_FALSE(sheet.ready());  // reset for the closing sheet
    EXPECT_NE(desk->session().current().score, original);
    EXPECT_EQ(desk->session().commands().undoAction(), document::StudioAction3::rig);
    desk->history(false);
    EXPECT_EQ(desk->session().current().score, original);
}

TEST_F(RigCompareSheet, AMovedPlayheadInvalidatesTheComparison) {
    sheet.prepare();
    ASSERT_TRUE(waitReady());
    ASSERT_TRUE(sheet.ready());
    desk->seek(2);
    QCoreApplication::processEvents();
    EXPECT_FALSE(sheet.ready());
    EXPECT_EQ(sheet.status(), QStringLiteral("The selection or project changed. Prepare a new comparison."));
}

TEST_F(RigCompareSheet, ClosingDuringPreparationDropsTheResult) {
    sheet.prepare();
    sheet.reset();
    // A dropped result gives nothing to wait for, so events are pumped for a fixed four seconds,
    // time for a late result to show up.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 4000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(sheet.ready());
    EXPECT_TRUE(sheet.status().isEmpty());
}

TEST_F(RigCompareSheet, SamePresetsSayWhy) {
    // A already stands at preset 2, so this makes both choices equal.
    sheet.setB(2);
    sheet.prepare();
    ASSERT_TRUE(waitReady());
    EXPECT_FALSE(sheet.ready());
    EXPECT_EQ(sheet.status(), QStringLiteral("Choose different presets for A and B."));
}

}  // namespace
}  // namespace quillmar::scenes
