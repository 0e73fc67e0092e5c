// The skinned window look and the full-screen toggle, through fake windows.
#include <gtest/gtest.h>

#include <QQuickWindow>

#include "frame/WindowPalette3.h"

using namespace quillmar::frame;

namespace {

struct FakeSurface : WindowSurface3 {
    QColor colour;
    bool hasLabel = true;
    QString text;
    int writes = 0;
    QColor color() const override { return colour; }
    void setColor(const QColor& c) override { colour = c; ++writes; }
    bool labelled() const override { return hasLabel; }
    QString label() const override { return text; }
    void setLabel(const QString& t, const QColor&, const QSizeF&) override { text = t; ++writes; }
};

struct FakeProcess : ProcessLook3 {
    std::optional<bool> isLight;
    std::optional<StudioSkin> iconSkin;
    int icons = 0;
    std::optional<bool> light() const override { return isLight; }
    void setLight(bool l) override { isLight = l; }
    std::optional<StudioSkin> icon() const override { return iconSkin; }
    void setIcon(StudioSkin s) override { iconSkin = s; ++icons; }
};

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
    EXPECT_GT(WindowPalette3::apply(StudioSkin::rose, window, process), 0);
    EXPECT_EQ(window.colour, QColor::fromRgb(style(StudioSkin::rose).base));
    EXPECT_EQ(window.text, "Velun Studio");
    EXPECT_EQ(process.isLight, true);
    EXPECT_EQ(WindowPalette3::apply(StudioSkin::rose, window, process), 0);
    // Another skin changes the colour and the scheme, never the label.
    window.writes = 0;
    WindowPalette3::apply(StudioSkin::classic, window, process);
    EXPECT_EQ(process.isLight, false);
    EXPECT_EQ(window.writes, 1);
}

TEST(WindowChrome, TwoWindowsSetTheIconOnceAndABorderlessWindowHasNoLabel) {
    FakeSurface first, second;
    second.hasLabel = false;
    FakeProcess process;
    WindowPalette3::apply(StudioSkin::sky, first, process);
    WindowPalette3::apply(StudioSkin::sky, second, process);
    EXPECT_EQ(process.icons, 1);
    EXPECT_TRUE(second.text.isEmpty());
    // Candy uses the program's own icon.
    WindowPalette3::apply(StudioSkin::candy, first, process);
    EXPECT_EQ(process.iconSkin, StudioSkin::candy);
    EXPECT_EQ(WindowPalette3::labelSize(100), QSizeF(116, 24));
}

TEST(WindowChrome, ZoomTogglesTheFocusWindowAndDoesNothingWithoutOne) {
    EXPECT_FALSE(WindowZoom3::toggle(nullptr));
    FakeZoom window;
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
