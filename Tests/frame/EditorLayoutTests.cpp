#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "frame/PitchGrid3.h"
#include "frame/StudioLayout3.h"

using namespace quillmar::frame;

namespace {
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
}  // namespace

TEST(PitchGrid3, RowUnderAPosition) {
    struct Case {
        PitchGrid3 grid;
        double y;
        std::int64_t pitch;
    };
    const PitchGrid3 octave{12, 19 + 12 * 10, 19};  // 10-point rows under a 19-point header
    const PitchGrid3 thin{100, 69, 19};              // rows would be half a point: one point each
    const Case cases[] = {
        {octave, 0, 72},    {octave, 18.9, 72}, {octave, 19, 72},  {octave, 28.99, 72}, {octave, 29, 71},
        {octave, 138, 61},  {octave, 5000, 61}, {octave, -50, 72}, {octave, nan, 72},   {octave, inf, 61},
        {octave, -inf, 72}, {thin, 24.5, 67},   {thin, 60, 31},   {thin, 118, -27},    {thin, 500, -27},
        // No rows: always the top pitch.
        {{0, 100, 19}, 60, 72},
        {{-3, 100, 19}, 60, 72},
        // A grid with no height still has one-point rows.
        {{5, 0, 0}, 3.5, 69},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.grid.pitch(c.y, 72), c.pitch) << c.grid.rows << " rows at y " << c.y;
}

TEST(StudioLayout3, EditorHeight) {
    struct Case {
        double width, height;
        double preferred;
        std::int64_t tracks;
        double minimum;
        bool small;
        double expected;
    };
    const Case cases[] = {
        // Not wide, many tracks, no preference: the default 244 (upper bound 692).
        {1600, 1000, 0, 10, 244, false, 244},
        {1600, 1000, 0, 10, 100, false, 244},
        // Wide with 3 tracks: A = 848, D = max(min(848 − 120, 450), 224) = 450.
        {2500, 1000, 0, 3, 450, false, 450},
        {2500, 1000, 0, 3, 200, false, 450},
        {2500, 1000, 0, 10, 200, false, 224},
        // Six tracks still size by rows, seven take the floor.
        {1600, 1000, 0, 6, 200, false, 450},
        {1600, 1000, 0, 7, 200, false, 244},
        {1600, 1000, 0, 4, 200, false, 450},
        // A preference is kept, cut to the upper bound, raised to the minimum.
        {1600, 1000, 300, 2, 200, false, 300},
        {1600, 1000, 900, 2, 200, false, 692},
        {1600, 1000, 150, 2, 200, false, 200},
        // Halves round away from zero.
        {1600, 1000, 300.5, 2, 200, false, 301},
        {1600, 1000, 300.49, 2, 200, false, 300},
        // No preference: zero, negative or not a number.
        {1600, 1000, -300, 10, 200, false, 244},
        {1600, 1000, nan, 10, 200, false, 244},
        {1600, 1000, inf, 10, 200, false, 244},
        {1600, 1000, -inf, 10, 200, false, 244},
        // Small layout: chrome 286 and an upper bound of A − 88 = 626.
        {1600, 1000, 0, 2, 200, true, 450},
        {1600, 1000, 700, 2, 200, true, 626},
        // A window too low for the minimum still gives the minimum.
        {800, 400, 0, 1, 150, false, 150},
        {800, 400, 500, 1, 150, false, 150},
        // A short window without many tracks: rows leave less than the floor, so the floor.
        {1600, 600, 0, 5, 100, false, 244},
        // Rows leave 312, under 0.45 × H = 315.
        {1600, 700, 0, 5, 100, false, 312},
    };
    for (const Case& c : cases) {
        StudioLayout3 layout{{c.width, c.height}};
        EXPECT_EQ(layout.editorHeight(c.preferred, c.tracks, c.minimum, c.small), c.expected)
            << c.width << "x" << c.height << " preferred " << c.preferred << " tracks " << c.tracks;
    }
}

TEST(StudioLayout3, WideNeedsAllThreeBounds) {
    struct Case {
        double width, height;
        bool wide;
    };
    const Case cases[] = {
        {2500, 1000, true}, {2380, 1160, true},  {2380, 1161, false},
        {2379, 700, false}, {3000, 639, false},  {3000, 640, true},
    };
    for (const Case& c : cases) EXPECT_EQ((StudioLayout3{{c.width, c.height}}.wide()), c.wide) << c.width << "x" << c.height;
}
