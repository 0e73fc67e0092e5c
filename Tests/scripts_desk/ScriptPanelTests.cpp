/*
 * Drives the script panel with a runner the tests control, then with the real one. Running a panel
 * hands the draft to a worker thread; the answer is posted back and, if still wanted, replaces the
 * studio's song and closes the sheet. The gate holds a worker inside its call, so a test can
 * cancel, close or run again while the script is still working. Drafts live outside the panel and
 * are shared by successive panels. Before a test's objects go, the gate has to be opened and the
 * workers waited for.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QThreadPool>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/Failure.h"
#include "core/Lang.h"
#include "scripts/ScoreDrafts.h"
#include "scripts/ScoreScript.h"
#include "scripts/ScriptPanel.h"
#include "stage/StageFixture.h"
#include "support/LoopingScript.h"
#include "support/Tools.h"

namespace quillmar::scripts {
namespace {

// A score script that answers only when the test says, with a song or an error.
struct Gate {
    // Guards the fields shared with the worker. Since called() takes it too, a test that has seen
    // called(1) return true can read the recorded source and flag.
    std::mutex lock;
    std::condition_variable changed;
    bool open = false;
    int calls = 0;
    std::string source;
    bool abc = false;
    std::optional<std::string> error;
    Song answer;

    ScriptPanel::Runner runner() {
        return [this](const std::string& text, const Song& song, bool flag) {
            std::unique_lock guard(lock);
            // Counted and recorded before the wait, so called() sees a run that is still held at
            // the gate.
            ++calls;
            source = text;
            abc = flag;
            changed.notify_all();
            // The condition is tested first, so a gate opened before the run lets the call
            // straight through.
            changed.wait(guard, [this] { return open; });
            // An error wins over an answer, whatever the answer holds.
            if (error) throw ScoreError(*error);
            // An answer without events hands back the song the runner was given.
            Song out = answer.events.empty() ? song : answer;
            return out;
        };
    }
    void release() {
        std::lock_guard guard(lock);
        // Stays open from here on: later calls are not held, and both workers go free when two are
        // waiting.
        open = true;
        changed.notify_all();
    }
    bool called(int n) {
        // Polls instead of blocking on the condition, which keeps this thread's events flowing
        // while the worker gets going.
        return QTest::qWaitFor([&] {
            std::lock_guard guard(lock);
            return calls >= n;
        }, 20000);
    }
};

struct ScriptPanelTest : stage::testing::StageTest {
    ScoreDrafts drafts;
    Gate gate;
    std::unique_ptr<stage::Studio> studio = make();
    testing::TempFolder files;

    void SetUp() override {
        Lang::setEnglish(false);
        studio->setSong(song({Note{.id = Uuid::make(), .t = 0, .n = 60, .s = 0, .d = 4, .v = 100}}));
        // Opens the script sheet, so a test can tell an applied script, which leaves an empty
        // sheet name, from a failed or cancelled one, which leaves "script".
        studio->setSheet("script");
    }
    void TearDown() override {
        // Must come before the wait: a worker still held at the gate would never end, and
        // waitForDone() would use up its whole minute. The workers also use the gate through a
        // plain pointer, so they have to end before the fixture does.
        gate.release();
        answersLanded();  // before the panel and stage go
        Lang::setEnglish(false);
    }

    // Every run's worker has ended and its answer, posted before it ended, has been delivered.
    static void answersLanded() {
        ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(60'000));
        // Comes after the wait, because an answer is sure to be in the queue only once its worker
        // has ended.
        QCoreApplication::sendPostedEvents();
    }

    std::unique_ptr<ScriptPanel> panel() {
        auto made = std::make_unique<ScriptPanel>(gate.runner(), drafts);
        made->setStudio(studio.get());
        return made;
    }
    std::filesystem::path file(const std::string& name, const std::string& bytes) {
        const auto path = files.path() / name;
        testing::writeAll(path, bytes);
        return path;
    }
    // Differs from the fixture's song in title and notes, so the title "Scored" shows that an
    // answer was applied.
    static Song scored() {
        Song s = song({Note{.id = Uuid::make(), .t = 0, .n = 72, .s = 0, .d = 8, .v = 90},
                       Note{.id = Uuid::make(), .t = 0, .n = 74, .s = 8, .d = 8, .v = 90}});
        s.title = "Scored";
        return s;
    }
};

TEST(ScoreDrafts, StartInJavaScriptWithTheShippedExamples) {
    ScoreDrafts drafts;
    EXPECT_FALSE(drafts.abc());
    // Counted in UTF-8 bytes, not QString characters. With 27 line breaks and none at the end, the
    // text has 28 lines.
    const QByteArray js = ScoreDrafts::javascriptExample().toUtf8();
    EXPECT_EQ(js.size(), 742);
    EXPECT_EQ(js.count('\n'), 27);
    EXPECT_FALSE(js.endsWith('\n'));
    EXPECT_TRUE(js.startsWith("song.events = [];\nband.bars(4);\nband.title('Sunrise');\n"));
    const QByteArray abc = ScoreDrafts::abcExample().toUtf8();
    EXPECT_EQ(abc.count('\n'), 7);
    EXPECT_TRUE(abc.startsWith("X:1\nT:In the Courtyard\n"));
    EXPECT_TRUE(abc.endsWith("A2 F2 D2 F2 | G2 E2 C4 |"));
    EXPECT_EQ(drafts.javascript(), ScoreDrafts::javascriptExample());
    EXPECT_EQ(drafts.notation(), ScoreDrafts::abcExample());
}

// Both examples really run: the shipped texts are scores, not just bytes.
TEST(ScoreDrafts, BothExamplesRunAsScores) {
    const Song js = ScoreScript::run(ScoreDrafts::javascriptExample().toStdString(), Song(), false);
    EXPECT_EQ(js.title, "Sunrise");
    EXPECT_EQ(js.chords.size(), 4u);
    EXPECT_EQ(js.bpm, 112);
    EXPECT_FALSE(js.events.empty());
    const Song abc = ScoreScript::run(ScoreDrafts::abcExample().toStdString(), Song(), true);
    EXPECT_FALSE(abc.events.empty());
}

TEST_F(ScriptPanelTest, DraftsOutliveThePanelAndFollowTheLanguage) {
    {
        // The inner scope destroys the first panel, so what the second one shows can only have
        // come from the shared drafts.
        auto first = panel();
        EXPECT_EQ(first->text(), ScoreDrafts::javascriptExample());
        first->setAbc(true);
        EXPECT_EQ(first->text(), ScoreDrafts::abcExample());
        // ABC is selected, so this writes the ABC draft; the JavaScript one is checked below to be
        // still the example.
        first->setText(QStringLiteral("X:1\nK:D\nD4|"));
    }
    auto again = panel();
    EXPECT_TRUE(again->abc());
    EXPECT_EQ(again->text(), QStringLiteral("X:1\nK:D\nD4|"));
    EXPECT_EQ(drafts.javascript(), ScoreDrafts::javascriptExample());
    EXPECT_EQ(again->exportName(), QStringLiteral("Velun.abc"));
    EXPECT_EQ(again->exportFile().format, desk::ExportFile3::Format::abc);
    EXPECT_EQ(again->exportFile().data.view(), "X:1\nK:D\nD4|");
    // The export's name and format follow the language on show, not the one edited last.
    again->setAbc(false);
    EXPECT_EQ(again->exportName(), QStringLiteral("Velun.js"));
    EXPECT_EQ(again->exportFile().format, desk::ExportFile3::Format::js);
}

TEST_F(ScriptPanelTest, ExampleAsksOnlyOverAnEditedDraft) {
    auto p = panel();
    // Untouched example: at once.
    p->example();
    EXPECT_FALSE(p->asking());
    // Empty draft: at once.
    p->setText({});
    // An empty draft cannot be applied, yet it counts as nothing to lose when the example is asked
    // for.
    EXPECT_FALSE(p->canApply());
    p->example();
    EXPECT_FALSE(p->asking());
    EXPECT_EQ(p->text(), ScoreDrafts::javascriptExample());
    // Edited: the question names the language, and Cancel keeps the edit.
    p->setText(QStringLiteral("band.bars(2);"));
    p->example();
    ASSERT_TRUE(p->asking());
    EXPECT_EQ(p->pendingName(), QStringLiteral("JavaScript"));
    p->dismiss();
    EXPECT_FALSE(p->asking());
    EXPECT_EQ(p->text(), QStringLiteral("band.bars(2);"));
    // Asks again, as dismiss() dropped the first question; this time confirm() replaces the edit.
    p->example();
    p->confirm();
    EXPECT_FALSE(p->asking());
    EXPECT_EQ(p->text(), ScoreDrafts::javascriptExample());
}

TEST_F(ScriptPanelTest, BlankDraftsCannotBeApplied) {
    auto p = panel();
    // Spaces, tabs and both kinds of line break count as blank; one other character between spaces
    // is enough to apply.
    p->setText(QStringLiteral(" \n\t \r\n"));
    EXPECT_FALSE(p->canApply());
    p->setText(QStringLiteral(" x "));
    EXPECT_TRUE(p->canApply());
}

// Each file case: what the panel shows and which draft holds what afterwards.
TEST_F(ScriptPanelTest, OpenedFilesAreCheckedAndNeverRun) {
    // Exactly at the limit, which is still accepted; the case with one more byte is refused.
    const std::string mib(ScriptPanel::fileLimit, 'a');
    // An empty message marks a file that is accepted, and abc and text are compared for those
    // cases alone.
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;  // empty: accepted
        bool abc;
        std::string text;
    };
    // Extensions match in either case. The lone byte E9 ends the text in the middle of a UTF-8
    // sequence. The NUL case passes its length, 7, because the string would otherwise stop after
    // "X:1". A leading byte order mark is dropped from the draft; its literal is split since the
    // "ba" of "band" would be read as more hex digits.
    const std::vector<Case> cases = {
        {"tune.txt", "X:1", "请选择 .abc 或 .js 纯文本文件。", false, ""},
        {"tune.ABC", "X:1\nK:G\nG4|", "", true, "X:1\nK:G\nG4|"},
        {"score.Js", "band.bars(1);", "", false, "band.bars(1);"},
        {"big.js", mib, "", false, mib},
        {"bigger.js", mib + "a", "文件需小于或等于 1 MiB。", false, ""},
        {"latin.js", "caf\xE9", "请将脚本保存为 UTF-8 纯文本。", false, ""},
        {"nul.abc", std::string("X:1\0K:C", 7), "请将脚本保存为 UTF-8 纯文本。", false, ""},
        {"bom.js", "\xEF\xBB\xBF" "band.bars(3);", "", false, "band.bars(3);"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The drafts belong to the fixture and keep the previous case's text. Back at the examples
        // they count as unedited, so read() replaces them without asking.
        drafts.setAbc(false);
        drafts.setJavascript(ScoreDrafts::javascriptExample());
        drafts.setNotation(ScoreDrafts::abcExample());
        auto p = panel();
        p->read(file(c.name, c.bytes));
        EXPECT_EQ(p->message().toStdString(), c.message);
        EXPECT_FALSE(p->asking());
        EXPECT_EQ(gate.calls, 0);
        if (c.message.empty()) {
            EXPECT_EQ(p->abc(), c.abc);
            EXPECT_EQ(p->text().toStdString(), c.text);
        } else {
            // A refused file leaves both drafts alone, not just the one its extension would pick.
            EXPECT_EQ(drafts.javascript(), ScoreDrafts::javascriptExample());
            EXPECT_EQ(drafts.notation(), ScoreDrafts::abcExample());
        }
    }
}

// The save dialog's outcome shows on the message line: the saved name, or the failure's words.
TEST_F(ScriptPanelTest, AnExportIsConfirmedOrItsFailureShown) {
    auto p = panel();
    p->exported(QStringLiteral("晨曲.js"));
    EXPECT_EQ(p->message().toStdString(), "已导出 晨曲.js");
    p->failed(QStringLiteral("磁盘已满"));
    EXPECT_EQ(p->message().toStdString(), "磁盘已满");
}

TEST_F(ScriptPanelTest, AFileThatCannotBeReadShowsTheSystemsWords) {
    auto p = panel();
    // The extension is accepted, so the failure comes from reading. The rest of the wording is the
    // system's, so the test looks for the file name alone.
    p->read(files.path() / "gone.js");
    EXPECT_NE(p->message().toStdString().find("gone.js"), std::string::npos) << p->message().toStdString();
    EXPECT_EQ(drafts.javascript(), ScoreDrafts::javascriptExample());
    p->read(files.path());  // a folder named like no script
    EXPECT_EQ(p->message().toStdString(), "请选择 .abc 或 .js 纯文本文件。");
    // A folder whose name passes the extension check, so it has to fail at a later step than the
    // one above.
    std::filesystem::create_directory(files.path() / "folder.abc");
    p->read(files.path() / "folder.abc");
    EXPECT_FALSE(p->message().isEmpty());
    EXPECT_EQ(drafts.notation(), ScoreDrafts::abcExample());
}

TEST_F(ScriptPanelTest, AnABCFileOverAnEditedABCDraftAsksAndCancelKeepsEverything) {
    auto p = panel();
    const auto tune = file("tune.abc", "X:1\nK:G\nG4|");
    // The ABC draft is still the example: the panel switches to ABC without asking.
    p->read(tune);
    EXPECT_FALSE(p->asking());
    EXPECT_TRUE(p->abc());
    EXPECT_EQ(p->text(), QStringLiteral("X:1\nK:G\nG4|"));
    // Edited: the question names ABC, and its Cancel leaves the draft and the shown language.
    p->setText(QStringLiteral("X:1\nK:A\nA4|"));
    // Shows JavaScript before the ABC file is read, so that abc() being false after dismiss()
    // proves the question did not switch the language.
    p->setAbc(false);
    p->read(file("other.abc", "X:1\nK:F\nF4|"));
    ASSERT_TRUE(p->asking());
    EXPECT_EQ(p->pendingName(), QStringLiteral("ABC"));
    p->dismiss();
    EXPECT_FALSE(p->abc());
    EXPECT_EQ(drafts.notation(), QStringLiteral("X:1\nK:A\nA4|"));
    // Replacing switches to ABC and clears the message.
    p->read(file("bad.txt", "x"));
    EXPECT_FALSE(p->message().isEmpty());
    p->read(file("other.abc", "X:1\nK:F\nF4|"));
    p->confirm();
    EXPECT_TRUE(p->abc());
    EXPECT_EQ(p->text(), QStringLiteral("X:1\nK:F\nF4|"));
    EXPECT_TRUE(p->message().isEmpty());
}

TEST_F(ScriptPanelTest, ApplyStopsPlaybackRunsOnACopyAndReplacesTheSongOnce) {
    auto p = panel();
    studio->start(false, false, false);
    ASSERT_TRUE(studio->running());
    // A copy, so it keeps the old song when the studio's is replaced.
    const Song before = studio->song();
    gate.answer = scored();
    p->run(false);
    // Checked straight after run() returns, with no events handled between: playback stops within
    // the call itself.
    EXPECT_FALSE(studio->running());  // stopped before the script runs
    EXPECT_TRUE(p->running());
    ASSERT_TRUE(gate.called(1));
    EXPECT_EQ(gate.source, ScoreDrafts::javascriptExample().toStdString());
    EXPECT_FALSE(gate.abc);
    // Ignored because the first run is still held at the gate; the count of 1 further down
    // confirms that no second call was made.
    p->run(false);  // one job at a time
    EXPECT_EQ(studio->song(), before);
    gate.release();
    // Waiting this way handles events, which the posted answer needs to reach the panel.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p->running(); }, 20000));
    EXPECT_EQ(gate.calls, 1);
    EXPECT_EQ(studio->song().title, "Scored");
    EXPECT_EQ(studio->sheet(), "");
    EXPECT_FALSE(studio->running());
    EXPECT_EQ(studio->stageUndoAction(), document::StudioAction3::script);
    // Steps back in the history; one step brings back the notes from before the script.
    studio->moveHistory(false);
    EXPECT_EQ(studio->song().events, before.events);
}

TEST_F(ScriptPanelTest, ApplyAndPlayStartsPlaybackWithTheABCFlag) {
    auto p = panel();
    p->setAbc(true);
    gate.answer = scored();
    // Opened before the run, so the runner answers without being held.
    gate.release();
    p->run(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p->running(); }, 20000));
    EXPECT_TRUE(gate.abc);
    EXPECT_EQ(gate.source, ScoreDrafts::abcExample().toStdString());
    EXPECT_EQ(studio->song().title, "Scored");
    EXPECT_TRUE(studio->running());
    studio->stop(true, false);
}

TEST_F(ScriptPanelTest, AFailingScriptLeavesThePanelOpenWithItsMessage) {
    auto p = panel();
    const Song before = studio->song();
    // Thrown as a ScoreError on the worker; its text has to reach the message line unchanged.
    gate.error = "第 3 行：语法错误";
    gate.release();
    p->run(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p->running(); }, 20000));
    EXPECT_EQ(p->message().toStdString(), "第 3 行：语法错误");
    EXPECT_EQ(studio->song(), before);
    EXPECT_EQ(studio->sheet(), "script");
    EXPECT_EQ(drafts.javascript(), ScoreDrafts::javascriptExample());
    // A language switch clears it; so does the next run.
    p->setAbc(true);
    EXPECT_TRUE(p->message().isEmpty());
    p->setAbc(false);
    // Puts a message back, since the language switch has just cleared the script's own.
    p->failed(QStringLiteral("x"));
    gate.error.reset();
    p->run(false);
    // Read before events are handled, so it was run() that cleared the message and not the answer.
    EXPECT_TRUE(p->message().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p->running(); }, 20000));
}

TEST_F(ScriptPanelTest, CancelDropsTheLateAnswerAndALaterRunIsUndisturbed) {
    auto p = panel();
    const Song before = studio->song();
    gate.answer = scored();
    p->run(false);
    ASSERT_TRUE(gate.called(1));
    // Ends the run for the panel only: the worker stays held at the gate and will still post its
    // answer.
    p->cancel();
    EXPECT_FALSE(p->running());
    // A second run starts while the first still works; the first's answer must not end it.
    p->run(true);
    EXPECT_TRUE(p->running());
    // Frees both workers, and their answers may arrive in either order. The second call is awaited
    // only after this, so the test also holds if the pool had no spare thread until the first
    // worker ended.
    gate.release();
    ASSERT_TRUE(gate.called(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p->running(); }, 20000));
    answersLanded();  // the first run's answer too
    EXPECT_EQ(studio->song().title, "Scored");
    EXPECT_TRUE(studio->running());  // only the second run had the play flag
    studio->stop(true, false);
    studio->moveHistory(false);
    EXPECT_EQ(studio->song().events, before.events);
    // A further step back finds no other script step, which it would if the cancelled answer had
    // been applied as well.
    studio->moveHistory(false);
    EXPECT_EQ(studio->song().events, before.events);  // one script step only
}

TEST_F(ScriptPanelTest, CancelAloneChangesNothing) {
    auto p = panel();
    const Song before = studio->song();
    gate.answer = scored();
    p->run(false);
    ASSERT_TRUE(gate.called(1));
    p->cancel();
    // The answer is made and delivered after cancel(), and would retitle the song if the panel
    // took it.
    gate.release();
    answersLanded();
    EXPECT_EQ(studio->song(), before);
    EXPECT_TRUE(p->message().isEmpty());
    EXPECT_EQ(studio->sheet(), "script");
    // Cancelling left the sheet open; close() is what empties the sheet name.
    p->close();
    EXPECT_EQ(studio->sheet(), "");
}

TEST_F(ScriptPanelTest, APanelClosedDuringARunIgnoresItsAnswer) {
    const Song before = studio->song();
    gate.answer = scored();
    {
        auto p = panel();
        p->run(false);
        // Makes sure the worker is inside the runner before the panel closes and is destroyed at
        // the end of this block.
        ASSERT_TRUE(gate.called(1));
        p->close();
    }
    gate.release();
    answersLanded();
    EXPECT_EQ(studio->song(), before);
}

}  // namespace
}  // namespace quillmar::scripts

namespace quillmar::scripts {
namespace {

// The panel over the real score-script runner with a short allowance: what never ends is ended at that
// allowance (while a yardstick of a few times it, begun first, still runs), what fills memory is ended
// at the worker's limit, and the song stays as it was.
TEST_F(ScriptPanelTest, HostileScriptsEndWithinTheirAllowanceAndChangeNothing) {
    struct Case {
        const char* name;
        const char* source;
        const char* message;
        double allowance;
    };
    // In the promise chain each callback is short but queues the next, so the limit must cover the
    // whole chain and not one call. The memory case adds arrays of 100,000 numbers and has 60
    // seconds, so that it meets the memory limit before the time limit.
    const Case cases[] = {
        {"promise chain", "(function f(){Promise.resolve().then(f)})();", "脚本运行超时", 1},
        {"WebAssembly loop",
         "new WebAssembly.Instance(new WebAssembly.Module(new Uint8Array([0,97,115,109,1,0,0,0,1,4,1,96,0,0,3,2,1,0,"
         "7,5,1,1,102,0,0,10,9,1,7,0,3,64,12,0,11,11]))).exports.f()",
         "脚本运行超时", 1},
        {"memory bomb", "var a = []; for (;;) a.push(new Array(1e5).fill(1.5));", "脚本内存超出限制", 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptSettings settings;
        settings.allowance = std::chrono::duration<double>(c.allowance);
        // Settings are captured by value because the runner is called on a worker thread.
        ScriptPanel p([settings](const std::string& source, const Song& song, bool abc) {
            return ScoreScript::run(source, song, abc, settings);
        }, drafts);
        p.setStudio(studio.get());
        const Song before = studio->song();
        p.setText(QString::fromUtf8(c.source));
        // Started before the script and given five times its allowance: 5 seconds for the
        // one-second cases. If it still runs when the panel is done, the script ended within that
        // time. For the memory case, 300 seconds, the 120-second wait below is the tighter bound.
        testing::LoopingScript yardstick(std::chrono::duration<double>(5 * c.allowance));
        p.run(false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !p.running(); }, 120'000));
        EXPECT_TRUE(yardstick.running()) << "ended later than its allowance";
        EXPECT_EQ(p.message().toStdString(), c.message);
        EXPECT_EQ(studio->song(), before);
        EXPECT_EQ(studio->sheet(), "script");
    }
}

}  // namespace
}  // namespace quillmar::scripts
