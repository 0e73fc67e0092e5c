// The sheets and popovers drawn in the studio's skin hold the skin's own controls, no plain stock tab, box or
// button among them, and each of those controls still does its job by mouse: the bar edits sheet, the LV2
// sheet's slot switch and the go-to-bar popover. The settings window's pickers show their highlighted
// entry readable on the skin's accent.
#include "Person.h"

#include <QQuickItem>

#include <cmath>

#include "frame/Language.h"
#include "platform/defaults/Defaults.h"

using namespace quillmar;
using namespace quillmar::person;

namespace {

// The popup's own item around `item`, none when it sits in no popup.
QQuickItem* popupAround(QQuickItem* item) {
    for (QQuickItem* up = item ? item->parentItem() : nullptr; up; up = up->parentItem())
        if (QByteArray(up->metaObject()->className()).contains("PopupItem")) return up;
    return nullptr;
}

// The contrast ratio of two colours as the web's accessibility guidelines measure it (1 … 21).
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

class SkinControls : public InEachLook<Person> {
protected:
    void openTool(const QString& search, const QString& tool) {
        key(QStringLiteral("ctrl+k"));
        ASSERT_TRUE(typeInto(waitForItem(QStringLiteral("tools.search")), search));
        QQuickItem* cell = waitForItem(tool);
        ASSERT_TRUE(cell) << "the directory lists no " << tool.toStdString();
        click(cell);
    }
    void expectSkinOnly(QQuickItem* root, const std::string& what, const std::set<QString>& platform = {}) {
        ASSERT_TRUE(root) << what;
        const QStringList stock = stockControls(root, platform);
        EXPECT_TRUE(stock.isEmpty()) << what << " holds " << stock.join(QStringLiteral(", ")).toStdString();
    }
};

}  // namespace

TEST_P(SkinControls, TheBarEditsSheetChoosesItsOperationAndTracksWithTheSkinsControls) {
    startStudio();
    desk()->setTab(0);
    click(QStringLiteral("barEdits"));
    QQuickItem* modes = waitForItem(QStringLiteral("barMode"));
    ASSERT_TRUE(modes) << "the bar edits sheet does not open";
    settle(600);
    shot("bar-edits");
    QQuickItem* sheet = popupAround(modes);
    // The grid, mode and tonic pickers are menus in the platform's style.
    expectSkinOnly(sheet, "the bar edits sheet", {QStringLiteral("barGrid"), QStringLiteral("keyMode"),
                                                  QStringLiteral("keyTonic")});
    // Repeat, by its lit face: its destination appears.
    click(QStringLiteral("barMode.1"));
    EXPECT_TRUE(waitForItem(QStringLiteral("bar.destination"))) << "choosing Repeat shows no destination";
    // A track's switch by a click: the track leaves the choice and comes back.
    const std::vector<QQuickItem*> switches = findAll(QStringLiteral("bar.track."));
    ASSERT_FALSE(switches.empty()) << "no track switches";
    QQuickItem* first = switches.front();
    const bool on = first->property("checked").toBool();
    click(first);
    EXPECT_TRUE(waitFor([&] { return first->property("checked").toBool() != on; })) << "a click leaves the track as it was";
    shot("repeat");
    // The key page's switch declares a key.
    click(QStringLiteral("barMode.2"));
    QQuickItem* declare = waitForItem(QStringLiteral("declareKey"));
    ASSERT_TRUE(declare);
    const bool declared = declare->property("checked").toBool();
    click(declare);
    EXPECT_TRUE(waitFor([&] { return declare->property("checked").toBool() != declared; }));
    expectSkinOnly(sheet, "the key page", {QStringLiteral("barGrid"), QStringLiteral("keyMode"), QStringLiteral("keyTonic")});
    shot("key");
    click(QStringLiteral("bar.cancel"));
    EXPECT_TRUE(waitFor([&] { return !find(QStringLiteral("barMode")); })) << "Cancel leaves the sheet open";
}

TEST_P(SkinControls, TheLV2SheetSwitchesItsSlotWithTheSkinsButtons) {
    startStudio();
    openTool(QStringLiteral("LV2"), QStringLiteral("tool.units"));
    ASSERT_FALSE(HasFatalFailure());
    QQuickItem* sheet = waitForItem(QStringLiteral("InsertPanel3"));
    ASSERT_TRUE(sheet) << "the LV2 sheet does not open";
    settle(600);
    // The plug-in, preset and GM sound pickers are menus in the platform's style.
    expectSkinOnly(sheet, "the LV2 sheet", {QStringLiteral("insert.picker"), QStringLiteral("insert.preset"),
                                            QStringLiteral("insert.gm"), QStringLiteral("insert.rows")});
    QObject* state = sheet->property("state").value<QObject*>();
    ASSERT_TRUE(state);
    QQuickItem* instrument = waitForItem(QStringLiteral("insert.slot.instrument"));
    ASSERT_TRUE(instrument) << "no slot switch";
    const bool before = state->property("instrument").toBool();
    click(before ? waitForItem(QStringLiteral("insert.slot.effect")) : instrument);
    EXPECT_TRUE(waitFor([&] { return state->property("instrument").toBool() != before; })) << "the slot stays";
    shot("slot");
    click(QStringLiteral("insert.cancel"));
    EXPECT_TRUE(waitFor([&] { return !find(QStringLiteral("InsertPanel3")); }));
}

TEST_P(SkinControls, TheGoToBarPopoverJumpsWithTheSkinsButtons) {
    startStudio();
    click(QStringLiteral("studio.bar"));
    QQuickItem* field = waitForItem(QStringLiteral("lanes.destination"));
    ASSERT_TRUE(field) << "the go-to-bar popover does not open";
    settle(500);
    shot("popover");
    expectSkinOnly(popupAround(field), "the go-to-bar popover");
    ASSERT_TRUE(typeInto(field, QStringLiteral("3")));
    click(QStringLiteral("lanes.go"));
    EXPECT_TRUE(waitFor([&] { return !find(QStringLiteral("lanes.destination")); })) << "Go leaves the popover open";
    EXPECT_TRUE(showing(t("第 3", "Bar 3"))) << "the lanes are not at bar 3";
}

// The settings window's bit-depth list: the highlighted entry's text stands out from the accent behind it.
TEST_P(SkinControls, TheSettingsBitDepthListShowsItsHighlightedEntryReadably) {
    startStudio();
    key(QStringLiteral("ctrl+comma"));
    QQuickItem* bits = waitForItem(QStringLiteral("output.bits"));
    ASSERT_TRUE(bits) << "the settings show no bit depth";
    settle(500);
    click(bits);
    QQuickItem* highlighted = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (QQuickItem* item : findAll(QString()))
            if (item->inherits("QQuickAbstractButton") && item->property("highlighted").toBool() &&
                popupAround(item) && item->window() == bits->window())
                highlighted = item;
        return highlighted != nullptr;
    })) << "the list shows no highlighted entry";
    shot("bit-depth");
    auto* palette = highlighted->property("palette").value<QObject*>();
    ASSERT_TRUE(palette);
    const QColor back = palette->property("highlight").value<QColor>();
    const QColor ink = palette->property("highlightedText").value<QColor>();
    EXPECT_GE(contrast(back, ink), 3.0) << highlighted->property("text").toString().toStdString() << " in "
                                         << ink.name().toStdString() << " on " << back.name().toStdString();
    key(QStringLiteral("Escape"));
}

INSTANTIATE_TEST_SUITE_P(Looks, SkinControls,
                         ::testing::Values(quillmar::testing::Look{"ChineseDark", false, "candy"},
                                           quillmar::testing::Look{"EnglishLight", true, "rose"}),
                         lookName);
