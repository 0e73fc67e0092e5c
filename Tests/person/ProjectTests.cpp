// A new project made by hand: a blank project, a track added, four bars of notes drawn with the mouse,
// played (and heard on the sink), undone and redone with the keys, saved under a name typed into the save
// panel, the studio quit and started again, and the file opened: the project is the one that was saved.
#include "Person.h"

#include <fstream>
#include <sstream>

#include "frame/Language.h"
#include "platform/defaults/Defaults.h"

using namespace quillmar;
using namespace quillmar::person;

namespace {

class ProjectByHand : public Person {};

std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace

TEST_F(ProjectByHand, DrawPlayUndoSaveQuitReopen) {
    platform::defaults().set(std::string(frame::englishKey), true);
    startStudio();
    shot("start");

    choose(QStringLiteral("studio.project"), QStringLiteral("project:blank"));
    settle(800);
    shot("new-blank");
    ASSERT_TRUE(waitFor([&] { return project().noteCount() == 0 && project().parts->size() == 1; }))
        << "no blank project: " << project().parts->size() << " tracks, " << project().noteCount() << " notes";
    shot("blank");

    click(QStringLiteral("studio.addTrack"));
    settle(1000);
    shot("add-track");
    // The new track's instrument: the first of the keyboards.
    QQuickItem* keys = labelled(QStringLiteral("Keys"));
    ASSERT_TRUE(keys) << "New track offers no instrument families";
    click(keys);
    settle(500);
    shot("keys");
    key(QStringLiteral("Down"));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitFor([&] { return project().parts->size() == 2; })) << "New track adds no track";
    const auto focusedNotes = [&] {
        const auto p = project();
        const auto focus = desk()->session().current().focus;
        for (const auto& part : *p.parts)
            if (part.id == focus) return static_cast<std::int64_t>(part.notes->size());
        return std::int64_t(-1);
    };
    ASSERT_EQ(focusedNotes(), 0) << "the new track is not the one in focus";

    // Four bars, four notes a bar, on rows that climb and fall: drawn with the mouse, a page a bar.
    for (int bar = 0; bar < 4; ++bar) {
        QQuickItem* canvas = waitForItem(QStringLiteral("noteCanvas"));
        ASSERT_TRUE(canvas) << "no note editor";
        for (int beat = 0; beat < 4; ++beat) {
            const std::int64_t before = focusedNotes();
            // The pitch names take the canvas's left edge.
            click(canvas, 0.05 + 0.95 * (beat + 0.15) / 4.0, 0.15 + 0.2 * ((bar + beat) % 4));
            EXPECT_TRUE(waitFor([&] { return focusedNotes() == before + 1; }))
                << "a tap at bar " << bar + 1 << ", beat " << beat + 1 << " adds no note";
        }
        shot("bar-" + std::to_string(bar + 1));
        if (bar < 3) click(QStringLiteral("nextPage"));
    }
    ASSERT_EQ(focusedNotes(), 16);

    // Played from the start: the notes arrive on the sink.
    click(QStringLiteral("studio.rewind"));
    {
        SinkRecorder recorder(file("play.wav"));
        click(QStringLiteral("studio.play"));
        EXPECT_TRUE(waitFor([&] { return desk()->playing(); })) << "Play does not start";
        settle(6000);
        shot("playing");
        click(QStringLiteral("studio.play"));
        settle(500);
        recorder.stop();
    }
    const double loudest = peak(file("play.wav"));
    EXPECT_GT(loudest, 0.02) << "nothing heard on the sink";
    EXPECT_GE(onsets(file("play.wav")).size(), 6u) << "the notes are not heard one by one";

    // Undo and redo from the keyboard.
    const auto drawn = project();
    key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(waitFor([&] { return focusedNotes() == 15; })) << "Ctrl+Z does not take the last note back";
    shot("undone");
    key(QStringLiteral("ctrl+shift+z"));
    EXPECT_TRUE(waitFor([&] { return focusedNotes() == 16; })) << "Ctrl+Shift+Z does not bring it back";
    ASSERT_TRUE(project() == drawn);

    // Saved under a typed name, without an extension: the format's is added.
    choose(QStringLiteral("studio.export"), QStringLiteral("export:json"));
    QQuickItem* name = waitForItem(QStringLiteral("fileNameTextField"));
    ASSERT_TRUE(name) << "no save panel";
    shot("save-panel");
    const auto home = std::filesystem::path(std::getenv("HOME"));
    const auto saved = home / "Four bars.json";
    std::filesystem::remove(saved);
    // The panel opens at home; a person types only the name.
    ASSERT_TRUE(typeInto(name, QStringLiteral("Four bars")));
    shot("typed-name");
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(saved); }))
        << "saving under a typed name writes no file (" << desk()->error() << ")";
    shot("saved");
    const auto written = document::Opus::read(slurp(saved));
    EXPECT_EQ(written.noteCount(), drawn.noteCount());

    // Quit from the keyboard, then start again and open the file.
    key(QStringLiteral("ctrl+q"));
    EXPECT_TRUE(waitFor([&] { return !window() || !window()->isVisible(); })) << "Ctrl+Q does not quit";
    endStudio();
    startStudio();
    shot("restarted");
    choose(QStringLiteral("studio.project"), QStringLiteral("tool:open"));
    // The open panel has no name field: the file is picked from the home folder's list.
    QQuickItem* listed = showing(QStringLiteral("Four bars.json"));
    shot("open-panel");
    ASSERT_TRUE(listed) << "the open panel does not list the saved file";
    click(listed);
    QQuickItem* open = labelled(QStringLiteral("Open"));
    ASSERT_TRUE(open);
    click(open);
    ASSERT_TRUE(waitFor([&] { return project().noteCount() == drawn.noteCount() && project().parts->size() == 2; }))
        << "the reopened project differs: " << project().parts->size() << " tracks, " << project().noteCount() << " notes";
    shot("reopened");
    EXPECT_TRUE(*project().parts == *drawn.parts) << "the tracks and notes read back are not the ones saved";
    EXPECT_EQ(*project().bars, *drawn.bars);
}
