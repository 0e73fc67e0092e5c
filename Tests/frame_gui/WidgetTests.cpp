/*
 * Drives a QML fader and a clock cell through a loaded Scene, then reads back properties, drawn
 * positions and widths. The press, move and release helpers send real mouse events to the scene's
 * view at a fixed height of 14, so a drag reads as a run of x values. The fader's sheet exposes
 * its level and its counts of begins and writes on the root item, and each test loads its own
 * Scene.
 */
#include <QFontMetricsF>

#include "Scene.h"

using quillmar::testing::Scene;

namespace {

// The position is cut to whole pixels, so pass whole numbers where the resulting level is compared
// exactly.
void press(Scene& scene, double x) { QTest::mousePress(&scene.view(), Qt::LeftButton, {}, QPoint(int(x), 14)); }
void move(Scene& scene, double x) { QTest::mouseMove(&scene.view(), QPoint(int(x), 14)); }
void release(Scene& scene, double x) { QTest::mouseRelease(&scene.view(), Qt::LeftButton, {}, QPoint(int(x), 14)); }

}  // namespace

// The fader is 116 wide: a travel of 100, so value = (x − 8) / 100.
TEST(FaderItem, DragsBeginOnceAndWriteWhereThePointerIs) {
    Scene scene(QStringLiteral("FaderSheet.qml"), {});
    QQuickItem* owner = scene.root();
    press(scene, 58);
    EXPECT_EQ(owner->property("begins").toInt(), 1);
    EXPECT_DOUBLE_EQ(owner->property("level").toDouble(), 0.5);
    move(scene, 78);
    move(scene, 400);
    EXPECT_EQ(owner->property("begins").toInt(), 1);
    EXPECT_DOUBLE_EQ(owner->property("level").toDouble(), 1.0);
    move(scene, -50);
    EXPECT_DOUBLE_EQ(owner->property("level").toDouble(), 0.0);
    release(scene, -50);
    // One write each for the press at 58 and the moves to 78, 400 and -50. The release at the last
    // position adds none.
    int writes = owner->property("writes").toInt();
    EXPECT_EQ(writes, 4);

    // A press at the spot of the current value changes nothing.
    press(scene, 8);
    release(scene, 8);
    // Position 8 maps to (8 − 8) / 100 = 0, the level that the drag to -50 left behind.
    EXPECT_EQ(owner->property("begins").toInt(), 1);
    EXPECT_EQ(owner->property("writes").toInt(), writes);

    // The next drag begins again.
    press(scene, 33);
    release(scene, 33);
    EXPECT_EQ(owner->property("begins").toInt(), 2);
    EXPECT_DOUBLE_EQ(owner->property("level").toDouble(), 0.25);
}

TEST(FaderItem, OutOfRangeValuesDrawClampedAndAreNotWritten) {
    Scene scene(QStringLiteral("FaderSheet.qml"), {});
    QQuickItem* owner = scene.root();
    QQuickItem* fader = scene.find("fader");
    struct Case { double value; double knobX; };
    for (Case c : {Case{std::nan(""), 0}, Case{-3, 0}, Case{7, 100}, Case{INFINITY, 100}, Case{0.3, 30}}) {
        owner->setProperty("level", c.value);
        scene.settle(10);
        QQuickItem* knob = nullptr;
        // The knob is recognised by its size alone, 16 by 23, so a change to its drawing has to be
        // followed here. Its x is the clamped level times the travel: 0.3 gives 30, 7 gives 100
        // and NaN gives 0.
        for (QQuickItem* child : fader->childItems())
            if (child->width() == 16 && child->height() == 23) knob = child;
        ASSERT_NE(knob, nullptr);
        EXPECT_NEAR(knob->x(), c.knobX, 1e-9) << c.value;
    }
    EXPECT_EQ(owner->property("writes").toInt(), 0);
}

TEST(ClockCell, KeepsTheTemplateWidthAndShrinksThenCutsALongValue) {
    Scene scene(QStringLiteral("WidgetSheet.qml"), {{"skin", "candy"}});
    QQuickItem* cell = scene.find("clock");
    ASSERT_NE(cell, nullptr);
    QFont font = cell->property("font").value<QFont>();
    double templateWidth = QFontMetricsF(font).horizontalAdvance(QStringLiteral("00:00"));
    EXPECT_NEAR(cell->width(), templateWidth, 1.5);
    // The cell's width follows the template text and not the value shown, so a value still too
    // long after shrinking has to be cut.
    auto* value = cell->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(value->property("truncated").toBool());
}
