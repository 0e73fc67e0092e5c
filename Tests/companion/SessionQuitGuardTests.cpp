/*
 * Checks how a quit request is decided while a recording session is attached: it goes through at
 * once, is refused with a message, or waits on an alert. Most tests drive AudioTermination3 with
 * SessionQuitGuard3 as its rules. The guard reaches the session through a factory that wraps the
 * shared Held record in a FakeSubject, so a test sets the facts there and reads back what was
 * done. The last fixture calls the guard directly on a real routing session instead, to follow the
 * note a refusal leaves behind.
 */
#include "companion/SessionQuitGuard3.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QSignalSpy>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/StudioLanguage.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "support/RoutingGraph.h"

namespace quillmar::companion {
namespace {

using Phase = routing::LoopSession3::Phase;
using Pane = routing::LoopSession3::Pane;
using Reply = frame::AudioTermination3::Reply;

// A session stand-in: its facts are set by the test, and it records what the guard did to it.
struct Held {
    QuitFacts3 facts;  // `session` and `embedded` are filled in by the guard's reading
    std::vector<std::string> takes;
    int activated = 0, reopened = 0, discarded = 0;
    std::optional<Pane> shown;
    std::optional<Words3> told;
};

// Holds no state of its own. The factory makes a new one each time it is asked, so whatever must
// last between two readings, such as a cleared take list, has to live in the referenced Held.
class FakeSubject final : public QuitSubject3 {
public:
    explicit FakeSubject(Held& h) : h_(h) {}
    // Builds the answer afresh from Held on each call, so a change made while the alert is open
    // shows in the next reading. holdsTakes follows the take list and overrides whatever a test
    // put in facts.
    QuitFacts3 facts(bool embedded) const override {
        QuitFacts3 f = h_.facts;
        f.session = true;
        f.embedded = embedded;
        f.holdsTakes = !h_.takes.empty();
        return f;
    }
    std::vector<std::string> takeIds() const override { return h_.takes; }
    void activate() override { ++h_.activated; }
    void show(Pane pane) override { h_.shown = pane; }
    void reopen() override { ++h_.reopened; }
    void tell(const Words3& words) override { h_.told = words; }
    // Empties the list as well as counting, so a later reading finds no takes and the session no
    // longer counts as busy on their account.
    void discard() override {
        ++h_.discarded;
        h_.takes.clear();
    }

private:
    Held& h_;
};

// session and held are declared before termination, so they are destroyed after it and outlast the
// rules that refer to them.
struct Guard : ::testing::Test {
    QObject session;
    Held held;
    frame::AudioTermination3 termination;
    int quits = 0;
    // The alert stand-in: answers `button` after running `whileOpen`; counts how often it was shown.
    int button = -1;
    int alerts = 0;
    std::function<void()> whileOpen;

    // Installs a presenter that answers synchronously. It reads button after whileOpen has run,
    // and checks that termination already reports itself as alerting by the time the presenter is
    // called.
    void SetUp() override {
        termination.setPresenter([this] {
            ++alerts;
            EXPECT_TRUE(termination.alerting());
            if (whileOpen) whileOpen();
            return button;
        });
        termination.setRules(std::make_shared<SessionQuitGuard3>([this](QObject* o) -> std::unique_ptr<QuitSubject3> {
            // A null subject means there is no session to guard, which is how a request made
            // before any attach is let through.
            if (o != &session) return nullptr;
            return std::make_unique<FakeSubject>(held);
        }));
        QObject::connect(&termination, &frame::AudioTermination3::quitting, [this] { ++quits; });
    }
};

TEST_F(Guard, QuitsAtOnceWithoutSessionOrWhenIdle) {
    EXPECT_EQ(termination.applicationShouldTerminate(), Reply::now);
    EXPECT_TRUE(termination.quitIfAllowed());
    termination.attach(&session, false);
    EXPECT_TRUE(termination.quitIfAllowed());
    // Three requests were allowed, but applicationShouldTerminate only replies. The two
    // quitIfAllowed calls are the ones that emit quitting, hence 2.
    EXPECT_EQ(quits, 2);
    EXPECT_EQ(alerts, 0);
    EXPECT_FALSE(held.told);
}

// These refusals offer no choice, so the alert must stay closed: the user gets a message and,
// where a pane can help, is taken to it. The embedded case names no pane.
TEST_F(Guard, RefusesWithTheRowsMessageAndShowsThePane) {
    struct Case {
        const char* what;
        Phase phase;
        bool routes;
        bool embedded;
        std::vector<std::string> takes;
        const char* en;
        std::optional<Pane> pane;
    };
    const std::vector<Case> cases{
        {"running", Phase::running, false, false, {}, "Stop audio routing and review any takes before quitting.",
         Pane::canvas},
        {"an app still routed", Phase::idle, true, false, {}, "Restore active apps in App mixer before quitting.",
         Pane::playback},
        {"embedded with takes", Phase::idle, false, true, {"t1"},
         "Before quitting, add the takes to the project or export each WAV and choose Clear.", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Assigning in place keeps the address the factory's subjects refer to, so the new case is
        // visible without installing rules again.
        held = Held{};
        held.facts.phase = c.phase;
        held.facts.appRoutes = c.routes;
        held.takes = c.takes;
        // Attaching the same session again is how the embedded flag changes between cases.
        termination.attach(&session, c.embedded);
        alerts = 0;
        EXPECT_EQ(termination.applicationShouldTerminate(), Reply::cancel);
        EXPECT_EQ(alerts, 0);
        // Fatal, because the next check dereferences the optional.
        ASSERT_TRUE(held.told);
        EXPECT_EQ(held.told->en, c.en);
        EXPECT_EQ(held.shown, c.pane);
        EXPECT_EQ(held.discarded, 0);
    }
    EXPECT_EQ(quits, 0);
}

TEST_F(Guard, TakesHeldAskTheAlertAndEachAnswerKeepsOrDropsThemAsChosen) {
    struct Case {
        const char* what;
        int button;  // index into the alert's buttons, -1 for Escape
        bool quits;
        int discarded;
        std::optional<Pane> pane;
    };
    const std::vector<Case> cases{
        {"Review takes", 0, false, 0, Pane::canvas},
        {"Cancel", 1, false, 0, std::nullopt},
        {"Escape", -1, false, 0, std::nullopt},
        {"Discard takes and quit", 2, true, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        held = Held{};
        // Two takes with the phase left at its default: nothing blocks the quit outright, so the
        // guard has to ask.
        held.takes = {"t1", "t2"};
        termination.attach(&session, false);
        quits = alerts = 0;
        button = c.button;
        // A second quit while the alert is open neither quits nor stacks another alert.
        std::optional<Reply> second;
        // Runs inside the outer request. The window must have been brought forward once by now,
        // which is checked before the nested request could add to the count.
        whileOpen = [&] {
            EXPECT_EQ(held.activated, 1);
            // Forgets any pane shown before the alert, so the check after the request sees just
            // what the answer led to: canvas for Review takes, nothing for the others.
            held.shown.reset();
            second = termination.applicationShouldTerminate();
        };
        // For button 2 this returns true, quitting fires once, discard runs once and both takes
        // are gone. Buttons 0, 1 and -1 leave both takes in place.
        EXPECT_EQ(termination.quitIfAllowed(), c.quits);
        EXPECT_EQ(second, Reply::cancel);
        EXPECT_EQ(alerts, 1);
        EXPECT_FALSE(termination.alerting());
        EXPECT_EQ(quits, c.quits ? 1 : 0);
        EXPECT_EQ(held.discarded, c.discarded);
        EXPECT_EQ(held.shown, c.pane);
        EXPECT_EQ(held.takes.empty(), c.discarded == 1);
    }
}

// What changed while the alert was open is judged once it closed.
TEST_F(Guard, DiscardIsJudgedAgainstWhatHoldsWhenTheAlertCloses) {
    struct Case {
        const char* what;
        // The session pointer is passed by reference so that a case can delete the session and
        // report it by setting the pointer to null.
        std::function<void(Held&, QObject*&)> whileOpen;
        Reply reply;
        int discarded;
    };
    const std::vector<Case> cases{
        {"a take recorded meanwhile", [](Held& h, QObject*&) { h.takes.push_back("t2"); }, Reply::cancel, 0},
        {"routing started meanwhile", [](Held& h, QObject*&) { h.facts.phase = Phase::running; }, Reply::cancel, 0},
        {"exports being checked", [](Held& h, QObject*&) { h.facts.checkingExports = true; }, Reply::cancel, 0},
        {"the session went away", [](Held&, QObject*& s) {
             delete s;
             s = nullptr;
         }, Reply::now, 0},
        {"nothing changed", [](Held&, QObject*&) {}, Reply::now, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        held = Held{};
        held.takes = {"t1"};
        auto* gone = new QObject;
        // Three pointers to one object: gone is what gets attached, target is what the factory
        // recognises, and doomed tracks whether the object still has to be deleted.
        QObject* target = gone;
        termination.setRules(std::make_shared<SessionQuitGuard3>([&](QObject* o) -> std::unique_ptr<QuitSubject3> {
            // The null test matters once target has been cleared: without it a null o would equal
            // target and get a subject for a session that no longer exists.
            if (!o || o != target) return nullptr;
            return std::make_unique<FakeSubject>(held);
        }));
        termination.attach(gone, false);
        // Index 2 is the discard button, so each case gives the same consent and differs only in
        // what happened before the alert closed.
        button = 2;
        QObject* doomed = gone;
        whileOpen = [&] {
            c.whileOpen(held, doomed);
            if (!doomed) target = nullptr;
        };
        // In the first case the alert was raised over t1 and t2 arrived before the answer. The
        // consent does not stretch to t2, so the quit is cancelled and discard is not called at
        // all.
        EXPECT_EQ(termination.applicationShouldTerminate(), c.reply);
        EXPECT_EQ(held.discarded, c.discarded);
        // A case that deleted the session left doomed null; otherwise the object is still owned
        // here.
        if (doomed) delete doomed;
    }
}

TEST_F(Guard, WithoutAPresenterTheAlertCannotAskAndTheQuitIsCancelled) {
    held.takes = {"t1"};
    termination.attach(&session, false);
    termination.setPresenter({});
    EXPECT_EQ(termination.applicationShouldTerminate(), Reply::cancel);
    EXPECT_FALSE(termination.quitIfAllowed());
    EXPECT_EQ(held.discarded, 0);
    EXPECT_EQ(quits, 0);
    // Nor may a session manager's request that allows no interaction show it.
    termination.setPresenter([this] {
        ++alerts;
        return 2;
    });
    // The presenter would answer 2, discard, so a cancel with no alert counted shows it was not
    // consulted. With interaction allowed, the same presenter is asked once and the takes are
    // dropped.
    EXPECT_EQ(termination.sessionEnding(false), Reply::cancel);
    EXPECT_EQ(alerts, 0);
    EXPECT_EQ(termination.sessionEnding(true), Reply::now);
    EXPECT_EQ(alerts, 1);
    EXPECT_EQ(held.discarded, 1);
}

// The window's alert: shown on request, its answer awaited before the quit request returns.
TEST_F(Guard, TheWindowsAlertIsAwaitedBeforeTheRequestReturns) {
    held.takes = {"t1"};
    termination.attach(&session, false);
    struct Case {
        const char* what;
        bool hostGoes;  // the window goes while the alert is open
        int button;
        Reply reply;
        int discarded;
    };
    // Order matters: the last case ends in a cancel with its host deleted, so t1 is still held and
    // the presenter has no window. The request after the loop depends on both.
    const Case cases[] = {
        {"Discard takes and quit", false, 2, Reply::now, 1},
        {"Cancel", false, 1, Reply::cancel, 0},
        {"the window went", true, 2, Reply::cancel, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        held.takes = {"t1"};
        held.discarded = 0;
        auto* host = new QObject;
        // Replaces the fixture's synchronous presenter with one tied to host, which asks through
        // the alertRequested signal and gets its reply through answerAlert.
        termination.presentIn(host);
        int shown = 0;
        auto answer = QObject::connect(&termination, &frame::AudioTermination3::alertRequested, [&] {
            ++shown;
            // Answered from the event loop, as the dialog's button is.
            QTimer::singleShot(0, [&] {
                // Deleting the host stands in place of an answer: the case's button 2 is never
                // delivered, and the waiting request must still end, as a cancel.
                if (c.hostGoes) delete host;
                else termination.answerAlert(c.button);
            });
        });
        EXPECT_EQ(termination.applicationShouldTerminate(), c.reply);
        // The slot refers to this iteration's locals, so it must be gone before they are.
        QObject::disconnect(answer);
        EXPECT_EQ(shown, 1);
        EXPECT_FALSE(termination.alerting());
        EXPECT_EQ(held.discarded, c.discarded);
        // An answer with no alert open is ignored.
        termination.answerAlert(2);
        if (!c.hostGoes) delete host;
    }
    // A presenter whose window is gone shows nothing and cancels.
    EXPECT_EQ(termination.applicationShouldTerminate(), Reply::cancel);
}

TEST_F(Guard, ABusySessionKeepsTheGuardAndOnlyItChangesTheFlag) {
    QObject other;
    held.takes = {"t1"};
    termination.attach(&session, false);
    // While the attached session holds takes, another one cannot displace it, and the flag sent
    // along with the refused attach is dropped too.
    termination.attach(&other, true);
    EXPECT_EQ(termination.session(), &session);
    EXPECT_FALSE(termination.embedded());
    termination.attach(&session, true);
    EXPECT_EQ(termination.session(), &session);
    EXPECT_TRUE(termination.embedded());
    // With no takes left the session is no longer busy, so the next attach may replace it.
    held.takes.clear();
    termination.attach(&other, false);
    EXPECT_EQ(termination.session(), &other);
}

// The companion's window is brought forward and shown again through the guard's window actions, which
// are given later than the rules and replaced on every show.
TEST_F(Guard, TheWindowActionsRunWhereTheRowsActivateAndReopen) {
    int activations = 0, reopens = 0;
    // The actions count into locals by reference; they are cleared again before the test ends.
    termination.setWindowActions([&] { ++activations; }, [&] { ++reopens; });
    termination.attach(&session, false);
    struct Case {
        const char* what;
        Phase phase;
        bool takes;
        int button;  // the alert's answer, -1 when no alert runs
        int activations, reopens;
    };
    const Case cases[] = {
        {"routing running: forward and shown again", Phase::running, false, -1, 1, 1},
        {"takes held: forward, then the alert", Phase::idle, true, 1, 1, 0},
        {"Review takes shows the window again", Phase::idle, true, 0, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        activations = reopens = 0;
        held.facts.phase = c.phase;
        held.takes = c.takes ? std::vector<std::string>{"t1"} : std::vector<std::string>{};
        alerts = 0;
        button = c.button;
        // No case lets the quit through. Button 1, cancel, gives one activation and no reopening,
        // while button 0, review, adds one reopening.
        EXPECT_FALSE(termination.quitIfAllowed());
        EXPECT_EQ(alerts, c.button >= 0 ? 1 : 0);
        EXPECT_EQ(activations, c.activations);
        EXPECT_EQ(reopens, c.reopens);
    }
    // Cleared actions are never called.
    termination.setWindowActions({}, {});
    held.facts.phase = Phase::running;
    EXPECT_FALSE(termination.quitIfAllowed());
    // The 1 is left over from the last case of the loop; a call to the cleared action would have
    // made it 2.
    EXPECT_EQ(reopens, 1);
}

// A real routing session under the guard: a quit refused while routing runs leaves its note on the
// session's message line, read in the language of the moment, and the next change of phase, which
// answers it, takes it away.
struct GuardedSession : ::testing::Test, test::RoutingGraph {
    platform::MemoryDefaults prefs;
    std::unique_ptr<test::TestSession> session;
    SessionQuitGuard3 guard;

    void SetUp() override {
        frame::StudioLanguage::shared().setEnglish(true);
        // The devices are published before the session opens, so that it has outputs to find. The
        // wait at the end of SetUp gives the listing time to arrive.
        device(1, "desk", "Desk", "Audio/Source", {"FL", "FR"});
        device(2, "speakers", "Speakers", "Audio/Sink", {"FL", "FR"});
        virtualBus();
        publish();
        session = test::quietSession(prefs, leases);
        session->open();
        ASSERT_TRUE(session->ownsWorkspace()) << session->message();
        ASSERT_TRUE(test::waitFor([&] { return !session->outputs().empty(); }));
    }
    void TearDown() override {
        // TearDown also runs when SetUp stops at a failed assertion, so session may be null here.
        // Routes are stopped while the session that owns the playback desk still exists.
        if (session) test::stopRoutes(session->playback());
        session.reset();
        // The language is shared by the whole process, so it is put back for the tests that
        // follow.
        frame::StudioLanguage::shared().setEnglish(false);
    }
    QString line() const { return session->property("message").toString(); }
};

TEST_F(GuardedSession, ARefusedQuitLeavesItsNoteUntilRoutingAnswersIt) {
    const QString en = "Stop audio routing and review any takes before quitting.";
    const QString zh = QString::fromUtf8("请先停止音频路由，再处理录音后退出。");
    session->setPhase(Phase::running);
    EXPECT_EQ(guard.decide(session.get(), false), SessionQuitGuard3::Decision::cancel);
    EXPECT_EQ(line(), en);
    // No new decision is made between the switch and the reading, so the note itself has to yield
    // the other language's text.
    frame::StudioLanguage::shared().setEnglish(false);
    EXPECT_EQ(line(), zh) << "the note does not follow the language";
    frame::StudioLanguage::shared().setEnglish(true);
    EXPECT_EQ(line(), en);

    // Refused again, embedded this time, then routing stops: the note goes with the run it asked to stop.
    EXPECT_EQ(guard.decide(session.get(), true), SessionQuitGuard3::Decision::cancel);
    EXPECT_EQ(line(), en);
    // Leaving running is enough to clear the note; it does not wait for idle.
    session->setPhase(Phase::stopping);
    EXPECT_EQ(line(), "") << "the note outlives the run it asked to stop";
    session->setPhase(Phase::idle);
    // Idle again and with no takes recorded, the same session no longer holds up the quit.
    EXPECT_EQ(guard.decide(session.get(), false), SessionQuitGuard3::Decision::now);
}

}  // namespace
}  // namespace quillmar::companion
