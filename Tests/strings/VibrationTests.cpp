/*
 * Checks the vibration model by its numbers: the four-mode shape of a plucked string, how long a
 * voice lasts and fades, how far neighbouring wires may swing, and when a change is signalled. A
 * profile supplies the mode weights, a voice scales them over time into frames, and StringMotion3
 * holds one voice per wire and drops it once it has ended. Times are plain seconds passed in by
 * the tests, so nothing here waits on a real clock.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>
#include <numbers>

#include "strings/StringMotion3.h"
#include "strings/StringWire3.h"

namespace quillmar::strings {
namespace {

constexpr double pi = std::numbers::pi;

TEST(StringVibration, ProfileMatchesAnIdeallyPluckedString) {
    const Modes3 half = StringVoice3::profile(0.5);
    // At the middle the raw weights are 1, 0, -1/9 and 0. Dividing by their absolute sum of 10/9
    // gives 0.9, 0, -0.1 and 0.
    const Modes3 expected{0.9, 0, -0.1, 0};
    for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(half[k], expected[k], 1e-12) << k;

    // The textbook coefficients b_k ∝ sin(kπp)/k², normalised by their absolute sum.
    for (double p : {0.1, 0.2, 0.33, 0.65, 0.8, 0.94}) {
        Modes3 b{};
        double sum = 0;
        for (int k = 1; k <= 4; ++k) {
            b[std::size_t(k - 1)] = std::sin(k * pi * p) / (k * k);
            sum += std::abs(b[std::size_t(k - 1)]);
        }
        const Modes3 got = StringVoice3::profile(p);
        for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(got[k], b[k] / sum, 1e-12) << p << " mode " << k;
    }
    // Clamped at both ends; not-a-number counts as low.
    EXPECT_EQ(StringVoice3::profile(0.02), StringVoice3::profile(0.06));
    EXPECT_EQ(StringVoice3::profile(0.99), StringVoice3::profile(0.94));
    EXPECT_EQ(StringVoice3::profile(std::nan("")), StringVoice3::profile(0.06));
}

TEST(StringVibration, VoicesEndNaturallyOrSoonAfterDamping) {
    StringVoice3 voice{.began = 10, .amplitude = 1, .frequency = 2 * pi * 4, .loss = 5.3};
    // A loss of 5.3 gives a life of exactly one second. Damping ends the voice 95 ms later, but
    // cannot prolong it: 10.99 + 0.095 would pass 11, so 11 stays.
    EXPECT_DOUBLE_EQ(voice.end(), 11);
    voice.damped = 10.2;
    EXPECT_DOUBLE_EQ(voice.end(), 10.295);
    voice.damped = 10.99;
    EXPECT_DOUBLE_EQ(voice.end(), 11);
}

TEST(StringVibration, AFrameStartsFromThePluckedShapeAndFades) {
    const StringVoice3 voice{.began = 2, .start = 0.4, .amplitude = 0.8, .frequency = 2 * pi * 4, .loss = 5.3,
                             .stopped = {0.5, 0.2, -0.1, 0.05}, .open = {0.7, 0, -0.2, 0.1}};
    // The flag picks the open shape, which begins at offset 0; without it the stopped shape is
    // used, beginning at the finger.
    const auto open = voice.frame(2, true);
    const auto stopped = voice.frame(2, false);
    ASSERT_TRUE(open && stopped);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_DOUBLE_EQ(open->modes[k], voice.open[k]);
        EXPECT_DOUBLE_EQ(stopped->modes[k], voice.stopped[k]);
    }
    EXPECT_DOUBLE_EQ(open->level, 0.8);
    EXPECT_EQ(open->offset, 0);
    EXPECT_EQ(stopped->offset, 0.4);
    // A voice has frames from its start up to, but not including, its end at 3.
    EXPECT_FALSE(voice.frame(1.99, true));
    EXPECT_FALSE(voice.frame(3, true));
    // Halfway through the last 95 ms the smoothstep fade is one half.
    const double x = 3 - 0.0475;
    const auto late = voice.frame(x, true);
    ASSERT_TRUE(late);
    EXPECT_NEAR(late->level, 0.8 * std::exp(-5.3 * (x - 2)) * 0.5, 1e-12);
}

TEST(StringVibration, ParallelNeighboursOfOneKindLimitEachOther) {
    const auto wire = [](std::int64_t id, double y, bool full) {
        return StringWire3{.id = id, .a = {0, y}, .b = {100, y}, .width = 1, .fullLength = full};
    };
    // At a distance of 10 with width 1 there are 9 units between the wires, and two swings of 4
    // leave 1 to spare. At 30 apart the general cap of 7.5 applies.
    EXPECT_EQ(StringWire3::travelLimits({wire(0, 0, false), wire(1, 10, false)}), (std::vector<double>{4, 4}));
    EXPECT_EQ(StringWire3::travelLimits({wire(0, 0, false), wire(1, 30, false)}), (std::vector<double>{7.5, 7.5}));
    // Other kinds, one id and crossing wires impose nothing.
    EXPECT_EQ(StringWire3::travelLimits({wire(0, 0, true), wire(1, 10, false)}), (std::vector<double>{7.5, 7.5}));
    EXPECT_EQ(StringWire3::travelLimits({wire(3, 0, false), wire(3, 10, false)}), (std::vector<double>{7.5, 7.5}));
    StringWire3 slanted = wire(1, 10, false);
    slanted.b = {100, 60};
    EXPECT_EQ(StringWire3::travelLimits({wire(0, 0, false), slanted}), (std::vector<double>{7.5, 7.5}));
    StringWire3 point = wire(1, 10, false);
    // With both ends equal the wire has no direction, so it cannot count as parallel to anything.
    point.b = point.a;
    EXPECT_EQ(StringWire3::travelLimits({wire(0, 0, false), point}), (std::vector<double>{7.5, 7.5}));
}

TEST(StringVibration, MotionPublishesOnlyRealChanges) {
    StringMotion3 motion;
    QSignalSpy changes(&motion, &StringMotion3::voicesChanged);
    // Nothing is sounding yet, so the reset must stay silent. The last reset in this test clears a
    // voice and does signal.
    motion.reset();
    EXPECT_EQ(changes.count(), 0);
    motion.set(0, StringVoice3{.began = 1, .loss = 5.3});
    motion.set(1, StringVoice3{.began = 1, .loss = 2.65});
    EXPECT_EQ(changes.count(), 2);
    motion.expire(1.5);  // nothing has ended
    EXPECT_EQ(changes.count(), 2);
    // Voice 0 lives from 1 to 2, and damping outside that span changes nothing and sends no
    // signal.
    motion.damp(0, 0.5);  // before it began
    motion.damp(0, 2.5);  // after its end
    EXPECT_EQ(changes.count(), 2);
    motion.damp(0, 1.2);
    EXPECT_EQ(motion.voice(0)->damped, 1.2);
    motion.damp(0, 1.25);  // already damped
    EXPECT_EQ(motion.voice(0)->damped, 1.2);
    EXPECT_EQ(changes.count(), 3);
    // Damped at 1.2, the voice ends at 1.295 and is removed at that very moment. Voice 1, with
    // half the loss, rings on.
    motion.expire(1.295);
    EXPECT_EQ(changes.count(), 4);
    EXPECT_FALSE(motion.voice(0));
    EXPECT_TRUE(motion.voice(1));
    motion.reset();
    EXPECT_EQ(changes.count(), 5);
    EXPECT_TRUE(motion.voices().empty());
}

TEST(StringVibration, SamplesAreTheFourModeShapes) {
    const auto& s = StringWire3::samples();
    // The samples sit at u = 1/48 to 47/48. The two fixed ends are left out, so index i stands for
    // (i + 1)/48 and index 23 is the middle.
    EXPECT_EQ(s.size(), 47u);
    EXPECT_NEAR(s[23][0], 1, 1e-12);  // u = 1/2
    EXPECT_NEAR(s[23][1], 0, 1e-12);
    EXPECT_NEAR(s[0][3], std::sin(4 * pi / 48), 1e-12);
}

}  // namespace
}  // namespace quillmar::strings
