/*
 * Loads the desk into a scene and drives it from both ends: some tests change `studio` and read
 * what the items show, others invoke the rack model or a control and read `studio` back. Items are
 * mostly read after settle(), which gives the scene time to follow a change; values asked straight
 * from `studio` or the rack often need no wait. `studio` outlives a scene, so tests that open
 * several scenes set its full flag before each one, and some put it back at the end.
 */
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest/QTest>

#include "frame/StudioLanguage.h"
#include "frame_gui/Scene.h"
#include "performance/RackModel3.h"
#include "support/Screens.h"
#include "support/StageDeskTest.h"

namespace quillmar::performance {
namespace {

using quillmar::testing::Scene;

class DeskFrame : public quillmar::testing::StageDeskTest {
public:
    void SetUp() override {
        // The base set-up runs first, then English becomes the starting language. A test that
        // expects Chinese has to call language(false) itself.
        StageDeskTest::SetUp();
        language(true);
    }

    // Searches the whole QObject tree, so it also finds objects that are not items. The result is
    // null when the name is absent, so callers assert before using it.
    static QObject* object(Scene& scene, const char* name) {
        return scene.root()->findChild<QObject*>(QString::fromLatin1(name));
    }
    static RackModel3* model(Scene& scene) {
        auto* rack = Scene::search(scene.root(), QStringLiteral("Rack"));
        // Null comes back both when no Rack is in the scene and when its model property holds
        // something other than a RackModel3.
        return rack ? qobject_cast<RackModel3*>(rack->property("model").value<QObject*>()) : nullptr;
    }
    static bool shown(QQuickItem* item) { return item && item->isVisible(); }
};

TEST_F(DeskFrame, TheAlertShowsItsLabelAndOkEmptiesIt) {
    auto scene = show();
    auto* alert = object(*scene, "stage.alert");
    ASSERT_NE(alert, nullptr);
    EXPECT_FALSE(alert->property("visible").toBool());
    // A text with a label reads in English; one without shows unchanged.
    studio->setAlert("请先停止录制。");
    scene->settle();
    EXPECT_TRUE(alert->property("visible").toBool());
    // The expected title comes from the same shared table, so this checks that the alert looks the
    // label up, not how the label is worded.
    const auto english = frame::StudioLanguage::shared().label(QStringLiteral("请先停止录制。"), true);
    EXPECT_EQ(alert->property("title").toString(), english);
    studio->setAlert("no label for this one");
    scene->settle();
    EXPECT_EQ(alert->property("title").toString(), QStringLiteral("no label for this one"));
    QMetaObject::invokeMethod(alert, "accept");
    scene->settle(300);
    EXPECT_TRUE(studio->alert().empty());
}

TEST_F(DeskFrame, TheBlueprintCoversTheDeskAndOtherWordsOpenThePanel) {
    auto scene = show();
    auto* desk = scene->find<QQuickItem>("desk");
    auto* overlay = scene->find<QQuickItem>("blueprintOverlay");
    auto* sheet = object(*scene, "stage.sheet");
    ASSERT_TRUE(desk && overlay && sheet);
    EXPECT_TRUE(desk->isEnabled());
    EXPECT_FALSE(overlay->isVisible());

    // One word in `studio` chooses the surface: "blueprint" brings up the overlay, "loop" the
    // panel, and the empty word neither.
    studio->setSheet("blueprint");
    scene->settle(300);
    EXPECT_FALSE(desk->isEnabled());
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_FALSE(sheet->property("visible").toBool());
    EXPECT_NE(Scene::search(overlay, QStringLiteral("Blueprint")), nullptr);

    // The word changes straight from "blueprint" to "loop", without being emptied between, so the
    // overlay must leave and the panel open in one step.
    studio->setSheet("loop");
    scene->settle(300);
    EXPECT_TRUE(desk->isEnabled());
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_TRUE(sheet->property("visible").toBool());
    // Closing the sheet empties the word and gives the keys back to the desk.
    QMetaObject::invokeMethod(sheet, "close");
    scene->settle(300);
    EXPECT_TRUE(studio->sheet().empty());
    EXPECT_TRUE(desk->hasActiveFocus());
}

TEST_F(DeskFrame, BusyDisablesTheDeskAndShowsProgress) {
    auto scene = show();
    auto* desk = scene->find<QQuickItem>("desk");
    auto* busy = scene->find<QQuickItem>("stage.busy");
    ASSERT_TRUE(desk && busy);
    EXPECT_FALSE(busy->isVisible());
    studio->setBusy(true);
    scene->settle();
    // In Qt Quick a disabled item passes its state on to its children, so this one flag keeps
    // input from everything inside the desk.
    EXPECT_FALSE(desk->isEnabled());
    EXPECT_TRUE(busy->isVisible());
    studio->setBusy(false);
    scene->settle();
    EXPECT_TRUE(desk->isEnabled());
}

TEST_F(DeskFrame, LeavingTheActivePhaseLetsEveryNoteGo) {
    auto scene = show();
    studio->hit(3, 60, 0.5);
    // Without a held note here, the check at the end would pass even if the phase change did
    // nothing.
    ASSERT_FALSE(studio->held().empty());
    // The phase is a property of the scene's root, not of `studio`, so this follows the path from
    // the view back to the held notes.
    scene->root()->setProperty("phase", 1);
    scene->settle();
    EXPECT_TRUE(studio->held().empty());
}

TEST_F(DeskFrame, ShortLandscapeWindowsOpenInTheFocusLayout) {
    {
        auto scene = show({800, 450});
        EXPECT_TRUE(studio->full());
    }
    // Clears what the first scene switched on, so a true after the next show() could only come
    // from that show().
    studio->setFull(false);
    {
        // The height is the same 450 as before; only the width differs, so a low window alone is
        // not enough.
        auto scene = show({450, 450});
        EXPECT_FALSE(studio->full());
    }
}

TEST_F(DeskFrame, TransportButtonsDriveTheStage) {
    auto scene = show();
    auto* rack = model(*scene);
    ASSERT_NE(rack, nullptr);
    EXPECT_EQ(rack->clock(), QStringLiteral("01.1.1"));
    // The pair counts from 0 and the displays count from 1: 4 and 7 read as 5 – 8, and rewinding
    // goes to the loop's start, 05.1.1, instead of 01.1.1.
    studio->setStageLoop(true, std::pair<std::int64_t, std::int64_t>{4, 7});
    rack->rewind();
    scene->settle();
    EXPECT_EQ(rack->clock(), QStringLiteral("05.1.1"));
    EXPECT_EQ(rack->loopRange(), QStringLiteral("5 \u2013 8"));

    // 50 and 210 BPM are the ends; nothing past them reaches the song or the history.
    studio->setStageTempo(51);
    rack->tempoBy(-1);
    EXPECT_EQ(studio->song().bpm, 50);
    // Taken after the step from 51 to 50, so the next step down is the first one past the end and
    // must leave this title as it is.
    const auto undo = studio->undoTitle();
    rack->tempoBy(-1);
    EXPECT_EQ(studio->song().bpm, 50);
    EXPECT_EQ(studio->undoTitle(), undo);
    studio->setStageTempo(210);
    rack->tempoBy(1);
    EXPECT_EQ(studio->song().bpm, 210);
    EXPECT_EQ(rack->tempo(), QStringLiteral("210 BPM"));

    // The tempo display opens the editor with the tempo as its draft.
    rack->openTempo();
    EXPECT_EQ(studio->sheet(), "bpm");
    // The draft holds the bare number, while the display adds the unit: "210" against "210 BPM".
    EXPECT_EQ(studio->draft(), "210");
    // Undo is off while a panel is open.
    EXPECT_FALSE(rack->undoEnabled());
    studio->setSheet("");
    EXPECT_TRUE(rack->undoEnabled());

    // Record counts in, then Record again stops without starting anything new.
    rack->record();
    EXPECT_TRUE(studio->rec());
    EXPECT_FALSE(rack->undoEnabled());
    // The count-in is marked by U+2212, the minus sign, and a space; an ordinary hyphen would not
    // match.
    EXPECT_TRUE(rack->clock().startsWith(QStringLiteral("\u2212 ")));
    rack->record();
    EXPECT_FALSE(studio->running());
    EXPECT_FALSE(studio->rec());
}

TEST_F(DeskFrame, FocusModeFollowsTheStageAndTheTwoStoredFlags) {
    auto scene = show({1280, 800});
    auto* rack = model(*scene);
    ASSERT_NE(rack, nullptr);
    // Both flags are set outright, so the result does not depend on what they held before.
    rack->setKeysOnly(false);
    rack->setStringsOnly(false);
    studio->setFull(true);
    scene->settle();
    // canFocus() tells whether the mode may be entered, focusEnabled() whether it is on now; here
    // the first is true and the second still false.
    EXPECT_TRUE(rack->canFocus());
    EXPECT_FALSE(rack->focusEnabled());
    rack->toggleFocus();
    EXPECT_TRUE(rack->keysOnly());
    EXPECT_FALSE(rack->stringsOnly());
    EXPECT_TRUE(rack->focusEnabled());
    // Playback hides focus mode and stopping brings it back, without a press.
    rack->togglePlay();
    EXPECT_FALSE(rack->focusEnabled());
    rack->togglePlay();
    EXPECT_TRUE(rack->focusEnabled());
    // The voice track may not focus; another instrument has its own flag.
    studio->select(4, 0);
    EXPECT_FALSE(rack->canFocus());
    // Moving to a track that may not focus leaves the flag itself set.
    EXPECT_TRUE(rack->keysOnly());
    rack->setKeysOnly(false);
}

TEST_F(DeskFrame, TheTrackMenuSelectsAndScrollsTheLanes) {
    auto scene = show();
    auto* rack = model(*scene);
    ASSERT_NE(rack, nullptr);
    // The place in this list is the track number: Voice is last, at 4, the number passed to
    // chooseTrack() below.
    EXPECT_EQ(rack->trackNames(), (QStringList{"Piano", "Guitar", "Bass", "Drums", "Voice"}));
    // The menu's label is drawn in the stage's language from the start, and follows it.
    auto label = [&] {
        // Reads the text of the content item, which is what is drawn, and looks the menu up again
        // on each call. A missing item gives an empty string, so the comparison fails without a
        // null being followed.
        auto* menu = scene->find<QQuickItem>("stage.track");
        auto* text = menu ? menu->property("contentItem").value<QQuickItem*>() : nullptr;
        return text ? text->property("text").toString() : QString();
    };
    EXPECT_EQ(label(), QStringLiteral("Piano ▾"));
    language(false);
    EXPECT_EQ(rack->trackNames(), (QStringList{"钢琴", "吉他", "贝斯", "鼓组", "人声"}));
    scene->settle();
    EXPECT_EQ(label(), QStringLiteral("钢琴 ▾"));
    // Starts away from page 0, so the 0 read below has to come from chooseTrack().
    studio->setPage(2);
    rack->chooseTrack(4, 5);
    EXPECT_EQ(studio->track(), 4);
    EXPECT_EQ(studio->page(), 0);
}

TEST_F(DeskFrame, TheLanguageControlSwitchesBoth) {
    language(false);
    auto scene = show();
    auto* control = scene->find<QQuickItem>("stage.language");
    ASSERT_NE(control, nullptr);
    // The button names the language it switches to: EN while the desk is in Chinese, ZH once it is
    // in English.
    EXPECT_EQ(control->property("text").toString(), QStringLiteral("EN"));
    QMetaObject::invokeMethod(control, "clicked");
    scene->settle();
    // The language is held in two places, in `studio` and in the shared StudioLanguage, and one
    // click must change both.
    EXPECT_TRUE(studio->enMode());
    EXPECT_TRUE(frame::StudioLanguage::shared().english());
    EXPECT_EQ(control->property("text").toString(), QStringLiteral("ZH"));
}

TEST_F(DeskFrame, TheDemoCardSetsTheWordOfTheGenre) {
    language(false);
    auto scene = show({1280, 800});
    auto* card = scene->find<QQuickItem>("stage.demo");
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisible());  // t = 1248 > 1130 in Chinese
    EXPECT_EQ(card->property("title").toString(), QStringLiteral("摇滚卡农"));
    QMetaObject::invokeMethod(card, "clicked");
    EXPECT_EQ(studio->sheet(), "canon");
}

TEST_F(DeskFrame, Screenshots) {
    struct Case {
        QSize size;
        const char* name;
        bool full;
    } cases[] = {{{1280, 800}, "desk-top", false},  {{900, 700}, "desk-tight", false},
                 {{960, 600}, "desk-compact", true}, {{700, 700}, "desk-narrow-full", true}};
    // Four sizes, three skins and two languages give 24 images, each from a new scene built after
    // the language and the full flag are set.
    for (const auto& c : cases)
        for (const char* skin : {"candy", "classic", "sky"})
            for (bool english : {false, true}) {
                language(english);
                studio->setFull(c.full);
                auto scene = show(c.size, QString::fromLatin1(skin));
                const auto image = scene->grab();
                EXPECT_GT(quillmar::testing::colours(image), 8) << c.name;
                // The parts make names such as desk-top-candy-zh, so no two cases share a file.
                quillmar::testing::save(image, QStringLiteral("%1-%2-%3").arg(QString::fromLatin1(c.name),
                                                                               QString::fromLatin1(skin),
                                                                               english ? "en" : "zh"));
            }
    studio->setFull(false);
}

}  // namespace
}  // namespace quillmar::performance

namespace quillmar::performance {
namespace {

// Every control of the compact strip is reachable exactly once, in the strip or in its menu.
TEST_F(DeskFrame, TheCompactStripOffersEachControlOnce) {
    const QStringList all{"stage.studio",    "stage.showTracks", "stage.track",     "stage.library",
                          "stage.language",  "stage.skin",       "stage.rewind",    "stage.play",
                          "stage.record",    "stage.loop",       "stage.metronome", "stage.undo",
                          "stage.redo",      "stage.rock",       "stage.classical", "stage.allNotesOff"};
    // The widths come in pairs one apart, so a layout that changes at the upper number of a pair
    // is checked on both sides of the change.
    for (int width : {619, 620, 799, 800, 869, 870, 899, 900, 959, 960}) {
        studio->setFull(true);
        auto scene = show({width, 450});
        auto* strip = scene->find<QQuickItem>("compactStrip");
        ASSERT_TRUE(strip && strip->isVisible()) << width;
        auto* rack = Scene::search(scene->root(), QStringLiteral("Rack"));
        for (const auto& name : all) {
            int inStrip = 0;
            // A std::function, because the lambda has to call itself to go down the tree of visual
            // children.
            std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
                // isVisible() is also false when a parent is hidden, so a control inside a hidden
                // layout does not count.
                if (item->objectName() == name && item->isVisible()) ++inStrip;
                for (auto* child : item->childItems()) walk(child);
            };
            walk(rack);
            int inMenu = 0;
            // The object tree also reaches menus and their entries, which the visual walk does not
            // count while the menu is closed.
            for (auto* object : strip->findChildren<QObject*>(name)) {
                const auto offered = object->property("offered");  // absent on the items every width offers
                // An entry without the "offered" property counts at every width; one that has it
                // counts only while it is true. A submenu is judged by "enabled" instead.
                if (object->inherits("QQuickMenuItem") && (!offered.isValid() || offered.toBool())) ++inMenu;
                if (object->inherits("QQuickMenu") && object->property("enabled").toBool()) ++inMenu;
            }
            // The sum catches both mistakes: a control found nowhere gives 0, and one shown in the
            // strip and also offered in the menu gives 2.
            EXPECT_EQ(inStrip + inMenu, 1) << name.toStdString() << " at " << width << ": strip " << inStrip
                                           << ", menu " << inMenu;
        }
        auto* clock = scene->find<QQuickItem>("stage.clock");
        bool clockShown = false;
        std::function<void(QQuickItem*)> clocks = [&](QQuickItem* item) {
            if (item->objectName() == "stage.clock" && item->isVisible()) clockShown = true;
            for (auto* child : item->childItems()) clocks(child);
        };
        // Starts at the strip, so a clock elsewhere in the scene has no say.
        clocks(strip);
        // At 619 the strip must have no visible clock; from 620 upwards it must have one.
        EXPECT_EQ(clockShown, width >= 620) << width;
        (void)clock;
    }
    // Puts back the flag that the loop set for each width.
    studio->setFull(false);
}

}  // namespace
}  // namespace quillmar::performance
