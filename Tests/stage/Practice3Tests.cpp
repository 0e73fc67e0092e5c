/*
 * Drives a Practice3 round through its public fields and calls and checks what it derives from
 * them. Notes go in through play with a key, the input they came from and a stamp, so timing can
 * be tested with made-up stamps instead of waiting. The round first listens for its prompt pitches
 * in order; tests assign the choosing ending directly to reach the state where a played key
 * becomes the last note of the answer. Calls that must be ignored are checked by comparing the
 * whole game with a copy taken before them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Failure.h"
#include "core/HostTime.h"
#include "stage/Practice3.h"

namespace quillmar::stage {
namespace {

using Ending = Practice3::Ending;
using Hint = Practice3::Hint;
using Input = Practice3::Input;
using Timing = Practice3::Timing;
using Answer = Practice3::Answer;

// Stamps count nanoseconds, so 10 * second + 750'000'000 stands for 10.75 s.
constexpr std::uint64_t second = 1'000'000'000;

TEST(Practice3, ANewGameAsksFourNotesAtEightyBPMFromNow) {
    // The game's own stamp has to fall between two readings of the same clock, so the check holds
    // however long construction takes.
    const std::uint64_t before = hostTime();
    const Practice3 game;
    EXPECT_GE(game.inputStart, before);
    EXPECT_LE(game.inputStart, hostTime());
    EXPECT_EQ(game.length, 4);
    EXPECT_FALSE(game.high);
    EXPECT_FALSE(game.slow);
    EXPECT_FALSE(game.timingEnabled);
    EXPECT_FALSE(game.adaptive);
    EXPECT_EQ(game.ending, Ending::listening());
    EXPECT_EQ(game.pitches(), (std::vector<std::int64_t>{66, 64, 62, 61}));
    EXPECT_FALSE(game.answer());
    EXPECT_FALSE(game.illuminated());
    EXPECT_EQ(game.bpm(), 80);
}

TEST(Practice3, PitchesFollowLengthAndOctave) {
    struct Case {
        std::int64_t length;
        bool high;
        std::vector<std::int64_t> pitches;
    };
    // The shorter rounds are the opening notes of one five-note descent, and high adds an octave
    // of 12 keys: 59 at the end of the low five becomes 71.
    for (const auto& c : std::vector<Case>{{3, false, {66, 64, 62}},
                                           {4, true, {78, 76, 74, 73}},
                                           {5, false, {66, 64, 62, 61, 59}},
                                           {5, true, {78, 76, 74, 73, 71}}}) {
        Practice3 game;
        game.restart(c.length, c.high);
        EXPECT_EQ(game.pitches(), c.pitches) << c.length << " " << c.high;
    }
}

TEST(Practice3, WrongNotesCountAndAdaptiveHintsFollowThem) {
    Practice3 game;
    game.adaptive = true;
    game.play(66, Input::surface(), 1);
    game.play(64, Input::surface(), 2);
    EXPECT_EQ(game.matched, 2);
    // Two notes are matched, so the third pitch, 62, is expected. The difference is expected minus
    // played, 62 - 60 = 2, and a first miss earns only the direction hint.
    game.play(60, Input::surface(), 3);
    EXPECT_EQ(game.matched, 2);
    EXPECT_EQ(game.difference, 2);
    EXPECT_EQ(game.misses, 1);
    EXPECT_EQ(game.hint, Hint::direction);
    EXPECT_FALSE(game.illuminated());
    // A second miss in a row raises the hint to the note itself, although 61 is closer than 60
    // was.
    game.play(61, Input::surface(), 4);
    EXPECT_EQ(game.misses, 2);
    EXPECT_EQ(game.difference, 1);
    EXPECT_EQ(game.hint, Hint::note);
    EXPECT_EQ(game.illuminated(), 62);  // the expected key lights with the note hint
    // The right note advances matched and clears misses, difference and hint together, so the next
    // wrong note counts as a first miss again.
    game.play(62, Input::surface(), 5);
    EXPECT_EQ(game.matched, 3);
    EXPECT_EQ(game.misses, 0);
    EXPECT_FALSE(game.difference);
    EXPECT_FALSE(game.hint);
    EXPECT_FALSE(game.illuminated());
    // Without adaptive hints a wrong note shows none.
    game.adaptive = false;
    game.play(60, Input::surface(), 6);
    EXPECT_FALSE(game.hint);
    // The expected pitch is now 61, so 61 - 60 = 1: the difference is recorded even when no hint
    // is shown.
    EXPECT_EQ(game.difference, 1);
}

TEST(Practice3, KeysOutsideThePianoDuringAPlaybackOrAfterTheRoundChangeNothing) {
    Practice3 game;
    game.inputStart = 0;
    const Practice3 fresh = game;
    // 20 and 109 lie one key beyond each end of the piano's range of 21 to 108. Ignored keys must
    // not count as misses either, which the comparison with the copy shows.
    for (std::int64_t key : {20, 109, -1, 127}) {
        game.play(key, Input::keyboard(), 1);
        EXPECT_EQ(game, fresh) << key;
    }
    game.playback = Practice3::Playback::original;
    const Practice3 playing = game;
    // 66 would be the first correct note, so an unchanged game shows that the playback alone
    // blocks it.
    game.play(66, Input::keyboard(), 1);
    game.requestHint(std::nullopt);
    EXPECT_EQ(game, playing);
    // The playback has to end first, or the four notes below would be ignored and the round would
    // never be done.
    game.playback.reset();
    for (auto p : game.pitches()) game.play(p, Input::keyboard(), 1);
    EXPECT_TRUE(game.done());
    const Practice3 finished = game;
    game.play(60, Input::keyboard(), 2);
    game.requestHint(std::nullopt);
    EXPECT_EQ(game, finished);
    // Keys 21 and 108 are on the piano.
    game.ending = Ending::choosing();
    game.play(108, Input::keyboard(), 3);
    EXPECT_EQ(game.ending, Ending::note(108));
}

// Two correct notes `gap` ns apart from the same input.
std::optional<Timing> timed(std::uint64_t gap, bool slow) {
    Practice3 game;
    game.timingEnabled = true;
    game.slow = slow;
    game.play(66, Input::midi(0), 10 * second);
    // The first correct note has no earlier one to be measured from, so it becomes the reference
    // for the next.
    EXPECT_EQ(game.timing, Timing::reference());
    game.play(64, Input::midi(0), 10 * second + gap);
    return game.timing;
}

// A beat lasts 60 s divided by the tempo: 750 ms at 80 BPM and 1000 ms when slow. The tolerance is
// a tenth of that, 75 or 100 ms on either side. A gap of more than two beats is no longer compared
// and makes the note a new reference.
TEST(Practice3, TimingAgainstTheBeat) {
    struct Case {
        std::uint64_t gap;
        bool slow;
        std::optional<Timing> timing;
    };
    // The deviation is rounded to whole milliseconds before it meets the tolerance: 825.5 - 750 =
    // 75.5 becomes 76 and is too long, while 75.499999 becomes 75 and is steady.
    const std::vector<Case> cases{
        {750'000'000, false, Timing::steady()},
        {820'000'000, false, Timing::steady()},
        {825'000'000, false, Timing::steady()},   // exactly the 75 ms tolerance
        {825'500'000, false, Timing::tooLong(76)},  // half a millisecond rounds away from zero
        {825'499'999, false, Timing::steady()},
        {850'000'000, false, Timing::tooLong(100)},
        {600'000'000, false, Timing::tooShort(150)},
        {1'500'000'000, false, Timing::tooLong(750)},  // two beats: still compared
        {1'500'000'001, false, Timing::reference()},
        {1'600'000'000, false, Timing::reference()},
        {1'100'000'000, true, Timing::steady()},
        {1'101'000'000, true, Timing::tooLong(101)},
        {899'000'000, true, Timing::tooShort(101)},
        {900'000'000, true, Timing::steady()},
        {2'000'000'000, true, Timing::tooLong(1000)},
        {2'000'000'001, true, Timing::reference()},
    };
    for (const auto& c : cases) EXPECT_EQ(timed(c.gap, c.slow), c.timing) << c.gap << (c.slow ? " slow" : "");
}

TEST(Practice3, TimingChainsOnlyOnOneInputAndForwardInTime) {
    Practice3 game;
    game.timingEnabled = true;
    game.play(66, Input::surface(), 5 * second);
    // The gap is exactly one beat and would be steady on a single input. The change of input makes
    // this note a fresh reference, and previous now holds its input.
    game.play(64, Input::midi(1), 5 * second + 750'000'000);
    EXPECT_EQ(game.timing, Timing::reference());
    EXPECT_EQ(game.previous->input, Input::midi(1));
    game.play(62, Input::midi(2), 5 * second + 1'500'000'000);  // another channel
    EXPECT_EQ(game.timing, Timing::reference());
    // With the same input but a gap of zero, the note does not even become a reference: timing and
    // previous are both cleared.
    game.play(61, Input::midi(2), 5 * second + 1'500'000'000);  // not later
    EXPECT_FALSE(game.timing);
    EXPECT_FALSE(game.previous);

    // A wrong note in between restarts the chain.
    Practice3 other;
    other.timingEnabled = true;
    other.play(66, Input::keyboard(), second);
    other.play(60, Input::keyboard(), second + 400'000'000);
    EXPECT_FALSE(other.timing);
    EXPECT_FALSE(other.previous);
    // This note falls one beat after the 66, so it would read as steady had the wrong note not
    // cleared previous.
    other.play(64, Input::keyboard(), second + 750'000'000);
    EXPECT_EQ(other.timing, Timing::reference());

    // Earlier stamps reset too.
    Practice3 back;
    back.timingEnabled = true;
    back.play(66, Input::keyboard(), 2 * second);
    // Stamps are unsigned, so 1 s minus 2 s would wrap to a huge gap and pass for one of over two
    // beats. Expecting no timing, instead of a reference, tells the two apart. The note still
    // counts as matched.
    back.play(64, Input::keyboard(), second);
    EXPECT_FALSE(back.timing);
    EXPECT_FALSE(back.previous);
    EXPECT_EQ(back.matched, 2);
}

TEST(Practice3, HintRequests) {
    Practice3 game;
    // Without a wrong note there is no difference to give a direction from, so the first request
    // goes straight to the note.
    game.requestHint(std::nullopt);
    EXPECT_EQ(game.hint, Hint::note);

    Practice3 wrong;
    wrong.play(60, Input::surface(), 1);
    // The wrong note left a difference, so plain requests climb from direction to note.
    wrong.requestHint(std::nullopt);
    EXPECT_EQ(wrong.hint, Hint::direction);
    wrong.requestHint(std::nullopt);
    EXPECT_EQ(wrong.hint, Hint::note);
    wrong.requestHint("direction");  // a kind counts only with adaptive hints
    EXPECT_EQ(wrong.hint, Hint::note);
    wrong.adaptive = true;
    wrong.requestHint("direction");
    EXPECT_EQ(wrong.hint, Hint::direction);
    // An unknown kind is treated as a request for the note, not ignored: the hint moves on from
    // direction.
    wrong.requestHint("other");
    EXPECT_EQ(wrong.hint, Hint::note);

    Practice3 adaptive;
    adaptive.adaptive = true;
    adaptive.requestHint("direction");  // no difference known
    EXPECT_EQ(adaptive.hint, Hint::note);

    Practice3 choosing;
    choosing.ending = Ending::choosing();
    choosing.requestHint(std::nullopt);
    EXPECT_FALSE(choosing.hint);
}

TEST(Practice3, EndingsMakeTheAnswerAndLightDuringPlayback) {
    Practice3 game;
    game.ending = Ending::choosing();
    EXPECT_FALSE(game.answer());
    game.play(69, Input::surface(), 1);
    EXPECT_EQ(game.ending, Ending::note(69));
    // The answer is the prompt without its last pitch, followed by the chosen ending, so 69 takes
    // the place of 61. A rest takes that place as an empty value.
    EXPECT_EQ(game.answer(), (Answer{66, 64, 62, 69}));
    EXPECT_EQ(game.matched, 0);

    game.ending = Ending::rest();
    EXPECT_EQ(game.answer(), (Answer{66, 64, 62, std::nullopt}));

    struct Case {
        Practice3::Playback version;
        std::int64_t beat;
        std::optional<std::int64_t> lit;
    };
    // The beat indexes the version being played. The ending is a rest by now, so beat 3 of the
    // answer lights nothing, just like beat 4, which is past the end of both versions.
    for (const auto& c : std::vector<Case>{{Practice3::Playback::original, 0, 66},
                                           {Practice3::Playback::original, 3, 61},
                                           {Practice3::Playback::original, 4, std::nullopt},
                                           {Practice3::Playback::answer, 2, 62},
                                           {Practice3::Playback::answer, 3, std::nullopt},
                                           {Practice3::Playback::answer, 4, std::nullopt}}) {
        game.playback = c.version;
        game.beat = c.beat;
        EXPECT_EQ(game.illuminated(), c.lit) << c.beat;
    }
}

TEST(Practice3, RestartKeepsTheSettingsAndClampsTheLength) {
    Practice3 game;
    game.origin = Practice3::Origin{true, 2, 1, 3, true};
    game.exported = Practice3::ExportedEnding{{66, 64, 62, 60}, 80};
    game.showKeys = game.slow = game.timingEnabled = game.adaptive = true;
    // The wrong note and the assignments after it give the round's state values that a new game
    // lacks, so a field that restart failed to reset would show.
    game.play(60, Input::surface(), 1);
    game.hint = Hint::direction;
    game.ending = Ending::rest();
    game.playback = Practice3::Playback::answer;
    game.previous = Practice3::Stamp{Input::surface(), 1};
    game.timing = Timing::steady();
    game.inputStart = 0;
    const Practice3 kept = game;
    // Lengths are clamped to 3 through 5, so 2 becomes 3 and 9 becomes 5. Only the first pass
    // restarts a used round; the later ones check the length on a game already reset.
    for (const auto& [asked, length] : std::vector<std::pair<std::int64_t, std::int64_t>>{{2, 3}, {9, 5}, {4, 4}}) {
        game.restart(asked, true);
        EXPECT_EQ(game.length, length);
        EXPECT_TRUE(game.high);
        EXPECT_EQ(game.matched, 0);
        EXPECT_EQ(game.misses, 0);
        EXPECT_EQ(game.ending, Ending::listening());
        EXPECT_FALSE(game.playback || game.previous || game.timing || game.difference || game.hint);
        EXPECT_GT(game.inputStart, 0u);
        EXPECT_EQ(game.origin, kept.origin);
        EXPECT_EQ(game.exported, kept.exported);
        EXPECT_TRUE(game.showKeys && game.slow && game.timingEnabled && game.adaptive);
    }
}

TEST(Practice3, InputsAndEndingsCompareTheirNumbers) {
    EXPECT_EQ(Input::midi(3), Input::midi(3));
    EXPECT_FALSE(Input::midi(3) == Input::midi(4));
    // The kind counts as well as the number, so channel 0 must not equal an input that carries no
    // channel.
    EXPECT_FALSE(Input::midi(0) == Input::surface());
    EXPECT_FALSE(Input::keyboard() == Input::accessible());
    EXPECT_FALSE(Ending::note(60) == Ending::note(61));
    EXPECT_FALSE((Practice3::ExportedEnding{{60}, 80} == Practice3::ExportedEnding{{60}, 60}));
    EXPECT_FALSE((Practice3::ExportedEnding{{60}, 80} == Practice3::ExportedEnding{{std::nullopt}, 80}));
}

TEST(Practice3, MidiNeedsAnAnswer) {
    Practice3 game;
    // The failure is caught by hand because its kind is checked too, not just that something was
    // thrown.
    try {
        (void)game.midi();
        FAIL() << "a game without an answer wrote a file";
    } catch (const Failure& failure) {
        EXPECT_TRUE(failure.isInvalid());
    }
    game.ending = Ending::choosing();
    EXPECT_THROW((void)game.midi(), Failure);
    game.ending = Ending::rest();
    const Bytes data = game.midi();
    // MThd is the identifier that opens the header chunk of every standard MIDI file.
    EXPECT_EQ(std::string(data.view().substr(0, 4)), "MThd");
}

}  // namespace
}  // namespace quillmar::stage
