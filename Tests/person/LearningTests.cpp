// The learning centre in a person's hands: opened from the tool directory; the duet built step by step,
// heard on the sink, undone with Ctrl+Z, kept as a practice piece that jq reads, and opened in the studio;
// and the first lesson run, heard, passed and kept; the plug-in lesson's Keep buttons seen to wait for the
// variation's full listen.
#include "Person.h"

#include <set>

#include "frame/Language.h"
#include "learning/DuetSession3.h"
#include "learning/LearningPath3.h"
#include "learning/LessonExercise3.h"
#include "platform/defaults/Defaults.h"

using namespace quillmar;
using namespace quillmar::person;

namespace {

// Each test drives the page by mouse and keys but checks it in three places: the page's items, the
// C++ model behind them, and the piece files on disk. Stored settings go in before startStudio(),
// then openCentre(), and centre() can be asked for only after that.
class LearningByHand : public Person {
protected:
    // Ctrl+K, then the learning centre's cell.
    void openCentre() {
        key(QStringLiteral("ctrl+k"));
        // A failed ASSERT leaves only this helper, not the test that called it. The tests
        // therefore check centre() straight after openCentre().
        ASSERT_TRUE(waitForItem(QStringLiteral("toolDirectory3"))) << "Ctrl+K shows no tool directory";
        QQuickItem* cell = waitForItem(QStringLiteral("tool.learn"));
        ASSERT_TRUE(cell) << "the directory does not list the learning centre";
        ASSERT_TRUE(reveal(cell, find(QStringLiteral("tools.scroll"))));
        click(cell);
        ASSERT_TRUE(waitForItem(QStringLiteral("LearningPath3"))) << "no learning centre";
        settle(500);
    }
    // Looks the page up afresh on each call and gives null while the centre is not shown, so the
    // result needs a check before use.
    learning::LearningPathModel3* centre() const {
        QQuickItem* view = find(QStringLiteral("LearningPath3"));
        return view ? view->property("model").value<learning::LearningPathModel3*>() : nullptr;
    }
    // XDG_DATA_HOME must be set: getenv's result goes into the path unchecked.
    static std::filesystem::path pieces() {
        return std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "Quillmar-Studio-3" / "PracticePieces";
    }
    static std::set<std::filesystem::path> kept() {
        std::set<std::filesystem::path> out;
        std::error_code error;
        // The error_code form does not throw. Before the first piece is kept the folder may not
        // exist, and the loop then runs zero times and gives an empty set.
        for (const auto& entry : std::filesystem::directory_iterator(pieces(), error))
            if (entry.path().extension() == ".json") out.insert(entry.path());
        return out;
    }
    // With -c jq writes compact JSON, and the trim drops the final newline, so a result can be
    // compared with a literal such as "[60,64]". When jq writes nothing the result is empty and
    // matches none of the expected texts.
    static std::string jq(const std::string& filter, const std::filesystem::path& file) {
        QByteArray out;
        run(QStringLiteral("jq"), {QStringLiteral("-c"), QString::fromStdString(filter), QString::fromStdString(file.string())},
            20000, &out);
        return out.trimmed().toStdString();
    }
    // The one piece kept since `before`.
    static std::optional<std::filesystem::path> newPiece(const std::set<std::filesystem::path>& before) {
        // The set is sorted by path, so with several new files the last in path order wins: {a}
        // before and {a, b, c} now gives c. No new file gives nullopt.
        std::optional<std::filesystem::path> found;
        for (const auto& p : kept())
            if (!before.contains(p)) found = p;
        return found;
    }
};

}  // namespace

TEST_F(LearningByHand, BuildTheDuetUndoKeepItAndOpenItInTheStudio) {
    // Goes in ahead of startStudio(), because the part names and the project title checked below
    // are the English ones.
    platform::defaults().set(std::string(frame::englishKey), true);
    startStudio();
    openCentre();
    shot("index");
    ASSERT_TRUE(centre());
    // A reference into the centre's model. It is last read before the duet opens in the studio,
    // where the centre goes away.
    learning::DuetSession3& duet = centre()->duet();

    click(QStringLiteral("learn.duet"));
    ASSERT_TRUE(waitForItem(QStringLiteral("DuetView3"))) << "the duet page does not open";
    // A choice is heard at once.
    {
        // Recording starts ahead of the click, so the first moments of the sound are on it too.
        SinkRecorder recorder(file("call.wav"));
        click(QStringLiteral("duet.pick.65"));
        EXPECT_EQ(duet.draft().call, learning::Duet3::Choice::fa);
        QQuickItem* page = find(QStringLiteral("DuetView3"));
        auto* model = page->property("model").value<QObject*>();
        // Playing has to be seen first. Waiting only for "not busy" could succeed before the sound
        // had begun.
        EXPECT_TRUE(waitFor([&] { return model->property("playing").toBool(); })) << "the choice is not heard";
        EXPECT_TRUE(waitFor([&] { return !model->property("busy").toBool(); })) << "the call never ends";
        settle(300);
        recorder.stop();
        EXPECT_GT(peak(recorder.wav()), 0.02) << "the call plays nothing on the sink";
    }
    shot("call");
    // Ctrl+Z reaches the duet's own history through the Edit menu's target.
    key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(waitFor([&] { return !duet.draft().call.has_value(); })) << "Ctrl+Z does not take the choice back";
    key(QStringLiteral("ctrl+shift+z"));
    // The redo also restores what the rest of the test needs: the 65 picked here is the third
    // pitch in the kept file.
    EXPECT_TRUE(waitFor([&] { return duet.draft().call == learning::Duet3::Choice::fa; })) << "redo does not bring it back";

    click(QStringLiteral("duet.quiet"));
    click(QStringLiteral("duet.next"));
    click(QStringLiteral("duet.pick.60"));
    click(QStringLiteral("duet.next"));
    ASSERT_TRUE(waitFor([&] { return duet.draft().step == learning::Duet3::Step::together; }));
    shot("together");

    // Taken before Keep is pressed, so that pieces already in the folder are not mistaken for this
    // one.
    const auto before = kept();
    click(QStringLiteral("practice.keep"));
    ASSERT_TRUE(waitFor([&] { return duet.saved().has_value(); })) << "the duet is not kept";
    const auto piece = newPiece(before);
    ASSERT_TRUE(piece) << "no practice piece in " << pieces();
    EXPECT_EQ(jq("[.parts[].name]", *piece), "[\"Piano · Call\",\"Guzheng · Reply\"]");
    // The filter runs the notes of both parts together in part order: 65, picked for the call,
    // stands third, and the list ends on 60, the second pick.
    EXPECT_EQ(jq("[.parts[].notes[].pitch]", *piece), "[60,64,65,67,67,64,62,60]");

    ASSERT_TRUE(waitForItem(QStringLiteral("duet.open"))) << "no Open in Studio after keeping";
    click(QStringLiteral("duet.open"));
    ASSERT_TRUE(waitForItem(QStringLiteral("duet.confirmOpen.open")));
    shot("confirm");
    click(QStringLiteral("duet.confirmOpen.open"));
    EXPECT_TRUE(waitFor([&] { return project().title == "A little duet"; })) << "the duet is not the project";
    EXPECT_TRUE(waitFor([&] { return !find(QStringLiteral("LearningPath3")); })) << "the learning centre stays";
    EXPECT_EQ(project().parts->size(), 2u);
    shot("opened");
}

TEST_F(LearningByHand, RunTheFirstLessonHearItPassAndKeepIt) {
    platform::defaults().set(std::string(frame::englishKey), true);
    // Emptied progress makes the index offer "Start" with the first lesson, and lets the later
    // checks expect exactly "listen" and "1 / 16".
    platform::defaults().set(std::string("studio.learn.v1.done"), std::string());
    platform::defaults().set(std::string("studio.learn.v1.current"), std::string());
    startStudio();
    openCentre();
    ASSERT_TRUE(centre());
    QQuickItem* resume = waitForItem(QStringLiteral("learn.resume"));
    ASSERT_TRUE(resume);
    EXPECT_EQ(resume->property("text").toString(), QStringLiteral("Start · Hear the first bar"));
    click(resume);
    ASSERT_TRUE(waitForItem(QStringLiteral("LessonExercise3"))) << "the lesson page does not open";
    learning::LessonExercise3* lesson = centre()->exercise();
    ASSERT_TRUE(lesson);
    shot("lesson");
    {
        SinkRecorder recorder(file("lesson.wav"));
        click(QStringLiteral("learn.play"));
        EXPECT_TRUE(waitFor([&] { return lesson->passed(); })) << "hearing the first bar does not pass";
        settle(300);
        // Passing can come while the lesson still sounds. The button is pressed again only in that
        // case, since a press after the end would start it playing once more.
        if (lesson->dRunning()) click(QStringLiteral("learn.play"));
        recorder.stop();
        EXPECT_GT(peak(recorder.wav()), 0.02) << "the lesson plays nothing on the sink";
    }
    EXPECT_TRUE(waitFor([&] { return platform::defaults().string("studio.learn.v1.done").value_or("") == "listen"; }))
        << "the progress is not stored";
    shot("passed");
    const auto before = kept();
    QQuickItem* keep = waitForItem(QStringLiteral("practice.keep"));
    ASSERT_TRUE(keep);
    ASSERT_TRUE(reveal(keep)) << "the keep button cannot be scrolled into view";
    click(keep);
    // The folder itself is polled here, so the wait ends when the new file appears.
    ASSERT_TRUE(waitFor([&] { return newPiece(before).has_value(); })) << "the lesson is not kept";
    EXPECT_EQ(jq(".parts | length", *newPiece(before)), "2");
    // Back at the index the count moved on; Escape closes the centre.
    click(QStringLiteral("learn.back"));
    ASSERT_TRUE(waitForItem(QStringLiteral("learn.count")));
    EXPECT_EQ(find(QStringLiteral("learn.count"))->property("text").toString(), QStringLiteral("1 / 16"));
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitFor([&] { return !find(QStringLiteral("LearningPath3")); })) << "Escape does not close the centre";
}

// The variation's Keep buttons wait for a full listen, and are seen to: their faces change when the
// listen ends and they take a press.
TEST_F(LearningByHand, ThePluginLessonsKeepButtonsLookDisabledUntilTheVariationIsHeard) {
    platform::defaults().set(std::string(frame::englishKey), true);
    platform::defaults().set(std::string("studio.learn.v1.done"), std::string());
    // Naming a current lesson sends learn.resume to the plug-in lesson, where the test above, with
    // this left empty, gets the first one.
    platform::defaults().set(std::string("studio.learn.v1.current"), std::string("plugins"));
    startStudio();
    openCentre();
    ASSERT_TRUE(centre());
    click(QStringLiteral("learn.resume"));
    ASSERT_TRUE(waitForItem(QStringLiteral("LessonExercise3"))) << "the lesson page does not open";
    learning::LessonExercise3* lesson = centre()->exercise();
    ASSERT_TRUE(lesson);
    QQuickItem* prepare = waitForItem(QStringLiteral("learn.prepare"));
    ASSERT_TRUE(prepare) << "the plug-in lesson offers no variation";
    ASSERT_TRUE(reveal(prepare));
    click(prepare);
    QQuickItem* keep = waitForItem(QStringLiteral("learn.keepVariation"));
    ASSERT_TRUE(keep) << "no Keep variation after preparing";
    ASSERT_TRUE(reveal(keep));
    QQuickItem* listen = find(QStringLiteral("learn.listenVariation"));
    ASSERT_TRUE(listen);
    EXPECT_FALSE(keep->isEnabled()) << "Keep variation before the listen";
    // The pointer rests on the listen button, away from the Keep buttons.
    const QPoint over = onScreen(listen);
    // Both pictures are taken with the pointer at this same spot, so a hover highlight on Keep
    // cannot pass for the change being measured.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(over.x()), QString::number(over.y())});
    const QImage waiting = pixels(keep);
    shot("keep-waiting");
    // A press on the waiting button does nothing.
    click(keep);
    EXPECT_FALSE(lesson->passed());
    EXPECT_TRUE(find(QStringLiteral("learn.keepVariation")));

    click(listen);
    // Allowed twice the usual patience, as the variation has to play to its end first.
    ASSERT_TRUE(waitFor([&] { return keep->isEnabled(); }, 2 * patience)) << "the full listen never enables Keep";
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(over.x()), QString::number(over.y())});
    const QImage ready = pixels(keep);
    shot("keep-ready");
    // More than a quarter of the picture must differ, so a change in a few edge pixels is not
    // enough.
    EXPECT_GT(changedShare(waiting, ready), 0.25) << "the waiting Keep button looks like the ready one";
}
