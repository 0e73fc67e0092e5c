// The plug-in lesson's runner over a real exercise desk and a real idea session whose render, player and
// clock are fakes: prepare, hear in full, keep; the gates on Keep and what the choice leaves behind.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>

#include "core/Lang.h"
#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "document/StudioAction3.h"
#include "core/Failure.h"
#include "ideas/ArrangementPlugin3.h"
#include "ideas/IdeaSession3.h"
#include "learning/LessonExercise3.h"
#include "support/EventLoop.h"

namespace quillmar::learning {
namespace {

using desk::Desk3;
using document::Opus;
using document::Part3;
using ideas::Audition3;
using ideas::Candidate3;
using ideas::IdeaSession3;
using quillmar::testing::spin;

// Declared ahead of `remake()` or the exercise in the language loops, so that the runner is built,
// used and checked under one language.
struct Language {
    explicit Language(bool english) : was(Lang::english()) { Lang::setEnglish(english); }
    ~Language() { Lang::setEnglish(was); }
    bool was;
};

// A player the test makes report.
struct FakePlayer : IdeaSession3::Player {
    // Holds what the runner passed to `run`; true reports a take that played to its end. It is
    // empty until then, and calling an empty `std::function` throws.
    std::function<void(bool)> finished;
    std::function<void(std::optional<std::string>)> ready;
    std::string device;
    int stops = 0;
    // Plays nothing and ignores the sound data. It keeps the device name and both callbacks, so
    // the test decides when the device opens and when the take ends.
    void run(Bytes, double, double, float, std::string dev, std::function<void(bool)> fin,
             std::function<void(std::optional<std::string>)> r) override {
        device = std::move(dev);
        finished = std::move(fin);
        ready = std::move(r);
    }
    // Counts the call and does not report an end. The callbacks stay in place, which lets a test
    // send the late end of a take that was already stopped.
    void stop() override { ++stops; }
    double position() const override { return 0; }
};

// Builds a runner whose idea sessions come from a factory shared by the process. `make` installs
// the factory and `finish` removes it, so the two must stay paired. `remake` renews the runner and
// the completion count but leaves the fakes and the lists of players and timers in place.
struct PluginRunner : ::testing::Test {
    desk::testing::FakeDeskServices3 fakes;
    // Shared ownership keeps a player alive after the session lets go of it, so its callbacks can
    // still be called.
    std::vector<std::shared_ptr<FakePlayer>> players;
    std::vector<std::function<void()>> timers;   // never fired: the test says when a take ends
    std::unique_ptr<LessonExercise3> ex;
    int completions = 0;

    void SetUp() override { make(); }
    void TearDown() override { finish(); }
    // A fresh runner for the next case of a table.
    void remake() {
        finish();
        make();
    }
    void make() {
        quillmar::testing::application();
        completions = 0;
        // Installed before the runner is built, so that its session gets the fake player, clock
        // and render. The lambda captures the fixture and must not outlive it.
        LessonExercise3::sessions() = [this] {
            IdeaSession3::Seams seams;
            seams.player = [this] {
                players.push_back(std::make_shared<FakePlayer>());
                return players.back();
            };
            // Drops the delay and stores the task, so no take can end by time while a test is
            // looking at it.
            seams.after = [this](double, std::function<void()> task) { timers.push_back(std::move(task)); };
            seams.render = [](const Opus&, const std::vector<Candidate3>& candidates, bool, std::stop_token) {
                Audition3::Clip clip;
                clip.wav = Bytes(std::string("RIFF"));
                clip.gain = 0.5f;
                clip.seconds = 8;
                // One clip more than there are candidates: a single candidate gives two. The bytes
                // are no playable sound, which is enough because the fake player does not read
                // them.
                return std::vector<Audition3::Clip>(candidates.size() + 1, clip);
            };
            return std::make_unique<IdeaSession3>(std::move(seams));
        };
        ex = std::make_unique<LessonExercise3>(LessonAttempt3(Lesson3::plugins), "lesson-sink", false, nullptr,
                                               fakes.services());
        QObject::connect(ex.get(), &LessonExercise3::completed, [this] { ++completions; });
    }
    void finish() {
        // Lets `finish` be called with no runner present, for instance if `make` failed before
        // creating one.
        if (!ex) return;
        // Stops both desks, then waits for each render the fake renderer has started, and only
        // then destroys the runner. Another order could destroy the desks while a render is still
        // at work.
        ex->d().stop();
        ex->before().stop();
        for (std::size_t i = 0; i < fakes.renderer->calls(); ++i) EXPECT_TRUE(fakes.renderer->waitForEnd(i));
        ex.reset();
        // Cleared after the runner is gone, because the factory points into this fixture and would
        // dangle in the next test.
        LessonExercise3::sessions() = nullptr;
        // Delivers events still queued for this runner now, while the fixture's members exist.
        QCoreApplication::processEvents();
    }

    Desk3& d() { return ex->d(); }
    const Opus& project() { return d().session().current().score; }
    // Presses Prepare and turns the event loop until the take is ready and the session idle. A
    // failed ASSERT here leaves only this helper; the calling test carries on.
    void prepare() {
        ASSERT_TRUE(ex->canPrepare());
        ex->prepare();
        ASSERT_EQ(d().error(), "");
        ASSERT_TRUE(spin([&] { return ex->prepared() && !ex->session().busy(); })) << ex->session().status();
        ASSERT_NE(ex->session().candidate(), nullptr);
    }
    // The newest player belongs to the current runner, as older ones stay in the list after
    // `remake`. The list must not be empty, so call this once the session has asked for a player.
    FakePlayer& player() { return *players.back(); }
    // Listen, the device opens, and the take plays to its end (or stops half-way).
    void listen(bool toTheEnd = true) {
        ex->listen();
        ASSERT_TRUE(ex->session().listening());
        EXPECT_EQ(player().device, "lesson-sink");
        player().ready(std::nullopt);
        EXPECT_FALSE(ex->canChoose()) << "never while listening";
        if (toTheEnd) {
            player().finished(true);
        } else {
            ex->listen();  // the same button stops it
        }
        ASSERT_FALSE(ex->session().listening());
    }
};

// Walks the gate on Keep through prepared, stopped half-way, heard in full and playing again. Only
// a take that reports its own end opens it.
TEST_F(PluginRunner, KeepOnlyAfterATakeHeardToItsEnd) {
    prepare();
    EXPECT_FALSE(ex->canChoose()) << "prepared, not heard";
    listen(false);
    EXPECT_FALSE(ex->canChoose()) << "stopped half-way";
    // Called straight past the disabled button: the method has to check the gate itself and leave
    // the desk alone.
    ex->keep(true);
    EXPECT_EQ(project(), ex->attempt().baseline()) << "a disabled keep does nothing";
    EXPECT_FALSE(ex->passed());

    listen(true);
    EXPECT_TRUE(ex->canChoose());
    // Listening again withdraws Keep until this run ends too.
    ex->listen();
    EXPECT_FALSE(ex->canChoose());
    player().ready(std::nullopt);
    player().finished(true);
    EXPECT_TRUE(ex->canChoose());
}

TEST_F(PluginRunner, KeepingTheVariationIsOneProposalStepAndCompletes) {
    for (bool english : {false, true}) {
        SCOPED_TRACE(english ? "en" : "zh");
        Language language(english);
        remake();
        prepare();
        // Copied before `keep`, which resets the session and with it the candidate this score
        // belongs to.
        const Opus variation = ex->session().candidate()->score;
        listen();
        ex->keep(true);
        EXPECT_EQ(completions, 1);
        EXPECT_TRUE(ex->passed());
        EXPECT_EQ(project(), variation);
        EXPECT_EQ(d().session().commands().undoAction(), document::StudioAction3::proposal);
        EXPECT_EQ(ex->keptText().toStdString(), english ? "You kept the variation." : "你保留了变奏。");
        EXPECT_TRUE(ex->originalShown());
        EXPECT_FALSE(ex->prepared()) << "the session is reset";
        d().history(false);
        EXPECT_EQ(project(), ex->attempt().baseline()) << "one step undoes it";
    }
}

TEST_F(PluginRunner, KeepingTheOriginalShowsItsTextAndNoOriginalButton) {
    for (bool english : {false, true}) {
        SCOPED_TRACE(english ? "en" : "zh");
        Language language(english);
        remake();
        prepare();
        listen();
        ex->keep(false);
        EXPECT_EQ(completions, 1);
        EXPECT_TRUE(ex->passed());
        EXPECT_EQ(project(), ex->attempt().baseline());
        EXPECT_FALSE(d().session().commands().undoAction()) << "keeping the original is no edit";
        EXPECT_EQ(ex->keptText().toStdString(), english ? "You kept the original." : "你保留了原版。");
        // There is nothing to switch back to when the desk already holds the original, unlike
        // after a kept variation.
        EXPECT_FALSE(ex->originalShown());
        EXPECT_FALSE(ex->prepared());
    }
}

// A take made for an older revision: the desk holds the piece again, but the choice is refused.
TEST_F(PluginRunner, ARefusedChoiceShowsItsMessageAndBringsPrepareBack) {
    Language english(true);
    prepare();
    listen();
    // An edit and its undo bring the same notes back at a later revision, so the take that was
    // heard is now out of date.
    Part3 p = project().parts->at(0);
    p.volume = 0.4;
    d().apply(p);
    d().history(false);
    ASSERT_EQ(project(), ex->attempt().baseline());
    // The gate asks whether the take was heard, not whether it is still current. Keep is therefore
    // enabled, and the refusal comes from the choice itself.
    ASSERT_TRUE(ex->canChoose());
    ex->keep(true);
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(ex->passed());
    EXPECT_EQ(ex->errorLine().toStdString(), "Prepare the variation again and listen in full before choosing.");
    EXPECT_EQ(project(), ex->attempt().baseline());
    EXPECT_FALSE(ex->prepared()) << "the session is reset";
    EXPECT_TRUE(ex->canPrepare()) << "the prepare button is back";
}

TEST_F(PluginRunner, PlayOrOriginalStopsTheAudition) {
    struct Case {
        const char* name;
        std::function<void(LessonExercise3&)> press;
    };
    const std::vector<Case> cases{
        {"Play", [](LessonExercise3& e) { e.play(); }},
        {"Original", [](LessonExercise3& e) { e.original(); }},
        {"background", [](LessonExercise3& e) { e.setPhase(2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        remake();
        prepare();
        // Started by hand and not through `listen()`, which would end or stop the take before the
        // press under test.
        ex->listen();
        player().ready(std::nullopt);
        ASSERT_TRUE(ex->session().listening());
        // Counted just before the press, so a stop made earlier for another reason cannot satisfy
        // the check.
        const int stops = player().stops;
        c.press(*ex);
        EXPECT_FALSE(ex->session().listening());
        EXPECT_GT(player().stops, stops);
        // A late end of the stopped take counts for nothing.
        player().finished(true);
        EXPECT_FALSE(ex->canChoose());
    }
}

TEST_F(PluginRunner, ListenStopsBothDesks) {
    prepare();
    // Starts the practice desk first and asserts that it runs; otherwise the check after `listen`
    // would pass with nothing to stop.
    d().bounce("play");
    ASSERT_TRUE(LessonExercise3::running(d()));
    ex->listen();
    EXPECT_FALSE(LessonExercise3::running(d()));
    EXPECT_FALSE(LessonExercise3::running(ex->before()));
    EXPECT_TRUE(ex->session().listening());
}

// The take is heard to its end first, so Keep would be open; leaving must drop both the candidate
// and the fact that it was heard.
TEST_F(PluginRunner, LeavingResetsTheSession) {
    prepare();
    listen();
    ex->leave();
    EXPECT_FALSE(ex->prepared());
    EXPECT_FALSE(ex->canChoose());
}

// Run by its own test with an empty resource folder, where the example plug-in cannot be read.
TEST(PluginLessonWithoutThePlugin, PrepareShowsThePluginErrorAndLeavesTheSession) {
    try {
        (void)ideas::ArrangementPlugin3::example();
        GTEST_SKIP() << "the example plug-in is installed";
    } catch (const OpusError&) {
    }
    quillmar::testing::application();
    desk::testing::FakeDeskServices3 fakes;
    for (bool english : {false, true}) {
        SCOPED_TRACE(english ? "en" : "zh");
        Language language(english);
        LessonExercise3 ex(LessonAttempt3(Lesson3::plugins), "", false, nullptr, fakes.services());
        const Uuid revision = ex.d().session().scoreRevision();
        // Kept for comparison: the plug-in error belongs on the exercise's error line, while the
        // session's status text stays as it was.
        const std::string status = ex.session().status();
        ASSERT_TRUE(ex.canPrepare());
        ex.prepare();
        EXPECT_EQ(ex.errorLine().toStdString(), english
                                                    ? "Invalid arrangement plug-in. Check API, ID, steps and values."
                                                    : ideas::ArrangementPlugin3::message(false));
        EXPECT_FALSE(ex.session().busy()) << "the session is not asked";
        EXPECT_TRUE(ex.session().ideas().empty());
        EXPECT_FALSE(ex.prepared());
        EXPECT_EQ(ex.session().status(), status);
        EXPECT_EQ(ex.d().session().current().score, ex.attempt().baseline());
        EXPECT_EQ(ex.d().session().scoreRevision(), revision);
        EXPECT_TRUE(ex.canPrepare()) << "the button stays for another try";
    }
}

}  // namespace
}  // namespace quillmar::learning
