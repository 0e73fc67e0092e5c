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
