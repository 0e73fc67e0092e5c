/*
 * Opens a real studio window for each test, acts on it with synthetic clicks and keys or through
 * the desk, view and app objects, and compares the models with the QML items, which are looked up
 * by objectName. A change in a model reaches the items through the event loop, so a step is
 * usually followed by settle() or by a bounded wait on a condition before anything is read. The
 * language, the stored defaults, the view registry, the text size source and the reduced-motion
 * switch are shared by the whole process. For that reason the fixture or the last lines of a test
 * put them back.
 */
#include <functional>
// The shell's views as a person uses them, offscreen: the tool directory, the studio menu, the settings
// form in both of its hosts. A QML warning fails the test.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <QPointer>
#include <QQmlEngine>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "desk/Desk3.h"
#include "document/Opus.h"
#include "frame/Language.h"
#include "frame/MotionTable3.h"
#include "frame/StudioSkin.h"
#include "stage/DemoSongs.h"
#include "window/StudioLayoutModel.h"
#include "frame/StudioLanguage.h"
#include "frame/TextSize3.h"
#include "frame/VelunApp.h"
#include "frame/ViewRegistry3.h"
#include "frame/fake/FakeTextScaleSource3.h"
#include "platform/defaults/Defaults.h"
#include "window/StudioPreferences3.h"
#include "window/StudioView3.h"
#include "window/WindowRoot3.h"
#include "frame/Studio.h"
#include "support/Looks.h"
#include "support/QmlWarnings.h"
#include "support/StudioWindow.h"
#include "support/Patience.h"

using namespace quillmar;
using namespace quillmar::frame;

namespace {

// Walks the visual tree depth first and returns the first item of that name, or null. Visibility
// is not looked at: a hidden item is found too, so a null result means the item does not exist at
// all. The item passed in must not be null.
QQuickItem* search(QQuickItem* item, const QString& name) {
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = search(child, name)) return found;
    return nullptr;
}

// Appends to out without clearing it, parents before children and siblings in childItems order, so
// results can be compared as an ordered list. isVisible() is the effective visibility, which
// leaves out items under a hidden parent. An empty prefix matches every name, and the menu tests
// use that to list all visible items.
void searchAll(QQuickItem* item, const QString& prefix, std::vector<QQuickItem*>& out) {
    if (item->objectName().startsWith(prefix) && item->isVisible()) out.push_back(item);
    for (QQuickItem* child : item->childItems()) searchAll(child, prefix, out);
}

// The keys go to the window, which passes them to its focus item, so the caller gives a field the
// focus first. QTest's char overload takes plain ASCII; the export test sends its text another
// way.
void type(QQuickWindow* window, const char* text) {
    for (const char* c = text; *c; ++c) QTest::keyClick(window, *c);
}

// Runs the event loop for a fixed time, so bindings, loaders and animations can proceed. Callers
// pass more where something slides or loads. Work with no known duration, such as rendering or
// saving, is awaited with qWaitFor instead.
void settle(int ms = 200) {
    QTest::qWait(ms);
    QCoreApplication::processEvents();
}

// The click lands at the item's centre in scene coordinates: an item of 40 by 20 at (100, 50) is
// clicked at (120, 60). The window delivers it to whatever lies on top there, so the item has to
// be non-null, inside the window and uncovered.
void click(QQuickWindow* window, QQuickItem* item) {
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    settle();
}

}  // namespace

// The window, view, desk and app come from StudioWindowParts. Texts in these tests are mostly
// compared in English, so the fixture fixes the language instead of relying on the machine's.
class ShellViews : public ::testing::Test, protected test::StudioWindowParts {
protected:
    // openStudio() comes last, so that the views are built with English texts and without stored
    // settings already in place.
    void SetUp() override {
        before = StudioLanguage::shared().english();
        StudioLanguage::shared().setEnglish(true);
        // Other tests here hide the tips or change the skin. Without these two removals a stored
        // value could reach the next test, and one that expects the tip to be visible at the start
        // would fail depending on the order of the run.
        platform::defaults().remove("studio.showTips");
        platform::defaults().remove("quillmar.studio.skin");
        openStudio();
    }
    // The app goes first, so no window is left to retranslate itself when the earlier language
    // returns. anyWarning is a member and still exists while the app is torn down.
    void TearDown() override {
        app.reset();
        StudioLanguage::shared().setEnglish(before);
    }

    // Looks in the studio window unless another one is given, as the settings test does. The
    // result is null when nothing has that name, hence the ASSERT_TRUE before most uses.
    QQuickItem* find(const char* name, QQuickWindow* in = nullptr) const {
        return search((in ? in : window)->contentItem(), QString::fromLatin1(name));
    }
    // Returns the ids of the visible directory cells in tree order: mid(5) cuts "tool." from
    // "tool.record" and leaves "record". Names such as "tools.search" do not match, because their
    // fifth character is an "s" and not the dot.
    std::vector<std::string> cells() const {
        std::vector<QQuickItem*> found;
        searchAll(window->contentItem(), QStringLiteral("tool."), found);
        std::vector<std::string> out;
        for (QQuickItem* i : found) out.push_back(i->objectName().mid(5).toStdString());
        return out;
    }
    // Nothing is asserted here, so a picture that cannot be written does not fail the test.
    void shoot(QQuickWindow* w, const QString& name) {
        QDir().mkpath(QStringLiteral(QUILLMAR_SCREENS));
        w->grabWindow().save(QStringLiteral(QUILLMAR_SCREENS "/") + name + ".png");
    }

    // These views are held to more than the common gate: any warning at all fails.
    test::AnyWarningFails anyWarning;
    // The language found by SetUp, which TearDown sets again.
    bool before = false;
};

TEST_F(ShellViews, TheDirectoryFiltersAsYouTypeAndEscapeClosesIt) {
    view->openDirectory();
    settle(400);
    ASSERT_EQ(desk->sheet(), desk::Sheet3::tools);
    // Counts cells, not groups: a tool added to or taken from these groups changes the number. The
    // advanced tools are not among them.
    EXPECT_EQ(cells().size(), 25u);  // the four everyday groups
    QQuickItem* field = find("tools.search");
    ASSERT_TRUE(field);
    field->forceActiveFocus();
    type(window, "mid");
    settle();
    // None of these three ids contains "mid", so the filter has to match other text of a tool than
    // its id. The comparison covers the order as well.
    EXPECT_EQ(cells(), (std::vector<std::string>{"record", "open", "export"}));
    EXPECT_TRUE(find("tools.clear")->isVisible());
    EXPECT_FALSE(find("tools.tip")->isVisible());

    // The field still holds the first three letters, so the search text is now "midxyz".
    type(window, "xyz");
    settle();
    EXPECT_TRUE(cells().empty());
    EXPECT_TRUE(find("tools.noMatch")->isVisible());

    // A single Escape closes the directory even though the field has text in it; it does not just
    // clear the search first.
    QTest::keyClick(window, Qt::Key_Escape);
    settle();
    EXPECT_EQ(desk->sheet(), std::nullopt);
}

TEST_F(ShellViews, HidingTheTipWritesTheSettingAndTheAdvancedSwitchListsItsTools) {
    view->openDirectory();
    settle(400);
    QQuickItem* tip = find("tools.tip");
    ASSERT_TRUE(tip && tip->isVisible());
    // The switch replaces the everyday list with the advanced one instead of adding to it, and the
    // tip goes with the everyday list.
    click(window, find("tools.advanced"));
    EXPECT_EQ(cells(), (std::vector<std::string>{"strudel", "script", "arrange"}));
    EXPECT_FALSE(find("tools.tip")->isVisible());
    // Back to the everyday list, where the tip is shown and its hide button can be clicked.
    click(window, find("tools.advanced"));
    click(window, find("tools.hideTips"));
    // The same setting is checked in three places: the stored value, the view's property and the
    // item on screen. Any one of them could lag behind the others.
    EXPECT_FALSE(platform::defaults().boolean("studio.showTips"));
    EXPECT_FALSE(view->showTips());
    EXPECT_FALSE(find("tools.tip")->isVisible());
}

TEST_F(ShellViews, ARefusedCellIsNoButtonAndAChosenCellClosesTheDirectory) {
    view->openDirectory();
    settle(400);
    QQuickItem* take = find("tool.take");
    ASSERT_TRUE(take);
    // A refused tool keeps its cell, which can still be found by name, but the cell is disabled.
    EXPECT_FALSE(take->isEnabled());
    click(window, find("tool.mixer"));
    EXPECT_EQ(desk->sheet(), std::nullopt);
    // Choosing a tool that lives in the dock has two effects, closing the sheet and moving the
    // desk to the tool's tab, here 2 for the mixer.
    EXPECT_EQ(desk->tab(), 2);
}

TEST_F(ShellViews, AnAccessibilityTextSizeGivesWiderCells) {
    TextSize3::shared().setSource(std::make_unique<FakeTextScaleSource3>(1.5));
    view->openDirectory();
    settle(400);
    QQuickItem* notes = find("tool.notes");
    ASSERT_TRUE(notes);
    EXPECT_GE(notes->width(), 260);
    // The source is shared by the process, so the enlarged one has to be replaced before the test
    // ends, or later tests would count and click in a wider layout. The cell is then looked up
    // again, since a new layout may have built new cells and left notes dangling.
    TextSize3::shared().setSource(std::make_unique<FakeTextScaleSource3>(std::nullopt));
    settle();
    EXPECT_LT(find("tool.notes")->width(), 260);
}

TEST_F(ShellViews, TheSettingsFormStepsBackThroughThreeChangesAndTheLanguage) {
    QQuickWindow* settings = app->settingsWindow();
    app->openSettings();
    // Keys and clicks need an active window, and activation arrives as an event some time after
    // the window is opened.
    ASSERT_TRUE(QTest::qWaitForWindowActive(settings, quillmar::testing::patience));
    settle();
    auto* prefs = qobject_cast<window::StudioPreferences3*>(app->preferences());
    ASSERT_TRUE(prefs);
    QQuickItem* undo = find("settings.undo", settings);
    QQuickItem* redo = find("settings.redo", settings);
    ASSERT_TRUE(undo && redo);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
    EXPECT_TRUE(find("settings.session", settings)->isVisible());  // the studio window is open on a desk

    // Three changes of different kinds, two settings and the language, each of which becomes one
    // step in the same history. That makes past hold three entries before the loop below.
    prefs->tightRows()->setValue(true);
    prefs->showTips()->setValue(false);
    prefs->setEnglish(false);
    settle();
    EXPECT_FALSE(StudioLanguage::shared().english());
    // The form was open during the switch, so this label shows that texts already on screen are
    // translated anew.
    EXPECT_EQ(undo->property("text").toString(), "撤销设置");
    // Held by reference, so the checks after the loop see the ledger as the steps left it.
    const auto& ledger = prefs->history()->commands().ledger;
    // step(false) goes backwards. The language, changed last, returns first, then the tips, then
    // the rows. Each step moves one entry from past to future, which ends with 0 and 3.
    for (int i = 0; i < 3; ++i) prefs->history()->step(false);
    settle();
    EXPECT_TRUE(ledger.past.empty());
    EXPECT_EQ(ledger.future.size(), 3u);
    EXPECT_TRUE(StudioLanguage::shared().english());
    EXPECT_EQ(undo->property("text").toString(), "Undo setting");
    EXPECT_FALSE(prefs->tightRows()->value().toBool());
    EXPECT_TRUE(view->showTips());

    // Without the studio window the session section goes.
    app->studio()->setProducing(false);
    // Leaving the studio for the performance desk is enough to hide the section; the settings
    // window itself stays open.
    settle();
    EXPECT_FALSE(find("settings.session", settings)->isVisible());
}

TEST_F(ShellViews, ThePreferencesSheetHasAHistoryOfItsOwn) {
    desk->setSheet(desk::Sheet3::preferences);
    settle(400);
    auto* prefs = qobject_cast<window::StudioPreferences3*>(app->preferences());
    QQuickItem* tips = nullptr;
    // The sheet's form sits in the window's overlay.
    tips = search(window->contentItem()->parentItem() ? window->contentItem()->parentItem() : window->contentItem(),
                  QStringLiteral("settings.tips"));
    ASSERT_TRUE(tips);
    // SetUp removed the stored value, so the tips start switched on and one click turns them off.
    click(window, tips);
    EXPECT_FALSE(platform::defaults().boolean("studio.showTips"));
    EXPECT_FALSE(prefs->history()->canUndo());  // the settings window's history saw nothing
}

TEST_F(ShellViews, Screenshots) {
    // Two languages times two skins, with four pictures each, gives 16 files. No expectation is
    // written in this test; what can fail it is a QML warning along the way.
    for (bool english : {false, true}) {
        for (const char* skin : {"candy", "rose"}) {
            StudioLanguage::shared().setEnglish(english);
            view->setSkin(QString::fromLatin1(skin));
            // The previous round leaves the preferences sheet open, and it would cover the studio
            // in the next round's first picture.
            desk->setSheet(std::nullopt);
            settle();
            const QString tag = QString::fromLatin1(english ? "en-" : "zh-") + QString::fromLatin1(skin);
            shoot(window, "studio-" + tag);
            view->openDirectory();
            settle(500);
            shoot(window, "directory-" + tag);
            desk->setSheet(desk::Sheet3::preferences);
            settle(500);
            shoot(window, "preferences-sheet-" + tag);
            app->openSettings();
            settle(300);
            shoot(app->settingsWindow(), "settings-" + tag);
        }
    }
    desk->setSheet(std::nullopt);
}

namespace {

// Three instrument tracks with notes, one audio track and a key signature.
document::Opus fixtureProject() {
    document::Opus score = document::Opus::from(stage::canon());
    auto& parts = score.parts.edit();
    // Brings the demo song to exactly three parts whatever its number: five are cut to three, one
    // is duplicated twice. The fixed indexes below depend on this, and the fill needs at least one
    // part to copy.
    if (parts.size() > 3) parts.resize(3);
    while (parts.size() < 3) parts.push_back(parts.front().duplicate());
    parts[0].instrument = 0;
    parts[1].instrument = 1;
    parts[2].instrument = 2;
    // Starts as a copy of the first part, so its notes have to be emptied. Its Chinese name stands
    // for text typed by the user, which the language test therefore exempts from its check.
    document::Part3 voice = parts.front().duplicate();
    voice.name = "人声";
    voice.instrument = 4;
    voice.notes.set({});
    parts.push_back(voice);
    score.bars.edit().front().keySignature = document::KeySignature3{2, "major"};
    return score;
}

// One colour over the whole grab, or nothing at all.
bool plain(const QImage& image) {
    // A failed grab counts as plain, so EXPECT_FALSE(plain(image)) also catches an image that was
    // never made.
    if (image.isNull() || image.width() == 0) return true;
    const QRgb first = image.pixel(0, 0);
    // Samples every seventh pixel both ways, which for 1380 by 900 is 198 by 129 points instead of
    // over a million. One point that differs from the corner is enough to return false; a detail
    // narrower than seven pixels can slip through.
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            if (image.pixel(x, y) != first) return false;
    return true;
}

}  // namespace

TEST_F(ShellViews, TheStudioInEverySkinBothLanguagesAndBothArrangements) {
    // With motion reduced, the short waits inside the loops are enough for the layout to come to
    // rest. The switch is shared, so the last line of the test turns it off again.
    MotionTable3::shared()->setReduced(true);
    desk->install(fixtureProject());
    desk->setSheet(std::nullopt);
    struct Size { const char* name; int w, h; };
    for (const Size size : {Size{"standard", 1380, 900}, Size{"landscape", 800, 500}}) {
        window->resize(size.w, size.h);
        settle(300);
        QQuickItem* screen = find("studioView3");
        ASSERT_TRUE(screen);
        // Asks the layout model about the screen item's own size, which need not equal the size
        // requested for the window. The check after it makes sure that each named size really
        // produces the arrangement it is named after.
        const auto expected = window::StudioLayoutModel::arrangement(screen->width(), screen->height());
        EXPECT_EQ(expected == window::StudioLayoutModel::Arrangement::landscape, std::string(size.name) == "landscape")
            << screen->width() << "x" << screen->height();
        for (bool english : {false, true}) {
            StudioLanguage::shared().setEnglish(english);
            for (StudioSkin skin : allSkins) {
                // The raw value is passed with its length, since data() alone does not promise a
                // terminating zero.
                const QString raw = QString::fromLatin1(rawValue(skin).data(), static_cast<int>(rawValue(skin).size()));
                view->setSkin(raw);
                settle(120);
                QQuickItem* arrangement = find(std::string(size.name) == "landscape" ? "studio.landscape" : "studio.standard");
                ASSERT_TRUE(arrangement) << size.name;
                EXPECT_TRUE(arrangement->isVisible());
                const QImage image = window->grabWindow();
                EXPECT_FALSE(plain(image)) << raw.toStdString();
                QDir().mkpath(QStringLiteral(QUILLMAR_SCREENS));
                // The parts are ordered skin, language, size, as in
                // "studio-candy-en-landscape.png". The Screenshots test puts the language first,
                // so the two tests do not overwrite each other's files.
                image.save(QStringLiteral(QUILLMAR_SCREENS "/studio-") + raw + (english ? "-en-" : "-zh-") +
                           QString::fromLatin1(size.name) + ".png");
            }
        }
    }
    MotionTable3::shared()->setReduced(false);
}

// The studio shows only the texts of its language, in the window, the tool directory and the preferences
// sheet, also after the language is switched while they are shown. The project's own track names are its
// data and are left as typed.
TEST_F(ShellViews, EachLanguageShowsItsOwnTextsAlsoAfterASwitch) {
    MotionTable3::shared()->setReduced(true);
    window->resize(1380, 900);
    desk->install(fixtureProject());
    // The track name is the project's; the wordmark spells the studio's name letter by letter. Views this
    // program does not link show placeholders, whose texts the view contract checks.
    QSet<QString> data{QStringLiteral("人声"), QStringLiteral("V"), QStringLiteral("E"), QStringLiteral("L"),
                       QStringLiteral("U"), QStringLiteral("N")};
    // An entry is exempted just while its view is absent from the registry. Once the real view is
    // registered, its name showing up as text counts as a foreign text again.
    for (const char* name : {"LaneBook3", "NoteEdit3", "OutputOptions3", "Automation3", "WaveEdit3", "Mixer3",
                             "TonePanel3", "TempoPanel3", "MasterPanel3", "RoomPanel3"})
        if (!ViewRegistry3::shared().has(QString::fromLatin1(name))) data.insert(QString::fromLatin1(name));
    // Switches the language with the view already on screen and then collects what is visible, so
    // a text that was computed once and never updated is reported.
    const auto check = [&](bool english, const char* where) {
        StudioLanguage::shared().setEnglish(english);
        settle(300);
        const QStringList texts = quillmar::testing::visibleTexts(window->contentItem());
        // An empty list contains no foreign text and would pass the next check without having
        // tested anything.
        EXPECT_FALSE(texts.isEmpty()) << where;
        EXPECT_EQ(quillmar::testing::utf8(quillmar::testing::foreignTexts(texts, english, data)), std::vector<std::string>())
            << where << (english ? " in English" : " in Chinese");
    };
    for (const char* skin : {"candy", "rose"}) {
        view->setSkin(QString::fromLatin1(skin));
        desk->setSheet(std::nullopt);
        StudioLanguage::shared().setEnglish(true);
        settle();
        // English was set just before, so checking Chinese first already tests a switch. Each pair
        // ends in English, which means the directory and the preferences also open in English and
        // are then switched to Chinese and back.
        check(false, "studio");
        check(true, "studio");
        view->openDirectory();
        check(false, "directory");
        check(true, "directory");
        desk->setSheet(desk::Sheet3::preferences);
        check(false, "preferences");
        check(true, "preferences");
        desk->setSheet(std::nullopt);
    }
    MotionTable3::shared()->setReduced(false);
}

TEST_F(ShellViews, EveryThresholdLaysOutWithoutAWarning) {
    MotionTable3::shared()->setReduced(true);
    // Several widths come in pairs one pixel apart, such as 459 and 460 or 894 and 895, so both
    // sides of a layout change are built. The very small and very large sizes cover the ends of
    // the range. A new breakpoint in the layout needs its own pair here.
    for (auto [w, h] : std::vector<std::pair<int, int>>{{410, 395}, {459, 600}, {460, 600}, {559, 700}, {560, 700},
                                                         {894, 800}, {895, 800}, {1069, 800}, {1070, 800},
                                                         {1500, 640}, {1500, 732}, {2380, 1000}, {631, 500},
                                                         {632, 500}, {747, 500}, {824, 500}, {5000, 3000}}) {
        window->resize(w, h);
        settle(120);
        QQuickItem* screen = find("studioView3");
        ASSERT_TRUE(screen);
        // The arrangement to look for is computed from the layout model, so this test follows a
        // change of the model's rule without being edited.
        const bool landscape = window::StudioLayoutModel::arrangement(screen->width(), screen->height()) ==
                               window::StudioLayoutModel::Arrangement::landscape;
        QQuickItem* arrangement = find(landscape ? "studio.landscape" : "studio.standard");
        ASSERT_TRUE(arrangement) << w << "x" << h;
        // Nothing below the window's bottom edge in the standard stack.
        if (!landscape && h >= 545) {
            for (const char* name : {"studio.editorArea", "studio.dock"}) {
                QQuickItem* item = find(name);
                if (!item || !item->isVisible()) continue;
                // Maps the item's lower left corner into the screen's coordinates, so that nesting
                // does not matter. The half pixel in the comparison allows for fractional layout
                // positions.
                const QPointF bottom = item->mapToItem(screen, QPointF(0, item->height()));
                EXPECT_LE(bottom.y(), screen->height() + 0.5) << name << " at " << w << "x" << h;
                EXPECT_GE(item->height(), 0) << name;
            }
        }
    }
    MotionTable3::shared()->setReduced(false);
}

TEST_F(ShellViews, SpacePlaysAndStopsButNotWhileTypingIntoAField) {
    window->resize(1380, 900);
    desk->setSheet(std::nullopt);
    desk->stop();
    settle();
    ASSERT_TRUE(find("studio.play"));
    // Puts the focus on the screen itself, so that no text field takes the Space key.
    find("studioView3")->forceActiveFocus();
    // A short project can render and stop between two polls of qWaitFor. The flag is set by the
    // signals and stays set, so a brief start is not missed. Rendering counts as started because
    // it comes before the sound.
    bool started = false;
    QObject::connect(&desk->presentation(), &desk::DeskPresentation3::renderingChanged, window,
                     [&] { started = started || desk->presentation().rendering(); });
    QObject::connect(desk, &desk::Desk3::playingChanged, window, [&] { started = started || desk->playing(); });
    QTest::keyClick(window, Qt::Key_Space);
    EXPECT_TRUE(QTest::qWaitFor([&] { return started; }, quillmar::testing::patience)) << desk->error() << " / " << desk->hint();
    // Space toggles, so it is pressed again only while something is still running; otherwise it
    // would start playback a second time and the wait below would run out.
    if (desk->playing() || desk->presentation().rendering()) QTest::keyClick(window, Qt::Key_Space);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !desk->playing() && !desk->presentation().rendering(); }, quillmar::testing::patience));

    // With the directory's search field focused, Space types.
    view->openDirectory();
    settle(400);
    QQuickItem* field = find("tools.search");
    ASSERT_TRUE(field);
    field->forceActiveFocus();
    settle();
    QTest::keyClick(window, Qt::Key_Space);
    // Leaves time for an unwanted start to show itself before the check that nothing plays.
    settle(300);
    EXPECT_FALSE(desk->playing() || desk->presentation().rendering());
    desk->setSheet(std::nullopt);
    settle();
}

TEST_F(ShellViews, DockTabsFoldAndTheLayoutMenuFollowTheStateTable) {
    window->resize(1380, 900);
    settle();
    // Tab, fold and maximize are set outright, so the clicks below start from a known state.
    desk->setTab(0);
    view->setFolded(false);
    view->setMaximized(false);
    settle();
    QQuickItem* tab1 = find("studio.tab.1");
    ASSERT_TRUE(tab1);
    click(window, tab1);
    EXPECT_EQ(desk->tab(), 1);
    EXPECT_FALSE(view->folded());
    click(window, tab1);  // the selected tab folds
    EXPECT_TRUE(view->folded());
    // The same click on the selected tab works both ways: it folds an open dock and opens a folded
    // one.
    click(window, tab1);
    EXPECT_FALSE(view->folded());
    QQuickItem* fold = find("studio.dock");
    ASSERT_TRUE(fold);
    QQuickItem* area = find("studio.editorArea");
    // Measured before the fold, as the reference for the check part way through the animation.
    // Motion is not reduced here, so click()'s own 200 ms end while the area is already lower than
    // this.
    const double open = area->height();
    click(window, fold);
    EXPECT_TRUE(view->folded());
    // The area folds along the dismissal curve: part way, then gone.
    EXPECT_LT(area->height(), open);
    // Long enough for the fold to finish; the area becomes invisible at the end of it, not at the
    // click.
    settle(900);
    EXPECT_FALSE(area->isVisible());
    click(window, fold);
    EXPECT_FALSE(view->folded());
    // Maximize hides the lanes; the handle is then disabled.
    view->setMaximized(true);
    settle();
    EXPECT_FALSE(find("studio.lanes")->isVisible());
    EXPECT_FALSE(find("studio.handle")->isEnabled());
    view->setMaximized(false);
    settle();
    EXPECT_TRUE(find("studio.lanes")->isVisible());
    desk->setTab(0);
}

TEST_F(ShellViews, CardsAreFreshAtEveryOpeningAndNeverOpenTheModalSheet) {
    // Told apart from the card because the same desk sheet value can lead to either: some kinds
    // appear as a card inside the studio, others in the modal sheet.
    const auto sheetShown = [&] { return modalShown(); };
    // Each card kind within its largest size, and none of them presents the modal sheet.
    for (auto [sheet, width, height] : {std::tuple{desk::Sheet3::versions, 700.0, 540.0},
                                        std::tuple{desk::Sheet3::script, 930.0, 680.0},
                                        std::tuple{desk::Sheet3::learn, 820.0, 640.0},
                                        std::tuple{desk::Sheet3::tools, 1040.0, 840.0}}) {
        SCOPED_TRACE(std::string(desk::raw(sheet)));
        desk->setSheet(sheet);
        settle(300);
        QQuickItem* card = find("studio.card");
        ASSERT_TRUE(card);
        EXPECT_LE(card->width(), width);
        EXPECT_LE(card->height(), height);
        EXPECT_GT(card->width(), 0);
        EXPECT_FALSE(sheetShown());
        desk->setSheet(std::nullopt);
        settle();
        // search() finds hidden items too, so this proves that the card is destroyed on closing
        // and not merely hidden. That is what makes each opening start fresh.
        EXPECT_FALSE(find("studio.card"));
    }

    // What was typed into the directory is gone when it opens again.
    view->openDirectory();
    settle(300);
    QQuickItem* field = find("tools.search");
    ASSERT_TRUE(field);
    field->forceActiveFocus();
    type(window, "mid");
    settle();
    EXPECT_EQ(field->property("text").toString(), "mid");
    view->openDirectory();
    settle();
    view->openDirectory();
    settle(300);
    // The earlier pointer belonged to a panel that has gone with its card, so the field has to be
    // looked up anew.
    field = find("tools.search");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->property("text").toString(), "");
    desk->setSheet(std::nullopt);
    settle();
}

// A card whose panel is missing from the program would otherwise have no way out; one whose panel is
// there closes only from inside it (or, for the directory, from the dimmed area), and on Escape even when
// the panel has no Escape of its own.
TEST_F(ShellViews, ACardWithoutItsPanelClosesFromOutsideAndARealPanelKeepsItsOwnWayOut) {
    // Clicks six pixels inside the dimmed area's top left corner, well away from the card. A
    // failed ASSERT in here leaves the lambda, not the test.
    const auto tapOutside = [&] {
        QQuickItem* scrim = find("studio.scrim");
        ASSERT_TRUE(scrim);
        QTest::mouseClick(window, Qt::LeftButton, {}, scrim->mapToScene(QPointF(6, 6)).toPoint());
        settle(300);
    };
    // indexOf gives -1 for a name that is not registered. The first half depends on it: with a
    // panel registered under this name the card would not close from outside.
    ASSERT_LT(ViewRegistry3::shared().names().indexOf(QStringLiteral("LearningPath3")), 0);
    desk->setSheet(desk::Sheet3::learn);
    settle(300);
    tapOutside();
    EXPECT_EQ(desk->sheet(), std::nullopt);

    desk->setSheet(desk::Sheet3::learn);
    settle(300);
    QTest::keyClick(window, Qt::Key_Escape);
    settle(300);
    EXPECT_EQ(desk->sheet(), std::nullopt);

    // From here on the card has a panel. The list names the properties the panel takes, with their
    // types.
    ViewRegistry3::shared().add(QStringLiteral("LearningPath3"),
                                QUrl::fromLocalFile(QStringLiteral(QUILLMAR_SOURCE "/Tests/window/qml/FakeLearningPath.qml")),
                                {{"view", "QtObject"}, {"desk", "QtObject"}, {"device", "string"}, {"firstDuet", "bool"},
                                 {"relatedInstrument", "int"}, {"relatedTab", "int"}});
    desk->setSheet(desk::Sheet3::learn);
    settle(300);
    ASSERT_TRUE(find("fakeLearningPath"));
    tapOutside();
    EXPECT_EQ(desk->sheet(), desk::Sheet3::learn);
    QTest::keyClick(window, Qt::Key_Escape);
    settle(300);
    EXPECT_EQ(desk->sheet(), std::nullopt);
    // Later tests, and the check at the top of this one in a repeated run, expect the name to be
    // unregistered.
    ViewRegistry3::shared().remove(QStringLiteral("LearningPath3"));
}

TEST_F(ShellViews, TheTakeSheetWithoutATakeAndTheSettingsSheetCloseThroughTheirButtons) {
    // Taken before the sheet opens, to show that opening and closing it adds no step to undo.
    const std::size_t steps = desk->session().commands().ledger.past.size();
    desk->setSheet(desk::Sheet3::take);
    settle(300);
    QQuickItem* close = find("studio.take.close");
    ASSERT_TRUE(close);
    EXPECT_EQ(close->property("text").toString(), "Close");
    click(window, close);
    EXPECT_FALSE(desk->sheet().has_value());
    EXPECT_EQ(desk->session().commands().ledger.past.size(), steps);

    desk->setSheet(desk::Sheet3::preferences);
    settle(300);
    QQuickItem* done = find("settings.done");
    ASSERT_TRUE(done);
    EXPECT_EQ(done->property("text").toString(), "Done");
    click(window, done);
    EXPECT_FALSE(desk->sheet().has_value());

    // With nothing presented, the window's closing buttons change nothing.
    view->closeSheet();
    EXPECT_FALSE(desk->sheet().has_value());

    // A sheet another library has not registered yet opens empty under its name, and Escape closes it.
    desk->setSheet(desk::Sheet3::capture);
    settle(300);
    EXPECT_TRUE(modalShown());
    EXPECT_TRUE(find("CapturePanel3"));
    QTest::keyClick(window, Qt::Key_Escape);
    settle(300);
    EXPECT_FALSE(desk->sheet().has_value());
}

TEST_F(ShellViews, TheProjectMenuListsItsItemsAndCtrlSSavesAVersion) {
    window->resize(1380, 900);
    settle();
    QQuickItem* project = find("studio.project");
    ASSERT_TRUE(project);
    EXPECT_EQ(project->property("symbol").toString(), "folder");
    click(window, project);
    settle(300);
    QQuickItem* save = nullptr;
    std::vector<QQuickItem*> items;
    // Menu entries are recognised by their request property and not by objectName, so all visible
    // items are collected and filtered afterwards.
    searchAll(window->contentItem(), QString(), items);
    for (QQuickItem* i : items)
        if (i->property("request").toString() == "tool:save") save = i;
    ASSERT_TRUE(save);
    EXPECT_EQ(save->property("text").toString(), "Save current version");
    // Closes the menu, so that Ctrl+S reaches the studio window and not the open popup.
    QTest::keyClick(window, Qt::Key_Escape);
    settle();

    // Hides the fixture's member of the same name inside this test. The version appears some time
    // after the shortcut, so the check waits for the count to grow by exactly one.
    const std::size_t before = desk->versions().size();
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return desk->versions().size() == before + 1; }, quillmar::testing::patience)) << desk->versions().size();

    view->studio()->setAgentEnabled(true);
    settle();
    EXPECT_EQ(project->property("symbol").toString(), "terminal");
    EXPECT_TRUE(project->property("on").toBool());
    view->studio()->setAgentEnabled(false);
}

// The engine may collect garbage while a menu is open (a busy window does so at any moment): the menu
// keeps its entries, and an entry still runs its choice. The choice cell's menu outlives the cell and its
// directory, so nothing but its owner holds it.
TEST_F(ShellViews, AProjectMenuEntryStillWorksAfterTheGarbageIsCollected) {
    struct Case {
        const char* what;
        const char* opener;
        bool directory;  // the opener is a cell of All tools
    };
    for (const Case& c : {Case{"the project button's menu", "studio.project", false},
                          Case{"a choice cell's menu", "tool.projects", true}}) {
        SCOPED_TRACE(c.what);
        window->resize(1380, 900);
        settle();
        // Reads the session at each call, because choosing the entry replaces the project.
        const auto tracks = [&] { return desk->session().current().score.parts->size(); };
        desk->install(document::Opus::from(stage::canon()));
        settle();
        // The blank project has one track. Starting with more than one is what lets the final
        // count show that the entry ran.
        ASSERT_GT(tracks(), 1u);
        if (c.directory) {
            view->openDirectory();
            settle(400);
        }
        QQuickItem* opener = find(c.opener);
        ASSERT_TRUE(opener);
        click(window, opener);
        settle(300);
        QQmlEngine* engine = qmlEngine(opener);
        ASSERT_TRUE(engine);
        engine->collectGarbage();
        // Objects released by the collector can be destroyed through deferred deletion, which is
        // delivered later. Sending those events now makes a lost menu entry disappear before the
        // lookup instead of some time after it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle(300);
        QQuickItem* blank = nullptr;
        std::vector<QQuickItem*> items;
        searchAll(window->contentItem(), QString(), items);
        for (QQuickItem* i : items)
            if (i->property("request").toString() == "project:blank") blank = i;
        ASSERT_TRUE(blank) << "the collector took the open menu's entries";
        click(window, blank);
        settle(600);
        EXPECT_EQ(tracks(), 1u);
        EXPECT_EQ(desk->session().current().score.noteCount(), 0);
    }
}

TEST_F(ShellViews, TheReadoutShowsBarTimeAndMetreAndTheProgressWhileRendering) {
    window->resize(1380, 900);
    document::Opus score;
    auto& bars = score.bars.edit();
    bars.assign(300, document::Bar3{});
    // A bar of n/d lasts n * 4 / d beats, so 6/8 gives 3. Eleven such bars end at beat 33, and the
    // twelfth, made 12/8 below, runs from 33 to 39. Beat 33.5 therefore shows "012" and "12/8".
    for (std::size_t i = 0; i < bars.size(); ++i) bars[i].n = 6, bars[i].d = 8;  // 3 beats a bar
    bars[11].n = 12;  // 6 beats
    desk->install(score);
    settle();
    ASSERT_EQ(desk->error(), "");
    const auto cell = [&](const char* name) { return find(name)->property("value").toString().toStdString(); };

    EXPECT_EQ(cell("studio.readout.bar"), "001");
    EXPECT_EQ(cell("studio.readout.meter"), "6/8");
    EXPECT_EQ(cell("studio.readout.time"), "00:00");
    desk->seek(33.5);  // inside bar 12
    settle();
    EXPECT_EQ(cell("studio.readout.bar"), "012");
    EXPECT_EQ(cell("studio.readout.meter"), "12/8");
    // Far beyond the song's 903 beats (299 bars of 3 and one of 6), so the readout must stop at
    // the last bar.
    desk->seek(1e9);
    settle();
    EXPECT_EQ(cell("studio.readout.bar"), "300");

    // While a progress is set it takes the place of the time. It is cut, not rounded: 0.999 shows
    // as 99%, so 100% does not appear before the work is done. The play button turns into a stop
    // button for as long.
    desk->presentation().setProgress(0.999);
    settle();
    EXPECT_EQ(cell("studio.readout.time"), "99%");
    EXPECT_EQ(find("studio.play")->property("symbol").toString(), "stop.fill");
    desk->presentation().setProgress(std::nullopt);
    settle();
    EXPECT_EQ(find("studio.play")->property("symbol").toString(), "play.fill");
    EXPECT_TRUE(find("studio.readout")->isVisible());
}

// The loudness in the footer is the open project's: a measured reading goes when another project or a
// new one comes in.
TEST_F(ShellViews, TheFooterLoudnessReadingBelongsToTheOpenProject) {
    window->resize(1380, 900);
    document::Opus song;
    song.id = Uuid::make();
    song.parts.edit()[0].notes.set({document::Tone3{Uuid::make(), 60, 0, 2}});
    desk->install(song);
    settle();
    // Returns "(none)" when no meter item is visible, which differs from both the unmeasured text
    // and a reading, so a missing footer cannot pass as either.
    const auto reading = [&] {
        std::vector<QQuickItem*> shown;
        searchAll(window->contentItem(), QStringLiteral("studio.meters"), shown);
        return shown.empty() ? std::string("(none)") : shown.front()->property("text").toString().toStdString();
    };
    const std::string unmeasured = frame::displayStatus(desk::Desk3::unmeasured, true);
    EXPECT_EQ(reading(), unmeasured);
    desk->bounce("meter");
    // The measuring runs on after bounce() returns; the desk's value leaves the unmeasured text
    // when it is done.
    ASSERT_TRUE(QTest::qWaitFor([&] { return desk->meters() != desk::Desk3::unmeasured; }, quillmar::testing::patience)) << desk->error();
    settle();
    const std::string measured = reading();
    EXPECT_NE(measured, unmeasured);
    EXPECT_NE(measured.find("LUFS"), std::string::npos) << measured;

    for (int round = 0; round < 2; ++round) {
        document::Opus other;  // another project, then a new empty one
        other.id = Uuid::make();
        if (round == 0) other.parts.edit()[0].notes.set({document::Tone3{Uuid::make(), 67, 1, 1}});
        desk->replaceProject(other);
        // The replacement takes effect later. Its id tells when the new project is in place, so
        // the reading is not taken from the old one.
        ASSERT_TRUE(QTest::qWaitFor([&] { return desk->session().current().score.id == other.id; }, quillmar::testing::patience));
        settle();
        EXPECT_EQ(reading(), unmeasured) << round;
        // Measured again after the first round, so the second one, with the empty project, also
        // starts from a real reading that has to go.
        if (round == 0) {
            desk->bounce("meter");
            ASSERT_TRUE(QTest::qWaitFor([&] { return desk->meters() != desk::Desk3::unmeasured; }, quillmar::testing::patience));
            settle();
            EXPECT_NE(reading(), unmeasured);
        }
    }
}

TEST_F(ShellViews, ARegisteredSheetGetsOnlyWhatItTakesAndClosesItself) {
    ViewRegistry3::shared().add(QStringLiteral("RigCompare3"),
                                QUrl::fromLocalFile(QStringLiteral(QUILLMAR_SOURCE "/Tests/window/qml/FakeSheetPanel.qml")),
                                {{"desk", "QtObject"}, {"view", "var"}});
    desk->setSheet(desk::Sheet3::rigCompare);
    settle(300);
    ASSERT_TRUE(modalShown());
    QQuickItem* panel = find("fakeSheetPanel");
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->property("desk").value<QObject*>(), desk);
    // Invokes the panel's own dismissed by name, as the panel would to close itself. The desk's
    // sheet value and the window's modal state are both expected to follow.
    QMetaObject::invokeMethod(panel, "dismissed");
    settle(300);
    EXPECT_FALSE(desk->sheet().has_value());
    EXPECT_FALSE(modalShown());
    ViewRegistry3::shared().remove(QStringLiteral("RigCompare3"));
}

TEST_F(ShellViews, TrackEditorsStartAfreshWhenAnotherTrackIsFocusedOnly) {
    // A fake under the editor's registered name lets the test compare the identity of the item
    // that the dock has built.
    ViewRegistry3::shared().add(QStringLiteral("NoteEdit3"),
                                QUrl::fromLocalFile(QStringLiteral(QUILLMAR_SOURCE "/Tests/window/qml/FakeTrackEditor.qml")),
                                {{"desk", "QtObject"}, {"pianoHeight", "real"}});
    window->resize(1380, 900);
    desk->install(fixtureProject());
    desk->setTab(0);
    settle(300);
    QQuickItem* first = find("fakeTrackEditor");
    ASSERT_TRUE(first);
    EXPECT_GE(first->property("pianoHeight").toDouble(), 124);
    QPointer<QQuickItem> guard(first);

    desk->seek(4);  // a session change that keeps the focus
    settle();
    // The same pointer means that the editor was kept. Rebuilding it on each session change would
    // lose whatever state it holds.
    EXPECT_EQ(find("fakeTrackEditor"), first);

    const auto& parts = *desk->session().current().score.parts;
    desk->setFocus(parts[1].id);
    settle(300);
    QQuickItem* second = find("fakeTrackEditor");
    ASSERT_TRUE(second);
    // The pointer comparison alone is not enough, since a new item could be given the freed
    // address of the old one. The guard turns null when the first editor is destroyed and settles
    // that case.
    EXPECT_TRUE(guard.isNull() || second != first);
    EXPECT_GE(second->property("pianoHeight").toDouble(), 124);
    ViewRegistry3::shared().remove(QStringLiteral("NoteEdit3"));
    settle();
}

TEST_F(ShellViews, TheDirectoryBarPagesThroughTheListAndNeverPastItsEnds) {
    // Small enough for the list to be longer than its view, without which there is no bar to test.
    window->resize(700, 560);
    settle();
    view->openDirectory();
    settle(400);
    QQuickItem* bar = find("tools.scrollbar");
    QQuickItem* knob = find("tools.scrollbar.knob");
    QQuickItem* list = find("tools.scroll");
    ASSERT_TRUE(bar && knob && list);
    ASSERT_TRUE(bar->isVisible());
    // A click on the bar moves by nine tenths of the view. With a view of 400 and a content of
    // 1500, one click gives 360 and the next ones 720, 1080 and then 1100, the end, where it
    // stays.
    const double page = 0.9 * list->height();
    const double end = list->property("contentHeight").toDouble() - list->height();
    // If the end came before a full page, the first click would already be stopped by it and could
    // not show the size of a page.
    ASSERT_GT(end, page);
    EXPECT_DOUBLE_EQ(knob->y(), 1);  // at the top the knob sits at the start

    // Below the knob: one page down, then on to the end and no further.
    const auto slotClick = [&](double y) {
        QTest::mouseClick(window, Qt::LeftButton, {}, bar->mapToScene(QPointF(bar->width() / 2, y)).toPoint());
        settle(100);
    };
    slotClick(bar->height() - 2);
    EXPECT_NEAR(list->property("contentY").toDouble(), page, 0.5);
    for (int i = 0; i < 10; ++i) slotClick(bar->height() - 2);
    EXPECT_NEAR(list->property("contentY").toDouble(), end, 0.5);
    EXPECT_NEAR(knob->y() + knob->height(), bar->height() - 1, 0.5);  // at the end the knob sits at the end
    // Above it: back up, never before the start.
    for (int i = 0; i < 10; ++i) slotClick(2);
    EXPECT_NEAR(list->property("contentY").toDouble(), 0, 0.5);
    desk->setSheet(std::nullopt);
    settle();
}

TEST_F(ShellViews, ThePerformanceDeskFollowsTheWindowsPhase) {
    ViewRegistry3::shared().add(QStringLiteral("Rack"),
                                QUrl::fromLocalFile(QStringLiteral(QUILLMAR_SOURCE "/Tests/window/qml/FakeRack.qml")),
                                {{"studio", "QtObject"}, {"scenePhase", "int"}});
    window::WindowRoot3* root = windowRoot();
    ASSERT_TRUE(root);
    auto* studio = qobject_cast<frame::Studio*>(root->studioObject());
    ASSERT_TRUE(studio);
    studio->setProducing(false);
    settle(400);
    QQuickItem* rack = find("fakeRack");
    ASSERT_TRUE(rack);
    EXPECT_EQ(rack->property("scenePhase").toInt(), 0);
    // Read without settling, so the phase has to reach the rack within the call. The numbers are 0
    // for active, 1 for inactive and 2 for background.
    root->setPhase(window::WindowRoot3::background);
    EXPECT_EQ(rack->property("scenePhase").toInt(), 2);
    root->setPhase(window::WindowRoot3::inactive);
    EXPECT_EQ(rack->property("scenePhase").toInt(), 1);
    // Goes back to the studio before the registration is removed, so the desk that uses the fake
    // is no longer shown by then.
    studio->setProducing(true);
    settle(400);
    ViewRegistry3::shared().remove(QStringLiteral("Rack"));
}

TEST_F(ShellViews, ThePatternWorkspaceFollowsTheWindowsPhase) {
    ViewRegistry3::shared().add(QStringLiteral("StrudelPanel3"),
                                QUrl::fromLocalFile(QStringLiteral(QUILLMAR_SOURCE "/Tests/window/qml/FakePatternWorkspace.qml")),
                                {{"desk", "QtObject"}, {"view", "var"}, {"scenePhase", "int"}});
    window::WindowRoot3* root = windowRoot();
    ASSERT_TRUE(root);
    desk->setSheet(desk::Sheet3::strudel);
    settle(400);
    QQuickItem* workspace = find("fakePatternWorkspace");
    ASSERT_TRUE(workspace);
    EXPECT_EQ(workspace->property("scenePhase").toInt(), 0);
    root->setPhase(window::WindowRoot3::inactive);
    EXPECT_EQ(workspace->property("scenePhase").toInt(), 1);
    root->setPhase(window::WindowRoot3::background);
    EXPECT_EQ(workspace->property("scenePhase").toInt(), 2);
    root->setPhase(window::WindowRoot3::active);
    EXPECT_EQ(workspace->property("scenePhase").toInt(), 0);
    // The workspace is closed while its view is still registered, and the registration goes
    // afterwards.
    desk->setSheet(std::nullopt);
    settle(300);
    ViewRegistry3::shared().remove(QStringLiteral("StrudelPanel3"));
}

// The arrangement keeps its size while the pattern workspace covers it; once the workspace goes, a window
// resized under it gets the arrangement of its new size without another resize.
TEST_F(ShellViews, AWindowResizedUnderTheWorkspaceIsArrangedForItsNewSize) {
    QQuickItem* screen = find("studioView3");
    ASSERT_TRUE(screen);
    window->resize(1000, 500);
    settle(300);
    ASSERT_EQ(screen->property("arrangementView").toString(), "landscape");
    desk->setSheet(desk::Sheet3::strudel);
    settle(300);
    window->resize(1380, 900);
    settle(300);
    // The window already has a size that calls for the standard arrangement, but the covered
    // studio keeps the earlier one until the sheet closes.
    EXPECT_EQ(screen->property("arrangementView").toString(), "landscape");
    desk->setSheet(std::nullopt);
    settle(300);
    EXPECT_EQ(screen->property("arrangementView").toString(), "standard");
}

// An export as a person makes it: the panel proposes an English name, the person types another one
// without an extension and presses Enter; the file lands under that name with the format's extension,
// its contents in English, and the footer says so. A name in a folder that is not there fails in words.
TEST_F(ShellViews, AnExportSavesUnderATypedNameAndTheFooterSaysSo) {
    // The footer under the editor, where its hint has the whole width.
    window->resize(1000, 800);
    desk->install(document::Opus().checked());
    settle();
    ASSERT_EQ(desk->error(), "");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QQuickItem* screen = find("studioView3");
    // The panel is looked up among the QObject children, because a dialog is not an item and
    // search() would not meet it in the visual tree.
    auto* panel = screen->findChild<QObject*>(QStringLiteral("exportFile3.panel"));
    ASSERT_TRUE(panel);
    const auto visibleText = [&](const QString& text) {
        std::vector<QQuickItem*> all;
        searchAll(window->contentItem(), QString(), all);
        for (QQuickItem* i : all)
            if (i->isVisible() && i->property("text").toString() == text) return true;
        return false;
    };
    // An ASSERT inside a lambda returns from the lambda alone. The calls below are wrapped in
    // ASSERT_NO_FATAL_FAILURE so that a failed step also ends the test.
    const auto saveAs = [&](const QString& typed) {
        view->perform(QStringLiteral("export:musicxml"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel->property("visible").toBool(); }, quillmar::testing::patience));
        settle(300);
        // The person goes to the folder in the panel, then types over the proposed name.
        panel->setProperty("currentFolder", QUrl::fromLocalFile(folder.path()));
        settle();
        QQuickItem* field = find("fileNameTextField");
        ASSERT_TRUE(field);
        // The proposal joins the project's English title and the export's name, then adds the
        // extension.
        EXPECT_EQ(field->property("text").toString(), "Untitled-musicxml.musicxml");
        EXPECT_TRUE(panel->property("nameFilters").toStringList().value(0).startsWith("MusicXML (*.musicxml"));
        click(window, field);
        // Selects and deletes the proposed name, or the typed text would be added to it.
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_Backspace);
        // Sends each character as the event's text with an unknown key, so the field receives it
        // without a mapping from character to key code.
        for (QChar c : typed) QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, QString(c), Qt::NoModifier);
        shoot(window, QStringLiteral("export-panel-typed"));
        QTest::keyClick(window, Qt::Key_Return);
        settle();
    };

    ASSERT_NO_FATAL_FAILURE(saveAs(QStringLiteral("Evening")));
    const QString written = folder.filePath(QStringLiteral("Evening.musicxml"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(written); }, quillmar::testing::patience));
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray xml = file.readAll();
    EXPECT_TRUE(xml.contains("<part-name>Grand Piano</part-name>"));
    // The instrument's Chinese name must not appear: the language of the contents follows the
    // studio, as the English part name above shows.
    EXPECT_FALSE(xml.contains("钢琴"));
    EXPECT_FALSE(desk->saving());
    EXPECT_EQ(desk->errorValue().toStdString(), "");
    EXPECT_TRUE(QTest::qWaitFor([&] { return visibleText(QStringLiteral("Exported Evening.musicxml")); }, quillmar::testing::patience))
        << desk->hintValue().toStdString();
    shoot(window, QStringLiteral("export-typed-name-footer"));

    ASSERT_NO_FATAL_FAILURE(saveAs(QStringLiteral("gone/Evening")));
    auto* alert = screen->findChild<QObject*>(QStringLiteral("studio.error"));
    ASSERT_TRUE(alert);
    ASSERT_TRUE(QTest::qWaitFor([&] { return alert->property("visible").toBool(); }, quillmar::testing::patience));
    // The message has to name the missing folder, and the check after it makes sure that the
    // failed export did not create that folder.
    EXPECT_NE(desk->errorValue().indexOf(QStringLiteral("gone")), -1) << desk->errorValue().toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("gone"))));
    // Its OK is the skin's own button, not the toolkit's plain one.
    QQuickItem* top = window->contentItem();
    while (top->parentItem()) top = top->parentItem();
    // Searched from the topmost visual parent, so the button is found wherever the alert has been
    // placed in the window.
    QQuickItem* ok = search(top, QStringLiteral("studio.error.ok"));
    ASSERT_TRUE(ok) << "the alert has no OK";
    EXPECT_FALSE(ok->inherits("QQuickButton"));
    // Closes the alert before the fixture tears the window down.
    QMetaObject::invokeMethod(alert, "close");
    settle();
}
