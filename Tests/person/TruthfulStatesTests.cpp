// What the window says is so, in each language: the dock header's "Playing" goes when the person stops
// playback, and a visit from the stage to the studio and back leaves the stage's history as it was.
#include "Person.h"

#include "frame/Language.h"
#include "platform/defaults/Defaults.h"
#include "stage/Studio.h"

using namespace quillmar;
using namespace quillmar::person;

namespace {

class StatesByHand : public InEachLook<Person> {
protected:
    stage::Studio* stageModel() { return dynamic_cast<stage::Studio*>(app().studio()); }
};

}  // namespace

TEST_P(StatesByHand, PlayingGoesWhenPlaybackStops) {
    startStudio();
    const QString playing = t("播放中", "Playing");
    // The status the dock header shows beside the track's name (where the row has room for it).
    const auto status = [&] {
        QQuickItem* details = find(QStringLiteral("studio.details"));
        auto* face = details ? details->property("contentItem").value<QQuickItem*>() : nullptr;
        for (QQuickItem* child : face ? face->childItems() : QList<QQuickItem*>())
            if (child->inherits("QQuickText")) return child->property("text").toString();
        return QString();
    };
    click(QStringLiteral("studio.play"));
    ASSERT_TRUE(waitFor([&] { return desk()->playing() && status() == playing; }, 2 * patience))
        << "playback never reads " << playing.toStdString() << " (" << status().toStdString() << ")";
    shot("playing");
    click(QStringLiteral("studio.play"));
    ASSERT_TRUE(waitFor([&] { return !desk()->playing(); })) << "the second press does not stop playback";
    EXPECT_TRUE(waitFor([&] { return status() != playing && !showing(playing, 0); }))
        << "the dock header still reads " << status().toStdString() << " with playback stopped";
    shot("stopped");
}

TEST_P(StatesByHand, TheStudioAndBackAddsNoStageUndoStep) {
    startStudio();
    stage::Studio* stage = stageModel();
    ASSERT_TRUE(stage);
    const bool before = stage->stageUndoAction().has_value();
    click(QStringLiteral("studio.instruments"));
    ASSERT_TRUE(waitForItem(QStringLiteral("stageLayer"))) << "no performance desk";
    settle(1000);
    EXPECT_EQ(stage->stageUndoAction().has_value(), before)
        << "coming to the stage added an undo step: " << stage->undoTitle();
    const auto track = stage->track();
    click(QStringLiteral("stage.studio"));
    ASSERT_TRUE(waitForItem(QStringLiteral("studio.project"))) << "the stage does not go back to the studio";
    settle(800);
    click(QStringLiteral("studio.instruments"));
    ASSERT_TRUE(waitForItem(QStringLiteral("stageLayer")));
    settle(1500);
    shot("back-on-stage");
    EXPECT_EQ(stage->stageUndoAction().has_value(), before)
        << "coming back to the stage added an undo step: " << stage->undoTitle();
    EXPECT_EQ(stage->track(), track);

    // Back once more on another track of the project: the stage changes instrument, still with no step.
    click(QStringLiteral("stage.studio"));
    ASSERT_TRUE(waitForItem(QStringLiteral("studio.project")));
    settle(800);
    QQuickItem* piano = showing(t("钢琴", "Piano"));
    ASSERT_TRUE(piano) << "the lanes list no piano";
    click(piano);
    settle(500);
    click(QStringLiteral("studio.instruments"));
    ASSERT_TRUE(waitForItem(QStringLiteral("stageLayer")));
    settle(1500);
    shot("back-on-another-track");
    EXPECT_EQ(stage->stageUndoAction().has_value(), before)
        << "coming back on another track added an undo step: " << stage->undoTitle();
}

INSTANTIATE_TEST_SUITE_P(Looks, StatesByHand, ::testing::ValuesIn(quillmar::testing::looks), lookName);
