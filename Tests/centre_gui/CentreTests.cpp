// The learning centre driven by mouse and keys over exercise desks of fakes, settings in memory and a
// practice library in a temporary folder: the index and its resume rules, the lesson page's progress,
// the unsaved-work dialog with its three answers, saving before leaving, and the standalone form.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <cstdio>
#include <fstream>
#include <memory>

#include "core/Lang.h"
#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "document/Vault3.h"
#include "frame/PreferenceHistory3.h"
#include "frame_gui/Scene.h"
#include "learning/DuetView3.h"
#include "learning/LearningPath3.h"
#include "learning/LessonExercise3.h"
#include "learning/PracticeLibrary3.h"
#include "platform/defaults/Defaults.h"
#include "platform/defaults/Folders.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "platform/defaults/linux/FileDefaults.h"
#include "support/EventLoop.h"
#include "support/Screens.h"

#include "SheetFixture.h"

namespace quillmar::learning {
namespace {

namespace fs = std::filesystem;
using quillmar::testing::English;
using quillmar::testing::Scene;
using fixture::Library;

// Runs the command and returns its standard output. Neither the exit status nor the error output
// is passed on, so a command that cannot run shows up as an empty string and fails the comparison.
std::string shell(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
    return out;
}

// Settings of its own for each centre.
struct Settings {
    // The store that was installed before. The destructor puts it back, so objects of this type
    // must end in the reverse order of their making.
    std::shared_ptr<platform::Defaults> was;
    explicit Settings(std::shared_ptr<platform::Defaults> d = std::make_shared<platform::MemoryDefaults>())
        : was(platform::installDefaults(std::move(d))) {}
    ~Settings() { platform::installDefaults(was); }
    // The key's data is read up to its terminating zero, so the view must cover a whole string and
    // not a slice of one.
    static void write(std::string_view key, const QString& value) {
        frame::TrackedSetting3(platform::defaults(), QString::fromLatin1(key.data()), frame::TrackedSetting3::Kind::text,
                               QString())
            .setValue(value);
    }
    static QString read(std::string_view key) {
        return frame::TrackedSetting3(platform::defaults(), QString::fromLatin1(key.data()),
                                      frame::TrackedSetting3::Kind::text, QString())
            .value()
            .toString();
    }
};

// The settings and the library are members, so they are in place before the constructor body shows
// the sheet. A test that needs other stored progress passes it in here, because writing it later
// would come after the model is made.
struct Centre : fixture::Sheet {
    Settings settings;
    Library library;

    explicit Centre(QVariantMap properties = {}, QString done = {}, QString recent = {}) {
        // Progress is stored before show(), so that the model finds it when the sheet creates it.
        // Empty arguments leave the keys unset, as on a new device.
        if (!done.isEmpty()) Settings::write(progressDoneKey, done);
        if (!recent.isEmpty()) Settings::write(progressCurrentKey, recent);
        if (!properties.contains("skin")) properties.insert("skin", QStringLiteral("classic"));
        show(QStringLiteral("CentreSheet.qml"), properties);
    }
    // Members are destroyed after this body, so the sheet closes while its settings and library
    // are still installed.
    ~Centre() { close(); }
    LearningPathModel3& model() {
        return *scene->find("centre")->property("model").value<LearningPathModel3*>();
    }
    QObject* host() { return scene->root()->property("host").value<QObject*>(); }
    // An edit on the lesson desk, as the learner's tool would make.
    void editLesson() {
        LessonExercise3* ex = model().exercise();
        ASSERT_NE(ex, nullptr);
        // Changes a copy and installs it as a new score on the lesson's own desk; hasEdits() must
        // notice that without any call to the centre's model.
        document::Opus changed = ex->d().session().current().score;
        changed.title = "edited";
        ex->d().install(changed);
        scene->settle();
        ASSERT_TRUE(model().hasEdits());
    }
};

TEST(Centre, AFreshDeviceStartsAtTheFirstLessonAndOffersTheToolsLesson) {
    for (bool english : {true, false}) {
        // Set before the centre is made, so that the sheet is built in this language, and undone
        // at the end of the round.
        English language(english);
        Centre c;
        EXPECT_EQ(c.text("learn.resume"), english ? "Start · Hear the first bar" : QString::fromUtf8("开始 · 听第一小节"));
        ASSERT_TRUE(c.shown("learn.related"));
        EXPECT_TRUE(c.text("learn.related").startsWith(english ? "For this tool · " : QString::fromUtf8("当前工具练习 · ")));
        EXPECT_EQ(c.text("learn.count"), "0 / 16");
        EXPECT_EQ(c.text("learn.heading"), english ? "Learning center" : QString::fromUtf8("学习中心"));
        EXPECT_FALSE(c.shown("learn.back"));
        EXPECT_FALSE(c.shown("learn.allComplete"));
        for (Lesson3 lesson : allLessons) {
            const QString row = QStringLiteral("learn.") + QString::fromLatin1(rawValue(lesson).data());
            // Asks that the row exists somewhere in the item tree, not that it can be seen.
            EXPECT_NE(Scene::search(c.scene->view().contentItem(), row), nullptr) << row.toStdString();
        }
        for (const char* name : {"learn.duet", "learn.ear", "learn.close"}) EXPECT_TRUE(c.shown(name)) << name;
    }
}

TEST(Centre, ResumeFollowsRecentAndProgress) {
    English english(true);
    {
        // A recent lesson not completed is the one to go on with.
        Centre c({}, QStringLiteral("listen"), QStringLiteral("mix"));
        // The first lesson not completed is select, so the stored recent lesson takes precedence
        // here.
        EXPECT_EQ(c.model().resumeId(), "mix");
        EXPECT_TRUE(c.text("learn.resume").startsWith("Next practice · "));
        c.click("learn.resume");
        ASSERT_EQ(c.model().page(), "lesson");
        EXPECT_EQ(c.model().attempt()->lesson(), Lesson3::mix);
        EXPECT_TRUE(c.shown("learn.back"));
        EXPECT_EQ(c.text("learn.count"), "1 / 16");
        // Once it is completed, resume goes to the first lesson not completed.
        QMetaObject::invokeMethod(c.model().exercise(), "completed");
        // With listen and mix done, the first open lesson in catalogue order is select, and the
        // recent lesson no longer counts because it is completed.
        EXPECT_EQ(Settings::read(progressDoneKey), "listen,mix");
        EXPECT_EQ(c.model().resumeId(), "select");
        EXPECT_EQ(c.text("learn.count"), "2 / 16");
    }
    struct Case {
        const char* done;
        const char* recent;
        const char* resume;
        int count;
    };
    // Bad stored values: unknown, completed, wrong case, very long; only known lessons count.
    const std::string longText(5000, 'x');
    // Names match by exact case: from "listen,bogus,Select" only listen counts, so the count is 1
    // and select is still open. "TONE" is ignored as a recent lesson for the same reason. The last
    // row holds a valid recent lesson that goes ahead of listen. The table keeps a pointer into
    // longText, which must outlive it.
    const std::vector<Case> cases{
        {"", "", "listen", 0},
        {"listen", "listen", "select", 1},
        {"listen,bogus,Select", "TONE", "select", 1},
        {"listen", longText.c_str(), "select", 1},
        {"", "plugins", "plugins", 0},
    };
    for (const Case& k : cases) {
        Centre c({}, QString::fromLatin1(k.done), QString::fromLatin1(k.recent));
        EXPECT_EQ(c.model().resumeId(), QString::fromLatin1(k.resume)) << k.done << " / " << k.recent;
        EXPECT_EQ(c.model().count(), k.count) << k.done;
    }
}

TEST(Centre, TheToolsLessonHidesWhenItIsTheResumeLesson) {
    // With the first three lessons done, resume points to tempo, and tab 3 leads there too. The
    // tool's button would repeat the resume button, so it is hidden.
    Centre c({{"relatedTab", 3}}, QStringLiteral("listen,select,tone"));
    EXPECT_EQ(c.model().resumeId(), "tempo");
    EXPECT_EQ(c.model().relatedId(), "tempo");
    EXPECT_FALSE(c.shown("learn.related"));
    // The tab changes while the sheet is open. Tab 7 leads to another lesson, master, so the
    // button has to come back without the centre being reopened.
    c.scene->root()->setProperty("relatedTab", 7);
    c.scene->settle();
    EXPECT_TRUE(c.shown("learn.related"));
    c.click("learn.related");
    EXPECT_EQ(c.model().attempt()->lesson(), Lesson3::master);
}

TEST(Centre, AllDoneShowsTheLabelAndNextReturnsToTheIndex) {
    English english(true);
    QStringList all;
    // Builds the stored text from the catalogue itself, so all sixteen ids are valid and in order.
    for (Lesson3 lesson : allLessons) all << QString::fromLatin1(rawValue(lesson).data());
    Centre c({}, all.join(','));
    EXPECT_TRUE(c.shown("learn.allComplete"));
    EXPECT_FALSE(c.shown("learn.resume"));
    EXPECT_TRUE(c.shown("learn.related"));
    EXPECT_EQ(c.text("learn.count"), "16 / 16");
    // A completed lesson can still be opened from its row. As no lesson is left to go on to, its
    // next button is labelled as the end, and leaving by it clears the attempt.
    c.click("learn.listen");
    ASSERT_EQ(c.model().page(), "lesson");
    EXPECT_EQ(c.model().exercise()->nextLabel(), "Finish");
    c.model().leave(LearningPathModel3::Next);
    EXPECT_EQ(c.model().page(), "index");
    EXPECT_FALSE(c.model().attempt());
}

TEST(Centre, NextOpensTheFirstLessonNotCompleted) {
    // The chosen lesson, tone, is already done, and so are the others before record. Next must
    // therefore skip tempo, which follows tone, and go straight to record.
    Centre c({}, QStringLiteral("listen,select,tone,tempo,undo,place"));
    c.click("learn.tone");
    ASSERT_EQ(c.model().attempt()->lesson(), Lesson3::tone);
    // Calls completed by name, so the lesson counts as done without its steps being played
    // through.
    QMetaObject::invokeMethod(c.model().exercise(), "completed");
    // A QPointer turns null when its object is deleted, which lets the end of the test see that
    // the old page is really gone.
    QPointer<QQuickItem> page = c.item("LessonExercise3");
    ASSERT_TRUE(page);
    // The hint is opened to mark this runner: the next lesson must start with it closed, which
    // shows that no state was carried over.
    c.click("learn.hint");
    EXPECT_TRUE(c.model().exercise()->hint());
    c.model().leave(LearningPathModel3::Next);
    ASSERT_TRUE(c.model().attempt());
    EXPECT_EQ(c.model().attempt()->lesson(), Lesson3::record);
    EXPECT_EQ(Settings::read(progressCurrentKey), "record");
    // A new attempt is a new page on a new runner.
    c.scene->settle();
    // Objects released with deleteLater() are not destroyed by ordinary event processing, so their
    // delete events are sent by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(page.isNull());
    EXPECT_TRUE(c.item("LessonExercise3"));
    EXPECT_FALSE(c.model().exercise()->hint());
}

TEST(Centre, TheLastLessonTurnsIntoFinishOnceCompleted) {
    QStringList fifteen;
    for (Lesson3 lesson : allLessons)
        if (lesson != Lesson3::plugins) fifteen << QString::fromLatin1(rawValue(lesson).data());
    // Fifteen of sixteen are done, so resume can only lead to plugins, the one left out.
    English english(true);
    Centre c({}, fifteen.join(','));
    c.click("learn.resume");
    ASSERT_EQ(c.model().attempt()->lesson(), Lesson3::plugins);
    EXPECT_EQ(c.model().exercise()->nextLabel(), "Next lesson");
    QMetaObject::invokeMethod(c.model().exercise(), "completed");
    // The label is worked out again once the progress changes: until then this lesson itself was
    // still open.
    EXPECT_EQ(c.model().exercise()->nextLabel(), "Finish");
}

TEST(Centre, CompletingWritesTheProgressInCatalogueOrder) {
    Centre c;
    // The lessons are completed as undo, listen, select but stored as listen, select, undo, so the
    // text does not depend on the order of practice. Without edits the back button returns to the
    // index at once, with no dialog in between.
    for (const char* lesson : {"learn.undo", "learn.listen", "learn.select"}) {
        c.click(lesson);
        QMetaObject::invokeMethod(c.model().exercise(), "completed");
        c.click("learn.back");
        ASSERT_EQ(c.model().page(), "index");
    }
    EXPECT_EQ(Settings::read(progressDoneKey), "listen,select,undo");
    EXPECT_EQ(c.text("learn.count"), "3 / 16");
}

TEST(Centre, LeavingWithoutEditsGoesAtOnceAndEditsAskFirst) {
    English english(true);
    Centre c;
    c.click("learn.listen");
    c.click("learn.back");
    EXPECT_EQ(c.model().page(), "index");
    EXPECT_FALSE(c.model().confirmExit());

    c.click("learn.select");
    c.editLesson();
    c.click("learn.back");
    ASSERT_TRUE(c.model().confirmExit());
    // The model's flag is set at once, but the dialog's buttons can take a few event rounds to
    // appear, so the click has to wait for them.
    ASSERT_TRUE(quillmar::testing::spin([&] { return c.shown("learn.unsaved.keep"); }));
    c.click("learn.unsaved.keep");
    EXPECT_FALSE(c.model().confirmExit());
    EXPECT_EQ(c.model().page(), "lesson");
    // Keeping closes the dialog and nothing else: the page and the edit remain, so the next
    // attempt to leave asks again.
    EXPECT_TRUE(c.model().hasEdits());
    // Escape goes through the same guard.
    QTest::keyClick(&c.scene->view(), Qt::Key_Escape);
    c.scene->settle();
    EXPECT_TRUE(c.model().confirmExit());
    // Back was aimed at the index, Escape at the studio. The destination is held until the dialog
    // is answered, so the studio has not been told to close yet.
    EXPECT_EQ(c.model().destination(), LearningPathModel3::Studio);
    EXPECT_EQ(c.host()->property("closes").toInt(), 0);
    // Discard on a lesson: the studio closes the centre.
    ASSERT_TRUE(quillmar::testing::spin([&] { return c.shown("learn.unsaved.discard"); }));
    c.click("learn.unsaved.discard");
    EXPECT_EQ(c.host()->property("closes").toInt(), 1);
}

TEST(Centre, DiscardOnTheDuetResetsItsHistory) {
    Centre c;
    c.click("learn.duet");
    ASSERT_EQ(c.model().page(), "duet");
    EXPECT_FALSE(c.shown("learn.progress"));
    EXPECT_FALSE(c.shown("learn.count"));
    // One picked note is enough to count as unsaved work.
    c.click("duet.pick.65");
    ASSERT_TRUE(c.model().hasEdits());
    c.click("learn.back");
    ASSERT_TRUE(quillmar::testing::spin([&] { return c.shown("learn.unsaved.discard"); }));
    c.click("learn.unsaved.discard");
    EXPECT_EQ(c.model().page(), "index");
    // The draft equals a new duet and the past is empty, so undo cannot bring the discarded notes
    // back.
    EXPECT_EQ(c.model().duet().draft(), Duet3{});
    EXPECT_TRUE(c.model().duet().history().ledger.past.empty());
    // Back on the duet it is as it was left.
    c.click("learn.duet");
    EXPECT_EQ(c.model().page(), "duet");
    // No dialog this time, which shows that the reset duet no longer counts as edited.
    c.click("learn.back");
    EXPECT_EQ(c.model().page(), "index");
}

TEST(Centre, SaveACopyOnTheDuetStoresBothPhrasesAndLeaves) {
    English english(true);
    Centre c;
    c.click("learn.duet");
    c.click("duet.pick.65");
    c.click("duet.next");
    ASSERT_EQ(c.model().duet().draft().step, Duet3::Step::reply);
    c.click("learn.back");
    ASSERT_TRUE(quillmar::testing::spin([&] { return c.shown("learn.unsaved.save"); }));
    c.click("learn.unsaved.save");
    // The copy is written in the background, and the page changes only when that has succeeded.
    ASSERT_TRUE(quillmar::testing::spin([&] { return c.model().page() == "index"; }));
    EXPECT_FALSE(c.model().writing());
    ASSERT_TRUE(c.model().duet().saved());
    // The saved state includes the step reached, not just the notes.
    EXPECT_EQ(c.model().duet().saved()->step, Duet3::Step::reply);
    const auto pieces = c.library.list();
    ASSERT_EQ(pieces.size(), 1u);
    // The single quotes keep a path with spaces as one argument to the shell.
    const std::string file = "'" + pieces.front().string() + "'";
    // Reads the stored file itself with jq, so the check covers what reached the disk and not the
    // model's state. The newline at the end is jq's.
    EXPECT_EQ(shell("jq -c '[.parts[].name]' " + file), "[\"Piano · Call\",\"Guzheng · Reply\"]\n");
    EXPECT_EQ(shell("jq -c '[.parts[].notes | length]' " + file), "[4,3]\n");
    EXPECT_EQ(shell("jq -r .title " + file), "A little duet\n");
}

TEST(Centre, SaveACopyOfALessonTakesTheLessonsTitle) {
    English english(true);
    Centre c;
    c.click("learn.select");
    c.editLesson();
    // With edits present this only raises the question and records the index as the destination;
    // saveThenLeave() is the answer to it.
    c.model().leave(LearningPathModel3::Index);
    c.model().saveThenLeave();
    // A second save or a leave while writing is ignored.
    EXPECT_TRUE(c.model().writing());
    c.model().saveThenLeave();
    // Were this call accepted, the destination would change to the studio. The index page, the
    // single stored file and the close count of 0 below show that the first save and its
    // destination hold.
    c.model().leave(LearningPathModel3::Studio);
    EXPECT_EQ(c.model().page(), "lesson");
    ASSERT_TRUE(quillmar::testing::spin([&] { return !c.model().writing(); }));
    EXPECT_EQ(c.model().page(), "index");
    ASSERT_EQ(c.library.list().size(), 1u);
    EXPECT_EQ(shell("jq -r .title '" + c.library.list().front().string() + "'"), title(Lesson3::select) + "\n");
    EXPECT_EQ(c.host()->property("closes").toInt(), 0);
}

TEST(Centre, AnEditDuringTheSaveStaysWithoutAMessage) {
    Centre c;
    c.click("learn.duet");
    c.click("duet.pick.65");
    c.model().leave(LearningPathModel3::Index);
    c.model().saveThenLeave();
    // The save has already taken its copy, so the draft now differs from what is being written.
    // Leaving would lose this pick, so the centre stays on the duet and does not mark it as saved.
    c.model().duet().change(Duet3::Edit::pick(Duet3::Choice::doNote));
    ASSERT_TRUE(quillmar::testing::spin([&] { return !c.model().writing(); }));
    EXPECT_EQ(c.model().page(), "duet");
    EXPECT_TRUE(c.model().saveError().isEmpty());
    EXPECT_FALSE(c.model().duet().saved());
    // The stored copy holds the earlier state.
    ASSERT_EQ(c.library.list().size(), 1u);
    // The third pitch is 65, the pick made before the save began.
    EXPECT_EQ(shell("jq -c '[.parts[0].notes[].pitch]' '" + c.library.list().front().string() + "'"), "[60,64,65,67]\n");
}

TEST(Centre, AFailingStoreKeepsTheWorkAndTheDestination) {
    English english(true);
    Centre c;
    // A file where the library's folder should be: every store fails.
    platform::TemporaryFolder blocked("quillmar-centre-blocked");
    const fs::path notAFolder = blocked.path() / "PracticePieces";
    std::ofstream(notAFolder) << "x";
    // This library takes the place of the centre's own when it is made, which is why the working
    // one has to be set again further down.
    Library broken(notAFolder);
    c.click("learn.duet");
    c.click("duet.pick.0");
    // The close button aims at the studio, so a failed save has a destination other than the index
    // to keep.
    c.click("learn.close");
    ASSERT_TRUE(quillmar::testing::spin([&] { return c.shown("learn.unsaved.save"); }));
    c.click("learn.unsaved.save");
    ASSERT_TRUE(quillmar::testing::spin([&] { return !c.model().saveError().isEmpty(); }));
    EXPECT_EQ(c.text("learn.saveError"), "Save failed. Your music is still here. Try again.");
    EXPECT_FALSE(c.model().writing());
    EXPECT_EQ(c.model().page(), "duet");
    // The picked rest is still in the draft, as a failure must not undo the work it could not
    // store.
    EXPECT_EQ(c.model().duet().draft().call, Duet3::Choice::rest);
    EXPECT_EQ(c.model().destination(), LearningPathModel3::Studio);
    EXPECT_EQ(c.host()->property("closes").toInt(), 0);
    // With a working library the next try goes where the first was going.
    setPracticeLibrary3(c.library.library);
    c.model().saveThenLeave();
    ASSERT_TRUE(quillmar::testing::spin([&] { return c.host()->property("closes").toInt() == 1; }));
    // A save that succeeds clears the message left by the failed one.
    EXPECT_TRUE(c.model().saveError().isEmpty());
}

TEST(Centre, StandaloneCloseDismissesAndAsksForAMinimumSize) {
    Centre c({{"standalone", true}});
    const QSizeF minimum = c.scene->find("centre")->property("minimumSize").toSizeF();
    // Standing alone, the sheet has to ask for its own size; inside the studio it asks for none,
    // as the second centre below shows.
    EXPECT_EQ(minimum, QSizeF(570, 470));
    EXPECT_FALSE(c.shown("learn.ear"));
    EXPECT_FALSE(c.shown("PracticeShelf3"));
    c.click("learn.close");
    // Without a studio around it, close dismisses the sheet itself and is counted here, not in the
    // host's closes.
    EXPECT_EQ(c.scene->root()->property("dismissals").toInt(), 1);
    EXPECT_FALSE(c.scene->find("centre")->isVisible());

    Centre hosted;
    EXPECT_EQ(hosted.scene->find("centre")->property("minimumSize").toSizeF(), QSizeF(0, 0));
}

TEST(Centre, EarPracticeAndPiecesGoThroughTheStudio) {
    English english(true);
    Centre c;
    c.click("learn.ear");
    EXPECT_EQ(c.host()->property("ears").toInt(), 1);

    // A kept duet opened from the duet page reaches the studio as project text.
    c.click("learn.duet");
    // One pick and one next complete the call, and the same again completes the reply, after which
    // the duet can be kept.
    c.click("duet.pick.60");
    c.click("duet.next");
    c.click("duet.pick.67");
    c.click("duet.next");
    c.click("practice.keep");
    // The open button appears once the kept piece is available, so this also waits for the store
    // to finish.
    ASSERT_TRUE(quillmar::testing::spin([&] { return c.shown("duet.open"); }));
    c.click("duet.open");
    ASSERT_TRUE(quillmar::testing::spin([&] { return c.shown("duet.confirmOpen.open"); }));
    c.click("duet.confirmOpen.open");
    const QVariantList opened = c.host()->property("opened").toList();
    ASSERT_EQ(opened.size(), 1);
    // The host receives the project as text. Reading it back as a score proves that it parses and
    // holds both phrases, without fixing its exact wording.
    EXPECT_EQ(document::Opus::read(opened.front().toString().toStdString()).parts->size(), 2u);

    Centre without({{"earOffered", false}});
    EXPECT_FALSE(without.shown("learn.ear"));
}

TEST(Centre, ProgressSurvivesARestartThroughTheSettingsFile) {
    platform::TemporaryFolder config("quillmar-centre-config");
    const fs::path file = config.path() / "Quillmar" / "defaults.json";
    {
        // The inner scope ends before the file is opened again, so the second model can know the
        // progress from the disk alone. The model is declared after the settings and is therefore
        // destroyed before they are put back.
        Settings settings(std::make_shared<platform::FileDefaults>(file));
        LearningPathModel3 centre;
        centre.open(Lesson3::listen);
        QMetaObject::invokeMethod(centre.exercise(), "completed");
    }
    Settings settings(std::make_shared<platform::FileDefaults>(file));
    LearningPathModel3 again;
    EXPECT_EQ(again.count(), 1);
    EXPECT_EQ(again.resumeId(), "select");
    // The key contains dots, so it is quoted inside the jq filter; unquoted, jq would take it as a
    // path of nested fields. The value sits under the name of its type.
    EXPECT_EQ(shell("jq -r '.\"studio.learn.v1.done\".string' '" + file.string() + "'"), "listen\n");
}

TEST(Centre, ScreensInBothLanguagesAndSkins) {
    for (const char* skin : {"classic", "sky"}) {
        for (bool english : {false, true}) {
            English language(english);
            Centre c({{"skin", QString::fromLatin1(skin)}}, QStringLiteral("listen,select"));
            // A longer settle than usual, so that the picture is taken after the sheet has come to
            // rest.
            c.scene->settle(300);
            const QString suffix = QStringLiteral("%1-%2").arg(QString::fromLatin1(skin), english ? "en" : "zh");
            QImage image = c.scene->grab();
            // A blank or failed rendering has very few colours. The saved pictures are not
            // compared with anything, so this count is the check on their content.
            EXPECT_GT(quillmar::testing::colours(image), 8);
            quillmar::testing::save(image, QStringLiteral("centre-index-") + suffix);
            c.click("learn.resume");
            c.scene->settle(300);
            quillmar::testing::save(c.scene->grab(), QStringLiteral("centre-lesson-") + suffix);
            // The lesson was opened but not edited, so back leads straight to the index and the
            // duet button can be clicked next.
            c.click("learn.back");
            c.click("learn.duet");
            c.scene->settle(300);
            quillmar::testing::save(c.scene->grab(), QStringLiteral("centre-duet-") + suffix);
        }
    }
}

}  // namespace
}  // namespace quillmar::learning
