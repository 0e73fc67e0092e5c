/*
 * Runs tables of plain QuitFacts3 values through the quit rules, with no real session, window or
 * dialog. requestQuit gives a reply and a message from the facts; applicationShouldTerminate adds
 * what to bring up and, when it raises no alert, carries that same answer. When it does raise the
 * alert, quitAlert::outcome turns the pressed button into a result, judged by the facts and takes
 * at that later moment. The digit that opens a row's name is the rule it exercises, so several
 * rows can share one.
 */
#include "companion/AudioQuitRules3.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmar::companion {
namespace {

using Phase = routing::LoopSession3::Phase;
using Pane = routing::LoopSession3::Pane;

// The base for most rows: a session exists and all else keeps its default, which by itself means
// quitting at once (row 2). Without the session flag a row would meet the first rule and answer
// now, whatever else it sets.
QuitFacts3 held() {
    QuitFacts3 f;
    f.session = true;
    return f;
}

// Rows that set several facts pin the order of the rules. With a running phase, an app route,
// embedded and takes all true, the routing message must win; with embedded and saved takes, the
// embedded message must win over the one for exported takes.
TEST(QuitRules, RequestQuitRowsInBothLanguages) {
    struct Case {
        const char* what;
        QuitFacts3 facts;
        QuitReply3 reply;
        const char* zh;
        const char* en;
    };
    // Changes a fresh copy of held(), so no row can leak a fact into the next.
    auto with = [](auto change) {
        QuitFacts3 f = held();
        change(f);
        return f;
    };
    const std::vector<Case> cases{
        {"1 no session, even with takes", [] { QuitFacts3 f; f.holdsTakes = true; f.phase = Phase::running; return f; }(),
         QuitReply3::now, nullptr, nullptr},
        {"2 idle, no routes, no takes", held(), QuitReply3::now, nullptr, nullptr},
        {"3 starting", with([](QuitFacts3& f) { f.phase = Phase::starting; }), QuitReply3::cancel,
         "请先停止音频路由，再处理录音后退出。", "Stop audio routing and review any takes before quitting."},
        {"3 running beats routes, embedded and takes",
         with([](QuitFacts3& f) { f.phase = Phase::running; f.appRoutes = f.embedded = f.holdsTakes = true; }),
         QuitReply3::cancel, "请先停止音频路由，再处理录音后退出。", "Stop audio routing and review any takes before quitting."},
        {"3 stopping", with([](QuitFacts3& f) { f.phase = Phase::stopping; }), QuitReply3::cancel,
         "请先停止音频路由，再处理录音后退出。", "Stop audio routing and review any takes before quitting."},
        {"4 an app route while routing is idle", with([](QuitFacts3& f) { f.appRoutes = f.embedded = true; }),
         QuitReply3::cancel, "请先到「应用混音」还原已接管的应用，再退出。",
         "Restore active apps in App mixer before quitting."},
        {"5 embedded with takes", with([](QuitFacts3& f) { f.embedded = f.holdsTakes = f.allTakesSaved = true; }),
         QuitReply3::cancel, "请先将录音写入工程，或逐个导出 WAV 后点「清除」，再退出。",
         "Before quitting, add the takes to the project or export each WAV and choose Clear."},
        {"6 every take exported", with([](QuitFacts3& f) { f.holdsTakes = f.allTakesSaved = true; }),
         QuitReply3::cancel, "请检查导出的录音，点「完成」后再退出。",
         "Check the exported files and choose Done before quitting."},
        {"7 takes not all exported", with([](QuitFacts3& f) { f.holdsTakes = true; }), QuitReply3::cancel,
         "请先逐个导出 WAV，再点「完成」。要放弃录音，请点「清除」。",
         "Export each WAV and choose Done. Choose Clear only to discard takes."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QuitAnswer3 a = requestQuit(c.facts);
        EXPECT_EQ(a.reply, c.reply);
        // A null zh marks a row that quits at once: the answer must then carry no message, and
        // there is nothing to dereference below.
        if (!c.zh) {
            EXPECT_FALSE(a.message);
            continue;
        }
        // ASSERT rather than EXPECT, because the next lines dereference the optional. A failure
        // here ends the whole test, so later rows are not run.
        ASSERT_TRUE(a.message);
        EXPECT_EQ(a.message->in(false), c.zh);
        EXPECT_EQ(a.message->in(true), c.en);
    }
}

// Walks the same facts through the decision made on termination: quit, refuse quietly, refuse and
// show a pane, or ask.
TEST(QuitRules, TerminationDecisionRows) {
    struct Case {
        const char* what;
        QuitFacts3 facts;
        bool alert;
        QuitReply3 reply;
        bool activate;
        // Empty when the decision names no pane, as in the embedded rows, which must neither
        // activate nor reopen anything.
        std::optional<Pane> pane;
        bool reopen;
    };
    auto with = [](auto change) {
        QuitFacts3 f = held();
        change(f);
        return f;
    };
    // checkingExports changes two results. Takes alone raise the alert, but takes during a check
    // open the canvas without it; an app route alone leads to playback, but during a check to the
    // canvas. With neither takes nor routes it changes nothing.
    const std::vector<Case> cases{
        {"1 no session", QuitFacts3{}, false, QuitReply3::now, false, std::nullopt, false},
        {"1 idle without takes, even while checking exports", with([](QuitFacts3& f) { f.checkingExports = true; }),
         false, QuitReply3::now, false, std::nullopt, false},
        {"2 embedded and busy: no activation, no window", with([](QuitFacts3& f) { f.embedded = true; f.phase = Phase::running; }),
         false, QuitReply3::cancel, false, std::nullopt, false},
        {"2 embedded with takes", with([](QuitFacts3& f) { f.embedded = f.holdsTakes = true; }), false,
         QuitReply3::cancel, false, std::nullopt, false},
        {"3 routing runs: the canvas", with([](QuitFacts3& f) { f.phase = Phase::running; }), false,
         QuitReply3::cancel, true, Pane::canvas, true},
        {"3 only an app route: the app mixer", with([](QuitFacts3& f) { f.appRoutes = true; }), false,
         QuitReply3::cancel, true, Pane::playback, true},
        {"3 an app route while checking exports: the canvas",
         with([](QuitFacts3& f) { f.appRoutes = f.checkingExports = true; }), false, QuitReply3::cancel, true,
         Pane::canvas, true},
        {"3 takes while checking exports: the canvas", with([](QuitFacts3& f) { f.holdsTakes = f.checkingExports = true; }),
         false, QuitReply3::cancel, true, Pane::canvas, true},
        {"4 idle with takes: the alert", with([](QuitFacts3& f) { f.holdsTakes = true; }), true, QuitReply3::cancel,
         true, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QuitDecision3 d = applicationShouldTerminate(c.facts);
        EXPECT_EQ(d.alert, c.alert);
        EXPECT_EQ(d.activate, c.activate);
        EXPECT_EQ(d.pane, c.pane);
        EXPECT_EQ(d.reopen, c.reopen);
        // Comparing the whole answer, message included, keeps the two functions from drifting
        // apart. The reply of the alert row is not compared at all.
        if (!d.alert) { EXPECT_EQ(d.answer, requestQuit(c.facts)); }  // the message comes with the answer
        if (!d.alert) { EXPECT_EQ(d.answer.reply, c.reply); }
    }
    // The checking-exports message follows whether every take was exported.
    QuitFacts3 saved = with([](QuitFacts3& f) { f.holdsTakes = f.checkingExports = f.allTakesSaved = true; });
    // These facts hold takes, which would normally raise the alert; checkingExports turns that
    // into a plain refusal, so there is a message to read. With allTakesSaved it is the text of
    // rule 6 above.
    EXPECT_EQ(applicationShouldTerminate(saved).answer.message->in(true),
              "Check the exported files and choose Done before quitting.");
}

TEST(QuitRules, AlertTextsAndButtons) {
    using quitAlert::Button3;
    EXPECT_EQ(quitAlert::message.in(true), "Keep your recordings before quitting?");
    EXPECT_EQ(quitAlert::message.in(false), "退出前要保留录音吗？");
    EXPECT_EQ(quitAlert::informative.in(true),
              "Review the takes to export WAV files. Discard removes temporary takes only. Exported files are kept.");
    EXPECT_EQ(quitAlert::informative.in(false), "查看录音可导出 WAV。放弃会删除临时录音，已导出的文件不受影响。");
    // Each pair is English first, then Chinese. Comparing the list as a whole also fixes the order
    // of the buttons: review, cancel, discard.
    std::vector<std::pair<std::string, std::string>> titles;
    for (Button3 b : quitAlert::buttons)
        titles.emplace_back(std::string(quitAlert::title(b).in(true)), std::string(quitAlert::title(b).in(false)));
    EXPECT_EQ(titles, (std::vector<std::pair<std::string, std::string>>{
                          {"Review takes", "查看录音"}, {"Cancel", "取消"}, {"Discard takes and quit", "放弃录音并退出"}}));
}

// The alert can stay open while things change, so a discard counts only if the situation is still
// the one the user was asked about. The list called takes stands for what was held when the alert
// appeared, now and nowTakes for what is true when the button is pressed.
TEST(QuitRules, AlertOutcomes) {
    using quitAlert::Button3;
    using quitAlert::Outcome3;
    const std::vector<std::string> takes{"take-1", "take-2"};
    QuitFacts3 idle = held();
    idle.holdsTakes = true;
    struct Case {
        const char* what;
        // Empty when the dialog ended without a button.
        std::optional<Button3> response;
        QuitFacts3 now;
        std::vector<std::string> nowTakes;
        Outcome3 outcome;
    };
    auto after = [&](auto change) {
        QuitFacts3 f = idle;
        change(f);
        return f;
    };
    // The expected result of every refused discard. The second member is true only in the row
    // where a discard goes through; when the session has gone the reply is also now, but that
    // member stays false.
    const Outcome3 cancel{QuitReply3::cancel, false, std::nullopt, false};
    // The takes are compared as a sequence, not by count: going from take-1, take-2 to take-2,
    // take-1 already cancels, just as an added or a missing take does.
    const std::vector<Case> cases{
        {"review reopens the canvas", Button3::review, idle, takes, {QuitReply3::cancel, false, Pane::canvas, true}},
        {"cancel changes nothing", Button3::cancel, idle, takes, cancel},
        {"escape or a closed dialog is cancel", std::nullopt, idle, takes, cancel},
        {"discard with the same takes quits", Button3::discard, idle, takes, {QuitReply3::now, true, std::nullopt, false}},
        {"discard after a take was added", Button3::discard, idle, {"take-1", "take-2", "take-3"}, cancel},
        {"discard after the takes were reordered", Button3::discard, idle, {"take-2", "take-1"}, cancel},
        {"discard after one take went", Button3::discard, idle, {"take-1"}, cancel},
        {"discard once routing started", Button3::discard, after([](QuitFacts3& f) { f.phase = Phase::starting; }), takes, cancel},
        {"discard once an app route began", Button3::discard, after([](QuitFacts3& f) { f.appRoutes = true; }), takes, cancel},
        {"discard once an export check began", Button3::discard, after([](QuitFacts3& f) { f.checkingExports = true; }),
         takes, cancel},
        {"discard after the session went: nothing left to keep", Button3::discard, QuitFacts3{}, {},
         {QuitReply3::now, false, std::nullopt, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(quitAlert::outcome(c.response, takes, c.now, c.nowTakes), c.outcome);
    }
}

// The held session is protected only when it exists and is also busy or has takes; then same
// chooses between flagOnly and keep. In every other row the result is replace, even for the same
// session.
TEST(QuitRules, AttachRule) {
    struct Case {
        bool exists, busyOrTakes, same;
        Attach3 result;
    };
    const std::vector<Case> cases{
        {false, false, false, Attach3::replace},  // nothing held
        {false, true, false, Attach3::replace},   // the held one went away
        {true, false, false, Attach3::replace},   // idle without takes gives way
        {true, false, true, Attach3::replace},
        {true, true, false, Attach3::keep},       // a second sheet while the first holds takes
        {true, true, true, Attach3::flagOnly},    // the same session again only changes the flag
    };
    for (const auto& c : cases) {
        // Message writes a bool as a word, so the fifth row is traced as truetruefalse.
        SCOPED_TRACE(::testing::Message() << c.exists << c.busyOrTakes << c.same);
        EXPECT_EQ(attachRule(c.exists, c.busyOrTakes, c.same), c.result);
    }
}

}  // namespace
}  // namespace quillmar::companion
