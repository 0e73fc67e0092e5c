/*
 * Puts a StrudelWindow3 mount into plain QQuickWindows and checks the window's geometry as the
 * mount is shown and hidden. Showing the mount should enlarge a small window to the rectangle from
 * StrudelWindow3::expanded, and hiding it should restore the old one unless the geometry was
 * changed in between. Geometry changes arrive through the X server with a delay, so the tests poll
 * for an expected rectangle, or wait a fixed time where nothing should change.
 */
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>

#include "patterns/StrudelWindow3.h"
#include "support/Patience.h"

namespace quillmar::patterns {
namespace {

// A small studio-like window on the X server with the pattern workspace's mount in it, hidden until the
// workspace is shown, as the studio window keeps it.
struct SmallWindow {
    QQuickWindow window;
    StrudelWindow3* mount = nullptr;

    SmallWindow() {
        window.setGeometry(200, 150, 900, 600);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window, quillmar::testing::patience));
        settle(QRect(200, 150, 900, 600));
        mount = new StrudelWindow3;
        // Hidden before it gets its parent, so joining the window does not already count as
        // showing the workspace.
        mount->setSize({1, 1});
        mount->setVisible(false);
        mount->setParentItem(window.contentItem());
    }
    bool settle(const QRect& frame) {
        return QTest::qWaitFor([&] { return window.geometry() == frame; }, quillmar::testing::patience);
    }
    // Computed from the fixed starting rectangle, not from the current geometry, so the answer
    // stays the same after the window has grown.
    QRect enlarged() const {
        return StrudelWindow3::expanded(QRect(200, 150, 900, 600), window.screen()->availableGeometry());
    }
};

TEST(StrudelWindowX11, AnUntouchedWindowGrowsWhileShownAndGoesBack) {
    SmallWindow w;
    const QRect before(200, 150, 900, 600);
    // If the screen left no room to grow, the later checks would pass without proving anything.
    ASSERT_NE(w.enlarged(), before);
    w.mount->setVisible(true);
    ASSERT_TRUE(w.settle(w.enlarged())) << w.window.geometry().x() << "," << w.window.geometry().y() << " "
                                        << w.window.width() << "x" << w.window.height();
    w.mount->setVisible(false);
    EXPECT_TRUE(w.settle(before)) << w.window.width() << "x" << w.window.height();
    // It enlarges again the next time the workspace is shown.
    w.mount->setVisible(true);
    EXPECT_TRUE(w.settle(w.enlarged()));
}

TEST(StrudelWindowX11, AWindowMovedOrResizedMeanwhileStaysWhereTheUserPutIt) {
    for (const bool move : {true, false}) {
        SCOPED_TRACE(move ? "moved" : "resized");
        SmallWindow w;
        w.mount->setVisible(true);
        ASSERT_TRUE(w.settle(w.enlarged()));
        // Each case changes one thing: the move keeps the enlarged size, the resize keeps the
        // enlarged top left corner.
        const QRect chosen = move ? QRect(QPoint(50, 60), w.enlarged().size()) : QRect(w.enlarged().topLeft(), QSize(800, 560));
        w.window.setGeometry(chosen);
        ASSERT_TRUE(w.settle(chosen));
        w.mount->setVisible(false);
        // A fixed wait, because polling for the geometry it already has would succeed at once and
        // miss a late restore.
        QTest::qWait(300);
        EXPECT_EQ(w.window.geometry(), chosen);
    }
}

TEST(StrudelWindowX11, AWindowOfAtLeast1000By640IsLeftAlone) {
    QQuickWindow large;
    large.setGeometry(100, 100, 1000, 640);
    large.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&large, quillmar::testing::patience));
    auto* mount = new StrudelWindow3;
    mount->setParentItem(large.contentItem());
    QTest::qWait(300);
    EXPECT_EQ(large.size(), QSize(1000, 640));
    // setParentItem sets the visual parent and not the owner, so the mount is deleted here, while
    // its window still exists.
    delete mount;
}

}  // namespace
}  // namespace quillmar::patterns
