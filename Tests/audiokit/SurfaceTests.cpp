/*
 * Checks that a surface item styles the window it is placed in, giving it the skin's base colour
 * and no frame, and that it counts its writes so that repeating a skin costs nothing. The first
 * test follows one item from having no window, through joining one, to a change of skin; the
 * second reads the skin a new item starts with.
 */
#include <gtest/gtest.h>

#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include "audiokit/AudioWindowSurface3.h"
#include "frame/SkinScope.h"
#include "frame/StudioSkin.h"

using quillmar::audiokit::AudioWindowSurface3;

namespace {

TEST(AudioWindowSurface, WritesOnlyWhatDiffersAndNothingOutsideAWindow) {
    AudioWindowSurface3 loose;
    loose.setSkin(QStringLiteral("sky"));
    EXPECT_EQ(loose.apply(), 0);

    QQuickWindow window;
    window.resize(200, 120);
    QSignalSpy colour(&window, &QQuickWindow::colorChanged);
    EXPECT_FALSE(window.flags() & Qt::FramelessWindowHint);

    loose.setParentItem(window.contentItem());  // joining the window applies
    EXPECT_TRUE(window.flags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window.color(), quillmar::frame::toColor(quillmar::frame::style(quillmar::frame::StudioSkin::sky).base));
    EXPECT_GT(loose.writes(), 0);
    // Joining may change the colour more than once, so the later checks count from here.
    const int painted = colour.count();
    EXPECT_GE(painted, 1);

    loose.setSkin(QStringLiteral("sky"));
    EXPECT_EQ(loose.writes(), 0) << "the same skin twice writes nothing";
    EXPECT_EQ(loose.apply(), 0);
    EXPECT_EQ(colour.count(), painted);
    EXPECT_TRUE(window.property("chromeLabel").toString().isEmpty()) << "a frameless window carries no studio label";

    loose.setSkin(QStringLiteral("classic"));
    EXPECT_GT(loose.writes(), 0);
    EXPECT_EQ(colour.count(), painted + 1);
    EXPECT_EQ(window.color(), quillmar::frame::toColor(quillmar::frame::style(quillmar::frame::StudioSkin::classic).base));
}

TEST(AudioWindowSurface, StartsAsCandy) {
    AudioWindowSurface3 surface;
    EXPECT_EQ(surface.skin(), QStringLiteral("candy"));
}

}  // namespace
