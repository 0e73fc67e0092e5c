// The skinned window look and the full-screen toggle, through fake windows.
#include <gtest/gtest.h>

#include <QQuickWindow>

#include "Scene.h"
#include "frame/WindowPalette3.h"

using namespace quillmar::frame;

namespace {

// Remembers what was last set and counts each setter call, even one that repeats the value already
// held. An unchanged count therefore shows that the caller compared first and skipped the call.
struct FakeSurface : WindowSurface3 {
    QColor colour;
    bool hasLabel = true;
    QString text;
    QColor ink;
    int writes = 0;
    QColor color() const override { return colour; }
    void setColor(const QColor& c) override { colour = c; ++writes; }
    bool labelled() const override { return hasLabel; }
    QString label() const override { return text; }
    // Text and ink arrive together and count as one write; the size is ignored.
    void setLabel(const QString& t, const QColor& i, const QSizeF&) override { text = t; ink = i; ++writes; }
    QColor labelInk() const override { return ink; }
    void setLabelInk(const QColor& i) override { ink = i; ++writes; }
};

// The state shared by all windows of a process. Both optionals start empty, meaning that nothing
// has been set yet, which differs from a dark scheme or any particular icon.
struct FakeProcess : ProcessLook3 {
    std::optional<bool> isLight;
    std::optional<StudioSkin> iconSkin;
    int icons = 0;
    std::optional<bool> light() const override { return isLight; }
    void setLight(bool l) override { isLight = l; }
    std::optional<StudioSkin> icon() const override { return iconSkin; }
    void setIcon(StudioSkin s) override { iconSkin = s; ++icons; }
};

// Holds the full-screen state as a plain flag, so a toggle can be read back at once.
struct FakeZoom : ZoomTarget3 {
    bool full = false;
    bool fullScreen() const override { return full; }
    void showFullScreen() override { full = true; }
    void showNormal() override { full = false; }
};

}  // namespace

TEST(WindowChrome, TheSameSkinTwiceWritesNothing) {
    FakeSurface window;
    FakeProcess process;
    // The fakes start without the skin's look, so the first call reports changes. The second call
    // below finds everything in place and reports 0.
    EXPECT_GT(WindowPalette3::apply(StudioSkin::rose, window, process), 0);
    EXPECT_EQ(window.colour, QColor::fromRgb(style(StudioSkin::rose).base));
    EXPECT_EQ(window.text, "Velun Studio");
    EXPECT_EQ(process.isLight, true);
    EXPECT_EQ(WindowPalette3::apply(StudioSkin::rose, window, process), 0);
    // Another skin changes the colour, the scheme and the label's ink, never its text.
    window.writes = 0;
    // Only the counter was reset. The surface still carries rose, so what is counted now is the
    // difference between the two skins.
    WindowPalette3::apply(StudioSkin::classic, window, process);
    EXPECT_EQ(process.isLight, false);
    EXPECT_EQ(window.text, "Velun Studio");
    EXPECT_EQ(window.ink, QColor::fromRgb(style(StudioSkin::classic).titleInk));
    // The colour is one write. The ink is a second one only if the two skins' title inks differ,
    // so the expected count is worked out from the style table. The scheme goes to the process and
    // is not counted here.
    EXPECT_EQ(window.writes, style(StudioSkin::classic).titleInk == style(StudioSkin::rose).titleInk ? 1 : 2);
}

TEST(WindowChrome, TwoWindowsSetTheIconOnceAndABorderlessWindowHasNoLabel) {
    FakeSurface first, second;
    second.hasLabel = false;
    FakeProcess process;
    WindowPalette3::apply(StudioSkin::sky, first, process);
    WindowPalette3::apply(StudioSkin::sky, second, process);
    // Both windows were given the same process, so the second call finds the sky icon already set
    // and leaves it.
    EXPECT_EQ(process.icons, 1);
    EXPECT_TRUE(second.text.isEmpty());
    // Candy uses the program's own icon.
    WindowPalette3::apply(StudioSkin::candy, first, process);
    EXPECT_EQ(process.iconSkin, StudioSkin::candy);
    // A width of 100 gives a label 116 wide, 16 more than was passed in, and 24 high.
    EXPECT_EQ(WindowPalette3::labelSize(100), QSizeF(116, 24));
}

TEST(WindowChrome, ZoomTogglesTheFocusWindowAndDoesNothingWithoutOne) {
    EXPECT_FALSE(WindowZoom3::toggle(nullptr));
    FakeZoom window;
    // The result says that there was a window to act on, not which state it ended in: leaving full
    // screen below returns true as well.
    EXPECT_TRUE(WindowZoom3::toggle(&window));
    EXPECT_TRUE(window.full);
    EXPECT_TRUE(WindowZoom3::toggle(&window));
    EXPECT_FALSE(window.full);
}

TEST(WindowChrome, ARealWindowTakesTheSkinColour) {
    QQuickWindow window;
    WindowPalette3::apply(StudioSkin::mint, window);
    EXPECT_EQ(window.color(), QColor::fromRgb(style(StudioSkin::mint).base));
    EXPECT_EQ(WindowPalette3::apply(StudioSkin::mint, window), 0);
}

TEST(WindowChrome, TheTitleBarMovesMaximisesAndClosesAndTheEdgesResize) {
    using quillmar::testing::Scene;
    Scene scene(QStringLiteral("TitleBarSheet.qml"), {});
    // The sheet's target stands in for the window and records requests in properties, so nothing
    // on the desktop has to move or close.
    QObject* fake = scene.root()->property("target").value<QObject*>();
    ASSERT_TRUE(fake);
    QQuickItem* label = scene.find("studio.titleLabel");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->width(), 116);
    EXPECT_EQ(label->height(), 24);

    // A drag on the bar hands the move to the desktop once.
    QTest::mousePress(&scene.view(), Qt::LeftButton, {}, QPoint(300, 15));
    // Seven moves, from 302 to 338 in steps of 6. The count of 1 below shows that the request is
    // not repeated for each of them.
    for (int x = 302; x <= 340; x += 6) QTest::mouseMove(&scene.view(), QPoint(x, 15));
    QTest::mouseRelease(&scene.view(), Qt::LeftButton, {}, QPoint(340, 15));
    scene.settle();
    EXPECT_EQ(fake->property("moves").toInt(), 1);

    // A double click maximises, another restores; the edges are off while maximised.
    QTest::mouseDClick(&scene.view(), Qt::LeftButton, {}, QPoint(300, 15));
    scene.settle();
    EXPECT_EQ(fake->property("visibility").toInt(), int(QWindow::Maximized));
    EXPECT_FALSE(scene.find("studio.edges")->isVisible());
    QTest::mouseDClick(&scene.view(), Qt::LeftButton, {}, QPoint(300, 15));
    scene.settle();
    EXPECT_EQ(fake->property("visibility").toInt(), int(QWindow::Windowed));

    // Each band asks for its own edges.
    for (auto [at, edges] : {std::pair{QPoint(2, 120), int(Qt::LeftEdge)}, std::pair{QPoint(597, 120), int(Qt::RightEdge)},
                             std::pair{QPoint(300, 237), int(Qt::BottomEdge)},
                             std::pair{QPoint(598, 238), int(Qt::BottomEdge | Qt::RightEdge)},
                             std::pair{QPoint(1, 1), int(Qt::TopEdge | Qt::LeftEdge)}}) {
        QTest::mouseClick(&scene.view(), Qt::LeftButton, {}, at);
        scene.settle();
        // The property holds the latest request only. Neighbouring cases expect different edges,
        // so a click that asked for nothing would leave the previous value and fail here. A corner
        // expects both flags combined.
        EXPECT_EQ(fake->property("edges").toInt(), edges) << at.x() << "," << at.y();
    }

    QQuickItem* close = scene.find("studio.close");
    ASSERT_TRUE(close);
    // The button's own coordinates start at its top left corner, while the click needs a position
    // in the scene.
    const QPointF centre = close->mapToScene(QPointF(close->width() / 2, close->height() / 2));
    QTest::mouseClick(&scene.view(), Qt::LeftButton, {}, centre.toPoint());
    scene.settle();
    EXPECT_EQ(fake->property("closes").toInt(), 1);
    // Still the one move from the drag: the double clicks, the edge clicks and the close click
    // started no other.
    EXPECT_EQ(fake->property("moves").toInt(), 1);
}
