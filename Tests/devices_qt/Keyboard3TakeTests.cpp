/*
 * Checks how a take turns time-stamped messages into notes and curves and merges them into the
 * connected track. begin() starts a take and returns its origin, messages are stamped relative to
 * that origin, and stop(), a full capacity or the project end completes the take and hands over
 * the merged track. Positions come from the stamps, not from the moment of handling, so messages
 * can be fed in without moving the clock. At 120 BPM a stamp s seconds into the take lies 2 × s
 * beats after its first beat.
 */
#include <gtest/gtest.h>

#include "KeyboardHarness.h"

namespace quillmar::testing {
namespace {

using document::Knot3;
using document::Part3;
using document::Tone3;

// Two bars of 4/4 at 120 BPM: a beat lasts 0.5 s and the project ends at beat 8 (4 s).
document::BeatClock3 project() {
    document::Bar3 bar;
    bar.bpm = 120;
    bar.endBPM = 120;
    return document::BeatClock3(std::vector<document::Bar3>{bar, bar});
}

// Stamps are whole nanoseconds, so 0.25 s becomes origin + 250000000.
std::uint64_t at(std::uint64_t origin, double seconds) {
    return origin + static_cast<std::uint64_t>(seconds * 1e9);
}

class TakeTest : public KeyboardTest {
protected:
    // Starts a take at `beat`; the merged track lands in `merged`.
    std::uint64_t begin(double beat = 0, std::int64_t capacity = 100) {
        keyboard->begin(project(), beat, capacity, [this](Part3 part) {
            merged = std::move(part);
            // Counted so that a test can tell a take that completed once from one that completed
            // twice or not at all.
            ++completions;
        });
        // The test clock moves only when advanced, so this is also the time at which the take
        // began.
        return clock->now();
    }
    std::vector<Knot3> curve(const char* lane) const {
        auto it = merged.curves->find(lane);
        return it == merged.curves->end() ? std::vector<Knot3>{} : it->second;
    }

    Part3 merged;
    int completions = 0;
};

TEST_F(TakeTest, NotesLandOnTheBeatGridAndMergeSorted) {
    Part3 part = track(0);
    Tone3 old;
    old.start = 1;
    part.notes.set({old});
    connect(part);
    const auto origin = begin();
    keyboard->event(at(origin, 1.0), 9, 0, 64, 80);   // beat 2
    keyboard->event(at(origin, 0.25), 9, 0, 60, 100);  // beat 0.5 — stamped earlier, handled later
    keyboard->event(at(origin, 1.5), 8, 0, 64, 0);
    keyboard->event(at(origin, 1.5), 9, 0, 60, 0);  // a note on of velocity 0 ends the note
    // Only the notes of this take count, not the one already in the track.
    EXPECT_EQ(keyboard->count(), 2);
    clock->advance(2s);
    keyboard->stop();
    ASSERT_EQ(completions, 1);
    ASSERT_EQ(merged.notes->size(), 3u);
    const auto& n = *merged.notes;
    // Pressed at 0.25 s (beat 0.5) and released at 1.5 s (beat 3), so 2.5 beats long. The older
    // note at beat 1 sorts between the two new ones.
    EXPECT_DOUBLE_EQ(n[0].start, 0.5);
    EXPECT_DOUBLE_EQ(n[0].duration, 2.5);
    EXPECT_EQ(n[0].pitch, 60);
    EXPECT_EQ(n[0].velocity, 100);
    EXPECT_EQ(n[0].style, "normal");
    EXPECT_EQ(n[1], old);
    EXPECT_DOUBLE_EQ(n[2].start, 2);
    EXPECT_DOUBLE_EQ(n[2].duration, 1);
    EXPECT_EQ(keyboard->target(), merged);
    EXPECT_FALSE(keyboard->running());
    EXPECT_DOUBLE_EQ(keyboard->elapsed(), 2.0);
}

TEST_F(TakeTest, EarlyMessages) {
    connect();
    keyboard->event(clock->now(), 9, 0, 62, 90);  // held before the take
    clock->advance(10ms);
    const auto origin = begin();
    keyboard->event(origin - 1, 9, 0, 60, 100);  // stamped before the take, arriving during it
    EXPECT_EQ(keyboard->count(), 0);
    // The key went down before the take, so this release has no recorded start to close and adds
    // nothing.
    keyboard->event(at(origin, 0.5), 8, 0, 62, 0);
    keyboard->stop();
    EXPECT_TRUE(merged.notes->empty());
    EXPECT_EQ(completions, 1);
}

TEST_F(TakeTest, SustainLaneOpensAndClosesWithTheTake) {
    connect();
    keyboard->event(clock->now(), 11, 0, 64, 127);
    EXPECT_TRUE(keyboard->pedal());
    EXPECT_EQ(keyboard->label(), "延音踏板按下");
    const auto origin = begin(1);  // beat 1 = 0.5 s
    keyboard->event(at(origin, 1.0), 11, 0, 64, 0);   // beat 3
    EXPECT_EQ(keyboard->label(), "延音踏板松开");
    keyboard->event(at(origin, 1.5), 11, 0, 64, 100);  // beat 4
    clock->advance(2s);                                 // beat 5
    keyboard->stop();
    // The pedal was already down, so the lane opens with 1 at beat 1. The value 100 is stored as
    // 1, since the lane knows only up and down, and stop() closes the lane with 0 at beat 5.
    EXPECT_EQ(curve("sustain"), (std::vector<Knot3>{{1, 1, "hold"}, {3, 0, "hold"}, {4, 1, "hold"}, {5, 0, "hold"}}));
}

TEST_F(TakeTest, CurvesFromControllersAndBends) {
    connect();
    const auto origin = begin();
    keyboard->event(at(origin, 0.5), 14, 0, 12288, 0);
    keyboard->event(at(origin, 0.5), 14, 0, 4096, 0);  // the same beat: the later value stays
    keyboard->event(at(origin, 1.0), 14, 0, 16383, 0);
    keyboard->event(at(origin, 1.0), 11, 0, 11, 127);
    keyboard->event(at(origin, 1.0), 11, 0, 7, 10);  // other controllers are not recorded
    keyboard->stop();
    // A bend is stored as (value - 8192) / 4096, so 12288 gives 1, 4096 gives -1 and 16383 just
    // under 2. The first point holds the resting value from the start of the take.
    EXPECT_EQ(curve("pitch"), (std::vector<Knot3>{{0, 0, "hold"}, {1, -1, "hold"}, {2, 8191.0 / 4096.0, "hold"}}));
    EXPECT_EQ(curve("expression"), (std::vector<Knot3>{{0, merged.base("expression"), "hold"}, {2, 1, "hold"}}));
    EXPECT_EQ(merged.curves->size(), 2u);
}

TEST_F(TakeTest, NoteLengthLimits) {
    connect();
    const auto origin = begin();
    keyboard->event(at(origin, 1), 9, 0, 60, 100);
    keyboard->event(at(origin, 1), 8, 0, 60, 0);  // a tap
    keyboard->event(at(origin, 3), 9, 0, 62, 100);  // still held when the project ends at 4 s
    clock->advance(3900ms);
    EXPECT_TRUE(keyboard->running());
    EXPECT_GT(keyboard->elapsed(), 3.8);
    clock->advance(200ms);
    EXPECT_FALSE(keyboard->running()) << "the take clock stops at the project end";
    ASSERT_EQ(merged.notes->size(), 2u);
    // Press and release share a stamp, and the note still gets the shortest length, 1/3840 beat,
    // instead of zero.
    EXPECT_DOUBLE_EQ((*merged.notes)[0].duration, 1.0 / 3840.0);
    EXPECT_DOUBLE_EQ((*merged.notes)[1].start, 6);
    // Pressed at 3 s, beat 6, and cut at the project end, beat 8. The clock has run to 4.1 s by
    // then, but the elapsed time stays at 4.
    EXPECT_DOUBLE_EQ((*merged.notes)[1].duration, 2);
    EXPECT_DOUBLE_EQ(keyboard->elapsed(), 4);
}

TEST_F(TakeTest, CapacityEndsTheTake) {
    connect();
    const auto origin = begin(0, 1);
    keyboard->event(at(origin, 0.5), 9, 0, 60, 100);
    // The note that fills the capacity ends the take at once, and it is kept although its key is
    // still down.
    EXPECT_FALSE(keyboard->running());
    EXPECT_EQ(keyboard->label(), "已达工程音符上限");
    ASSERT_EQ(completions, 1);
    ASSERT_EQ(merged.notes->size(), 1u);
    keyboard->event(at(origin, 0.6), 9, 0, 62, 100);
    EXPECT_EQ(keyboard->count(), 1);
    EXPECT_EQ(completions, 1);
}

TEST_F(TakeTest, ChannelSettingAndDrumPads) {
    connect(track(3), 2);
    const auto origin = begin();
    keyboard->event(at(origin, 0.1), 9, 0, 38, 100);  // channel 1: not this setting
    // Setting 2 means channel 1 in the message, since settings count from 1 and messages from 0.
    // Note 36 is a drum pad and is stored as pitch 0.
    keyboard->event(at(origin, 0.2), 9, 1, 36, 100);
    keyboard->event(at(origin, 0.3), 9, 1, 40, 100);  // no pad
    EXPECT_EQ(keyboard->label(), "E2 超出所选音色范围");
    keyboard->event(at(origin, 0.4), 8, 1, 36, 0);
    keyboard->stop();
    ASSERT_EQ(merged.notes->size(), 1u);
    EXPECT_EQ((*merged.notes)[0].pitch, 0);
    EXPECT_EQ(merged.instrument, 3);
}

TEST_F(TakeTest, OutOfRangeAndVoiceTrackNotesAreNotRecorded) {
    struct Case {
        std::int64_t instrument;
        int note;
        const char* label;
    };
    // Instrument 4 refuses even a middle C, while instrument 0 refuses only what lies outside its
    // range, such as note 127.
    const Case cases[] = {{4, 60, "C4 超出所选音色范围"}, {0, 127, "G9 超出所选音色范围"}};
    for (const auto& c : cases) {
        connect(track(c.instrument));
        const auto origin = begin();
        keyboard->event(at(origin, 0.1), 9, 0, c.note, 100);
        EXPECT_EQ(keyboard->label(), c.label);
        EXPECT_EQ(keyboard->count(), 0);
        keyboard->stop();
        EXPECT_TRUE(merged.notes->empty());
    }
}

TEST_F(TakeTest, SecondTakeOverdubsAndReplacesOnlyItsSpan) {
    Part3 part = track(0);
    part.curves.edit()["expression"] = {{0.5, 0.2, "linear"}, {2.5, 0.4, "linear"}, {6, 0.9, "linear"}};
    part.curves.edit()["pan"] = {{1, -1, "linear"}};
    connect(part);

    auto origin = begin(0);
    keyboard->event(at(origin, 0.5), 9, 0, 60, 100);
    keyboard->event(at(origin, 1.0), 8, 0, 60, 0);
    clock->advance(1s);
    keyboard->stop();  // beats 0 … 2, notes only: every curve stays as it was
    EXPECT_EQ(merged.curves, part.curves);
    ASSERT_EQ(merged.notes->size(), 1u);

    origin = begin(2);  // beats 2 … 4
    keyboard->event(at(origin, 0.5), 9, 0, 64, 100);
    keyboard->event(at(origin, 0.5), 11, 0, 11, 0);
    clock->advance(1s);
    keyboard->stop();
    ASSERT_EQ(completions, 2);
    EXPECT_EQ(merged.notes->size(), 2u);
    // The take covers beats 2 to 4. It opens with the old curve's value at beat 2, between 0.2 and
    // 0.4, and its controller message at 0.5 s lands on beat 3. The old point at 2.5 lies inside
    // the span and goes; those at 0.5 and 6 stay.
    EXPECT_EQ(curve("expression"), (std::vector<Knot3>{{0.5, 0.2, "linear"},
                                                        {2, part.value("expression", 2), "hold"},
                                                        {3, 0, "hold"},
                                                        {6, 0.9, "linear"}}));
    EXPECT_EQ(curve("pan"), part.curves->at("pan"));
}

TEST_F(TakeTest, FullCurvesTakeNoMorePoints) {
    struct Case {
        std::size_t existing;
        std::size_t recorded;  // points of the take that reach the lane
    };
    // A lane holds up to 8192 points. With 8189 there is room for three more; with 8190 the take
    // adds none at all, not even the two that would fit.
    const Case cases[] = {{8190, 0}, {8189, 3}};
    for (const auto& c : cases) {
        Part3 part = track(0);
        auto& lane = part.curves.edit()["pitch"];
        // The existing points start at beat 10, beyond the take, so none of them is replaced.
        for (std::size_t i = 0; i < c.existing; ++i) lane.push_back({10.0 + double(i), 0, "linear"});
        connect(part);
        const auto origin = begin();
        for (int i = 1; i <= 5; ++i) keyboard->event(at(origin, 0.1 * i), 14, 0, 8192 + i, 0);
        keyboard->stop();
        EXPECT_EQ(curve("pitch").size(), c.existing + c.recorded) << c.existing;
    }
}

TEST_F(TakeTest, PanicEndsHeldNotesAndThePedal) {
    connect();
    const auto origin = begin();
    keyboard->event(at(origin, 0.5), 11, 0, 64, 127);
    keyboard->event(at(origin, 0.5), 9, 0, 60, 100);
    clock->advance(1s);
    keyboard->panic();
    EXPECT_FALSE(keyboard->pedal());
    keyboard->stop();
    ASSERT_EQ(merged.notes->size(), 1u);
    // Pressed at 0.5 s, beat 1, and ended by the panic at 1 s, beat 2. The pedal lane gets its
    // closing 0 at the same beat.
    EXPECT_DOUBLE_EQ((*merged.notes)[0].duration, 1);
    EXPECT_EQ(curve("sustain"), (std::vector<Knot3>{{0, 0, "hold"}, {1, 1, "hold"}, {2, 0, "hold"}}));
}

TEST_F(TakeTest, BeginIsIgnoredWhileRunningOrForwarding) {
    // A capacity of zero leaves no room for a note, so no take starts and no completion follows.
    begin(0, 0);
    EXPECT_FALSE(keyboard->running());
    begin();
    EXPECT_TRUE(keyboard->running());
    // Had this call been accepted, its null callback would have replaced the first one and the
    // completion below would be missing.
    keyboard->begin(project(), 4, 5, nullptr);  // already running
    keyboard->stop();
    EXPECT_EQ(completions, 1);
    // While an owner receives the messages, the keyboard records no takes of its own.
    keyboard->onTimedPerformance = [](std::uint64_t, int, int, int, int) {};
    begin();
    EXPECT_FALSE(keyboard->running());
}

}  // namespace
}  // namespace quillmar::testing
