#include <QQuickWindow>
#include <gtest/gtest.h>

#include "frame/InSight3.h"
#include "frame_gui/Scene.h"

using quillmar::frame::InSight3;
using quillmar::testing::Scene;

namespace {

QRectF inScene(QQuickItem* item, QRectF r) { return item->mapRectToScene(r); }
QRectF inScene(QQuickItem* item) { return inScene(item, QRectF(0, 0, item->width(), item->height())); }

// Whether `r` (scene) lies inside the window and inside every scrolling view around `item`.
bool inSight(QQuickItem* item, QRectF r) {
    const QRectF window(0, 0, item->window()->width(), item->window()->height());
    if (!window.adjusted(-0.5, -0.5, 0.5, 0.5).contains(r)) return false;
    for (QQuickItem* up = item->parentItem(); up; up = up->parentItem())
        if (up->inherits("QQuickFlickable") && !inScene(up).adjusted(-0.5, -0.5, 0.5, 0.5).contains(r)) return false;
    return true;
}

}  // namespace

// A field deep in a scroll inside a scroll that runs past the window's foot: both move just far enough
// that the window shows it, and a second reveal finds nothing left to move.
TEST(InSight, RevealsThroughNestedScrollsInsideTheWindow) {
    Scene scene(QStringLiteral("InSightSheet.qml"), {});
    QQuickItem* field = scene.find("deepField");
    ASSERT_TRUE(field);
    ASSERT_FALSE(inSight(field, inScene(field)));
    EXPECT_FALSE(InSight3::reveal(field)) << "nothing moved";
    EXPECT_TRUE(inSight(field, inScene(field))) << "the field is still out of sight";
    // Just far enough: its foot on the window's edge, not scrolled to the top.
    EXPECT_NEAR(inScene(field).bottom(), 300, 0.5);
    EXPECT_TRUE(InSight3::reveal(field)) << "a field in sight still moves the scrolls";
}

// A text taller than the window shows where its cursor is, not its start.
TEST(InSight, ATextTallerThanTheWindowShowsItsCursor) {
    Scene scene(QStringLiteral("InSightSheet.qml"), {});
    QQuickItem* edit = scene.find("tallEdit");
    ASSERT_TRUE(edit);
    edit->setProperty("cursorPosition", edit->property("length").toInt());
    InSight3::reveal(edit);
    const QRectF cursor = inScene(edit, edit->property("cursorRectangle").toRectF());
    EXPECT_TRUE(inSight(edit, cursor)) << "the cursor is out of sight at " << cursor.y();
    EXPECT_LT(inScene(edit).top(), 0) << "the text's start was shown instead of its cursor";
}

// A field that takes the keyboard in a followed window comes into sight over the next frames.
TEST(InSight, AFieldThatTakesTheKeyboardComesIntoSight) {
    Scene scene(QStringLiteral("InSightSheet.qml"), {});
    QQuickItem* field = scene.find("deepField");
    ASSERT_TRUE(field);
    InSight3 sight;
    sight.followFocus(&scene.view());
    scene.view().requestActivate();
    field->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(field->hasActiveFocus());
    EXPECT_TRUE(QTest::qWaitFor([&] { return inSight(field, inScene(field)); }, quillmar::testing::patience))
        << "the field stays out of sight";
}

// A notice rises from the foot to the nearest place clear of every control a person can reach, a disabled
// one too; where every place covers one, it takes the place that covers the least.
TEST(InSight, ANoticeTakesTheNearestPlaceClearOfTheControls) {
    Scene scene(QStringLiteral("ClearSheet.qml"), {});
    QQuickItem* notice = scene.find("notice");
    ASSERT_TRUE(notice);
    const qreal y = InSight3::clearY(notice, 242, 8);
    EXPECT_LE(y + notice->height(), 190.5) << "it covers a control";
    EXPECT_GT(y + notice->height(), 190 - 4.5) << "it rose further than it needed";
    EXPECT_DOUBLE_EQ(InSight3::clearY(notice, 242, 234), 234);
    EXPECT_DOUBLE_EQ(InSight3::clearY(notice, 100, 8), 100) << "a clear place moves it";
}
