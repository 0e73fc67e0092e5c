#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <iostream>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/Failure.h"
#include "ideas/IdeaSession3.h"
#include "IdeasFixture.h"
#include "platform/model/fake/FakeModel3.h"
#include "support/EventLoop.h"

namespace quillmar::ideas {
namespace {

using namespace fixture;
using Clip = Audition3::Clip;

using quillmar::testing::waitFor;
// For tests that expect nothing to happen and so have no condition to wait for. Several passes let
// an event that posts another one be delivered too.
void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// A player the test makes report.
struct FakePlayer : IdeaSession3::Player {
    Bytes data;
    // Minus one marks a player that has not run, as 0 is a real starting point.
    double from = -1, length = -1;
    float level = 0;
    std::string device;
    std::function<void(bool)> finished;
    std::function<void(std::optional<std::string>)> ready;
    int stops = 0;
    double at = 0;  // the position, moved by the test as the output's clock would
    void run(Bytes d, double f, double l, float g, std::string dev, std::function<void(bool)> fin,
             std::function<void(std::optional<std::string>)> r) override {
        data = std::move(d);
        from = f;
        length = l;
        level = g;
        device = std::move(dev);
        finished = std::move(fin);
        ready = std::move(r);
    }
    // Leaves the callbacks in place, so a test can still send the late reports a real output might
    // deliver after a stop.
    void stop() override { ++stops; }
    double position() const override { return at; }
};

// Single-shot tasks at virtual times.
struct Clock {
    double now = 0;
    struct Due {
        double at;
        std::function<void()> task;
    };
    std::vector<Due> due;
    // Runs the due tasks in order of time, looking through the list again after each, since a task
    // may schedule another that falls within the same span. Tasks due at the same time run in the
    // order they were added.
    void advance(double seconds) {
        const double until = now + seconds;
        for (;;) {
            auto next = due.end();
            for (auto it = due.begin(); it != due.end(); ++it)
                if (it->at <= until + 1e-9 && (next == due.end() || it->at < next->at)) next = it;
            if (next == due.end()) break;
            // Set before the task runs, so anything it schedules counts from its own due time and
            // not from the end of the span.
            now = next->at;
            // Taken out of the list before it is called, because the task may add to the list and
            // invalidate the iterator.
            auto task = std::move(next->task);
            due.erase(next);
            task();
        }
        now = until;
    }
};

// A render on the worker that waits until the test completes it, or until it is asked to stop.
struct RenderGate {
    // Guards all the fields below, which the worker and the test's thread both use.
    std::mutex lock;
    // The _any variant is the one whose wait accepts a stop token, so a stop request wakes the
    // render without a notification.
    std::condition_variable_any changed;
    int calls = 0;
    int stopped = 0;
    std::optional<std::vector<Clip>> result;
    std::exception_ptr error;
    std::vector<std::size_t> sizes;   // candidates per call

    std::vector<Clip> render(const std::vector<Candidate3>& candidates, std::stop_token stop) {
        std::unique_lock hold(lock);
        ++calls;
        sizes.push_back(candidates.size());
        changed.notify_all();
        changed.wait(hold, stop, [&] { return result.has_value() || error; });
        // Checked before the result, so a stopped render ends as cancelled even when clips have
        // arrived as well.
        if (stop.stop_requested()) {
            ++stopped;
            changed.notify_all();
            throw Failure::cancelled();
        }
        auto out = std::move(result);
        auto e = error;
        // Moving from an optional leaves it engaged, so without this the next render would return
        // at once instead of waiting for its own clips.
        result.reset();
        error = nullptr;
        if (e) std::rethrow_exception(e);
        return *out;
    }
    // May come before the render starts: the result stays here and the wait then ends immediately.
    void complete(std::vector<Clip> clips) {
        std::lock_guard hold(lock);
        result = std::move(clips);
        changed.notify_all();
    }
    void failWith(std::exception_ptr e) {
        std::lock_guard hold(lock);
        error = e;
        changed.notify_all();
    }
    int callCount() {
        std::lock_guard hold(lock);
        return calls;
    }
    int stopCount() {
        std::lock_guard hold(lock);
        return stopped;
    }
};

Clip clip(double seconds, std::optional<std::string> blocked = std::nullopt) {
    Clip c;
    // The bytes contain the length, so clips of different lengths also differ in their data.
    c.wav = Bytes(std::string("RIFF") + std::to_string(seconds));
    c.gain = 0.5f;
    c.seconds = seconds;
    c.blocked = std::move(blocked);
    return c;
}

struct Session : ::testing::Test {
    Project project;
    Clock clock;
    std::shared_ptr<RenderGate> gate = std::make_shared<RenderGate>();
    std::shared_ptr<platform::FakeModel3> model = std::make_shared<platform::FakeModel3>();
    // Shared, so a test can hold on to an earlier player after a later play has replaced it in the
    // session.
    std::vector<std::shared_ptr<FakePlayer>> players;
    IdeaSession3::PluginPlan pluginPlan;
    // Declared last and therefore destroyed first: the session ends its work while the project,
    // the clock and the gate it uses still exist.
    std::unique_ptr<IdeaSession3> session;

    void SetUp() override { make(); }
    // Also called by a test that sets pluginPlan, because the seams are handed over when the
    // session is constructed and a later change to the member would not reach it.
    void make() {
        IdeaSession3::Seams seams;
        seams.player = [this] {
            players.push_back(std::make_shared<FakePlayer>());
            return players.back();
        };
        seams.after = [this](double seconds, std::function<void()> task) {
            clock.due.push_back({clock.now + seconds, std::move(task)});
        };
        // The render runs on a worker, so it holds the gate by its own shared pointer and does not
        // go through the fixture.
        auto gate = this->gate;
        seams.render = [gate](const Opus&, const std::vector<Candidate3>& c, bool matchFiles, std::stop_token stop) {
            EXPECT_FALSE(matchFiles);
            return gate->render(c, stop);
        };
        seams.plugin = pluginPlan;
        seams.model = model;
        session = std::make_unique<IdeaSession3>(std::move(seams));
    }

    // A generation over the fixture's phrase, waited for until it renders.
    void generate(Idea3 idea, const std::string& prompt = "") {
        session->generate(project.opus, project.phrase(), prompt, true, idea);
        // Ends as soon as any render has begun, or when the session gives up before rendering. The
        // call count is never set back, so this fits only the first generation of a test.
        ASSERT_TRUE(waitFor([&] { return gate->callCount() > 0 || !session->busy(); }));
    }
    // Ready: the original and each candidate rendered, `seconds` long.
    void ready(Idea3 idea = Idea3::space, double seconds = 6) {
        // Counts from the current number of calls, so ready() can be used several times in one
        // test.
        const int before = gate->callCount();
        session->generate(project.opus, project.phrase(), "", false, idea);
        ASSERT_TRUE(waitFor([&] { return gate->callCount() > before; }));
        // One clip for the original and one for each idea, in that order.
        std::vector<Clip> clips(session->ideas().size() + 1, clip(seconds));
        gate->complete(clips);
        ASSERT_TRUE(waitFor([&] { return !session->busy(); }));
    }
    FakePlayer& player() { return *players.back(); }
    // The current player's output plays on for `seconds`, its clock keeping pace with the wall clock.
    void playFor(int seconds) {
        for (int second = 0; second < seconds; ++second) {
            // The position moves before the clock, so a watchdog that fires within this second
            // finds progress.
            player().at += 1;
            clock.advance(1);
        }
    }
};

TEST_F(Session, StartsEmpty) {
    EXPECT_TRUE(session->ideas().empty());
    EXPECT_TRUE(session->clips().empty());
    EXPECT_EQ(session->selected(), 0);
    EXPECT_FALSE(session->busy());
    EXPECT_EQ(session->status(), "");
    EXPECT_EQ(session->current(), nullptr);
    EXPECT_EQ(session->candidate(), nullptr);
    EXPECT_FALSE(session->canKeep());
    EXPECT_FALSE(session->exportStamp());
}

// The fixture's project with the bass as instrument 7 playing velocity-1 notes on every beat of bar 0:
// space thins the bass, which soften and swell leave alone, so their edits can merge.
Opus thinBass(const Project& project, std::int64_t instrument = 7) {
    Opus opus = project.opus;
    // Changes a copy of the parts and puts it back, which leaves the fixture's project as it was
    // for the other rows.
    auto parts = *opus.parts;
    std::vector<Tone3> notes;
    for (int i = 0; i < 5; ++i) {
        notes.push_back(tone(i, 40 + i, 1));
        // Already the lowest velocity, so there is nothing left to soften.
        notes.back().velocity = 1;
    }
    parts[1].instrument = instrument;
    parts[1].notes.set(notes);
    opus.parts.set(parts);
    return opus.checked();
}

TEST_F(Session, DirectionPlansTheChosenThenTheFirstGoodAlternativeAndTheirMerge) {
    Language english(true);
    const Opus three = thinBass(project);
    // Only the bass, whose notes soften and swell cannot change, and no second voice.
    Opus lone = three;
    {
        auto parts = *lone.parts;
        parts[0].notes.set({});
        lone.parts.set(parts);
        lone = lone.checked();
    }
    struct Case {
        const char* what;
        const Opus* opus;
        std::set<Uuid> tracks;
        Idea3 chosen;
        std::vector<Idea3> expected;   // after the chosen; a merge when there are three
    };
    // In the first two rows the two ideas do not merge, which leaves two takes. In the third,
    // soften and space touch different notes and their merge becomes the third take. The last row
    // has no alternative and goes on with the chosen idea alone.
    const std::vector<Case> cases = {
        {"soften tries reply first; failed merge", &project.opus, {project.piano}, Idea3::soften, {Idea3::reply}},
        {"reply tries space", &project.opus, {project.piano}, Idea3::reply, {Idea3::space}},
        {"failures skipped, merge kept", &three, {project.piano, project.bass}, Idea3::soften, {Idea3::space}},
        {"no good alternative", &lone, {project.bass}, Idea3::space, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Selection3 phrase(*c.opus, "base", 0, 2, c.tracks);
        session->generate(*c.opus, phrase, "", true, c.chosen);
        // The ideas appear once planning is done, while the render still waits at the gate, so
        // this does not wait for the session to be idle.
        ASSERT_TRUE(waitFor([&] { return !session->ideas().empty() || !session->busy(); })) << session->status();
        const auto& ideas = session->ideas();
        std::vector<std::string> want{c.chosen.title()};
        for (Idea3 idea : c.expected) want.push_back(idea.title());
        // Compares addresses: the one row that uses this project is the one that expects a merge.
        const bool merged = c.opus == &three;
        ASSERT_EQ(ideas.size(), want.size() + (merged ? 1 : 0)) << session->status();
        for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(ideas[i].name, want[i]);
        if (merged) {
            EXPECT_EQ(ideas[2].proposal.edits.size(), ideas[0].proposal.edits.size() + ideas[1].proposal.edits.size());
            EXPECT_EQ(ideas[2].id, ideas[0].merged(ideas[1], *c.opus).id);
        }
        EXPECT_EQ(session->origin(), "Local rules");
        EXPECT_EQ(session->status(), "Rendering the original and alternatives…");
        // The first idea is selected, not the original at 0.
        EXPECT_EQ(session->selected(), 1);
        EXPECT_EQ(session->compareBar(), 0);
        EXPECT_TRUE(session->busy());
        // Ends the render held at the gate, so the next row starts from an idle session.
        session->reset();
    }
    EXPECT_TRUE(model->asked().empty());   // an empty request never asks the model
}

TEST_F(Session, AnUnknownRequestAsksTheModelWhoseDirectionIsNamedAsOrigin) {
    Language english(true);
    session->generate(project.opus, project.phrase(), "make it bloom", true, Idea3::space);
    ASSERT_TRUE(waitFor([&] { return model->waiting() == 1; }));
    EXPECT_TRUE(session->busy());
    // The line break is trimmed before the word is compared.
    ASSERT_TRUE(model->answer("swell\n"));
    ASSERT_TRUE(waitFor([&] { return gate->callCount() == 1; }));
    EXPECT_EQ(session->origin(), "On-device model");
    EXPECT_EQ(session->ideas().at(0).name, Idea3(Idea3::swell).title());
    EXPECT_EQ(model->asked().size(), 1u);

    // An answer that arrives after a reset is dropped.
    session->generate(project.opus, project.phrase(), "make it bloom", true, Idea3::space);
    ASSERT_TRUE(waitFor([&] { return model->waiting() == 1; }));
    session->reset();
    // True because the model still had the question open. It is the session that drops the answer.
    ASSERT_TRUE(model->answer("swell"));
    settle();
    EXPECT_TRUE(session->ideas().empty());
    EXPECT_EQ(session->status(), "");
    // Still the one render from the first request.
    EXPECT_EQ(gate->callCount(), 1);
}

TEST_F(Session, TypedRequestTakesItsDirectionAndRefusalsShowInTheStatus) {
    Language english(true);
    model->setAvailable(false);
    generate(Idea3::space, "make it softer");
    ASSERT_FALSE(session->ideas().empty());
    // The word in the text wins over the direction passed with it, which was space.
    EXPECT_EQ(session->ideas()[0].name, Idea3(Idea3::soften).title());
    session->reset();
    session->generate(project.opus, project.phrase(), "not softer", false, Idea3::space);
    // Set by generate() itself, before the refusal arrives through the event loop.
    EXPECT_EQ(session->status(), "Planning the phrase…");
    ASSERT_TRUE(waitFor([&] { return !session->busy(); }));
    EXPECT_EQ(session->status(), "Use one positive direction, or clear the request and pick one.");
    EXPECT_TRUE(session->ideas().empty());
    EXPECT_EQ(gate->callCount(), 1);
}

TEST_F(Session, ThePreflightsRefusalShowsInTheLanguageOfTheMoment) {
    for (bool english : {false, true}) {
        Language language(english);
        Opus opus = project.opus;
        auto parts = *opus.parts;
        // Both tracks are muted, and the refusal names the first of them.
        parts[0].mute = true;
        parts[1].mute = true;
        opus.parts.set(parts);
        opus = opus.checked();
        session->generate(opus, Selection3(opus, "base", 0, 2, {project.piano, project.bass}), "", false,
                          Idea3::space);
        ASSERT_TRUE(waitFor([&] { return !session->busy(); }));
        EXPECT_FALSE(session->status().empty());
        EXPECT_EQ(session->status(), english ? "“Piano” is inaudible. Deselect it or check mute, solo and volume."
                                             : Audition3::inaudibleMessage("钢琴", false));
        // The refusal comes before any render is started.
        EXPECT_EQ(gate->callCount(), 0);
    }
}

TEST_F(Session, RenderSuccessAndFailure) {
    Language english(true);
    ready(Idea3::space);
    EXPECT_EQ(session->clips().size(), session->ideas().size() + 1);
    EXPECT_EQ(session->status(), "Listen to this take in full before keeping it.");
    EXPECT_EQ(session->selected(), 1);
    ASSERT_NE(session->candidate(), nullptr);
    EXPECT_EQ(session->candidate()->id, session->ideas()[0].id);

    // A failed render empties the ideas; a Chinese-only message is shown in English through the labels.
    session->generate(project.opus, project.phrase(), "", false, Idea3::space);
    ASSERT_TRUE(waitFor([&] { return gate->callCount() == 2; }));
    gate->failWith(std::make_exception_ptr(OpusError("所选设备不可用，请在母带面板重新选择")));
    ASSERT_TRUE(waitFor([&] { return !session->busy(); }));
    EXPECT_TRUE(session->ideas().empty());
    EXPECT_EQ(session->selected(), 0);
    EXPECT_EQ(session->status(), "Device unavailable. Select an output in Master.");

    // A wordless failure shows the generic text.
    session->generate(project.opus, project.phrase(), "", false, Idea3::space);
    ASSERT_TRUE(waitFor([&] { return gate->callCount() == 3; }));
    // This failure has no text of its own to show.
    gate->failWith(std::make_exception_ptr(Failure::invalid()));
    ASSERT_TRUE(waitFor([&] { return !session->busy(); }));
    EXPECT_EQ(session->status(), "The operation couldn't be completed.");
}

TEST_F(Session, PrepareWithNoCandidatesShowsTheGenericText) {
    Language chinese(false);
    session->prepare(project.opus, {}, "x");
    EXPECT_EQ(session->compareBar(), 0);
    // An empty list of candidates still leads to a render, that of the original.
    ASSERT_TRUE(waitFor([&] { return gate->callCount() == 1; }));
    gate->failWith(std::make_exception_ptr(Failure::invalid()));
    ASSERT_TRUE(waitFor([&] { return !session->busy(); }));
    EXPECT_EQ(session->status(), "操作无法完成。");
}

TEST_F(Session, ASecondGenerationDuringARenderShowsOnlyItsOwnClips) {
    Language english(true);
    generate(Idea3::space);
    session->generate(project.opus, project.phrase(), "", false, Idea3::soften);
    // Both counts are awaited, because the old render ends on its worker and may do so after the
    // new one has been requested.
    ASSERT_TRUE(waitFor([&] { return gate->stopCount() == 1 && gate->callCount() == 2; }));
    ASSERT_FALSE(session->ideas().empty());
    EXPECT_EQ(session->ideas()[0].name, Idea3(Idea3::soften).title());
    // Four seconds long, so these clips could not be mistaken for others of the usual six.
    std::vector<Clip> clips(session->ideas().size() + 1, clip(4));
    gate->complete(clips);
    ASSERT_TRUE(waitFor([&] { return !session->busy(); }));
    EXPECT_EQ(session->clips(), clips);
}

TEST_F(Session, ADestroyedSessionStopsAndJoinsItsRenderPromptly) {
    generate(Idea3::space);
    // The render ends only when it is stopped: the reset returns at all only by stopping and joining it.
    session.reset();
    // Needs no waiting: the line above resets the unique_ptr and so destroys the session, whose
    // worker has counted its stop by the time that returns.
    EXPECT_EQ(gate->stopCount(), 1);
    settle();   // its late result has nowhere to go
}

TEST_F(Session, PluginPathShowsErrorsAsThrownAndAResetStopsItsWorker) {
    Language english(true);
    // Hides the fixture's gate on purpose of this test: here it holds the plug-in's worker, while
    // this->gate below is the render that follows.
    auto gate = std::make_shared<RenderGate>();
    // Shared with the plan, so the test can make it throw later although the session already holds
    // its copy of the plan.
    auto failure = std::make_shared<std::exception_ptr>();
    pluginPlan = [gate, failure, this](const ArrangementPlugin3&, const Opus&, const Selection3& scope,
                                      std::stop_token stop) -> Candidate3 {
        if (*failure) std::rethrow_exception(*failure);
        // Used only as a place to wait and to be stopped. The clips it returns are ignored.
        gate->render({}, stop);
        return Idea3(Idea3::soften).plan(project.opus, scope);
    };
    // Replaces the session from SetUp, which was made while pluginPlan was still empty.
    make();
    const auto plugin = ArrangementPlugin3::parse(std::string_view(
        R"({"api":1,"id":"demo.pulse","name":"Pulse","version":1,"steps":[{"op":"velocity","value":-20,"every":1,"offset":0}]})"));

    session->generate(project.opus, project.phrase(), plugin);
    EXPECT_EQ(session->status(), "Preparing the plug-in proposal…");
    ASSERT_TRUE(waitFor([&] { return gate->callCount() == 1; }));
    session->reset();
    ASSERT_TRUE(waitFor([&] { return gate->stopCount() == 1; }));
    settle();
    EXPECT_EQ(session->status(), "");
    EXPECT_FALSE(session->busy());

    // A success renders the one candidate with the plug-in's name as origin.
    session->generate(project.opus, project.phrase(), plugin);
    ASSERT_TRUE(waitFor([&] { return gate->callCount() == 2; }));
    // Releases the plug-in's worker, after which its candidate goes on to the fixture's render
    // gate.
    gate->complete({});
    ASSERT_TRUE(waitFor([&] { return this->gate->callCount() == 1; }));
    EXPECT_EQ(session->origin(), "Pulse");
    EXPECT_EQ(session->ideas().size(), 1u);

    // A Chinese-only message with a label entry stays as thrown on this path.
    *failure = std::make_exception_ptr(OpusError("所选设备不可用，请在母带面板重新选择"));
    session->generate(project.opus, project.phrase(), plugin);
    ASSERT_TRUE(waitFor([&] { return !session->busy(); }));
    // A failed render sends the same text through the labels and shows it in English; the plug-in
    // path does not.
    EXPECT_EQ(session->status(), "所选设备不可用，请在母带面板重新选择");
}

TEST_F(Session, SelectGuardsAndTexts) {
    Language english(true);
    session->generate(project.opus, project.phrase(), "", false, Idea3::space);
    ASSERT_TRUE(waitFor([&] { return gate->callCount() == 1; }));
    session->select(0);   // busy
    EXPECT_EQ(session->selected(), 1);
    const auto n = session->ideas().size();
    std::vector<Clip> clips(n + 1, clip(6));
    // Index 2 is the second idea, since the original has index 0.
    clips[2] = clip(6, "This take is silent.");
    gate->complete(clips);
    ASSERT_TRUE(waitFor([&] { return !session->busy(); }));

    // Below the range, above it, and the take already selected: all three leave the selection and
    // the status alone.
    for (int bad : {-1, static_cast<int>(n) + 1, 1}) {
        session->setStatus("unchanged");
        session->select(bad);
        EXPECT_EQ(session->selected(), 1);
        EXPECT_EQ(session->status(), "unchanged");
    }
    session->select(0);
    EXPECT_EQ(session->status(), "Original selected.");
    EXPECT_EQ(session->candidate(), nullptr);
    session->select(2);
    EXPECT_EQ(session->status(), "This take is silent.");
    EXPECT_FALSE(session->exportStamp());
    // Emptied so that the text found after play() must have been set by it.
    session->setStatus("");
    session->play("", false);
    EXPECT_EQ(session->status(), "This take is silent.");
    // A blocked take is turned away before a player is even made.
    EXPECT_TRUE(players.empty());
    EXPECT_FALSE(session->canKeep());
}

TEST_F(Session, ATakePlayedToItsEndIsHeardAndCanBeKept) {
    Language english(true);
    ready(Idea3::space, 6);
    session->play("dev-1", false);
    EXPECT_TRUE(session->listening());
    EXPECT_EQ(session->status(), "Opening audio output…");
    EXPECT_EQ(player().from, 0);
    EXPECT_EQ(player().length, 6);
    // The clip's gain is passed on as the player's level, which is how the takes are matched.
    EXPECT_EQ(player().level, 0.5f);
    EXPECT_EQ(player().device, "dev-1");
    EXPECT_EQ(player().data, session->clips()[1].wav);
    player().ready(std::nullopt);
    EXPECT_EQ(session->status(), "Listening · level matched");
    playFor(5);
    // Five of six seconds do not count as heard. The take is marked when the player reports a
    // successful end.
    EXPECT_FALSE(session->canKeep());
    player().finished(true);
    EXPECT_EQ(session->status(), "Audition complete");
    EXPECT_FALSE(session->listening());
    EXPECT_TRUE(session->heard().contains(session->ideas()[0].id));
    EXPECT_TRUE(session->canKeep());
    // The watchdog tasks are still in the clock's list and run now. They must see that their
    // audition is over.
    clock.advance(100);   // the watchdogs of a finished player do nothing
    EXPECT_EQ(session->status(), "Audition complete");
    session->select(0);
    session->select(1);
    EXPECT_EQ(session->status(), "You have heard this take in full.");
}

TEST_F(Session, AComparisonToItsEndMarksNothing) {
    Language english(true);
    ready(Idea3::space, 8);
    session->setCompareBar(1);
    session->play("", true);
    const double offset = *session->ideas()[0].selection.offset(1);
    EXPECT_EQ(player().from, offset);
    // A comparison starts at the marked bar and plays what is left of the clip from there.
    EXPECT_DOUBLE_EQ(player().length, 8 - offset);
    player().ready(std::nullopt);
    EXPECT_EQ(session->status(), "Comparing from the marked bar.");
    player().finished(true);
    EXPECT_EQ(session->status(), "Comparison finished. Listen in full before keeping a take.");
    EXPECT_TRUE(session->heard().empty());
    // Reaching the end is not enough when the beginning was skipped.
    EXPECT_FALSE(session->canKeep());

    // A bar outside the phrase stops the running audition and plays nothing.
    session->play("", false);
    const auto count = players.size();
    // The phrase covers bars 0 and 1, so bar 3 has no offset in it.
    session->setCompareBar(3);
    session->play("", true);
    EXPECT_EQ(players.size(), count);
    EXPECT_FALSE(session->listening());
    EXPECT_EQ(session->status(), "Audition stopped.");
}

// A busy desktop runs the output's clock behind the wall clock: a take that keeps moving, however slowly,
// is listened to its end, long past its length.
TEST_F(Session, ASlowOutputIsHeardToItsEnd) {
    Language english(true);
    ready(Idea3::space, 6);
    session->play("", false);
    player().ready(std::nullopt);
    // 18 seconds at a third of the normal speed make the 6 seconds of the take. The position moves
    // in each of them, so the limit of 3 seconds without progress is not reached.
    for (int second = 0; second < 18; ++second) {
        player().at += 1.0 / 3;
        clock.advance(1);
    }
    EXPECT_TRUE(session->listening()) << session->status();
    EXPECT_EQ(session->status(), "Listening · level matched");
    player().finished(true);
    EXPECT_EQ(session->status(), "Audition complete");
    EXPECT_TRUE(session->heard().contains(session->ideas()[0].id));
    EXPECT_TRUE(session->canKeep());
}

TEST_F(Session, Watchdogs) {
    Language english(true);
    ready(Idea3::space, 6);
    // No ready: timed out at 3 s, even if the player would start later.
    session->play("", false);
    // Kept because later plays add players and back() would then return another one.
    auto first = players.back();
    clock.advance(2.9);
    EXPECT_TRUE(session->listening());
    // 2.9 + 0.1 reaches the limit of 3 seconds exactly.
    clock.advance(0.1);
    EXPECT_EQ(session->status(), "Device timed out. Export a WAV to listen.");
    EXPECT_FALSE(session->listening());
    EXPECT_GE(first->stops, 1);
    // Reports from a player that was given up must change neither the status nor the heard takes.
    first->ready(std::nullopt);
    first->finished(true);
    EXPECT_EQ(session->status(), "Device timed out. Export a WAV to listen.");
    EXPECT_TRUE(session->heard().empty());

    // Ready, its output's clock standing still: a stall shorter than 3 s is a busy desktop and waited out;
    // 3 s without progress is a lost output, interrupted.
    session->play("", false);
    clock.advance(1);
    player().ready(std::nullopt);
    clock.advance(2.9);
    // Any movement counts, however small. It comes 2.9 seconds after ready, so the check at 3
    // seconds starts a new span, which the two advances below then use up.
    player().at = 0.01;
    clock.advance(0.1);
    EXPECT_TRUE(session->listening());
    clock.advance(2.9);
    EXPECT_TRUE(session->listening());
    clock.advance(0.1);
    EXPECT_EQ(session->status(), "Audition interrupted. Try again.");
    EXPECT_FALSE(session->listening());
    EXPECT_TRUE(session->heard().empty());

    // The player's own failure, through the label table; an unsuccessful end.
    session->play("", false);
    // A text passed to ready means that the output failed to open.
    player().ready(std::string("所选设备不可用，请在母带面板重新选择"));
    EXPECT_EQ(session->status(), "Device unavailable. Select an output in Master.");
    EXPECT_FALSE(session->listening());
    session->play("", false);
    player().ready(std::nullopt);
    player().finished(false);
    EXPECT_EQ(session->status(), "Audition interrupted. Try again.");
    EXPECT_TRUE(session->heard().empty());

    // A later play silences the earlier player.
    session->play("", false);
    auto earlier = players.back();
    session->play("", false);
    // The second play has replaced this audition, so the status still belongs to the newer player.
    earlier->ready(std::nullopt);
    earlier->finished(true);
    EXPECT_EQ(session->status(), "Opening audio output…");
    EXPECT_TRUE(session->heard().empty());
    session->stop();
    EXPECT_EQ(session->status(), "Audition stopped.");
}

TEST_F(Session, ExternalConfirmationNeedsACurrentExport) {
    Language english(true);
    ready(Idea3::space);
    // Nothing has been exported yet, so there is nothing to confirm.
    session->confirmExternal();
    EXPECT_TRUE(session->heard().empty());

    // Holds the generation beside the id. The id is a digest of the proposal, so an equal proposal
    // from a later generation would have the same one.
    auto stamp = session->exportStamp();
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->generation, session->token());
    EXPECT_EQ(stamp->id, session->candidate()->id);
    // A stale stamp: the export ended after a new generation began, so the owner adds nothing.
    ready(Idea3::space);
    // The comparison is made by the owner, not by setExported(). Here the token has moved on and
    // the call is skipped.
    if (stamp->generation == session->token()) session->setExported({stamp->id});
    session->confirmExternal();
    EXPECT_TRUE(session->heard().empty());

    stamp = session->exportStamp();
    if (stamp->generation == session->token()) session->setExported({stamp->id});
    session->confirmExternal();
    EXPECT_TRUE(session->heard().contains(stamp->id));
    EXPECT_EQ(session->status(), "External audition confirmed for this take.");
    EXPECT_TRUE(session->canKeep());
}

TEST_F(Session, ResetKeepsTheCompareBarAndNotifiesOnlyOnChange) {
    ready(Idea3::space);
    session->setCompareBar(1);
    int busy = 0, compare = 0;
    // Connected after the session is ready, so only what the reset itself emits is counted.
    QObject::connect(session.get(), &IdeaSession3::busyChanged, [&] { ++busy; });
    QObject::connect(session.get(), &IdeaSession3::compareBarChanged, [&] { ++compare; });
    const auto token = session->token();
    session->reset();
    // A new token turns stamps and results from before the reset stale.
    EXPECT_NE(session->token(), token);
    EXPECT_EQ(session->compareBar(), 1);
    // The session was idle already, so its busy state does not change and no signal is due.
    EXPECT_EQ(busy, 0);
    EXPECT_EQ(compare, 0);
    EXPECT_TRUE(session->ideas().empty());
    // Read by name through Qt's property system, as a QML view would, where the missing take
    // appears as an empty map.
    EXPECT_TRUE(session->property("current").toMap().isEmpty());
    EXPECT_FALSE(session->property("canKeep").toBool());
}

}  // namespace
}  // namespace quillmar::ideas
