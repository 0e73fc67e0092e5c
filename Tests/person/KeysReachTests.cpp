// Keys reach what the person looks at. While a view covers the studio (the pattern workspace, the
// blueprint, the learning centre, AI Arrange) the studio's shortcuts leave the studio behind it alone;
// in the pattern workspace a click below the code puts the caret in the editor, Space types there, and
// the workspace stays opaque while the studio's song plays behind it. A note chosen in the note editor
// goes with Delete or Backspace, and one undo brings it back.
#include "Person.h"

using namespace quillmar;
using namespace quillmar::person;

namespace {

class KeysReachByHand : public InEachLook<Person> {
protected:
    bool sounding() const { return desk() && (desk()->playing() || desk()->presentation().rendering()); }
    QString sheet() const { return desk() ? desk()->property("sheet").toString() : QString(); }
};

// How much of `item` reaches the screen: its own opacity and every parent's, multiplied.
double shownOpacity(const QQuickItem* item) {
    double opacity = 1;
    for (; item; item = item->parentItem()) opacity *= item->opacity();
    return opacity;
}

struct Cover {
    const char* tool;
    const char* sheet;
};

// Each view that covers the studio: the tool that opens it and the sheet the desk then shows.
constexpr Cover covers[] = {
    {"strudel", "strudel"}, {"blueprint", "rig"}, {"learn", "learn"}, {"arrange", "assistant"}};

// The studio's own shortcuts: the transport, the editor area's fold and size, the learning centre.
constexpr const char* studioKeys[] = {"space", "ctrl+e", "ctrl+shift+e", "ctrl+shift+l"};

}  // namespace

TEST_P(KeysReachByHand, TheStudiosShortcutsLeaveTheStudioAloneUnderACoveringView) {
    startStudio();
    QObject* studio = view();
    ASSERT_TRUE(studio);
    const bool folded = studio->property("folded").toBool();
    for (const Cover& cover : covers) {
        SCOPED_TRACE(cover.tool);
        ASSERT_NO_FATAL_FAILURE(openTool(QString::fromLatin1(cover.tool)));
        ASSERT_TRUE(waitFor([&] { return sheet() == QLatin1String(cover.sheet); }))
            << "the desk shows \"" << sheet().toStdString() << "\"";
        settle(600);
        for (const char* keys : studioKeys) {
            SCOPED_TRACE(keys);
            const bool wasFolded = studio->property("folded").toBool();
            const bool wasMaximized = studio->property("maximized").toBool();
            key(QString::fromLatin1(keys));
            settle(300);
            EXPECT_FALSE(sounding()) << "the studio's song starts behind the view";
            EXPECT_EQ(sheet(), QLatin1String(cover.sheet)) << "the view gave way";
            EXPECT_EQ(studio->property("folded").toBool(), wasFolded) << "the editor area folded behind the view";
            EXPECT_EQ(studio->property("maximized").toBool(), wasMaximized) << "the editor area grew behind the view";
            if (sounding()) desk()->stop();
            if (sheet() != QLatin1String(cover.sheet)) break;
        }
        shot(cover.tool);
        key(QStringLiteral("Escape"));
        if (!waitFor([&] { return sheet().isEmpty(); })) {
            QMetaObject::invokeMethod(studio, "closeSheet");
            ASSERT_TRUE(waitFor([&] { return sheet().isEmpty(); }));
        }
        settle(400);
    }
    // Back in the arrangement the same keys act on the studio again.
    key(QStringLiteral("ctrl+e"));
    EXPECT_TRUE(waitFor([&] { return studio->property("folded").toBool() != folded; })) << "Ctrl+E folds nothing";
    key(QStringLiteral("space"));
    EXPECT_TRUE(waitFor([&] { return sounding(); })) << "Space does not play";
    shot("arrangement");
    if (sounding()) desk()->stop();
}

TEST_P(KeysReachByHand, SpaceAndAClickBelowTheCodeStayInThePatternWorkspace) {
    startStudio();
    ASSERT_NO_FATAL_FAILURE(openTool(QStringLiteral("strudel")));
    QQuickItem* workspace = waitForItem(QStringLiteral("StrudelPanel3"));
    ASSERT_TRUE(workspace);
    QObject* panel = workspace->property("panel").value<QObject*>();
    ASSERT_TRUE(panel);
    QQuickItem* editor = waitForItem(QStringLiteral("strudel.editor"));
    QQuickItem* scroll = find(QStringLiteral("strudel.scroll"));
    ASSERT_TRUE(editor && scroll);
    settle(600);
    const QString code = panel->property("code").toString();
    // The draft's text ends well above the bottom of the code area.
    ASSERT_LT(editor->property("contentHeight").toDouble() + 60, scroll->height());

    // Space in the workspace, before anything in it was clicked: nothing in the studio behind it.
    key(QStringLiteral("space"));
    settle(400);
    EXPECT_FALSE(sounding()) << "Space starts the studio's song behind the workspace";
    if (sounding()) desk()->stop();

    // The empty part of the code area, below the last line, to the right.
    click(scroll, 0.9, 0.9);
    EXPECT_TRUE(waitFor([&] { return editor->hasActiveFocus(); })) << "a click below the text leaves the editor without the caret";
    EXPECT_EQ(editor->property("cursorPosition").toInt(), editor->property("length").toInt())
        << "the caret is not at the end of the text";
    key(QStringLiteral("space"));
    type(QStringLiteral("//x"));
    EXPECT_TRUE(waitFor([&] { return panel->property("code").toString() == code + QStringLiteral(" //x"); }))
        << "the editor holds \"" << panel->property("code").toString().toStdString() << "\"";
    EXPECT_FALSE(sounding()) << "Space in the code starts the studio's song";
    shot("typed");
    if (sounding()) desk()->stop();

    // The studio's song started from outside the window (the live control) while the workspace shows:
    // the workspace stays opaque all along.
    desk()->bounceKind(QStringLiteral("play"));
    ASSERT_TRUE(waitFor([&] { return desk()->playing(); }, 2 * patience)) << "the studio's song does not play";
    double least = 1;
    for (int i = 0; i < 20 && desk()->playing(); ++i) {
        least = std::min(least, shownOpacity(workspace));
        settle(100);
    }
    EXPECT_TRUE(desk()->playing()) << "the song ended before the workspace was looked at";
    EXPECT_GE(least, 0.999) << "the studio shows through the workspace";
    shot("playing-behind");
    desk()->stop();
}

TEST_P(KeysReachByHand, DeleteAndBackspaceRemoveTheChosenNoteInOneUndoStep) {
    startStudio();
    QQuickItem* canvas = blankWithATrack(t("键盘", "Keys"));
    ASSERT_TRUE(canvas);

    click(canvas, 0.3, 0.3);
    ASSERT_TRUE(waitFor([&] { return project().noteCount() == 1; })) << "a tap adds no note";
    const auto notes = *project().parts->back().notes;
    for (const char* keys : {"Delete", "BackSpace"}) {
        SCOPED_TRACE(keys);
        // A tap on the note chooses it: its details show the inspector's delete button.
        click(canvas, 0.3, 0.3);
        ASSERT_TRUE(waitForItem(QStringLiteral("deleteNote"))) << "the tapped note is not chosen";
        ASSERT_EQ(project().noteCount(), 1);
        shot(std::string(keys) + "-chosen");
        key(QString::fromLatin1(keys));
        EXPECT_TRUE(waitFor([&] { return project().noteCount() == 0; })) << "the key leaves the chosen note";
        EXPECT_TRUE(waitFor([&] { return !find(QStringLiteral("deleteNote")); })) << "the removed note still shows its details";
        key(QStringLiteral("ctrl+z"));
        ASSERT_TRUE(waitFor([&] { return project().noteCount() == 1; })) << "one undo does not bring the note back";
        EXPECT_EQ(*project().parts->back().notes, notes) << "the note came back changed";
    }
    // With nothing chosen (the note came back by undo, not by a tap) neither key removes a note.
    if (!find(QStringLiteral("deleteNote"))) {
        key(QStringLiteral("Delete"));
        key(QStringLiteral("BackSpace"));
        settle(300);
        EXPECT_EQ(project().noteCount(), 1) << "a key removed a note nobody chose";
    }
}

INSTANTIATE_TEST_SUITE_P(Looks, KeysReachByHand, ::testing::ValuesIn(quillmar::testing::looks), lookName);
