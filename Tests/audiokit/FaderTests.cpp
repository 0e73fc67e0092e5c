/*
 * Drives the faders of FaderSheet.qml with synthetic mouse, key and accessibility input, then
 * checks the strings that the scene's root gathers in its log property. Tests that read the log
 * clear it first, act, let the scene settle and then compare the entries. In the log, d+ and d-
 * bracket a drag of the plain fader and c carries a new value. F+ and F- with f values belong to
 * the fader in the flickable, and L+ and L- to the loaded one.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QJSValue>
#include <QQuickItem>
#include <QTest>

#include "audiokit/AudioFaderItem3.h"
#include "frame_gui/Scene.h"

using quillmar::testing::Scene;

namespace {

// Keeps the order of the entries, so tests can check them by position as well as by count.
QStringList log(Scene& scene) {
    QStringList out;
    for (const QVariant& v : scene.root()->property("log").value<QJSValue>().toVariant().toList()) out << v.toString();
    return out;
}

// Drops whatever was logged before the input under test, so later counts cover that input alone.
void clearLog(Scene& scene) { scene.root()->setProperty("log", QVariant::fromValue(QVariantList{})); }

// x is in the item's own coordinates and y is fixed at 13. The result is rounded to whole pixels,
// so an x of 39.75 becomes 40 when the item itself lies on whole pixels.
QPoint at(QQuickItem* item, double x) { return item->mapToScene(QPointF(x, 13)).toPoint(); }

TEST(AudioFader, AClickIsOneDragWithOneChangeAtThePointer) {
    struct Case {
        double x;
        QString change;
    };
    // W 145: x < 7 gives lower, x > 138 gives upper; 7 + 131 × 0.25 ≈ 39.75 gives a quarter.
    for (const Case& c : {Case{3, "c0"}, Case{142, "c1"}, Case{7 + 131 * 0.25, "c0.25"}}) {
        // A new scene for each case, so the value left by one click can't affect the next.
        Scene scene(QStringLiteral("FaderSheet.qml"), {});
        auto* fader = scene.find("fader");
        clearLog(scene);
        QTest::mouseClick(&scene.view(), Qt::LeftButton, {}, at(fader, c.x));
        scene.settle(20);
        const QStringList got = log(scene);
        // Stops here on a wrong count, because the checks below index three entries.
        ASSERT_EQ(got.size(), 3) << got.join(' ').toStdString();
        EXPECT_EQ(got[0], "d+");
        // Four characters compare c0.25 as c0.2. The rounded pointer gives (40 − 7) / 131 ≈ 0.252
        // rather than exactly 0.25; c0 and c1 are shorter and are used whole.
        EXPECT_TRUE(got[1].startsWith(c.change.left(4))) << got[1].toStdString();
        EXPECT_EQ(got[2], "d-");
    }
}

TEST(AudioFader, DragReportsEveryMoveAndStaysInsideAFlickable) {
    Scene scene(QStringLiteral("FaderSheet.qml"), {});
    auto* fader = scene.find("flickFader");
    auto* flick = scene.find("flick");
    clearLog(scene);
    QPoint p = at(fader, 20);
    QTest::mousePress(&scene.view(), Qt::LeftButton, {}, p);
    // Twelve moves end at (72, 60), well past Qt's default drag distance of 10 pixels on both
    // axes. A flickable that took the grab would then show it in contentX or contentY.
    for (int i = 1; i <= 12; ++i) QTest::mouseMove(&scene.view(), p + QPoint(6 * i, 5 * i), 10);
    QTest::mouseRelease(&scene.view(), Qt::LeftButton, {}, p + QPoint(72, 60));
    scene.settle(20);
    const QStringList got = log(scene);
    EXPECT_EQ(flick->property("contentY").toDouble(), 0);
    EXPECT_EQ(flick->property("contentX").toDouble(), 0);
    // F+ and F- account for two entries, so at least eight others must have come in between.
    ASSERT_GE(got.size(), 10) << got.join(' ').toStdString();
    EXPECT_EQ(got.front(), "F+");
    EXPECT_EQ(got.back(), "F-");
    // The first and last entries alone would not reveal a second drag begun or ended in the
    // middle.
    EXPECT_EQ(got.count("F+"), 1);
    EXPECT_EQ(got.count("F-"), 1);
    // The match is case-sensitive, so F+ and F- are passed over and only the f entries are parsed
    // as numbers.
    for (const QString& entry : got)
        if (entry.startsWith('f')) {
            const double v = entry.mid(1).toDouble();
            EXPECT_GE(v, 0);
            EXPECT_LE(v, 1);
        }
}

TEST(AudioFader, UnloadingMidDragEndsTheDragOnce) {
    Scene scene(QStringLiteral("FaderSheet.qml"), {});
    auto* fader = scene.find("loadedFader");
    clearLog(scene);
    const QPoint p = at(fader, 30);
    QTest::mousePress(&scene.view(), Qt::LeftButton, {}, p);
    QTest::mouseMove(&scene.view(), p + QPoint(20, 0), 10);
    // The flag goes off while the button is still down. The fader pointer is not used after this,
    // since the item may be gone; the release below uses p, worked out earlier.
    scene.root()->setProperty("loaded", false);
    scene.settle(20);
    // The release is still sent after unloading, so a second end caused by it would raise the
    // count of L-.
    QTest::mouseRelease(&scene.view(), Qt::LeftButton, {}, p + QPoint(30, 0));
    scene.settle(20);
    const QStringList got = log(scene);
    EXPECT_EQ(got.count("L+"), 1) << got.join(' ').toStdString();
    EXPECT_EQ(got.count("L-"), 1) << got.join(' ').toStdString();
}

TEST(AudioFader, HidingMidDragEndsTheDragOnce) {
    Scene scene(QStringLiteral("FaderSheet.qml"), {});
    auto* fader = scene.find("fader");
    clearLog(scene);
    const QPoint p = at(fader, 30);
    QTest::mousePress(&scene.view(), Qt::LeftButton, {}, p);
    // Hidden without any move, so the one change in the log comes from the press.
    fader->setVisible(false);
    scene.settle(20);
    QTest::mouseRelease(&scene.view(), Qt::LeftButton, {}, p);
    scene.settle(20);
    const QStringList got = log(scene);
    ASSERT_EQ(got.size(), 3) << got.join(' ').toStdString();
    EXPECT_EQ(got[0], "d+");
    // The press at x 30 gives (30 − 7) / 131 ≈ 0.1756. A whole x needs no rounding on an item at
    // whole pixels, which allows the narrow tolerance.
    EXPECT_NEAR(got[1].mid(1).toDouble(), 23.0 / 131, 1e-6);
    EXPECT_EQ(got[2], "d-");
}

TEST(AudioFader, ArrowsStepByTheRangeAndClampAtTheBounds) {
    struct Case {
        double lower, upper, value;
        QVariant increment;
        Qt::Key key;
        double expected;
    };
    // With no increment the expected step is 0.01 on a range of 1, but 0.5 on ranges of 2 and 72,
    // so it is not a fixed share of the range. At a bound the value stays put, an increment of 2
    // takes 5 to 7, and a NaN increment is expected to give the lower bound.
    const Case cases[] = {
        {0, 1, 0.5, {}, Qt::Key_Right, 0.51},     {-60, 12, 0, {}, Qt::Key_Right, 0.5},
        {-1, 1, 0, {}, Qt::Key_Left, -0.5},       {0, 1, 1, {}, Qt::Key_Right, 1},
        {0, 1, 0, {}, Qt::Key_Left, 0},           {0, 10, 5, 2.0, Qt::Key_Right, 7},
        {0, 10, 5, std::nan(""), Qt::Key_Right, 0},
    };
    for (const auto& c : cases) {
        Scene scene(QStringLiteral("FaderSheet.qml"),
                    {{"lower", c.lower}, {"upper", c.upper}, {"value", c.value}, {"increment", c.increment}});
        auto* fader = scene.find("fader");
        fader->forceActiveFocus();
        clearLog(scene);
        QTest::keyClick(&scene.view(), c.key);
        scene.settle(10);
        const QStringList got = log(scene);
        // One entry is expected even where the value is already at its bound, so a clamped key
        // press still reports.
        ASSERT_EQ(got.size(), 1) << "no drag call for keys: " << got.join(' ').toStdString();
        EXPECT_NEAR(got[0].mid(1).toDouble(), c.expected, 1e-9) << c.lower << "…" << c.upper;
        // Zero means the fader consumed the arrow, also when it could not move further.
        EXPECT_EQ(scene.root()->property("parentKeys").toInt(), 0);
    }
}

TEST(AudioFader, DisabledSwallowsKeysChangesNothingAndStillGrowsUnderThePointer) {
    Scene scene(QStringLiteral("FaderSheet.qml"), {{"kitOn", false}});
    auto* fader = scene.find("fader");
    auto* knob = scene.find("faderKnob");
    fader->forceActiveFocus();
    clearLog(scene);
    QTest::keyClick(&scene.view(), Qt::Key_Right);
    QTest::keyClick(&scene.view(), Qt::Key_Left);
    QTest::keyClick(&scene.view(), Qt::Key_Up);  // not the fader's: it reaches the parent
    QTest::mouseClick(&scene.view(), Qt::LeftButton, {}, at(fader, 100));
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(fader);
    ASSERT_NE(access, nullptr);
    ASSERT_NE(access->actionInterface(), nullptr);
    // Goes through the accessibility interface, a way in that bypasses both mouse and keys.
    access->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    scene.settle(10);
    EXPECT_TRUE(log(scene).isEmpty()) << log(scene).join(' ').toStdString();
    // The one key is Up. Had the disabled fader let Right and Left through, this would be 3.
    EXPECT_EQ(scene.root()->property("parentKeys").toInt(), 1);

    // The click above left the pointer over the fader, so it is moved away first to see the knob
    // at its resting scale.
    QTest::mouseMove(&scene.view(), QPoint(400, 300));
    scene.settle(20);
    EXPECT_DOUBLE_EQ(knob->scale(), 1);
    QTest::mouseMove(&scene.view(), at(fader, 40));
    scene.settle(20);
    EXPECT_DOUBLE_EQ(knob->scale(), 1.14);
    EXPECT_TRUE(access->state().disabled);
}

TEST(AudioFader, OneAccessibleSliderWithTheReadoutAsItsValue) {
    Scene scene(QStringLiteral("FaderSheet.qml"), {{"value", 0.25}});
    auto* fader = scene.find("fader");
    clearLog(scene);
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(fader);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->role(), QAccessible::Slider);
    EXPECT_EQ(access->text(QAccessible::Name), "Gain");
    EXPECT_EQ(access->text(QAccessible::Value), "0.25 dB");
    EXPECT_EQ(access->childCount(), 0);
    ASSERT_NE(access->valueInterface(), nullptr);
    EXPECT_DOUBLE_EQ(access->valueInterface()->currentValue().toDouble(), 0.25);
    // The second action starts from the result of the first: 0.25 goes to 0.26 and back to 0.25.
    // This works only if the reported change finds its way back into the fader's value.
    access->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    access->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    scene.settle(10);
    const QStringList got = log(scene);
    ASSERT_EQ(got.size(), 2) << got.join(' ').toStdString();
    EXPECT_NEAR(got[0].mid(1).toDouble(), 0.26, 1e-9);
    EXPECT_NEAR(got[1].mid(1).toDouble(), 0.25, 1e-9);
    EXPECT_EQ(access->text(QAccessible::Value), "0.25 dB");
    // The fader is reachable from its window's tree, as one element.
    QAccessibleInterface* parent = access->parent();
    ASSERT_NE(parent, nullptr);
    // indexOfChild gives −1 for an interface the parent does not list, so this checks the link
    // downwards as well as upwards.
    EXPECT_GE(parent->indexOfChild(access), 0);
}

TEST(AudioFader, FocusDrawsTheOutline) {
    Scene scene(QStringLiteral("FaderSheet.qml"), {});
    auto* ring = scene.find("faderFocus");
    EXPECT_FALSE(ring->isVisible());
    scene.find("fader")->forceActiveFocus();
    // Checked without settling, so the outline has to follow focus at once.
    EXPECT_TRUE(ring->isVisible());
}

}  // namespace
