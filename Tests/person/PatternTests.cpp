// A pattern typed into the pattern workspace, listened to (heard on the sink), written into the project as
// tracks, and taken back with one undo in the arrangement.
#include "Person.h"

#include "frame/Language.h"
#include "platform/defaults/Defaults.h"

using namespace quillmar;
using namespace quillmar::person;

namespace {

class PatternByHand : public Person {};

}  // namespace

TEST_F(PatternByHand, TypeListenWriteAsTracksUndo) {
    platform::defaults().set(std::string(frame::englishKey), true);
    startStudio();
    const std::size_t tracks = project().parts->size();
    const std::int64_t notes = project().noteCount();

    // Found in the tool directory by its name, as a person finds it.
    key(QStringLiteral("ctrl+k"));
    ASSERT_TRUE(typeInto(waitForItem(QStringLiteral("tools.search")), QStringLiteral("Strudel")));
    click(QStringLiteral("tool.strudel"));
    QQuickItem* editor = waitForItem(QStringLiteral("StrudelEditor3"));
    ASSERT_TRUE(editor) << "no pattern workspace";
    QObject* panel = find(QStringLiteral("StrudelPanel3"))->property("panel").value<QObject*>();
    ASSERT_TRUE(panel);
    shot("workspace");

    // Each note followed by a rest, so that the notes are heard one by one.
    const QString pattern = QStringLiteral("note(\"c4 ~ e4 ~ g4 ~ c5 ~\")");
    // Into the code's first line, past the line numbers.
    click(editor, 0.2, 0.1);
    key(QStringLiteral("ctrl+a"));
    key(QStringLiteral("BackSpace"));
    type(pattern);
    ASSERT_TRUE(waitFor([&] { return panel->property("code").toString().trimmed() == pattern; }))
        << "the editor holds \"" << panel->property("code").toString().toStdString() << "\"";
    shot("typed");

    {
        SinkRecorder recorder(file("listen.wav"));
        click(QStringLiteral("strudel.listen"));
        EXPECT_TRUE(waitFor([&] { return panel->property("playing").toBool(); }))
            << "Listen does not play: " << panel->property("status").toString().toStdString();
        settle(4000);
        shot("listening");
        if (panel->property("playing").toBool()) click(QStringLiteral("strudel.listen"));
        settle(300);
        recorder.stop();
    }
    EXPECT_GT(peak(file("listen.wav")), 0.02) << "nothing heard on the sink";
    // The preview plays softly (about 0.03 RMS a note).
    EXPECT_GE(onsets(file("listen.wav"), 0.008).size(), 4u) << "the pattern's notes are not heard one by one";

    ASSERT_TRUE(waitFor([&] { return panel->property("canWrite").toBool(); }))
        << "the pattern cannot be written: " << panel->property("status").toString().toStdString();
    click(QStringLiteral("strudel.apply"));
    ASSERT_TRUE(waitFor([&] { return project().parts->size() > tracks; }))
        << "writing adds no track: " << panel->property("status").toString().toStdString();
    shot("written");
    // Four notes a cycle, over however many cycles the workspace writes.
    const std::int64_t added = project().noteCount() - notes;
    EXPECT_GE(added, 4);
    EXPECT_EQ(added % 4, 0) << added << " notes written";

    // Adding the tracks returns to the arrangement, showing them.
    ASSERT_TRUE(waitFor([&] { return !find(QStringLiteral("StrudelEditor3")); }))
        << "the workspace stays after adding the tracks";
    clickAt(onScreen(window()->contentItem(), 0.5, 0.005));
    key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(waitFor([&] { return project().parts->size() == tracks && project().noteCount() == notes; }))
        << "one undo leaves " << project().parts->size() << " tracks, " << project().noteCount() << " notes";
    shot("undone");
}

namespace {

class PatternWindowByHand : public InEachLook<Person> {
protected:
    // All tools (Ctrl+K) ▸ Strudel workspace.
    void openWorkspace() {
        key(QStringLiteral("ctrl+k"));
        ASSERT_TRUE(waitForItem(QStringLiteral("toolDirectory3"))) << "Ctrl+K shows no tool directory";
        if (!find(QStringLiteral("tool.strudel"))) click(QStringLiteral("tools.advanced"));
        QQuickItem* cell = waitForItem(QStringLiteral("tool.strudel"));
        ASSERT_TRUE(cell) << "All tools does not list the Strudel workspace";
        ASSERT_TRUE(reveal(cell, find(QStringLiteral("tools.scroll"))));
        click(cell);
        ASSERT_TRUE(waitForItem(QStringLiteral("StrudelEditor3"))) << "no pattern workspace";
    }
    // The draft menu ▸ Rename…: the naming sheet's field.
    QQuickItem* openRename() {
        click(QStringLiteral("strudel.files"));
        QQuickItem* item = labelled(t("改名…", "Rename…"));
        if (!item) {
            shot("no-rename");
            ADD_FAILURE() << "the draft menu offers no Rename…";
            return nullptr;
        }
        click(item);
        QQuickItem* field = waitForItem(QStringLiteral("strudel.rename.field"));
        if (!field) ADD_FAILURE() << "Rename… shows no naming sheet";
        return field;
    }
};

}  // namespace

// A draft named with Return, named again and left with Escape, back to the arrangement, the window made
// as small as it goes and the workspace opened again, which grows the window for itself: the studio lives
// on, with the name given.
TEST_P(PatternWindowByHand, RenameTwiceArrangeShrinkAndReturn) {
    startStudio();
    ASSERT_EQ(window()->width(), 1380);
    ASSERT_EQ(window()->height(), 900);
    ASSERT_NO_FATAL_FAILURE(openWorkspace());
    QObject* panel = find(QStringLiteral("StrudelPanel3"))->property("panel").value<QObject*>();
    ASSERT_TRUE(panel);
    QObject* drafts = panel->property("drafts").value<QObject*>();
    ASSERT_TRUE(drafts);

    ASSERT_TRUE(openRename());
    key(QStringLiteral("ctrl+a"));
    type(QStringLiteral("Riff"));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitFor([&] { return !find(QStringLiteral("strudel.rename.field")); })) << "Return leaves the sheet open";
    ASSERT_TRUE(waitFor([&] { return drafts->property("name").toString() == QStringLiteral("Riff"); }))
        << "the draft is named \"" << drafts->property("name").toString().toStdString() << "\"";
    ASSERT_TRUE(openRename());
    shot("renaming-again");
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(waitFor([&] { return !find(QStringLiteral("strudel.rename.field")); })) << "Escape leaves the sheet open";

    click(QStringLiteral("strudel.back"));
    ASSERT_TRUE(waitFor([&] { return !find(QStringLiteral("StrudelEditor3")); })) << "Arrange stays in the workspace";
    ASSERT_TRUE(sizeWindow(true));
    shot("narrowest");
    ASSERT_NO_FATAL_FAILURE(openWorkspace());
    const QSize smallest = window()->minimumSize();
    EXPECT_TRUE(waitFor([&] { return window()->width() > smallest.width() && window()->height() > smallest.height(); }))
        << "the workspace leaves the window at " << window()->width() << "×" << window()->height();
    settle(800);
    shot("grown");
    EXPECT_EQ(drafts->property("name").toString(), QStringLiteral("Riff"));

    // The drawers still show their content at once when the window is small again.
    ASSERT_TRUE(sizeWindow(true));
    click(QStringLiteral("strudel.browser"));
    EXPECT_TRUE(showing(QStringLiteral("Riff"))) << "the project browser does not list the renamed draft";
    shot("browser");
    click(QStringLiteral("strudel.drawer.done"));
}

INSTANTIATE_TEST_SUITE_P(Looks, PatternWindowByHand, ::testing::ValuesIn(quillmar::testing::looks), lookName);
