/*
 * Checks how notes become written measures. Exchange3::partition snaps a track to writable
 * positions and cuts it at the barlines into tied fragments, and voices then sorts the fragments
 * of one measure into voices of chord groups. Fragment positions count from their own barline, so
 * a test adds the bar start to get back to song time. The fragment budget is passed by reference
 * and goes down with each piece, so it has to be set before the first call. The last tests cover
 * note values, clef choice and text output.
 */
#include <gtest/gtest.h>

#include "Scores.h"
#include "notation/Exchange3.h"

namespace quillmar::notation {
namespace {

using namespace testing;

// Five barlines for four bars of 4/4; the last is the end of the piece, where partition cuts.
std::vector<std::int64_t> fourBars() { return {0, 3840, 7680, 11520, 15360}; }

TEST(MeasureLayout, NotesAreCutAtBarlinesIntoTiedPieces) {
    std::int64_t budget = Exchange3::fragmentBudget;
    // A whole note on beat 3, a note over more than two bars, one shorter than half a tick, one past the end.
    const auto part = track("p", 0, {tone(60, 2, 4), tone(62, 4.5, 9), tone(64, 0, 0.0001), tone(65, 15.5, 4)});
    const auto m = Exchange3::partition(part, fourBars(), budget);
    ASSERT_EQ(m.size(), 4u);
    ASSERT_EQ(m[0].size(), 2u);
    EXPECT_EQ(m[0][0].note.pitch, 64);  // visited in start order
    EXPECT_EQ(m[0][0].start, 0);
    EXPECT_EQ(m[0][0].end, 40);  // written as the shortest value
    EXPECT_EQ(m[0][1].start, 1920);
    // The note runs from tick 1920 to 5760: this piece fills the bar, and the other 1920 ticks
    // open the next one.
    EXPECT_EQ(m[0][1].end, 3840);
    EXPECT_FALSE(m[0][1].inTie);
    EXPECT_TRUE(m[0][1].outTie);
    ASSERT_EQ(m[1].size(), 3u);
    EXPECT_EQ(m[1][0].start, 0);
    EXPECT_EQ(m[1][0].end, 1920);
    EXPECT_TRUE(m[1][0].inTie);
    EXPECT_FALSE(m[1][0].outTie);
    // 3360 ticks to the barline: a dotted half tied to an eighth.
    EXPECT_EQ(m[1][1].start, 480);
    EXPECT_EQ(m[1][1].end, 3360);
    EXPECT_FALSE(m[1][1].inTie);
    EXPECT_TRUE(m[1][1].outTie);
    EXPECT_EQ(m[1][2].start, 3360);
    EXPECT_TRUE(m[1][2].inTie && m[1][2].outTie);
    // Both pieces of one note must share a voice, or the tie would join notes in different voices.
    EXPECT_EQ(m[1][1].voice, m[1][2].voice);
    ASSERT_EQ(m[2].size(), 1u);  // the middle of the long note spans the whole bar, tied both ways
    EXPECT_EQ(m[2][0].start, 0);
    EXPECT_EQ(m[2][0].end, 3840);
    EXPECT_TRUE(m[2][0].inTie && m[2][0].outTie);
    ASSERT_EQ(m[3].size(), 2u);
    // The long note ends at beat 13.5, tick 12960, which is 1440 after the barline at 11520.
    EXPECT_EQ(m[3][0].end, 1440);
    EXPECT_EQ(m[3][1].start, 3360);
    EXPECT_EQ(m[3][1].end, 3840);  // cut at the end of the piece
    // Nothing follows the last bar, so a note cut there must not leave a tie open.
    EXPECT_FALSE(m[3][1].outTie);
    // One unit per piece, not per note: 2 + 3 + 1 + 2 = 8 pieces from four notes.
    EXPECT_EQ(budget, Exchange3::fragmentBudget - 8);
}

// Written spans, in ticks from the song start, of every note of a track: tied pieces joined.
std::vector<std::pair<std::int64_t, std::int64_t>> spans(const std::vector<document::Tone3>& notes) {
    std::int64_t budget = Exchange3::fragmentBudget;
    const auto bars = fourBars();
    const auto m = Exchange3::partition(track("p", 0, notes), bars, budget);
    std::vector<std::pair<std::int64_t, std::int64_t>> result;
    for (std::size_t k = 0; k < m.size(); ++k)
        for (const auto& f : m[k]) {
            // A tied piece is joined to the last span, so the cases must use notes that follow one
            // another; with overlapping notes the last span could belong to a different note.
            if (f.inTie) {
                EXPECT_EQ(result.back().second, bars[k] + f.start);
                result.back().second = bars[k] + f.end;
            } else {
                result.push_back({bars[k] + f.start, bars[k] + f.end});
            }
            // Each piece must be a single written value by itself, even where the joined span,
            // such as 200 ticks, is not one.
            EXPECT_FALSE(Exchange3::kind(f.end - f.start).empty()) << f.end - f.start;
        }
    return result;
}

TEST(MeasureLayout, ShortGapsAndOverhangsAreAbsorbed) {
    // One tick in beats, so the cases can be given in ticks.
    constexpr double t = 1.0 / 960;
    struct Case {
        std::string name;
        std::vector<document::Tone3> notes;
        std::vector<std::pair<std::int64_t, std::int64_t>> written;
    };
    // The limit is 40 ticks, the shortest written value: a gap of 39 is closed, a gap of 40 stays
    // as a rest. Other positions go to the nearest multiple of 20, so the quintuplet onsets 192,
    // 384, 576 and 768 become 200, 380, 580 and 760. An onset 20 ticks from a barline moves onto
    // it, because the 20 ticks left over could not be written.
    const Case cases[] = {
        {"two ticks early, as abc2midi stops", {tone(60, 0, 958 * t), tone(62, 1, 958 * t)}, {{0, 960}, {960, 1920}}},
        {"39 ticks early", {tone(60, 0, 921 * t), tone(62, 1, 1)}, {{0, 960}, {960, 1920}}},
        {"40 ticks early: a 64th-triplet rest", {tone(60, 0, 920 * t), tone(62, 1, 1)}, {{0, 920}, {960, 1920}}},
        {"an overhang of 30 ticks", {tone(60, 0, 990 * t), tone(62, 1, 1)}, {{0, 960}, {960, 1920}}},
        {"one tick", {tone(60, 2, t)}, {{1920, 1960}}},
        {"a quintuplet on the grid", {tone(60, 0, 0.2), tone(62, 0.2, 0.2), tone(64, 0.4, 0.2), tone(65, 0.6, 0.2), tone(67, 0.8, 0.2)},
         {{0, 200}, {200, 380}, {380, 580}, {580, 760}, {760, 960}}},
        {"20 ticks before a barline: starts on it", {tone(60, 4 - 20 * t, 1)}, {{3840, 4780}}},
        {"20 ticks past a barline: ends on it", {tone(60, 3, 1 + 20 * t)}, {{2880, 3840}}},
        {"20 ticks into a bar: starts with it", {tone(60, 4 + 20 * t, 1)}, {{3840, 4820}}},
        {"311 ticks", {tone(60, 0, 311 * t)}, {{0, 320}}},
    };
    for (const Case& c : cases) EXPECT_EQ(spans(c.notes), c.written) << c.name;
}

TEST(MeasureLayout, OneBudgetServesTheWholeExport) {
    // Exactly enough: the note from beat 2 crosses one barline and takes two pieces, the other
    // takes one. Reaching 0 is allowed; the next piece throws, even though it belongs to another
    // track.
    std::int64_t budget = 3;
    const auto part = track("p", 0, {tone(60, 2, 4), tone(62, 0, 1)});
    EXPECT_NO_THROW(Exchange3::partition(part, fourBars(), budget));
    EXPECT_EQ(budget, 0);
    try {
        Exchange3::partition(track("q", 0, {tone(60, 0, 1)}), fourBars(), budget);
        FAIL() << "budget exhausted";
    } catch (const ExchangeError3& e) {
        EXPECT_STREQ(e.what(), "跨小节连音过多，请缩小导出范围");
    }
}

TEST(MeasureLayout, ChordsAndVoices) {
    std::int64_t budget = Exchange3::fragmentBudget;
    // Same start, different ends: two voices, the longer first. C-E-G together form one group.
    const auto part = track("p", 0, {tone(67, 0, 1), tone(60, 0, 1), tone(64, 0, 1), tone(72, 0, 2), tone(74, 1, 1)});
    const auto m = Exchange3::partition(part, fourBars(), budget);
    const auto v = Exchange3::voices(m[0]);
    ASSERT_EQ(v.size(), 2u);
    ASSERT_EQ(v[0].size(), 1u);
    EXPECT_EQ(v[0][0].notes[0].note.pitch, 72);
    ASSERT_EQ(v[1].size(), 2u);
    ASSERT_EQ(v[1][0].notes.size(), 3u);
    EXPECT_EQ(v[1][0].notes[0].note.pitch, 60);
    EXPECT_EQ(v[1][0].notes[1].note.pitch, 64);
    EXPECT_EQ(v[1][0].notes[2].note.pitch, 67);
    EXPECT_EQ(v[1][1].notes[0].note.pitch, 74);
    // An empty measure gives one empty voice.
    const auto empty = Exchange3::voices({});
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_TRUE(empty[0].empty());
}

TEST(MeasureLayout, ChordAndVoiceLimits) {
    std::vector<Exchange3::Fragment> chord;
    // Fragments are built by hand, because the limits of voices are to be tested without the
    // snapping of partition. After the pop there are 128 notes, the most a chord may hold.
    for (int i = 0; i < 129; ++i) chord.push_back({0, 960, tone(i % 128, 0, 1), false, false});
    chord.pop_back();
    EXPECT_NO_THROW(Exchange3::voices(chord));
    chord.push_back({0, 960, tone(1, 0, 1), false, false});
    try {
        Exchange3::voices(chord);
        FAIL();
    } catch (const ExchangeError3& e) {
        EXPECT_STREQ(e.what(), "同一和弦音符过多");
    }
    std::vector<Exchange3::Fragment> stack;  // 65 overlapping notes of different lengths
    // The same start with ends from 100 to 164: no two can form a chord or follow each other, so
    // each needs a voice of its own.
    for (int i = 0; i < 65; ++i) stack.push_back({0, 100 + i, tone(60, 0, 1), false, false});
    try {
        Exchange3::voices(stack);
        FAIL();
    } catch (const ExchangeError3& e) {
        EXPECT_STREQ(e.what(), "同一小节重叠声部过多");
    }
    stack.pop_back();
    EXPECT_EQ(Exchange3::voices(stack).size(), 64u);
}

// Random crowded tracks, lines on few pitches and onsets off the grid: every measure is at most four
// voices of chords that never overlap, every piece and every rest between them is a written value, and
// no pitch sounds twice at once in one voice.
TEST(MeasureLayout, CrowdedTracksStayFourVoicesOfWrittenValues) {
    // A fixed seed, so a failing round can be run again. The unsigned arithmetic wraps by
    // definition, and the shift drops the low bits, which repeat soonest in such a generator.
    std::uint32_t state = 7;
    const auto next = [&](std::uint32_t n) {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 8) % n);
    };
    const std::vector<std::int64_t> bars{0, 3840, 5520, 7440, 10320, 14160};  // 4/4, 7/16, 2/4, 6/8, 4/4
    for (int round = 0; round < 200; ++round) {
        std::vector<document::Tone3> notes;
        const int lines = 2 + next(10);
        for (int line = 0; line < lines; ++line)
            for (double at = next(8) * 0.125; at < 14.5;) {
                // Between 1 and 16 steps of an eighth of a beat (120 ticks) or, one time in three,
                // a sixth (160 ticks), so straight and triplet lengths meet in a bar.
                const double length = (1 + next(16)) * (next(3) == 0 ? 1.0 / 6 : 0.125);
                // The onset slips by up to 77 ticks and the length grows by up to 56, in steps of
                // 7 that mostly miss the 20-tick grid. When round % 6 is 0 every line plays pitch
                // 60, the hardest case for one pitch sounding twice.
                notes.push_back(tone(60 + next(1 + round % 6), at + next(12) / 960.0 * 7, length + next(9) * 7 / 960.0));
                // Advances by the plain length, so the slips don't add up and neighbours in a line
                // can overlap.
                at += length;
            }
        std::int64_t budget = Exchange3::fragmentBudget;
        const auto measures = Exchange3::partition(track("p", 0, notes), bars, budget);
        for (std::size_t k = 0; k < measures.size(); ++k) {
            const auto voices = Exchange3::voices(measures[k]);
            ASSERT_LE(voices.size(), 4u) << round << " bar " << k;
            for (const auto& voice : voices) {
                // End of the last group in this voice. A group may start on it but not before it,
                // and a gap after it has to be writable as a rest.
                std::int64_t cursor = 0;
                for (const auto& group : voice) {
                    ASSERT_GE(group.start, cursor) << round << " bar " << k;
                    if (group.start > cursor) { EXPECT_FALSE(Exchange3::spelled(group.start - cursor).empty()) << round; }
                    EXPECT_FALSE(Exchange3::kind(group.end - group.start).empty()) << round << " bar " << k;
                    // Comparing neighbours is enough, since a group is sorted by pitch and equal
                    // pitches would stand side by side.
                    for (std::size_t j = 1; j < group.notes.size(); ++j)
                        EXPECT_NE(group.notes[j].note.pitch, group.notes[j - 1].note.pitch) << round << " bar " << k;
                    cursor = group.end;
                }
                const std::int64_t length = bars[k + 1] - bars[k];
                // The rest that fills the bar; a voice with no groups or one that already reaches
                // the barline has none to check.
                if (cursor > 0 && cursor < length) {
                    EXPECT_FALSE(Exchange3::spelled(length - cursor).empty()) << round << " bar " << k << " at " << cursor;
                }
            }
        }
    }
}

TEST(MeasureLayout, WrittenValuesAndTypes) {
    struct Case {
        std::int64_t ticks;
        std::int64_t nearest;
        std::string kind;
    };
    // value picks the nearest entry, while kind accepts only exact ones and is empty otherwise.
    // 840 is 120 ticks from both 720 and 960 and goes to the longer; 1200 is 80 from 1280 but 240
    // from 960. Even 0 gets the shortest value, 40.
    const Case cases[] = {
        {840, 960, ""},
        {1000, 960, ""},
        {1200, 1280, ""},
        {0, 40, ""},
        {960, 960, "<type>quarter</type>"},
        {1440, 1440, "<type>quarter</type><dot/>"},
        {320, 320,
         "<type>eighth</type><time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes></time-modification>"},
        {5760, 5760, "<type>whole</type><dot/>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Exchange3::value(c.ticks).ticks, c.nearest) << c.ticks;
        EXPECT_EQ(Exchange3::kind(c.ticks), c.kind) << c.ticks;
    }
}

TEST(MeasureLayout, BassClef) {
    // The instrument decides before the pitches do: a kit stays out of the bass clef even at pitch
    // 0, and a cello gets it even at 80. A piano track without notes has no mean and gets none.
    EXPECT_FALSE(Exchange3::bass(track("kit", 3, {tone(0, 0, 1)})));
    EXPECT_TRUE(Exchange3::bass(track("cello", 11, {tone(80, 0, 1)})));
    EXPECT_TRUE(Exchange3::bass(track("slap", 46)));
    EXPECT_FALSE(Exchange3::bass(track("piano", 0)));
    std::vector<document::Tone3> low;  // mean 55.9 over the first 64, then high notes that do not count
    for (int i = 0; i < 64; ++i) low.push_back(tone(i < 58 ? 56 : 55, i * 0.1, 0.1));
    // 58 × 56 + 6 × 55 = 3578 < 3584: below 56 on average.
    for (int i = 0; i < 10; ++i) low.push_back(tone(100, 0, 1));
    EXPECT_TRUE(Exchange3::bass(track("piano", 0, low)));
    // A mean of exactly 56 is not low enough; the comparison is strict.
    EXPECT_FALSE(Exchange3::bass(track("piano", 0, {tone(56, 0, 1), tone(56, 1, 1)})));
}

TEST(MeasureLayout, EscapingForXmlAndHtml) {
    struct Case {
        std::string in;
        std::string out;
    };
    // Tab and line feed stay, while the carriage return, other control characters and U+FFFE and
    // U+FFFF, which XML 1.0 forbids, are dropped. A broken UTF-8 byte becomes U+FFFD and the
    // character after it survives. Text that is already escaped is escaped again, so a string must
    // pass through only once.
    const Case cases[] = {
        {"a<b&c\"d", "a&lt;b&amp;c&quot;d"},
        {"it's >", "it&apos;s &gt;"},
        {"tab\there\r\nline", "tab\there\nline"},
        {std::string("bell\x07") + "\x1F", "bell"},
        {"\xEF\xBF\xBE\xEF\xBF\xBF" "x", "x"},
        {"&amp;", "&amp;amp;"},
        {"bad \xC3( end", "bad \xEF\xBF\xBD( end"},
        {"曲名", "曲名"},
    };
    for (const Case& c : cases) EXPECT_EQ(Exchange3::escaped(c.in), c.out) << c.in;
}

TEST(MeasureLayout, RealNumbersAreShortestFixedDecimals) {
    struct Case {
        double v;
        std::string text;
    };
    // Whole numbers keep one decimal, and small ones such as 1e-7 are written out without an
    // exponent.
    const Case cases[] = {{100, "100.0"},  {127 * 100.0 / 90.0, "141.11111111111111"}, {-1.5, "-1.5"},
                          {1e-7, "0.0000001"}, {120, "120.0"}, {0.1, "0.1"}};
    for (const Case& c : cases) EXPECT_EQ(Exchange3::real(c.v), c.text);
}

}  // namespace
}  // namespace quillmar::notation
