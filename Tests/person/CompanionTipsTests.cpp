// The companion's tooltips and menu entries in a person's hands, in Chinese under a dark skin and in
// English under a light one: a tooltip goes once its control is pressed or opens its menu, no tooltip
// opens without a text, and an entry that cannot be chosen draws its symbol as dimmed as its text.
#include "Companion.h"

#include <QColor>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "pipewire/AppAudioTests.h"
#include "pipewire/TestNode.h"

using namespace quillmar;
using namespace quillmar::person;

namespace {

class CompanionTips : public InEachLook<CompanionHands> {
protected:
    // The texts of the tooltips open now, in any window.
    QStringList tips() const {
        QStringList out;
        for (QObject* tip : openPopups("QQuickToolTip")) out << tip->property("text").toString();
        return out;
    }
    // Rests the pointer over `control` until its tooltip reads `text`, then presses it where the pointer
    // does not rest (a move to where the pointer is never ends).
    void pressUnderItsTip(QQuickItem* control, const QString& text) {
        ASSERT_TRUE(control);
        hover(control, 0.5, 0.3);
        hover(control);
        ASSERT_TRUE(waitFor([&] { return tips().contains(text); }))
            << "no tooltip \"" << text.toStdString() << "\" over the control; open: " << tips().join(" | ").toStdString();
        click(control, 0.4, 0.5);
    }
    // How far the ink of a row stands from its fill: the largest luminance difference of a pixel from the
    // row's middle luminance (the fill, which most pixels show).
    static int inkStrength(const QImage& row) {
        const QImage argb = row.convertToFormat(QImage::Format_ARGB32);
        std::vector<int> lum;
        for (int y = 0; y < argb.height(); ++y)
            for (int x = 0; x < argb.width(); ++x) {
                const QColor c = argb.pixelColor(x, y);
                lum.push_back(qRound(0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue()));
            }
        if (lum.empty()) return 0;
        std::nth_element(lum.begin(), lum.begin() + long(lum.size() / 2), lum.end());
        const int fill = lum[lum.size() / 2];
        int most = 0;
        for (int l : lum) most = std::max(most, std::abs(l - fill));
        return most;
    }
    // The shown entry that opens the submenu of that name.
    QQuickItem* entryOf(const QString& submenu) const {
        QQuickItem* found = nullptr;
        waitFor([&] {
            std::vector<QQuickItem*> all;
            shownAll(QString(), all);
            for (QQuickItem* item : all) {
                auto* sub = item->inherits("QQuickMenuItem") ? item->property("subMenu").value<QObject*>() : nullptr;
                if (sub && sub->objectName() == submenu) found = item;
            }
            return found != nullptr;
        });
        return found;
    }
    // After a press, no tooltip stays open and none is a frame without a text.
    void expectNoTips(const std::string& step) {
        settle(800);
        shot(step);
        EXPECT_TRUE(tips().isEmpty()) << "tooltips stay open: \"" << tips().join("\" | \"").toStdString() << "\"";
    }
};

}  // namespace

// The title's pane menu and the "…" menu open with no tooltip over them, of their button or a frame
// without a text.
TEST_P(CompanionTips, AMenuOpensWithNoTooltipOverIt) {
    ASSERT_NO_FATAL_FAILURE(open());
    const struct {
        const char* button;
        QString tip;
        const char* entry;
    } menus[] = {
        {"audio.workspaceTitle", t("切换音频工作区", "Switch audio workspace"), "audio.pane.playback"},
        {"audio.more", t("更多选项", "More options"), "audio.redo"},
    };
    for (const auto& menu : menus) {
        SCOPED_TRACE(menu.button);
        ASSERT_NO_FATAL_FAILURE(pressUnderItsTip(waitShown(QString::fromLatin1(menu.button)), menu.tip));
        ASSERT_TRUE(waitShown(QString::fromLatin1(menu.entry))) << "the menu does not open";
        expectNoTips(std::string(menu.button) + "-open");
        key(QStringLiteral("Escape"));
        ASSERT_TRUE(waitFor([&] { return !shown(QString::fromLatin1(menu.entry)); })) << "Escape leaves the menu open";
    }
}

// In the app mixer the output menu opens with no tooltip of its row over the device list.
TEST_P(CompanionTips, TheOutputMenuOpensWithNoTooltipOverIt) {
    pipewiretest::TestApplications apps;
    pipewiretest::TestNode out("quillmar-test-out");
    pipewiretest::TestPlayer player(440, 0.2);
    ASSERT_NO_FATAL_FAILURE(open());
    press(waitShown(QStringLiteral("audio.workspaceTitle")));
    press(waitShown(QStringLiteral("audio.pane.playback")));
    const QString id = QString::fromLatin1(pipewiretest::testPlayerId);
    ASSERT_TRUE(waitShown(QStringLiteral("player.") + id)) << "the test player has no row";
    QQuickItem* row = shown(QStringLiteral("player.") + id);
    const QString tip = row->property("row").toMap().value("outputTooltip").toString();
    ASSERT_FALSE(tip.isEmpty());
    ASSERT_NO_FATAL_FAILURE(pressUnderItsTip(shown(QStringLiteral("output.") + id), tip));
    ASSERT_TRUE(waitShown(QStringLiteral("device.") + id + QStringLiteral(".quillmar-test-out"))) << "the device menu does not open";
    expectNoTips("output-menu-open");
    key(QStringLiteral("Escape"));
}

// With nothing to redo, Redo in the "…" menu is drawn as dimmed as an entry that cannot be chosen, its
// symbol too: no pixel of its row stands out from the row's fill more than the dimmed Presets entry's do.
TEST_P(CompanionTips, RedoWithNothingToRedoIsDimmedWithItsSymbol) {
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_TRUE(waitShown(QStringLiteral("audio.welcome")));
    press(waitShown(QStringLiteral("audio.more")));
    QQuickItem* redo = waitShown(QStringLiteral("audio.redo"));
    QQuickItem* presets = entryOf(QStringLiteral("audio.presets"));
    ASSERT_TRUE(redo && presets) << "the menu does not open";
    ASSERT_FALSE(redo->isEnabled());
    ASSERT_FALSE(presets->isEnabled()) << "an empty workspace without presets offers them";
    const int dimmed = inkStrength(pixels(presets));
    ASSERT_GT(dimmed, 20) << "the Presets entry shows nothing";
    EXPECT_LE(inkStrength(pixels(redo)), dimmed + 4) << "Redo stands out more than the dimmed Presets entry";
    shot("redo-dimmed");
    key(QStringLiteral("Escape"));
}

INSTANTIATE_TEST_SUITE_P(Looks, CompanionTips, ::testing::ValuesIn(quillmar::testing::looks), lookName);
