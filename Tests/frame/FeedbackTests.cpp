/*
 * Checks the small state holders behind visual feedback: history counters, the playback start
 * time, the reduced motion setting and the frame ticks that drive a camera flight. The signal
 * tests connect a lambda that counts or records, then change the state and compare what was heard,
 * so a repeated value must stay silent. The flight test passes chosen times to the ticks by hand
 * and needs no real clock.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "frame/BlueprintFlight3.h"
#include "frame/BlueprintTicks3.h"
#include "frame/Feedback3.h"
#include "frame/ReduceMotion3.h"
#include "frame/fake/FakeMotionSource3.h"
#include "platform/defaults/fake/MemoryDefaults.h"

using namespace quillmar;
using namespace quillmar::frame;

TEST(HistoryFeedback, EachCounterGrowsAndSignalsOnItsOwn) {
    HistoryFeedback3 feedback;
    int undos = 0, redos = 0;
    QObject::connect(&feedback, &HistoryFeedback3::undoChanged, [&] { ++undos; });
    QObject::connect(&feedback, &HistoryFeedback3::redoChanged, [&] { ++redos; });
    // The argument is the direction: false counts an undo, true a redo.
    feedback.moved(false);
    feedback.moved(false);
    feedback.moved(true);
    EXPECT_EQ(feedback.undo(), 2);
    EXPECT_EQ(feedback.redo(), 1);
    EXPECT_EQ(undos, 2);
    EXPECT_EQ(redos, 1);
}

TEST(PlaybackFeedback, StartedAtNotifiesOnlyOnAChange) {
    PlaybackFeedback3 feedback;
    int heard = 0;
    QObject::connect(&feedback, &PlaybackFeedback3::startedAtChanged, [&] { ++heard; });
    feedback.pending = true;  // plain state: no signal
    EXPECT_EQ(heard, 0);

    feedback.setStartedAt(12.5);
    feedback.setStartedAt(12.5);
    EXPECT_EQ(heard, 1);
    feedback.setStartedAt(13.0);
    EXPECT_EQ(heard, 2);
    feedback.setStartedAt(std::nullopt);
    feedback.setStartedAt(std::nullopt);
    EXPECT_EQ(heard, 3);
    // An invalid QVariant is what QML sees as undefined.
    EXPECT_FALSE(feedback.startedAtValue().isValid());

    // From QML: a number, then undefined; a time that is not a number counts as none.
    feedback.setStartedAtValue(4.0);
    EXPECT_EQ(feedback.startedAt(), 4.0);
    feedback.setStartedAtValue(QVariant());
    EXPECT_FALSE(feedback.startedAt());
    // NaN becomes no value, and the time is already empty, so no signal follows. The count of 5 is
    // the earlier 3 plus one for 4.0 and one for clearing it.
    feedback.setStartedAt(std::nan(""));
    EXPECT_FALSE(feedback.startedAt());
    EXPECT_EQ(heard, 5);
}

TEST(ReduceMotion, TheDesktopWinsAndOurSettingStandsInWhenItCannotBeRead) {
    platform::MemoryDefaults defaults;
    auto owned = std::make_unique<FakeMotionSource3>();
    // Taken before the move, since owned is null afterwards. The pointer is usable only while
    // motion keeps the source alive.
    FakeMotionSource3* desktop = owned.get();
    ReduceMotion3 motion(std::move(owned), defaults);
    std::vector<bool> heard;
    QObject::connect(&motion, &ReduceMotion3::reducedChanged, [&](bool r) { heard.push_back(r); });
    EXPECT_FALSE(motion.reduced());

    defaults.set(ReduceMotion3::key, true);
    // The stored setting is changed behind the object's back, so reload makes it read again.
    motion.reload();
    EXPECT_TRUE(motion.reduced());

    desktop->set(false);  // the desktop answered: animations on
    EXPECT_FALSE(motion.reduced());
    desktop->set(true);
    desktop->set(true);
    EXPECT_TRUE(motion.reduced());
    // The desktop's true gives way to a stored true, so the result does not change and heard gets
    // no fourth entry.
    desktop->set(std::nullopt);  // unreadable again: our setting
    EXPECT_TRUE(motion.reduced());
    EXPECT_EQ(heard, (std::vector<bool>{true, false, true}));

    ReduceMotion3 without(nullptr, defaults);
    EXPECT_TRUE(without.reduced());
    defaults.set(ReduceMotion3::key, std::string("yes"));  // not a Boolean
    without.reload();
    EXPECT_FALSE(without.reduced());
}

TEST(BlueprintTicks, EachFrameMovesTheFlightOn) {
    // Zoom runs from 1 to 3 and pan from (0, 0) to (10, −10), starting at 100.0 and lasting 0.5.
    // Time 100.25 is halfway, hence zoom 2 and pan x 5; 99.9 still holds the start.
    BlueprintFlight3 flight{{1, {0, 0}}, {3, {10, -10}}, 100.0, 0.5};
    BlueprintTicks3 ticks;
    std::vector<BlueprintFlight3::Sample> samples;
    ticks.update = [&](double t) { samples.push_back(flight.sample(t)); };
    for (double t : {99.9, 100.25, 100.5, 101.0}) ticks.frame(t);
    ASSERT_EQ(samples.size(), 4u);
    EXPECT_EQ(samples[0].camera, flight.start);
    EXPECT_FALSE(samples[0].finished);
    EXPECT_DOUBLE_EQ(samples[1].camera.zoom, 2);
    EXPECT_DOUBLE_EQ(samples[1].camera.pan.x, 5);
    EXPECT_FALSE(samples[1].finished);
    EXPECT_EQ(samples[2].camera, flight.end);
    EXPECT_TRUE(samples[2].finished);
    EXPECT_TRUE(samples[3].finished);

    ticks.update = nullptr;
    ticks.frame(102);  // no update: nothing to call
    EXPECT_EQ(samples.size(), 4u);

    const double a = mediaTime();
    const double b = mediaTime();
    // Two quick readings may be equal, so the clock is only required not to run backwards.
    EXPECT_LE(a, b);
}
