/*
 * Checks how typed keys become notes for a track. A PerformanceKeys is built from a track number;
 * its note takes a position in letters, the Shift state and an octave, and returns a pitch, a drum
 * pad or nothing. suggested chooses an octave to start from, and pianoHints goes the other way,
 * from pitches to the key names that play them. Pitches outside the track's range, bad positions
 * and unknown tracks must yield no note.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>

#include "core/Catalogue.h"
#include "frame/PerformanceKeys.h"

using namespace quillmar;
using namespace quillmar::frame;

namespace {

// Track numbers are positions in the catalogue, the same ones that index low() and high() further
// down.
constexpr std::int64_t pianoTrack = 0;
constexpr std::int64_t guitarTrack = 1;
constexpr std::int64_t drumTrack = 3;
constexpr std::int64_t voiceTrack = 4;

// A character that is not in letters turns npos into -1, a position that note refuses, so a
// mistyped letter here cannot pass for a real key.
std::int64_t key(char letter) { return static_cast<std::int64_t>(PerformanceKeys::letters.find(letter)); }

}  // namespace

TEST(PerformanceKeys, LettersAndOffsets) {
    EXPECT_EQ(PerformanceKeys::letters.size(), 26u);
    PerformanceKeys piano{pianoTrack};
    // At octave 4 every key lies in the piano's range, so each pitch is 48 plus the key's offset.
    const std::int64_t offsets[26] = {0,  2,  4,  5,  7,  9,  11, 12, 12, 14, 16, 17, 19,
                                      21, 23, 24, 1,  3,  6,  8,  10, 13, 15, 18, 20, 22};
    // Positions 0 to 7 and 8 to 15 are the two rows of white keys, the second starting an octave
    // higher, so k and q both give 60. Positions 16 to 25 are the black keys. The octave adds 12
    // for each step, hence 48 at octave 4.
    for (std::int64_t i = 0; i < 26; ++i) EXPECT_EQ(piano.note(i, false, 4), 48 + offsets[i]) << i;
}

TEST(PerformanceKeys, ShiftRaisesWhiteKeysThatHaveABlackKeyAbove) {
    PerformanceKeys piano{pianoTrack};
    struct Case {
        char letter;
        std::int64_t plain;
        std::int64_t shifted;
    };
    // Shift adds one semitone only if the layout has a black key there: f goes from 53 to 54,
    // while d stays at 52 because 53 is the white key f. The top key i stays at 72 as well, since
    // the layout ends with it.
    const Case cases[] = {
        {'a', 48, 49}, {'s', 50, 51}, {'d', 52, 52}, {'f', 53, 54}, {'g', 55, 56}, {'h', 57, 58},
        {'j', 59, 59}, {'k', 60, 61}, {'q', 60, 61}, {'w', 62, 63}, {'e', 64, 64}, {'r', 65, 66},
        {'t', 67, 68}, {'y', 69, 70}, {'u', 71, 71}, {'i', 72, 72},
        // Black keys ignore Shift.
        {'c', 49, 49}, {'m', 58, 58}, {'2', 61, 61}, {'7', 70, 70},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(piano.note(key(c.letter), false, 4), c.plain) << c.letter;
        EXPECT_EQ(piano.note(key(c.letter), true, 4), c.shifted) << c.letter;
    }
}

TEST(PerformanceKeys, NoNoteOutsideTheRangeTheKeysOrOnTheVoice) {
    PerformanceKeys piano{pianoTrack};
    EXPECT_EQ(piano.note(key('a'), false, 1), std::nullopt);  // 12, below 21
    EXPECT_EQ(piano.note(key('h'), false, 1), 21);            // the piano's lowest key
    EXPECT_EQ(piano.note(key('a'), false, 9), 108);           // its highest
    EXPECT_EQ(piano.note(key('a'), true, 9), std::nullopt);   // 109
    // 8 * 12 + 24 = 120, above the piano's highest key.
    EXPECT_EQ(piano.note(key('i'), false, 8), std::nullopt);

    // The position has to be checked before it indexes a table, on the drum track too, or these
    // values would read outside it.
    const std::int64_t badIndexes[] = {-1, -16, 26, 27, std::numeric_limits<std::int64_t>::min(),
                                       std::numeric_limits<std::int64_t>::max()};
    for (std::int64_t index : badIndexes) {
        EXPECT_EQ(piano.note(index, false, 4), std::nullopt) << index;
        EXPECT_EQ(PerformanceKeys{drumTrack}.note(index, false, 4), std::nullopt) << index;
    }
    // Twelve times the smallest or largest octave does not fit in 64 bits, and signed overflow is
    // undefined, so the octave must be bounded before it is multiplied.
    for (std::int64_t octave : {std::numeric_limits<std::int64_t>::min(), std::int64_t{-1},
                                std::numeric_limits<std::int64_t>::max()})
        EXPECT_EQ(piano.note(0, false, octave), std::nullopt);

    PerformanceKeys voice{voiceTrack};
    for (std::int64_t i = 0; i < 26; ++i)
        for (std::int64_t octave : {0, 4})
            EXPECT_EQ(voice.note(i, false, octave), std::nullopt);

    PerformanceKeys guitar{guitarTrack};  // 40 … 88
    // 3 * 12 = 36 is below the guitar's 40; d adds 4 and lands exactly on the lowest note.
    EXPECT_EQ(guitar.note(key('a'), false, 3), std::nullopt);
    EXPECT_EQ(guitar.note(key('d'), false, 3), 40);

    // The nearest numbers on either side of the valid tracks.
    for (std::int64_t unknown : {std::int64_t{-1}, catalogueSize})
        EXPECT_EQ(PerformanceKeys{unknown}.note(0, false, 4), std::nullopt);
}

TEST(PerformanceKeys, DrumKeysArePads) {
    PerformanceKeys drums{drumTrack};
    struct Case {
        char letter;
        std::optional<std::int64_t> pad;
    };
    // A white key's pad is its position modulo 11: e is position 10 and gives pad 10, r is 11 and
    // starts again at 0, i is 15 and gives 4. Black keys have no pad, and neither Shift nor the
    // octave changes the result, even for octaves that would give no pitch.
    const Case cases[] = {{'a', 0}, {'k', 7}, {'q', 8}, {'e', 10}, {'r', 0}, {'u', 3},
                          {'i', 4}, {'c', std::nullopt}, {'7', std::nullopt}};
    for (const Case& c : cases)
        for (bool shift : {false, true})
            for (std::int64_t octave : {-3, 0, 4, 11})
                EXPECT_EQ(drums.note(key(c.letter), shift, octave), c.pad) << c.letter << " " << octave;
}

TEST(PerformanceKeys, SuggestedOctave) {
    PerformanceKeys piano{pianoTrack};
    // The register is limited to 0 to 4 and then raised by 3, so -3 gives 3 and 99 gives 7.
    const std::pair<std::int64_t, std::int64_t> registers[] = {
        {-3, 3}, {0, 3}, {1, 4}, {2, 5}, {3, 6}, {4, 7}, {5, 7}, {99, 7}};
    for (auto [r, octave] : registers) EXPECT_EQ(piano.suggested(r), octave) << r;

    // 116 / 24 in whole numbers is 4.
    EXPECT_EQ(PerformanceKeys{guitarTrack}.suggested(0), 4);  // (40 + 88 − 12) / 24
    EXPECT_EQ(PerformanceKeys{guitarTrack}.suggested(5), 4);  // the register counts only for the piano
    EXPECT_EQ(PerformanceKeys{voiceTrack}.suggested(3), 0);

    // Never below low / 12, even where the range's upper bound falls under it.
    for (std::int64_t track = 1; track < catalogueSize; ++track) {
        auto i = static_cast<std::size_t>(track);
        std::int64_t lo = low()[i] / 12;
        // The keys span 24 semitones, hence the two octaves taken off the top. For the guitar this
        // gives (88 + 11) / 12 - 2 = 6, with a lower bound of 40 / 12 = 3. The max keeps a narrow
        // range from putting the upper bound under the lower one.
        std::int64_t hi = std::max((high()[i] + 11) / 12 - 2, lo);
        std::int64_t octave = PerformanceKeys{track}.suggested(2);
        EXPECT_GE(octave, lo) << track;
        EXPECT_LE(octave, hi) << track;
    }
    // An unknown track has no range to work from and gets a fixed octave, although note returns
    // nothing for it.
    EXPECT_EQ(PerformanceKeys{-1}.suggested(2), 4);
}

TEST(PerformanceKeys, PianoHints) {
    PerformanceKeys piano{pianoTrack};
    auto hints = piano.pianoHints(4);
    EXPECT_EQ(hints.size(), 25u);  // k and q share a pitch
    EXPECT_EQ(hints.at(48), "A");
    EXPECT_EQ(hints.at(60), "K/Q");
    EXPECT_EQ(hints.at(49), "C");
    EXPECT_EQ(hints.at(61), "2");
    EXPECT_EQ(hints.at(72), "I");

    // Only the keys inside 21 … 108.
    EXPECT_EQ(piano.pianoHints(9), (std::map<std::int64_t, std::string>{{108, "A"}}));
    // Octave 1 starts at 12, so a to g fall below the range and h, at 21, is the first key left. k
    // and q meet at 24.
    auto bottom = piano.pianoHints(1);
    EXPECT_EQ(bottom.begin()->first, 21);
    EXPECT_EQ(bottom.at(24), "K/Q");
    EXPECT_TRUE(piano.pianoHints(10).empty());
    EXPECT_TRUE(piano.pianoHints(-2).empty());
    EXPECT_TRUE(piano.pianoHints(std::numeric_limits<std::int64_t>::max()).empty());

    // The guitar plays pitches too, yet hints exist for the piano alone.
    for (std::int64_t track : {guitarTrack, drumTrack, voiceTrack, std::int64_t{-1}})
        EXPECT_TRUE(PerformanceKeys{track}.pianoHints(4).empty()) << track;
}
