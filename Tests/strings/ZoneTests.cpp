#include <gtest/gtest.h>

#include "strings/Kit.h"
#include "strings/Zone.h"

namespace quillmar::strings {
namespace {

std::vector<std::int64_t> range(std::int64_t from, std::int64_t count) {
    std::vector<std::int64_t> out;
    for (std::int64_t i = 0; i < count; ++i) out.push_back(from + i);
    return out;
}

TEST(Zones, TwoRowsOfKeys) {
    // 24 pitches C3 … B4: 12 per row, 7 whites of 1/7 each, the upper half on top.
    const auto zones = keys(range(48, 24), 700, 200, true);
    ASSERT_EQ(zones.size(), 24u);
    EXPECT_EQ(zones[0].n, 60);
    EXPECT_EQ(zones[0].rect, QRectF(0, 0, 100, 100));
    EXPECT_EQ(zones[7].n, 61);  // the first black of row 0
    EXPECT_DOUBLE_EQ(zones[7].rect.x(), 100 - 29);
    EXPECT_EQ(zones[7].rect.size(), QSizeF(58, 61));
    EXPECT_EQ(zones[12].n, 48);
    EXPECT_EQ(zones[12].rect.top(), 100);

    // 25 pitches: both rows have 13, the 13th (index 12) in both.
    const auto odd = keys(range(48, 25), 700, 200, true);
    int middle = 0;
    for (const auto& z : odd) middle += z.n == 60;
    EXPECT_EQ(middle, 2);
}

TEST(Zones, BlackKeyEdges) {
    // A row starting with a black key puts it at x 0; a black key beyond the last white stays inside.
    const auto zones = keys({61, 62, 63}, 100, 50, false);
    ASSERT_EQ(zones.size(), 3u);
    EXPECT_EQ(zones[1].n, 61);
    EXPECT_EQ(zones[1].rect.x(), 0);
    EXPECT_DOUBLE_EQ(zones[2].rect.right(), 100);
    // A row of black keys only yields nothing; so do empty lists and bad sizes.
    EXPECT_TRUE(keys({61, 63, 66}, 100, 50, false).empty());
    EXPECT_TRUE(keys({}, 100, 50, false).empty());
    EXPECT_TRUE(keys({60}, 0, 50, false).empty());
    EXPECT_TRUE(keys({60}, std::nan(""), 50, false).empty());
    // Negative pitches are white (signed remainder), not a crash.
    EXPECT_EQ(keys({-11, -10}, 100, 50, false).size(), 2u);
    // Where a black key lies over a white one, the black key wins.
    const auto octave = keys(range(60, 12), 700, 100, false);
    const Zone* hit = zoneAt(octave, QPointF(95, 10));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->n, 61);
    EXPECT_EQ(zoneAt(octave, QPointF(95, 80))->n, 60);
}

TEST(Zones, TheKitHasElevenPadsAndLaterRowsWin) {
    static_assert(kit.size() == 11);
    const auto zones = kitZones(1000, 800);  // side 1000, area 1000 × 500
    ASSERT_EQ(zones.size(), 11u);
    EXPECT_EQ(zones[0].n, 0);
    EXPECT_NEAR(zones[0].rect.x(), 1000 * (0.494 - 0.247 / 2), 1e-9);
    EXPECT_NEAR(zones[0].rect.height(), 500 * 0.656, 1e-9);
    // Pad 1 (row 7) and pad 9 (row 8) overlap in a thin band; the later row wins.
    const QPointF both(1000 * 0.255, 500 * 0.5995);
    ASSERT_TRUE(contains(zones[6].rect, both));
    ASSERT_TRUE(contains(zones[7].rect, both));
    EXPECT_EQ(zoneAt(zones, both)->n, 9);
    EXPECT_TRUE(kitZones(0, 100).empty());
}

TEST(Zones, ContactsMoveFromTheirLastPoint) {
    SurfaceContacts3 contacts;
    EXPECT_EQ(contacts.move(1, {5, 5}, false), std::nullopt);  // never began
    EXPECT_TRUE(contacts.previous.empty());
    EXPECT_EQ(contacts.move(1, {5, 5}, true), QPointF(5, 5));
    EXPECT_EQ(contacts.move(1, {9, 5}, false), QPointF(5, 5));
    EXPECT_EQ(contacts.move(1, {12, 5}, false), QPointF(9, 5));
}

}  // namespace
}  // namespace quillmar::strings
