/*
 * Checks the arithmetic, the tables and the refusals of Exchange3 on small hand-built scores. The
 * helpers build an opus with a single part, and messageOf turns the outcome of a call into a
 * string, so success, an exchange error and another failure can all be compared as text. Two
 * directions are held apart: starts refuses a tempo out of range, while imported clamps it and
 * repairs notes. The tests share no state and can run in any order.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/Catalogue.h"
#include "notation/Exchange3.h"

namespace quillmar::notation {
namespace {

using document::Bar3;
using document::Opus;
using document::Part3;
using document::Tone3;

// A negative endBPM stands for a steady tempo: bar(4, 4, 96) runs from 96 to 96.
Bar3 bar(std::int64_t n, std::int64_t d, double bpm = 120, double endBPM = -1) {
    Bar3 b;
    b.n = n;
    b.d = d;
    b.bpm = bpm;
    b.endBPM = endBPM < 0 ? bpm : endBPM;
    return b;
}

// Copies the first part of a default Opus, so fields not set here keep their defaults, then
// replaces the whole list. This needs a default Opus to have at least one part.
Opus project(std::vector<Bar3> bars, std::vector<Tone3> notes = {}, std::int64_t instrument = 0) {
    Opus opus;
    opus.bars = std::move(bars);
    Part3 part = opus.parts->front();
    part.instrument = instrument;
    part.notes = std::move(notes);
    opus.parts = std::vector<Part3>{part};
    return opus;
}

Tone3 note(std::int64_t pitch, double start, double duration) {
    Tone3 t;
    t.id = Uuid::make();
    t.pitch = pitch;
    t.start = start;
    t.duration = duration;
    return t;
}

// An empty result means that nothing was thrown. The ExchangeError3 handler comes first, so its
// text is returned bare; another Failure gets the prefix that callers use to tell the two apart.
std::string messageOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const ExchangeError3& e) {
        return e.message();
    } catch (const Failure& e) {
        return "other: " + e.message();
    }
    return "";
}

TEST(ExchangeBasics, BarTicksAndStarts) {
    // A quarter is 960 ticks, so a bar is n * 3840 / d: 6/8 gives 6 * 480 = 2880 and 7/16 gives 7
    // * 240 = 1680.
    EXPECT_EQ(Exchange3::barTicks(bar(4, 4)), 3840);
    EXPECT_EQ(Exchange3::barTicks(bar(6, 8)), 2880);
    EXPECT_EQ(Exchange3::barTicks(bar(7, 16)), 1680);

    // One entry more than there are bars: the ninth is the end of the default eight bars of 4/4.
    const auto eight = Exchange3::starts(Opus());
    ASSERT_EQ(eight.size(), 9u);
    for (std::size_t i = 0; i < eight.size(); ++i) EXPECT_EQ(eight[i], std::int64_t(3840 * i));

    EXPECT_EQ(Exchange3::starts(project({bar(4, 4), bar(3, 4), bar(6, 8)})),
              (std::vector<std::int64_t>{0, 3840, 6720, 9600}));
}

TEST(ExchangeBasics, StartsRefusesWhatTheExchangeCannotWrite) {
    const std::string general(messages::general);
    struct Case {
        const char* what;
        Opus opus;
    };
    // A valid one-bar opus; the copies below each break one thing, so a refusal has one cause.
    Opus fiveParts = project({bar(4, 4)});
    Opus noParts = fiveParts;
    noParts.parts = std::vector<Part3>{};
    Opus longTitle = fiveParts;
    longTitle.title = std::string(1025, 'a');
    // A 32/1 bar lasts 128 beats and the notes end by beat 100, so their count is the only thing
    // to refuse.
    Opus manyNotes = project({bar(32, 1)}, {});
    {
        std::vector<Tone3> notes;
        for (int i = 0; i < 100'001; ++i) notes.push_back(note(60, (i % 1000) * 0.1, 0.1));
        manyNotes.parts.edit()[0].notes = std::move(notes);
    }
    const Case cases[] = {
        {"no parts", noParts},
        {"title of 1025 bytes", longTitle},
        {"tempo of 321", project({bar(4, 4, 321)})},
        {"end tempo of 19", project({bar(4, 4, 100, 19)})},
        {"note ending 0.00002 beats late", project({bar(4, 4)}, {note(60, 3, 1.00002)})},
        {"100,001 notes", manyNotes},
    };
    for (const Case& c : cases) {
        const std::string got = messageOf([&] { (void)Exchange3::starts(c.opus); });
        // Limits the document also checks may answer in the document's words; either way it fails.
        EXPECT_FALSE(got.empty()) << c.what;
        // rfind with position 0 can only match at the start, which makes it a prefix test.
        if (got.rfind("other: ", 0) != 0) { EXPECT_EQ(got, general) << c.what; }
    }
    // The accepted side of the limits: a note ending exactly on the last barline, and the tempos
    // 320 and 20 where 321 and 19 fail above.
    EXPECT_EQ(messageOf([&] { (void)Exchange3::starts(project({bar(4, 4)}, {note(60, 3, 1.0)})); }), "");
    EXPECT_EQ(messageOf([&] { (void)Exchange3::starts(project({bar(4, 4, 320, 20)})); }), "");
}

TEST(ExchangeBasics, TempoMapPoints) {
    EXPECT_EQ(Exchange3::tempoMap(bar(4, 4, 96)), (std::vector<std::pair<std::int64_t, double>>{{0, 96}}));
    struct Case {
        Bar3 bar;
        std::size_t points;
    };
    // The counts fit one step per 120 ticks plus the first point: 3840 / 120 + 1 = 33 and 240 /
    // 120 + 1 = 3. The 16/4 bar would need 129 that way but stops at 65.
    const Case cases[] = {{bar(4, 4, 60, 120), 33}, {bar(1, 16, 60, 120), 3}, {bar(16, 4, 60, 120), 65},
                          {bar(6, 8, 100, 77), 25}};
    for (const Case& c : cases) {
        const auto points = Exchange3::tempoMap(c.bar);
        ASSERT_EQ(points.size(), c.points) << c.bar.n << "/" << c.bar.d;
        EXPECT_EQ(points.front(), (std::pair<std::int64_t, double>{0, c.bar.bpm}));
        // The ramp reaches its end tempo one tick before the barline, which leaves the barline
        // tick to the first point of the next bar.
        EXPECT_EQ(points.back().first, Exchange3::barTicks(c.bar) - 1);
        EXPECT_EQ(points.back().second, c.bar.endBPM);
        for (std::size_t i = 1; i < points.size(); ++i) EXPECT_LT(points[i - 1].first, points[i].first);
    }
    const auto ramp = Exchange3::tempoMap(bar(4, 4, 60, 120));
    // Point 16 lies at 16 * 120 = 1920, half the bar, so the tempo is halfway from 60 to 120.
    EXPECT_EQ(ramp[16], (std::pair<std::int64_t, double>{1920, 90}));
}

TEST(ExchangeBasics, ImportClampsTemposAndRefusesMeters) {
    const auto clamped = Exchange3::imported(project({bar(4, 4, 400, 10)}, {note(60, 0, 1)}));
    EXPECT_EQ(clamped.bars->front().bpm, 320);
    EXPECT_EQ(clamped.bars->front().endBPM, 20);

    const std::string meter(messages::meterOrTempo);
    // An infinite tempo is refused, not clamped to 320 as the finite 400 is.
    EXPECT_EQ(messageOf([] {
                  (void)Exchange3::imported(project({bar(4, 4, std::numeric_limits<double>::infinity())}));
              }),
              meter);
    EXPECT_EQ(messageOf([] { (void)Exchange3::imported(project({bar(5, 32)})); }), meter);
    EXPECT_EQ(messageOf([] { (void)Exchange3::imported(project({bar(33, 4)})); }), meter);
    EXPECT_EQ(messageOf([] { (void)Exchange3::imported(project(std::vector<Bar3>(513, bar(1, 4)))); }),
              std::string(messages::counts));
    EXPECT_EQ(messageOf([] { (void)Exchange3::imported(project({bar(4, 4)}, {}, 4)); }), std::string(messages::general));
}

TEST(ExchangeBasics, ImportFixesShortNotesAndFoldsOctaves) {
    // The first note has no length and sits on the end of the piece. It gets a duration of 1/3840
    // beat and moves back by as much, so it still ends at beat 4. Pitches fold by octaves: 10 + 12
    // = 22 and 120 - 12 = 108. The list keeps its order, although the first note starts last.
    Opus opus = project({bar(4, 4)}, {note(10, 4, 0), note(120, 1, 1), note(60, 1, 1)});
    const auto fixed = Exchange3::imported(opus);
    const auto& notes = *fixed.parts->front().notes;
    EXPECT_EQ(notes[0].duration, 1.0 / 3840);
    EXPECT_EQ(notes[0].start, 4 - 1.0 / 3840);
    EXPECT_EQ(notes[0].pitch, 22);
    EXPECT_EQ(notes[1].pitch, 108);
    EXPECT_EQ(notes[2].pitch, 60);

    // On instrument 3, the one a drum track gets, the pitch is a key of the kit and must not be
    // folded.
    const auto kit = Exchange3::imported(project({bar(4, 4)}, {note(10, 0, 1)}, 3));
    EXPECT_EQ(kit.parts->front().notes->front().pitch, 10);
}

TEST(ExchangeBasics, InstrumentChoice) {
    struct Case {
        std::int64_t program;
        const char* hint;
        bool drum;
        std::int64_t index;
    };
    // A hint can outrank the program, as both names for program 0 give 8, but program 24 stays 1
    // despite its hint. The drum flag gives 3 whatever program 13 would mean, and 200, outside 0
    // to 127, falls back to 0.
    const Case cases[] = {{40, "", false, 9},     {27, "", false, 1},      {50, "", false, 32},
                          {54, "", false, 71},    {52, "Voice", false, 71}, {0, "Erhu", false, 8},
                          {0, "二胡", false, 8},   {13, "", true, 3},        {200, "", false, 0},
                          {33, "", false, 2},     {39, "", false, 2},       {24, "人声", false, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(Exchange3::instrument(c.program, c.hint, c.drum), c.index) << c.program << " " << c.hint;
    // Index 4 shares program 52 with index 71, so a plain reverse search could return it, and
    // imported refuses a part on instrument 4.
    for (std::int64_t program = 0; program < 128; ++program) EXPECT_NE(Exchange3::instrument(program, "", false), 4);
}

TEST(ExchangeBasics, DrumKeysAndTables) {
    const std::pair<std::int64_t, std::int64_t> keys[] = {{36, 0}, {40, 1}, {54, 2}, {60, 2}, {35, 0},
                                                          {42, 2}, {44, 10}, {59, 8}, {0, 2}};
    for (const auto& [key, pad] : keys) EXPECT_EQ(Exchange3::drumIndex(key), pad) << key;
    // Each pad's own key must lead back to that pad, so the keys in drums have to differ.
    for (std::size_t pad = 0; pad < drums.size(); ++pad) EXPECT_EQ(Exchange3::drumIndex(drums[pad]), std::int64_t(pad));

    const auto& values = Exchange3::values();
    ASSERT_EQ(values.size(), 21u);
    // The table runs from the dotted whole, 3840 * 3 / 2 = 5760, down to the 64th triplet, 60 * 2
    // / 3 = 40.
    EXPECT_EQ(values.front(), (Exchange3::Value{5760, "whole", true, false, 0}));
    EXPECT_EQ(values.back(), (Exchange3::Value{40, "64th", false, true, 4}));

    ASSERT_EQ(Exchange3::programs().size(), cn().size());
    EXPECT_EQ(Exchange3::programs()[1], 24);
    EXPECT_EQ(Exchange3::programs()[4], 52);
    EXPECT_EQ(Exchange3::programs()[32], 48);
    EXPECT_EQ(Exchange3::programs()[71], 52);
}

TEST(ExchangeBasics, ControllerValuesBothWays) {
    // Lane 10 has its centre at 64, so it has 64 steps below and 63 above, yet both ends must
    // reach exactly -1 and 1.
    EXPECT_EQ(Exchange3::decodeControl(10, 0), -1);
    EXPECT_EQ(Exchange3::decodeControl(10, 64), 0);
    EXPECT_EQ(Exchange3::decodeControl(10, 127), 1);
    EXPECT_EQ(Exchange3::decodeControl(64, 63), 0);
    EXPECT_EQ(Exchange3::decodeControl(64, 64), 1);
    EXPECT_EQ(Exchange3::decodeControl(128, 16383), (16383 - 8192) / 4096.0);
    EXPECT_EQ(Exchange3::decodeControl(7, 127), 1);
    struct Case {
        std::int64_t lane;
        double value;
        std::int64_t midi;
    };
    // Values out of range are clamped and the rest rounded: 0.5 * 127 = 63.5 becomes 64. On lane
    // 128 the value 2 would be 8192 + 2 * 4096 = 16384, one too many, so it is held at 16383. Lane
    // 64 is a switch that turns on at 0.5.
    const Case cases[] = {{10, -1, 0},   {10, 0, 64},     {10, 1, 127},   {64, 0.4, 0},     {64, 0.5, 127},
                          {128, 2, 16383}, {128, -2, 0}, {128, 0, 8192}, {7, 1.2, 127},    {7, -0.1, 0},
                          {7, 0.5, 64},  {91, 0.22, 28}};
    for (const Case& c : cases) EXPECT_EQ(Exchange3::encodeControl(c.lane, c.value), c.midi) << c.lane << " " << c.value;
}

}  // namespace
}  // namespace quillmar::notation
