// The input-channel sheet's draft as a plain value, and its model over a routing session with a fake
// sound server: the draft, the count per bus, when Apply is offered, and what Apply leaves behind.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "SessionFixture.h"
#include "audiokit/AudioInputsDraft3.h"
#include "audiokit/AudioInputsModel3.h"
#include "core/Json.h"

using namespace quillmar;
using namespace quillmar::audiokit;
using routing::LoopChannelMap3;
using routing::LoopSource3;

namespace {

// Made anew on each run, so the tests can't count on A sorting before B.
const Uuid A = Uuid::make();
const Uuid B = Uuid::make();

TEST(InputsDraft, ToggleStereoAndCount) {
    // change runs on a draft made from start; after is the exact map expected, empty bus entries
    // included.
    struct Case {
        const char* what;
        LoopChannelMap3 start;
        std::function<void(AudioInputsDraft3&)> change;
        LoopChannelMap3 after;
        bool pairedAfter;  // paired(A, 0)
    };
    // Pans run from −1 on the left through 0 to 1 on the right. Stereo centres a pair that is
    // exactly −1 and 1, and turns whatever else it finds, be it unselected, half selected or
    // swapped, into that pair. Switching a channel off keeps the bus entry even when it becomes
    // empty, so the maps with {A, {}} differ from an empty map here.
    const std::vector<Case> cases = {
        {"on stores the centre and makes the bus entry", {}, [](auto& d) { d.set(A, 3, true); }, {{A, {{3, 0.0}}}}, false},
        {"on over a pan recentres it", {{A, {{3, -0.5}}}}, [](auto& d) { d.set(A, 3, true); }, {{A, {{3, 0.0}}}}, false},
        {"off keeps the empty bus entry", {{A, {{3, 0.0}}}}, [](auto& d) { d.set(A, 3, false); }, {{A, {}}}, false},
        {"off of an unselected channel", {}, [](auto& d) { d.set(A, 1, false); }, {{A, {}}}, false},
        {"stereo on an unselected pair", {}, [](auto& d) { d.stereo(A, 0); }, {{A, {{0, -1.0}, {1, 1.0}}}}, true},
        {"stereo on a paired pair centres both", {{A, {{0, -1.0}, {1, 1.0}}}}, [](auto& d) { d.stereo(A, 0); },
         {{A, {{0, 0.0}, {1, 0.0}}}}, false},
        {"stereo on one selected channel", {{A, {{1, 0.0}}}}, [](auto& d) { d.stereo(A, 0); }, {{A, {{0, -1.0}, {1, 1.0}}}}, true},
        {"stereo on a swapped pair", {{A, {{0, 1.0}, {1, -1.0}}}}, [](auto& d) { d.stereo(A, 0); },
         {{A, {{0, -1.0}, {1, 1.0}}}}, true},
        {"stereo keeps the other bus", {{B, {{0, 0.0}}}}, [](auto& d) { d.stereo(A, 0); },
         {{A, {{0, -1.0}, {1, 1.0}}}, {B, {{0, 0.0}}}}, true},
    };
    for (const auto& c : cases) {
        AudioInputsDraft3 d{c.start};
        c.change(d);
        EXPECT_EQ(d.map, c.after) << c.what;
        EXPECT_EQ(d.paired(A, 0), c.pairedAfter) << c.what;
        // A bus without an entry counts as 0; the expected side tests for that first because at
        // would throw.
        EXPECT_EQ(d.count(A), c.after.count(A) ? c.after.at(A).size() : 0u) << c.what;
    }
}

TEST(InputsDraft, PairedMeansExactlyHardLeftAndRight) {
    struct Case {
        std::map<std::int64_t, double> channels;
        bool paired;
    };
    // There is no tolerance: 0.999 in place of 1 already breaks the pair. The order matters too,
    // while a further channel such as 2 does not.
    const std::vector<Case> cases = {
        {{{0, -1.0}, {1, 1.0}}, true},   {{{0, -0.5}, {1, 1.0}}, false},  {{{0, -1.0}, {1, 0.999}}, false},
        {{{0, -1.0}}, false},            {{{1, 1.0}}, false},             {{{0, 1.0}, {1, -1.0}}, false},
        {{{0, -1.0}, {1, 1.0}, {2, 0.0}}, true},
    };
    for (const auto& c : cases) {
        AudioInputsDraft3 d{{{A, c.channels}}};
        EXPECT_EQ(d.paired(A, 0), c.paired);
        EXPECT_FALSE(d.paired(B, 0));
    }
    AudioInputsDraft3 d{{{A, {{0, -0.5}}}}};
    EXPECT_EQ(d.value(A, 0), -0.5);
    // An unselected channel and a bus without an entry both give no value, which differs from a
    // selected channel at 0.
    EXPECT_EQ(d.value(A, 1), std::nullopt);
    EXPECT_EQ(d.value(B, 0), std::nullopt);
}

TEST(InputsDraft, EmptyEntriesAreIgnoredWhenCompared) {
    AudioInputsDraft3 d{{{A, {{2, 0.0}}}}};
    const LoopChannelMap3 patch = d.map;
    // Channel 5 is switched on and off again, which brings the draft back to its starting content.
    d.set(A, 5, true);
    EXPECT_FALSE(d.same(patch));
    d.set(A, 5, false);
    EXPECT_TRUE(d.same(patch));
    d.set(B, 1, true);
    d.set(B, 1, false);
    // B now has an empty entry, so the map itself has two buses although nothing differs in
    // substance. same and trimmed have to look past that entry.
    EXPECT_EQ(d.map.size(), 2u);
    EXPECT_TRUE(d.same(patch));
    EXPECT_EQ(d.trimmed(), patch);
    d.set(A, 2, false);
    // With the last channel off, the draft holds two empty buses and still equals a map with no
    // buses.
    EXPECT_TRUE(d.same({}));
    EXPECT_FALSE(d.same(patch));
}

TEST(InputsDraft, OfferedPairsAndHeights) {
    struct Case {
        std::int64_t channels, offered, pairs;
        double height;
    };
    // The offered channels are kept between 0 and 96, so 97 gives 96 and −3 gives 0. Pairs round
    // up, so 7 channels make 4. The height is 186 plus 82 for each pair, held at 430 from the
    // third pair on.
    const std::vector<Case> cases = {
        {0, 0, 0, 186},   {1, 1, 1, 268},   {2, 2, 1, 268},   {3, 3, 2, 350},   {4, 4, 2, 350},
        {5, 5, 3, 430},   {7, 7, 4, 430},   {18, 18, 9, 430}, {96, 96, 48, 430}, {97, 96, 48, 430},
        {-3, 0, 0, 186},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AudioInputsDraft3::offered(c.channels), c.offered) << c.channels;
        EXPECT_EQ(AudioInputsDraft3::pairs(c.channels), c.pairs) << c.channels;
        EXPECT_EQ(AudioInputsDraft3::height(c.channels), c.height) << c.channels;
    }
}

using Inputs = test::SessionFixture;

TEST_F(Inputs, StartsFromTheInterfaceMapOnTheGivenBus) {
    opened();
    const auto mix = bus(0);
    const auto second = addBus();
    // The two buses get different channels, so the counts and pans below show which bus a model is
    // looking at.
    session->configureInputs("desk", {{mix, {{2, -0.5}}}, {second, {{0, -1.0}, {1, 1.0}}}});

    AudioInputsModel3 first;
    first.setSession(session.get());
    first.setPort(port("desk"));
    // With no start bus given, the model settles on the first bus.
    EXPECT_EQ(first.bus(), mix);
    EXPECT_EQ(first.title(), "Desk");
    EXPECT_EQ(first.count(), 1);
    EXPECT_TRUE(first.on(2));
    EXPECT_EQ(first.side(2), "");  // −0.5 shows selected with no side
    EXPECT_FALSE(first.paired(2));
    EXPECT_TRUE(first.error().isEmpty());
    // A fresh draft equals the saved map, so there is nothing to apply.
    EXPECT_FALSE(first.canApply());
    EXPECT_EQ(first.label(2), "AUX2");
    EXPECT_EQ(first.label(0), "");
    // An index past the port's channels gives an empty label, the same as a channel without one.
    EXPECT_EQ(first.label(9), "");
    ASSERT_EQ(first.busList().size(), 2);
    EXPECT_EQ(first.busList()[0].toMap()["name"], "Main mix");
    EXPECT_EQ(first.busList()[1].toMap()["name"], "Mix 2");

    AudioInputsModel3 given;
    given.setStartBus(QString::fromStdString(second.text()));
    // Port and session are set in the opposite order from the first model, and the start bus
    // before both; the draft has to come out right either way.
    given.setPort(port("desk"));
    given.setSession(session.get());
    EXPECT_EQ(given.bus(), second);
    EXPECT_EQ(given.count(), 2);
    EXPECT_TRUE(given.paired(0));
    EXPECT_EQ(given.side(0), "L");
    EXPECT_EQ(given.side(1), "R");
}

TEST_F(Inputs, CountFollowsTheBusShownAndOtherBusesKeepTheirEdits) {
    opened();
    const auto mix = bus(0);
    const auto second = addBus();
    AudioInputsModel3 m;
    m.setSession(session.get());
    m.setPort(port("desk"));
    m.toggle(0);
    m.toggle(1);
    EXPECT_EQ(m.count(), 2);
    // Changes which bus count and on report about. The edits made on the first bus stay in the
    // draft and are back when it is shown again.
    m.setBus(QString::fromStdString(second.text()));
    EXPECT_EQ(m.count(), 0);
    EXPECT_FALSE(m.on(0));
    m.stereo(2);
    EXPECT_EQ(m.count(), 2);
    m.setBus(QString::fromStdString(mix.text()));
    EXPECT_EQ(m.count(), 2);
    EXPECT_TRUE(m.canApply());

    // Both buses' edits reach the patch in one step.
    const auto before = steps();
    ASSERT_TRUE(m.apply()) << m.error().toStdString();
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(session->inputMap("desk"),
              (LoopChannelMap3{{mix, {{0, 0.0}, {1, 0.0}}}, {second, {{2, -1.0}, {3, 1.0}}}}));
    // After a successful apply the draft and the saved map agree again.
    EXPECT_FALSE(m.canApply());

    // Channel 1 leaves the main mix and joins the second bus, while channel 0 stays: bus by bus.
    AudioInputsModel3 again;
    again.setSession(session.get());
    again.setPort(port("desk"));
    // The new model starts from the map just applied, so this toggle switches channel 1 off on the
    // main mix, and the one after setBus switches it on for the second bus.
    again.toggle(1);
    again.setBus(QString::fromStdString(second.text()));
    again.toggle(1);
    ASSERT_TRUE(again.apply());
    EXPECT_EQ(steps(), before + 2);
    EXPECT_EQ(session->inputMap("desk"),
              (LoopChannelMap3{{mix, {{0, 0.0}}}, {second, {{1, 0.0}, {2, -1.0}, {3, 1.0}}}}));
    // Goes back one step, which undoes the second apply on both buses and leaves the first in
    // place.
    session->history(false);
    EXPECT_EQ(session->inputMap("desk"),
              (LoopChannelMap3{{mix, {{0, 0.0}, {1, 0.0}}}, {second, {{2, -1.0}, {3, 1.0}}}}));
}

TEST_F(Inputs, ApplyIsOfferedOnlyForAChangeWhileReadyToEdit) {
    opened();
    AudioInputsModel3 m;
    m.setSession(session.get());
    m.setPort(port("desk"));
    QSignalSpy changes(&m, &AudioInputsModel3::changed);
    EXPECT_FALSE(m.canApply());
    m.toggle(3);
    EXPECT_TRUE(m.canApply());
    m.toggle(3);
    EXPECT_FALSE(m.canApply());  // the empty bus entry counts for nothing
    // Switched on again so that a change is waiting, which leaves the running phase as the sole
    // reason for the refusal below.
    m.toggle(3);
    session->setPhase(routing::LoopSession3::Phase::running);
    EXPECT_FALSE(m.canApply());
    session->setPhase(routing::LoopSession3::Phase::idle);
    EXPECT_TRUE(m.canApply());
    // Three toggles and two phase changes make five; further signals are allowed.
    EXPECT_GE(changes.count(), 5);

    // Channels past the offered ones and pairs without a second channel are left alone.
    const auto draft = m.draft().map;
    m.toggle(4);
    m.toggle(-1);
    // The partner would be channel 4, which the desk does not offer, so the pair is left as it
    // was.
    m.stereo(3);
    EXPECT_EQ(m.draft().map, draft);
}

TEST_F(Inputs, ARefusalShowsTheMessageAndKeepsTheDraft) {
    opened();
    struct Case {
        const char* what;
        // Runs after the draft has been edited, and makes the coming apply fail with the message
        // given.
        std::function<void(AudioInputsModel3&)> spoil;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"the port vanished", [&](AudioInputsModel3& m) {
             auto gone = port("desk");
             gone.id = "gone";
             m.setPort(gone);
         }, "Interface or channel unavailable."},
        {"the bus was removed", [&](AudioInputsModel3&) {
             // A second bus is added before the first is removed, so the patch still has a bus
             // while the draft's own is gone.
             session->edit([](routing::LoopPatch3& p) { p.graph.buses.push_back(routing::LoopBus3::make("Mix 2")); });
             session->edit([](routing::LoopPatch3& p) { p.graph.buses.erase(p.graph.buses.begin()); });
         }, "Interface or channel unavailable."},
        {"monitored on the same interface", [&](AudioInputsModel3&) {
             session->edit([](routing::LoopPatch3& p) {
                 // The desk becomes the output as well as the input, and monitoring its first bus
                 // would send the input back to the interface it came from.
                 p.graph.output = "desk";
                 p.graph.buses[0].monitor = true;
             });
             // Confirms that the edit was accepted, since the expected message depends on it.
             ASSERT_EQ(session->edits().patch.graph.output, "desk");
         }, "Choose a different monitor output first to prevent feedback."},
    };
    for (const auto& c : cases) {
        // The session is shared by the cases, so each begins from a new patch without the last
        // one's changes.
        session->newPatch();
        AudioInputsModel3 m;
        m.setSession(session.get());
        m.setPort(port("desk"));
        m.stereo(0);
        c.spoil(m);
        // Both snapshots are taken after spoil, so the comparisons show what apply did and not
        // what spoil did.
        const auto draft = m.draft().map;
        const auto patch = json::write(session->edits().patch.toJson());
        EXPECT_FALSE(m.apply()) << c.what;
        EXPECT_EQ(m.error().toStdString(), c.message) << c.what;
        EXPECT_EQ(m.draft().map, draft) << c.what;
        // Comparing the written JSON covers the whole patch, so a partly applied change would show
        // up anywhere in it.
        EXPECT_EQ(json::write(session->edits().patch.toJson()), patch) << c.what;
        m.toggle(0);  // later edits keep the error
        EXPECT_EQ(m.error().toStdString(), c.message) << c.what;
    }
}

}  // namespace
