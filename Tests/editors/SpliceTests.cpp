/*
 * Checks how Splice3 cuts a clip: `remove` drops a stretch and returns the pieces left on either
 * side, and `piece` extracts one stretch and places it at a given time. Cut positions, durations
 * and offsets are in seconds, while a clip's start is in beats, so a BeatClock3 converts between
 * them. Clips are built with distinctive values so that copied, recomputed and shortened fields
 * can be told apart. Refused cuts throw an OpusError whose message is compared in the language
 * then in force.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Support.h"
#include "core/Failure.h"
#include "document/PhraseEdit3.h"
#include "editors/Splice3.h"

namespace quillmar::editors {
namespace {

using document::BeatClock3;
using document::Clip3;
using testing::Language;
using testing::song;

// `duration` and `offset` are seconds, `start` is a beat. The two fades differ so that a swap
// would show, and the audio is just four bytes, enough for comparing but not a playable recording.
Clip3 clip(double duration, double start = 0, double offset = 0) {
    Clip3 c;
    c.id = Uuid::make();
    c.name = "Take 1";
    c.audio = Bytes(std::string("RIFF"));
    c.start = start;
    c.offset = offset;
    c.duration = duration;
    c.fadeIn = 0.05;
    c.fadeOut = 0.2;
    c.gain = 0.7;
    c.enabled = false;
    return c;
}

// An empty result means the work was accepted. An exception of another type is not caught here and
// fails the test.
std::string refusal(const std::function<void()>& work) {
    try {
        work();
    } catch (const OpusError& e) {
        return e.message();
    }
    return "";
}

// Ten 4/4 bars at 120 BPM: two beats a second, 20 s in all.
const BeatClock3 clock = testing::clockOf(song(10));

TEST(Splice, RemoveTheMiddleClosesTheGap) {
    const Clip3 c = clip(10, 8);  // starts 4 s in
    // Positions count from the clip's own start, not from the project's or the recording's.
    const auto parts = Splice3::remove(c, 1, 3, clock);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_DOUBLE_EQ(parts[0].duration, 1);
    EXPECT_DOUBLE_EQ(parts[0].start, 8);
    EXPECT_DOUBLE_EQ(parts[0].offset, 0);
    EXPECT_DOUBLE_EQ(parts[0].fadeIn, 0.05);
    // An edge made by a cut gets a 3 ms fade, while the clip's original outer edges keep their
    // own.
    EXPECT_DOUBLE_EQ(parts[0].fadeOut, 0.003);
    EXPECT_DOUBLE_EQ(parts[1].duration, 7);
    EXPECT_DOUBLE_EQ(parts[1].offset, 3);
    // The right piece moves up to where the left one ends: 4 s + 1 s = 5 s, which is beat 10 at
    // two beats a second.
    EXPECT_DOUBLE_EQ(parts[1].start, 10);  // 5 s
    EXPECT_DOUBLE_EQ(parts[1].fadeIn, 0.003);
    EXPECT_DOUBLE_EQ(parts[1].fadeOut, 0.2);
    for (const Clip3& p : parts) {
        EXPECT_NE(p.id, c.id);
        EXPECT_EQ(p.name, c.name);
        EXPECT_EQ(p.audio, c.audio);
        EXPECT_EQ(p.gain, c.gain);
        EXPECT_EQ(p.enabled, c.enabled);
    }
    EXPECT_NE(parts[0].id, parts[1].id);
}

TEST(Splice, RemoveAtTheEdges) {
    const Clip3 c = clip(0.3);
    // Nothing remains on either side, so the result is empty and not a clip of zero length.
    EXPECT_TRUE(Splice3::remove(c, 0, 0.3, clock).empty());
    // An empty cut at either edge leaves one side with no length, and that side is dropped. The
    // survivor is still a new clip with its own id.
    for (double at : {0.0, 0.3}) {
        const auto whole = Splice3::remove(c, at, at, clock);
        ASSERT_EQ(whole.size(), 1u) << at;
        EXPECT_NE(whole[0].id, c.id);
        EXPECT_DOUBLE_EQ(whole[0].duration, 0.3);
        EXPECT_DOUBLE_EQ(whole[0].fadeIn, 0.05);
        // A fade may take at most half its piece: 0.2 s is cut to 0.3 / 2 = 0.15 s, while the 0.05
        // s fade-in already fits.
        EXPECT_DOUBLE_EQ(whole[0].fadeOut, 0.15);  // half the piece
    }
    // A split in the middle leaves no gap: the right part starts where the left one ends.
    const auto split = Splice3::remove(clip(10, 8), 1.5, 1.5, clock);
    ASSERT_EQ(split.size(), 2u);
    EXPECT_DOUBLE_EQ(clock.seconds(split[1].start), clock.seconds(split[0].start) + split[0].duration);
}

TEST(Splice, ACutNearTheStartHalvesItsFades) {
    Clip3 c = clip(10);
    c.fadeIn = 0.01;
    // The left piece lasts 2 ms, so both its 10 ms fade-in and the 3 ms cut fade shrink to 1 ms.
    const auto parts = Splice3::remove(c, 0.002, 0.002, clock);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_DOUBLE_EQ(parts[0].duration, 0.002);
    EXPECT_DOUBLE_EQ(parts[0].fadeOut, 0.001);
    EXPECT_DOUBLE_EQ(parts[0].fadeIn, 0.001);
}

TEST(Splice, Refusals) {
    const std::string range = "请先拖选一段有效波形";
    const std::string place = "片段起点已超出工程，请增加小节";
    const std::string outside = "选区超出片段";
    const double end = 20;  // seconds
    const Clip3 c = clip(10);
    // Starting 895 s into its recording, this clip reaches the 900 s limit at its own fifth
    // second.
    Clip3 deep = clip(10, 0, 895);
    // `piece` tolerates an end slightly past the clip, 0.5e-8 s but not 2e-8 s, while `remove`
    // refuses even 1e-9 s. `remove` also fails as a whole when one of its pieces is refused:
    // cutting 1 to 5 s from the deep clip leaves a valid left part, but the right one would start
    // at 895 + 5 = 900 s.
    struct Case {
        const char* what;
        std::function<void()> work;
        std::string message;
    } cases[] = {
        {"negative from", [&] { Splice3::piece(c, -0.001, 1, 0, clock); }, range},
        {"to within slack", [&] { Splice3::piece(c, 9, 10 + 0.5e-8, 0, clock); }, ""},
        {"to past slack", [&] { Splice3::piece(c, 9, 10 + 2e-8, 0, clock); }, range},
        {"one sample", [&] { Splice3::piece(c, 1, 1 + Splice3::sample, 0, clock); }, ""},
        {"under a sample", [&] { Splice3::piece(c, 1, 1 + Splice3::sample * 0.9, 0, clock); }, range},
        {"at 900 s into the recording", [&] { Splice3::piece(deep, 5, 6, 0, clock); }, range},
        {"just under 900 s", [&] { Splice3::piece(deep, 4.999, 6, 0, clock); }, ""},
        {"before the start", [&] { Splice3::piece(c, 0, 1, -0.001, clock); }, place},
        {"at the end less a sample", [&] { Splice3::piece(c, 0, 1, end - Splice3::sample, clock); }, place},
        {"slightly earlier", [&] { Splice3::piece(c, 0, 1, end - 2 * Splice3::sample, clock); }, ""},
        {"no end", [&] { Splice3::piece(c, 0, 1, 0, BeatClock3()); }, place},
        {"remove from < 0", [&] { Splice3::remove(c, -0.1, 1, clock); }, outside},
        {"remove from > to", [&] { Splice3::remove(c, 2, 1, clock); }, outside},
        {"remove past the end", [&] { Splice3::remove(c, 1, 10 + 1e-9, clock); }, outside},
        // The right part would begin 900 s into its recording.
        {"right part at 900 s", [&] { Splice3::remove(deep, 1, 5, clock); }, range},
        // A clip that starts at the project's end cannot be split.
        {"left part past the end", [&] { Splice3::remove(clip(10, 40), 1, 1, clock); }, place},
    };
    Language chinese(false);
    for (const auto& k : cases) EXPECT_EQ(refusal(k.work), k.message) << k.what;
}

TEST(Splice, MessagesFollowTheLanguageOfTheMoment) {
    const Clip3 c = clip(10);
    {
        Language english(true);
        // The same reversed range gives different messages: `remove` reports a selection outside
        // the clip, `piece` an invalid selection.
        EXPECT_EQ(refusal([&] { Splice3::remove(c, 3, 2, clock); }), "The selection lies outside the clip.");
        EXPECT_EQ(refusal([&] { Splice3::piece(c, 3, 2, 0, clock); }), "Select an audio range first.");
        EXPECT_EQ(refusal([&] { Splice3::piece(c, 0, 1, 99, clock); }),
                  "The clip starts beyond the project. Add more bars.");
    }
    Language chinese(false);
    EXPECT_EQ(refusal([&] { Splice3::remove(c, 3, 2, clock); }), "选区超出片段");
}

TEST(Splice, PieceKeepsTheStretchExactly) {
    const Clip3 c = clip(10, 0, 2);
    const Clip3 p = Splice3::piece(c, 9, 10 + 0.5e-8, 3, clock);
    // The tolerated excess stays in the duration and is not trimmed back to the clip's end.
    EXPECT_DOUBLE_EQ(p.duration, 1 + 0.5e-8);
    // The clip already starts 2 s into its recording, so the piece starts at 2 + 9 = 11 s. Its
    // place, 3 s, becomes beat 6.
    EXPECT_DOUBLE_EQ(p.offset, 11);
    EXPECT_DOUBLE_EQ(p.start, 6);
    // `to` differs from the duration, so the end counts as a cut.
    EXPECT_DOUBLE_EQ(p.fadeOut, 0.003);
    EXPECT_DOUBLE_EQ(p.fadeIn, 0.003);
}

TEST(Splice, TheGapClosesInSecondsUnderATempoRamp) {
    document::Opus opus = song(10, 60);
    document::tempoRamp(opus, 0, 10, 60, 180);
    const BeatClock3 ramp(opus.bars);
    // The clip starts at 2 s, so the right piece belongs at 2 + 1 = 3 s. Under a ramp a second
    // spans a different number of beats at each place, so shifting by a fixed number of beats
    // would miss that point.
    Clip3 c = clip(8, ramp.beat(2));
    const auto parts = Splice3::remove(c, 1, 3, ramp);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_NEAR(ramp.seconds(parts[1].start), 3, 1e-9);
    EXPECT_DOUBLE_EQ(parts[1].start, ramp.beat(3));
}

}  // namespace
}  // namespace quillmar::editors
