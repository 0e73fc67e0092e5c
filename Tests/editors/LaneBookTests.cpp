/*
 * Checks the track overview's arithmetic and texts on literal inputs, with no view or desk:
 * paging, zoom limits, layout widths, the bar number typed into the ruler, the tempo line and the
 * track headers. Bars are indexed from 0 throughout, while typed text and the labels shown to the
 * user count from 1. The paging tests take their bar starts from a real beat clock; the others
 * pass plain numbers or a bare track. Expected values sit on both sides of each limit, so a
 * changed rounding or clamp shows up here.
 */
#include <gtest/gtest.h>

#include "document/BeatClock3.h"
#include "editors/LaneBook3.h"

namespace quillmar::editors {
namespace {

using document::Bar3;
using document::BeatClock3;
using document::Part3;

std::vector<double> beatsOf(std::size_t bars) {
    return BeatClock3(std::vector<Bar3>(bars)).beats();
}

// With 10 bars at zoom 4 a page holds 10 / 4 = 2.5 bars, taken as 3. Pages start at multiples of
// 3, but no later than 10 − 3 = 7: bar 8 is on the page at 6, while bar 9 would start a page of
// one bar and gets the page at 7 instead.
TEST(LanePage3, PagesHoldThePlayheadAndTheLastPageIsFull) {
    const auto beats = beatsOf(10);  // 4/4: bar i starts at 4i
    const std::pair<std::int64_t, std::int64_t> starts[] = {{0, 0}, {2, 0}, {3, 3}, {5, 3}, {6, 6}, {8, 6}, {9, 7}};
    for (auto [bar, start] : starts) {
        const auto page = LanePage3::make(beats, bar, 4);
        EXPECT_EQ(page.barsPerPage, 3);
        EXPECT_EQ(page.pageStart, start) << bar;
        EXPECT_EQ(page.startBeat, 4.0 * static_cast<double>(start));
        EXPECT_EQ(page.spanBeats, 12.0);
    }
    // Ruler buttons count from pageStart: from the page at 6, back to bar 3 and on to bar 9.
    const auto page = LanePage3::make(beats, 6, 4);
    EXPECT_TRUE(page.hasPrevious());
    EXPECT_TRUE(page.hasNext());
    EXPECT_EQ(page.previousTarget(beats), 12.0);
    EXPECT_EQ(page.nextTarget(beats), 36.0);
    // The last page (start 7) has no next; the first has no previous.
    EXPECT_FALSE(LanePage3::make(beats, 9, 4).hasNext());
    EXPECT_FALSE(LanePage3::make(beats, 1, 4).hasPrevious());
    // The popover counts from the playhead's bar: bar 9 pages back to bar 6, bar 1 has no previous.
    EXPECT_EQ(LanePage3::popoverPrevious(beats, 9, 3), 24.0);
    // Bar 8 still has a next target, the last bar at 9 × 4 = 36 beats; from bar 9 there is none.
    EXPECT_FALSE(LanePage3::popoverHasPrevious(1, 3));
    EXPECT_FALSE(LanePage3::popoverHasNext(9, 3, 10));
    EXPECT_TRUE(LanePage3::popoverHasNext(8, 3, 10));
    EXPECT_EQ(LanePage3::popoverNext(beats, 8, 3), 36.0);
    // A host zoom below 1 counts as 1: the whole song on one page.
    const auto whole = LanePage3::make(beats, 9, 0);
    EXPECT_EQ(whole.barsPerPage, 10);
    EXPECT_EQ(whole.pageStart, 0);
    EXPECT_EQ(whole.spanBeats, 40.0);
}

// Zooming in ends once the zoom has reached the number of bars, as 8 has for 5 bars, and at 64
// however long the song is. At that ceiling 512 bars still leave 8 to a page.
TEST(LaneZoom3, StepsThroughPowersOfTwo) {
    EXPECT_TRUE(LaneZoom3::canIncrease(4, 5));   // 5 bars: 4 may step to 8
    EXPECT_FALSE(LaneZoom3::canIncrease(8, 5));
    EXPECT_FALSE(LaneZoom3::canIncrease(64, 512));
    EXPECT_TRUE(LaneZoom3::canIncrease(32, 512));
    EXPECT_FALSE(LaneZoom3::canDecrease(1));
    EXPECT_TRUE(LaneZoom3::canDecrease(2));
    EXPECT_EQ(LanePage3::make(beatsOf(512), 511, 64).barsPerPage, 8);
}

TEST(LaneMetrics3, WidthsAndRows) {
    struct Case {
        double w;
        bool landscape;
        bool narrow;
        double header;
    };
    // The narrow header applies below 600 in portrait but below 900 in landscape, and the widest
    // one starts at 1476. Each pair of rows straddles one of these limits.
    const Case cases[] = {{599, false, true, 140}, {600, false, false, 176}, {899, true, true, 140},
                          {900, true, false, 176}, {1475, false, false, 176}, {1476, false, false, 208}};
    for (const auto& c : cases) {
        const auto m = LaneMetrics3::make(c.w, c.landscape, false, 16);
        EXPECT_EQ(m.narrow, c.narrow) << c.w;
        EXPECT_EQ(m.headerWidth, c.header) << c.w;
        EXPECT_EQ(m.laneWidth, c.w - c.header);
        EXPECT_EQ(m.rowHeight, 39);
    }
    // 100 − 140 would leave a negative lane, so the width is held at 20. The zero span is raised
    // to 0.001 beats, which keeps the division for points per beat finite. The third argument
    // selects the lower rows of 32.
    EXPECT_EQ(LaneMetrics3::make(100, false, true, 0).laneWidth, 20);
    EXPECT_EQ(LaneMetrics3::make(100, false, true, 0).rowHeight, 32);
    EXPECT_EQ(LaneMetrics3::make(100, false, true, 0).pointsPerBeat, 20 / 0.001);
}

// Surrounding white space, including the ideographic space, one plus sign and leading zeros are
// accepted; everything else must be ASCII digits. The typed number must lie in 1 … 20 here and
// comes back less one, so "12" gives 11.
TEST(Ruler3, ParsesTypedBars) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> bar;
    };
    const Case cases[] = {
        {"1", 0},
        {"12", 11},
        {" 12\n", 11},
        {"\u300012\u3000", 11},
        {"+12", 11},
        {"0012", 11},
        {"20", 19},
        {"21", std::nullopt},
        {"0", std::nullopt},
        {"-3", std::nullopt},
        {"+-3", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"+", std::nullopt},
        {"abc", std::nullopt},
        {"1.5", std::nullopt},
        {"1 2", std::nullopt},
        {"0x10", std::nullopt},
        {"\uFF11\uFF12", std::nullopt},        // full-width digits
        {"\u0661\u0662", std::nullopt},        // Arabic-Indic digits
        {"123456789012345678901234567890", std::nullopt},
        {"9223372036854775808", std::nullopt},  // one past int64
    };
    for (const auto& c : cases) EXPECT_EQ(Ruler3::bar(c.text, 20), c.bar) << c.text;
    // The largest int64 is still a valid bar when the song is that long: the range check must not
    // add to it, or it would overflow.
    EXPECT_EQ(Ruler3::bar("9223372036854775807", std::numeric_limits<std::int64_t>::max()),
              std::numeric_limits<std::int64_t>::max() - 1);
}

// The line falls by one point per 14 BPM from 28 at 60 BPM: 120 gives 28 − 60 / 14 = 23.714. The
// result is held within 22 … 31, which is what 150 (21.57) and 10 (31.57) run into.
TEST(Ruler3, TempoLineAndLabels) {
    EXPECT_NEAR(Ruler3::tempoY(120), 23.714, 1e-3);
    EXPECT_EQ(Ruler3::tempoY(60), 28);
    EXPECT_EQ(Ruler3::tempoY(150), 22);
    EXPECT_EQ(Ruler3::tempoY(74), 27);
    EXPECT_EQ(Ruler3::tempoY(10), 31);
    // Numbers at least 35 apart, none within 30 of the right edge.
    EXPECT_EQ(Ruler3::numbered({0, 20, 40, 70, 100}, 125), (std::vector<bool>{true, false, true, false, false}));
}

// The lowest pitch sits 8 points above the bottom of the row and the highest 6 below its top,
// whatever the row height. Counting a zero range as 1 avoids dividing by zero.
TEST(LaneInk3, NoteTops) {
    EXPECT_EQ(laneNoteTop(39, 60, 60, 72), 31);
    EXPECT_EQ(laneNoteTop(39, 72, 60, 72), 6);
    EXPECT_EQ(laneNoteTop(32, 60, 60, 72), 24);
    EXPECT_EQ(laneNoteTop(32, 72, 60, 72), 6);
    EXPECT_EQ(laneNoteTop(39, 60, 60, 60), 31);  // one pitch: range counts as 1
}

// The parts keep a fixed order: the sound, then effects, then the plug-in. Two pedals still give a
// single "FX".
TEST(TrackHeader, SubtitlesNumbersAndLabels) {
    Part3 piano;
    piano.instrument = 0;
    piano.piano = PianoVoice::studio;
    piano.rig.pedals.resize(2);
    piano.au = "urn:x";
    EXPECT_EQ(trackSubtitle(piano, true), "Studio Grand · FX · LV2");
    EXPECT_EQ(trackSubtitle(piano, false), "录音室钢琴 · FX · LV2");

    Part3 audio;
    audio.instrument = 4;
    audio.zones.edit().resize(1);
    EXPECT_EQ(trackSubtitle(audio, false), "音频 · 实录");
    EXPECT_EQ(trackSubtitle(audio, true), "Audio · Sampled");

    // Named like its instrument in Chinese: the family in either language; renamed: the instrument.
    Part3 named;
    named.instrument = 5;
    named.name = cn()[5];
    EXPECT_EQ(trackSubtitle(named, true), family(5, true));
    EXPECT_EQ(trackSubtitle(named, false), family(5, false));
    named.name = "Lead";
    EXPECT_EQ(trackSubtitle(named, true), en()[5]);
    EXPECT_EQ(trackSubtitle(named, false), cn()[5]);

    // Numbers are padded to two digits and simply grow wider from 100 on.
    EXPECT_EQ(trackNumber(0), "01");
    EXPECT_EQ(trackNumber(9), "10");
    EXPECT_EQ(trackNumber(99), "100");
    EXPECT_EQ(trackAccessibility(named, 2, false), "第 3 轨，Lead");
    EXPECT_EQ(trackAccessibility(named, 2, true), "Track 3, Lead");
}

}  // namespace
}  // namespace quillmar::editors
