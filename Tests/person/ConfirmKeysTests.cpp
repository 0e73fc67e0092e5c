// The keys every desktop program has taught a person, in each language: Return in a one-field naming
// sheet does what its OK does and Escape leaves the name as it was (the track name, the stage's chord
// card, the companion's preset name); the save panel of an export opens with its name selected in the
// field, so the typed name is the file written; a bar menu closed with Escape or on an entry chosen with
// Return opens again on the next single click; and Escape leaves the duet as its Close does.
#include "Companion.h"
#include "Person.h"

#include "frame/Language.h"
#include "performance/ClassicSong.h"
#include "platform/defaults/Defaults.h"
#include "routing/LoopPresets3.h"
#include "stage/Studio.h"
#include "support/Tools.h"

using namespace quillmar;
using namespace quillmar::person;

namespace {

// Each test starts the studio afresh, opens a sheet, menu or popover by its control, sends keys,
// and then checks both that the thing closed and what the model holds. The helpers here find menus
// and popups and open the track's name sheet and the desk. Those that return nothing use ASSERT,
// which on failure leaves the helper and not the test, so a test that cannot go on without them
// looks at HasFatalFailure() next.
class KeysByHand : public InEachLook<Person> {
protected:
    // Looks through the items by type and by displayed text, so the caller passes the title in the
    // language of the running look. Returns null when no heading on the bar carries that title.
    QQuickItem* barHeading(const QString& title) const {
        for (QQuickItem* item : findAll(QString()))
            if (item->inherits("QQuickMenuBarItem") && item->property("text").toString() == title) return item;
        return nullptr;
    }
    // Reads the state from the menu object that the heading holds, not from the heading itself, so
    // the same heading pointer can be asked again after each key or click. A heading without a
    // menu counts as closed.
    static bool menuShown(QQuickItem* heading) {
        auto* menu = heading->property("menu").value<QObject*>();
        return menu && menu->property("visible").toBool();
    }
    // The track menu's Rename, from the toolbar or from its overflow where the toolbar has no Track.
    void openTrackRename() {
        QQuickItem* menu = find(QStringLiteral("studio.trackMenu"));
        click(menu ? menu : waitForItem(QStringLiteral("studio.overflow")));
        QQuickItem* rename = entry(QStringLiteral("rename"));
        ASSERT_TRUE(rename) << "the track menu offers no Rename track";
        settle(400);
        // The entry is looked up again after the pause and not reused from above, so the click
        // goes to the item the menu holds once it has come to rest.
        click(entry(QStringLiteral("rename")));
        ASSERT_TRUE(waitForItem(QStringLiteral("studio.rename.field"))) << "Rename track shows no name sheet";
        settle(400);
    }
    // The stored name of the part at the desk's index, not the name as a label shows it. An index
    // outside the list gives an empty string: with two parts, -1 and 2 both give "", while 1 gives
    // the second part's name.
    std::string focusedName() const {
        const auto parts = project().parts;
        const int index = desk()->index();
        return index >= 0 && index < static_cast<int>(parts->size()) ? (*parts)[static_cast<std::size_t>(index)].name
                                                                    : std::string();
    }
    // The cast gives null when the app's studio is not a stage::Studio, which is why the tests
    // assert the result before they use it.
    stage::Studio* stageModel() { return dynamic_cast<stage::Studio*>(app().studio()); }
    // The performance desk, its song panel in its timeline mode.
    void openStage() {
        click(QStringLiteral("studio.instruments"));
        ASSERT_TRUE(waitForItem(QStringLiteral("stageLayer"))) << "no performance desk";
        settle(1000);
        // The timeline's button may be absent in the layout the desk starts in. The layout button
        // is then pressed first to bring it up; pressing it when the mode button is already there
        // would switch the layout away.
        if (!find(QStringLiteral("stage.mode.1"))) click(QStringLiteral("stage.layout"));
        click(QStringLiteral("stage.mode.1"));
        ASSERT_TRUE(waitForItem(QStringLiteral("controls.chord"))) << "the timeline shows no Chord";
        settle(300);
    }
    // Whether a popup of that name shows in any window of the studio. The name is the popup's, not its
    // item's: the overlay holds the item, whose content the popup owns.
    static bool open(const QString& name) {
        // Goes over the top-level windows and not just the main one, so a popup is found whichever
        // window holds it. Hidden windows and windows that are not Qt Quick ones are passed over.
        for (QWindow* w : QGuiApplication::topLevelWindows()) {
            auto* quick = qobject_cast<QQuickWindow*>(w);
            if (!quick || !quick->isVisible()) continue;
            // Climbs to the topmost item because the overlay is searched for among the root's
            // direct children. From an item further down it would be missed.
            QQuickItem* root = quick->contentItem();
            while (root && root->parentItem()) root = root->parentItem();
            for (QQuickItem* layer : root ? root->childItems() : QList<QQuickItem*>())
                for (QQuickItem* item : layer->inherits("QQuickOverlay") ? layer->childItems() : QList<QQuickItem*>()) {
                    // A popup's item can stay in the overlay after closing, so an invisible one
                    // must not count as open.
                    if (!item->isVisible()) continue;
                    // Starts at the item's content and walks up the QObject parents to the nearest
                    // popup. The walk stops there whether or not the name fits, so content inside
                    // a popup nested in another is credited to the inner one and not to the outer.
                    for (QObject* o = item->property("contentItem").value<QObject*>(); o; o = o->parent())
                        if (o->inherits("QQuickPopup")) {
                            if (o->objectName() == name) return true;
                            break;
                        }
                }
        }
        return false;
    }
    // Opens a popover by its button; Escape closes it, and the next click on the button opens it again.
    void escapeCloses(const QString& button, const QString& name) {
        SCOPED_TRACE(name.toStdString());
        QQuickItem* opener = waitForItem(button);
        ASSERT_TRUE(opener) << "no " << button.toStdString();
        click(opener);
        // The result is kept and asserted after the picture is taken, so a popover that fails to
        // open still leaves a picture of what was on screen.
        const bool opened = waitFor([&] { return open(name); });
        settle(300);
        shot(name.toStdString() + "-open");
        ASSERT_TRUE(opened) << "the button opens no popover";
        key(QStringLiteral("Escape"));
        EXPECT_TRUE(waitFor([&] { return !open(name); })) << "Escape leaves the popover open";
        settle(300);
        // A single click, a little off the centre where the first one landed. A button that still
        // took its popover for open would spend this click on closing it, and the wait below would
        // run out.
        click(opener, 0.45, 0.5);
        EXPECT_TRUE(waitFor([&] { return open(name); }, 3000)) << "after Escape one click does not open the popover";
        // Closes the popover once more, so the caller can go on to another button without one
        // lying over the window.
        key(QStringLiteral("Escape"));
        EXPECT_TRUE(waitFor([&] { return !open(name); }));
        settle(300);
    }
};

}  // namespace

// The two halves build on each other: the first stores "Melody", and the second types "Other" and
// expects "Melody" still to be there. The second half therefore needs the first to have worked.
TEST_P(KeysByHand, ReturnNamesATrackAndEscapeLeavesTheName) {
    startStudio();
    openTrackRename();
    QQuickItem* field = find(QStringLiteral("studio.rename.field"));
    ASSERT_TRUE(typeInto(field, QStringLiteral("Melody")));
    shot("track-name-typed");
    key(QStringLiteral("Return"));
    EXPECT_TRUE(waitFor([&] { return !find(QStringLiteral("studio.rename")); })) << "Return leaves the name sheet open";
    EXPECT_TRUE(waitFor([&] { return focusedName() == "Melody"; })) << "Return does not name the track: " << focusedName();

    openTrackRename();
    ASSERT_TRUE(typeInto(find(QStringLiteral("studio.rename.field")), QStringLiteral("Other")));
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitFor([&] { return !find(QStringLiteral("studio.rename")); })) << "Escape leaves the name sheet open";
    // The sheet can be gone before a rename would reach the project. The pause gives a wrong
    // rename time to show, since the comparison after it reads the name just once.
    settle(300);
    EXPECT_EQ(focusedName(), "Melody") << "Escape renamed the track";
}

TEST_P(KeysByHand, TheExportPanelTakesTheTypedNameAndReturn) {
    startStudio();
    const auto home = std::filesystem::path(std::getenv("HOME"));
    const auto typed = home / "typed.mid";
    std::error_code ignored;
    // A typed.mid left in the home folder by an earlier run would satisfy the check below without
    // any export. The error_code form keeps a failed removal from throwing.
    std::filesystem::remove(typed, ignored);
    choose(QStringLiteral("studio.export"), QStringLiteral("export:mid"));
    QQuickItem* save = labelled(t("保存", "Save"), 2 * patience);
    ASSERT_TRUE(save) << "the MIDI export shows no save panel";
    settle(600);
    shot("panel-open");
    // No click into the panel: the keys go to its name field, and the proposed name goes as they come.
    type(QStringLiteral("typed"));
    shot("panel-typed");
    key(QStringLiteral("Return"));
    // A file can exist before its contents are written, so the wait also asks for a size above
    // zero. The size is read after the existence check has passed, because file_size throws for a
    // missing file.
    EXPECT_TRUE(waitFor([&] { return std::filesystem::exists(typed) && std::filesystem::file_size(typed) > 0; }, 2 * patience))
        << "Return after typing a name writes no " << typed;
    shot("panel-saved");
    std::filesystem::remove(typed, ignored);
}

TEST_P(KeysByHand, ABarMenuOpensOnTheFirstClickAfterEscapeOrReturn) {
    startStudio();
    QQuickItem* edit = barHeading(t("编辑", "Edit"));
    ASSERT_TRUE(edit) << "no Edit menu on the bar";
    click(edit);
    ASSERT_TRUE(waitFor([&] { return menuShown(edit); })) << "the Edit menu does not open";
    settle(400);
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(waitFor([&] { return !menuShown(edit); })) << "Escape leaves the Edit menu open";
    settle(400);
    // A little beside the first click: xdotool's synced move waits long for a pointer already in place.
    click(edit, 0.4, 0.5);
    EXPECT_TRUE(waitFor([&] { return menuShown(edit); }, 3000)) << "after Escape one click does not open the Edit menu";
    shot("edit-after-escape");
    key(QStringLiteral("Escape"));
    // The Edit menu has to be closed before the next heading is clicked; otherwise that click
    // would meet an open menu and test something else.
    ASSERT_TRUE(waitFor([&] { return !menuShown(edit); }));

    // An entry chosen with the keys: the studio menu's All tools…, its first entry.
    QQuickItem* studio = barHeading(t("制作台", "Studio"));
    ASSERT_TRUE(studio) << "no studio menu on the bar";
    settle(400);
    click(studio);
    // Waits for the entry itself and not just for the menu, since the Down key that follows needs
    // the entry there to land on.
    ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("studioMenu.allTools")) != nullptr; })) << "the studio menu does not open";
    settle(500);
    key(QStringLiteral("Down"));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitForItem(QStringLiteral("toolDirectory3"))) << "Return on All tools… shows no directory";
    key(QStringLiteral("Escape"));
    // The directory must be gone before the heading is clicked again, so that the click reaches
    // the bar and tests the menu, not the directory.
    ASSERT_TRUE(waitFor([&] { return !find(QStringLiteral("toolDirectory3")); }));
    settle(400);
    click(studio, 0.4, 0.5);
    EXPECT_TRUE(waitFor([&] { return menuShown(studio); }, 3000)) << "after an entry chosen with Return one click does not open the menu";
    shot("studio-after-return");
    key(QStringLiteral("Escape"));
}

TEST_P(KeysByHand, ReturnMarksTheChordAndEscapeLeavesIt) {
    startStudio();
    openStage();
    ASSERT_FALSE(HasFatalFailure());
    click(QStringLiteral("controls.chord"));
    QQuickItem* field = waitForItem(QStringLiteral("text.field"));
    ASSERT_TRUE(field) << "Chord shows no card";
    stage::Studio* stage = stageModel();
    ASSERT_TRUE(stage);
    // The bar is read before anything is typed and kept, so both halves look at the same place in
    // the chord list.
    const auto bar = static_cast<std::size_t>(stage->bar());
    ASSERT_TRUE(typeInto(field, QStringLiteral("Am7")));
    shot("chord-typed");
    key(QStringLiteral("Return"));
    EXPECT_TRUE(waitFor([&] { return stage->sheet().empty(); })) << "Return leaves the chord card open";
    // The chord list may be shorter than the song's bars, so the index is checked before the read
    // at each try: at bar 4 the list needs five entries before the comparison runs.
    EXPECT_TRUE(waitFor([&] { return bar < stage->song().chords.size() && stage->song().chords[bar] == "Am7"; }))
        << "Return does not mark the chord";

    click(QStringLiteral("controls.chord"));
    ASSERT_TRUE(typeInto(waitForItem(QStringLiteral("text.field")), QStringLiteral("G")));
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitFor([&] { return stage->sheet().empty(); })) << "Escape leaves the chord card open";
    EXPECT_EQ(stage->song().chords[bar], "Am7") << "Escape changed the chord";
}

TEST_P(KeysByHand, EscapeLeavesTheDuetAskingToSaveAsItsCloseDoes) {
    startStudio();
    // There are two ways in. With `invited` set and the welcome shown, its button opens the duet
    // directly; otherwise the way goes through the tool directory and the learning centre. The
    // second call passes false because it comes after the duet has been opened and left once.
    const auto openDuet = [&](bool invited) {
        // A new user's way in: the invitation over the first piece opens the duet itself.
        if (invited && find(QStringLiteral("welcome.duet"))) {
            click(QStringLiteral("welcome.duet"));
            ASSERT_TRUE(waitForItem(QStringLiteral("DuetView3"))) << "the invitation opens no duet";
            settle(600);
            return;
        }
        key(QStringLiteral("ctrl+k"));
        ASSERT_TRUE(waitForItem(QStringLiteral("toolDirectory3"))) << "Ctrl+K shows no tool directory";
        QQuickItem* cell = waitForItem(QStringLiteral("tool.learn"));
        ASSERT_TRUE(cell) << "the directory does not list the learning centre";
        // The cell can lie below the visible part of the directory, so it is scrolled into view
        // before the click; a click at a spot outside the view would miss it.
        ASSERT_TRUE(reveal(cell, find(QStringLiteral("tools.scroll"))));
        click(cell);
        ASSERT_TRUE(waitForItem(QStringLiteral("LearningPath3"))) << "no learning centre";
        settle(500);
        click(QStringLiteral("learn.duet"));
        ASSERT_TRUE(waitForItem(QStringLiteral("DuetView3"))) << "the duet page does not open";
        settle(600);
    };
    // Nothing chosen yet: Escape leaves at once.
    openDuet(true);
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitFor([&] { return !find(QStringLiteral("LearningPath3")); })) << "Escape does not leave an untouched duet";
    shot("duet-untouched-escape");
    // If Escape failed, the expectation above has already recorded it. Closing by the button then
    // lets the second half start from the same state and report its own result.
    if (find(QStringLiteral("LearningPath3"))) click(QStringLiteral("learn.close"));
    ASSERT_TRUE(waitFor([&] { return !find(QStringLiteral("LearningPath3")); }));

    // A beat chosen: Escape asks first, as Close does.
    openDuet(false);
    click(QStringLiteral("duet.pick.65"));
    settle(400);
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitForItem(QStringLiteral("learn.unsaved.discard"), 3000)) << "Escape in the duet does not ask to save";
    shot("duet-escape");
    // Discard answers the question, so the centre can close; the next check shows that the
    // question does not hold the person inside.
    click(QStringLiteral("learn.unsaved.discard"));
    EXPECT_TRUE(waitFor([&] { return !find(QStringLiteral("LearningPath3")); })) << "the centre stays after Discard";
}

TEST_P(KeysByHand, TheOneTextCardsTakeTheKeysAsTheyOpen) {
    startStudio();
    openStage();
    ASSERT_FALSE(HasFatalFailure());
    stage::Studio* stage = stageModel();
    ASSERT_TRUE(stage);
    // Each card by the control a person presses, typed into without a click.
    for (const char* opener : {"controls.chord", "controls.section", "stage.songTitle", "stage.tempo"}) {
        SCOPED_TRACE(opener);
        click(QString::fromLatin1(opener));
        QQuickItem* field = waitForItem(QStringLiteral("text.field"));
        ASSERT_TRUE(field) << "no card";
        EXPECT_TRUE(waitFor([&] { return field->hasActiveFocus(); })) << "the card's field does not take the keys";
        const QString before = field->property("text").toString();
        // End puts the cursor after the text and drops any selection, so the typed digit is added
        // and does not replace the text. A field holding 120 must then hold 1207.
        key(QStringLiteral("End"));
        type(QStringLiteral("7"));
        EXPECT_TRUE(waitFor([&] { return field->property("text").toString() == before + QStringLiteral("7"); }))
            << "the keys go nowhere: the field holds \"" << field->property("text").toString().toStdString() << "\"";
        shot(std::string("typed-") + opener);
        key(QStringLiteral("Escape"));
        ASSERT_TRUE(waitFor([&] { return stage->sheet().empty(); })) << "Escape leaves the card open";
        settle(300);
    }
}

TEST_P(KeysByHand, EscapeClosesTheDetailsPopovers) {
    startStudio();
    // The dock header's details.
    escapeCloses(QStringLiteral("studio.details"), QStringLiteral("studio.detailsPopover"));
    // A slim mixer strip's details, on the dock's mixer tab.
    if (!find(QStringLiteral("studio.tab.2"))) {
        click(QStringLiteral("studio.tabs.more"));
        ASSERT_TRUE(entry(QStringLiteral("2"))) << "the dock offers no mixer";
        settle(300);
        click(entry(QStringLiteral("2")));
    } else {
        click(QStringLiteral("studio.tab.2"));
    }
    ASSERT_TRUE(waitForItem(QStringLiteral("mixer.details.0"))) << "the mixer shows no slim strip's Details";
    settle(500);
    escapeCloses(QStringLiteral("mixer.details.0"), QStringLiteral("mixer.popover.0"));
}

TEST_P(KeysByHand, EscapeClosesTheDesksMorePopover) {
    startStudio();
    click(QStringLiteral("studio.instruments"));
    ASSERT_TRUE(waitForItem(QStringLiteral("stageLayer"))) << "no performance desk";
    settle(1000);
    // The piano, whose toolbar keeps its options behind More on a desk of this width.
    click(QStringLiteral("stage.track"));
    QQuickItem* piano = waitForItem(QStringLiteral("stage.track.0"));
    ASSERT_TRUE(piano) << "no piano in the track menu";
    click(piano);
    ASSERT_TRUE(waitForItem(QStringLiteral("pianoMore"))) << "the piano's toolbar shows no More";
    settle(500);
    escapeCloses(QStringLiteral("pianoMore"), QStringLiteral("optionsPopover"));
}

TEST_P(KeysByHand, ReturnCapturesTheCueAsItsButtonDoes) {
    startStudio();
    click(QStringLiteral("studio.instruments"));
    ASSERT_TRUE(waitForItem(QStringLiteral("stageLayer"))) << "no performance desk";
    settle(1000);
    ASSERT_TRUE(showGuitarBoard());
    click(QStringLiteral("scenes"));
    QQuickItem* field = waitForItem(QStringLiteral("cueName"));
    ASSERT_TRUE(field) << "the pedalboard opens no cue sheet";
    stage::Studio* stage = stageModel();
    ASSERT_TRUE(stage);
    settle(500);
    // The song may already hold cues, so the count before typing is the base: with three cues,
    // Return must bring the count to four. The name is checked separately below, since a cue could
    // be captured under a name other than the typed one.
    const auto cues = stage->song().scenes.size();
    ASSERT_TRUE(typeInto(field, QStringLiteral("Solo")));
    key(QStringLiteral("Return"));
    EXPECT_TRUE(waitFor([&] { return stage->song().scenes.size() == cues + 1; })) << "Return captures no cue";
    const auto named = [&] {
        for (const auto& cue : stage->song().scenes)
            if (cue.name == "Solo") return true;
        return false;
    };
    EXPECT_TRUE(named()) << "the captured cue is not named as typed";
    shot("cue-captured");
}

TEST_P(KeysByHand, EscapeLeavesEarPracticeAsItLeavesTheLearningCentre) {
    startStudio();
    key(QStringLiteral("ctrl+k"));
    ASSERT_TRUE(waitForItem(QStringLiteral("toolDirectory3"))) << "Ctrl+K shows no tool directory";
    QQuickItem* cell = waitForItem(QStringLiteral("tool.earPractice"));
    ASSERT_TRUE(cell) << "the directory does not list ear practice";
    ASSERT_TRUE(reveal(cell, find(QStringLiteral("tools.scroll"))));
    click(cell);
    ASSERT_TRUE(waitForItem(QStringLiteral("practice.panel"))) << "no practice panel";
    settle(800);
    shot("practice");
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitFor([&] { return !find(QStringLiteral("practice.panel")); })) << "Escape leaves ear practice open";
    shot("practice-left");
}

// The naming fields start on the name as the window shows it (in English a stored Chinese name by its
// label); OK on it as it came keeps the stored name, and a changed one is stored as typed.
TEST_P(KeysByHand, TheNamingFieldsStartOnTheNameAsShown) {
    startStudio();
    const bool english = GetParam().english;
    // Turns a stored name into the text the window should show in this look's language, for
    // comparison with the field. The stored name itself is what must survive an unchanged OK.
    const auto shown = [&](const std::string& stored) { return QString::fromStdString(frame::label(stored, english)); };
    // Presses Return on whatever the sheet's field holds, waits for the sheet to go, and pauses so
    // that a late store shows in the check that follows. It is also used further down after a new
    // title has been typed.
    const auto confirmUnchanged = [&](const QString& sheet) {
        key(QStringLiteral("Return"));
        ASSERT_TRUE(waitFor([&] { return !find(sheet); })) << "Return leaves the sheet open";
        settle(300);
    };

    const std::string track = focusedName();
    if (english) {
        // Guards the test itself: if the English label equalled the stored name, storing the label
        // by mistake would look the same as keeping the name, and the check after OK would prove
        // nothing.
        ASSERT_NE(shown(track).toStdString(), track) << "the focused track's name has no English label";
    }
    openTrackRename();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(find(QStringLiteral("studio.rename.field"))->property("text").toString(), shown(track));
    shot("track-name");
    confirmUnchanged(QStringLiteral("studio.rename"));
    EXPECT_EQ(focusedName(), track) << "OK on the name as shown changed the stored name";

    const std::string title = project().title;
    if (english) {
        ASSERT_NE(shown(title).toStdString(), title) << "the project's title has no English label";
    }
    choose(QStringLiteral("studio.project"), QStringLiteral("project:rename"));
    QQuickItem* field = waitForItem(QStringLiteral("studio.rename.field"));
    ASSERT_TRUE(field) << "Rename project shows no name sheet";
    settle(400);
    EXPECT_EQ(field->property("text").toString(), shown(title));
    shot("project-name");
    confirmUnchanged(QStringLiteral("studio.rename"));
    EXPECT_EQ(project().title, title) << "OK on the title as shown changed the stored title";
    choose(QStringLiteral("studio.project"), QStringLiteral("project:rename"));
    ASSERT_TRUE(typeInto(waitForItem(QStringLiteral("studio.rename.field")), QStringLiteral("Night Song")));
    confirmUnchanged(QStringLiteral("studio.rename"));
    EXPECT_EQ(project().title, "Night Song") << "a typed title is not stored as typed";

    openStage();
    ASSERT_FALSE(HasFatalFailure());
    stage::Studio* stage = stageModel();
    ASSERT_TRUE(stage);
    // A song named as the classical song is, in Chinese with English labels.
    Song named = stage->song();
    const std::size_t section = performance::classic::sectionAt(named, stage->bar());
    // The section index is used to write into the copied song below, so it must lie inside the
    // list: with three sections, 2 passes and 3 stops the test.
    ASSERT_LT(section, named.sections.size()) << "the stage's bar lies in no section";
    named.title = "庭院小夜曲";
    named.sections[section] = "呈示";
    stage->setSong(named);
    settle(300);
    // Read back from the stage after setSong, so the later comparisons are against what the stage
    // really holds and not against the local copy that was handed in.
    const Song song = stage->song();
    if (english) {
        ASSERT_NE(stage->sectionName(section), song.sections[section]) << "the section's name has no English label";
    }
    click(QStringLiteral("controls.section"));
    field = waitForItem(QStringLiteral("text.field"));
    ASSERT_TRUE(field) << "Section shows no card";
    EXPECT_EQ(field->property("text").toString().toStdString(), stage->sectionName(section));
    shot("section-name");
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitFor([&] { return stage->sheet().empty(); })) << "Return leaves the section card open";
    // Compares the whole list of sections, so a changed name in any other section fails the test
    // too.
    EXPECT_EQ(stage->song().sections, song.sections) << "OK on the section as shown changed the stored name";

    if (english) {
        ASSERT_NE(shown(song.title).toStdString(), song.title) << "the stage song's title has no English label";
    }
    click(QStringLiteral("stage.songTitle"));
    field = waitForItem(QStringLiteral("text.field"));
    ASSERT_TRUE(field) << "the title shows no card";
    EXPECT_EQ(field->property("text").toString(), shown(song.title));
    shot("stage-title");
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitFor([&] { return stage->sheet().empty(); })) << "Return leaves the title card open";
    EXPECT_EQ(stage->song().title, song.title) << "OK on the title as shown changed the stored title";
}

INSTANTIATE_TEST_SUITE_P(Looks, KeysByHand, ::testing::ValuesIn(quillmar::testing::looks), lookName);

namespace {

// Runs the same looks over the companion's window, whose items are found with shown and waitShown
// and pressed with press, where the studio's tests use find and click.
class CompanionKeys : public InEachLook<CompanionHands> {};

}  // namespace

TEST_P(CompanionKeys, ReturnSavesThePresetAndEscapeSavesNone) {
    std::error_code ignored;
    // Starts without a preset file, so that the file's existence later on is proof that Return
    // saved it.
    std::filesystem::remove(routing::LoopPresets3::file(), ignored);
    open();
    press(waitShown(QStringLiteral("audio.more")));
    press(waitShown(QStringLiteral("audio.addBus")));
    ASSERT_TRUE(waitShown(QStringLiteral("LoopCanvas3")));

    const auto saveAs = [&] {
        press(waitShown(QStringLiteral("audio.more")));
        QQuickItem* presets = nullptr;
        waitFor([&] {
            std::vector<QQuickItem*> all;
            shownAll(QString(), all);
            // The Presets heading is recognised by the object name of the submenu it opens, not by
            // its own text, which makes the search the same in each language.
            for (QQuickItem* item : all)
                if (auto* sub = item->property("subMenu").value<QObject*>(); sub && sub->objectName() == QStringLiteral("audio.presets"))
                    presets = item;
            return presets != nullptr;
        });
        ASSERT_TRUE(presets) << "no Presets in the menu";
        settle(400);
        press(presets);
        settle(400);
        press(waitShown(QStringLiteral("audio.savePreset")));
        ASSERT_TRUE(waitShown(QStringLiteral("audio.saveName"))) << "Save as… shows no name sheet";
        settle(400);
    };
    saveAs();
    ASSERT_TRUE(typeInto(shown(QStringLiteral("audio.saveName")), QStringLiteral("Podcast")));
    shot("preset-typed");
    key(QStringLiteral("Return"));
    EXPECT_TRUE(waitFor([&] { return !shown(QStringLiteral("audio.savePrompt")); })) << "Return leaves the sheet open";
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(routing::LoopPresets3::file()); })) << "Return saves no preset";
    EXPECT_NE(quillmar::testing::readAll(routing::LoopPresets3::file()).find("Podcast"), std::string::npos);

    saveAs();
    ASSERT_TRUE(typeInto(shown(QStringLiteral("audio.saveName")), QStringLiteral("Radio")));
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitFor([&] { return !shown(QStringLiteral("audio.savePrompt")); })) << "Escape leaves the sheet open";
    // Gives a save set off by Escape time to reach the disk before the file is read. The file
    // still holds "Podcast" from the first half, so the missing "Radio" is read from a real preset
    // file.
    settle(500);
    EXPECT_EQ(quillmar::testing::readAll(routing::LoopPresets3::file()).find("Radio"), std::string::npos)
        << "Escape saved the preset";
    std::filesystem::remove(routing::LoopPresets3::file(), ignored);
}

INSTANTIATE_TEST_SUITE_P(Looks, CompanionKeys, ::testing::ValuesIn(quillmar::testing::looks), lookName);
