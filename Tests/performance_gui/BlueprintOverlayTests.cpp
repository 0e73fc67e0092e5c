/*
 * Opens the blueprint overlay on the real desk by naming its sheet, edits through the editor
 * object behind the view and invokes the view's done function. The song, the undo history and the
 * sheet name show whether the edit was taken or refused.
 */
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QtTest/QTest>

#include "frame_gui/Scene.h"
#include "rigs/BlueprintEditor3.h"
#include "support/StageDeskTest.h"

namespace quillmar::performance {
namespace {

using quillmar::testing::Scene;

class BlueprintOverlay : public quillmar::testing::StageDeskTest {
public:
    // Returns null when no visible view is found, so callers must assert the result. The view is
    // kept in blueprint because done is invoked on it and not on the editor.
    rigs::BlueprintEditor3* open(Scene& scene) {
        studio->setSheet("blueprint");
        scene.settle(300);
        QQuickItem* view = Scene::searchVisible(scene.root(), QStringLiteral("Blueprint"));
        blueprint = view;
        return view ? qobject_cast<rigs::BlueprintEditor3*>(view->property("editor").value<QObject*>()) : nullptr;
    }
    QQuickItem* blueprint = nullptr;
};

// The desk keeps its overlay while hidden; every showing edits the stage song as it is then, and Done is
// one stage step.
TEST_F(BlueprintOverlay, DoneIsOneStageStepEachShowingAndARecordingRefuses) {
    language(false);
    auto scene = show();
    for (int showing = 0; showing < 2; ++showing) {
        rigs::BlueprintEditor3* editor = open(*scene);
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(std::holds_alternative<rigs::RigSession3::Stage>(editor->session().target));
        EXPECT_EQ(editor->rig(), studio->song().rig);
        const GuitarRig before = studio->song().rig;
        editor->toggleBypass();
        QMetaObject::invokeMethod(blueprint, "done");
        scene->settle(300);
        EXPECT_EQ(studio->sheet(), "") << showing;
        EXPECT_NE(studio->song().rig.bypass, before.bypass) << showing;
        EXPECT_EQ(studio->stageUndoAction(), document::StudioAction3::rig);
        // Undoing puts the first rig back, so the second showing starts from the same state and
        // must toggle bypass again.
        studio->moveHistory(false);
        EXPECT_EQ(studio->song().rig, before) << showing;
    }
    rigs::BlueprintEditor3* editor = open(*scene);
    ASSERT_NE(editor, nullptr);
    // The draft is changed before recording starts, so the refusal has something to keep.
    editor->toggleBypass();
    studio->setRec(true);
    QMetaObject::invokeMethod(blueprint, "done");
    scene->settle(300);
    EXPECT_EQ(studio->sheet(), "blueprint");
    EXPECT_EQ(editor->failureText(), QStringLiteral("工程已更改，蓝图草稿仍在。请检查后再决定是否放弃。"));
    studio->setRec(false);
    editor->discard();
    studio->setSheet("");
    scene->settle(300);
}

}  // namespace
}  // namespace quillmar::performance
