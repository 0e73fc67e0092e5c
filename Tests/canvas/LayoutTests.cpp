/*
 * Checks pins and the board layout against literal values. Pins come first: how two of them pair
 * into a cable, how they compare, and which card, side and colour key a source gets. The layout
 * tests then build a board from an offered size, a source list and a graph, and compare its size,
 * columns, cards and socket positions. A missing socket comes back from socketOf as a far-off
 * point, so it fails the comparison instead of crashing.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Patches.h"

namespace quillmar::canvas::testing {
namespace {

// pair answers source first in both directions, so a cable can be started from either end; two
// pins of one kind, or a pin with itself, give nothing.
TEST(LoopPin, PairsOneSourceWithOneBusWhicheverComesFirst) {
    const auto s = LoopPin3::source(app("org.example.player", 1));
    const auto b = LoopPin3::bus(busId(3));
    const std::pair<LoopSource3, Uuid> cable{app("org.example.player", 1), busId(3)};
    EXPECT_EQ(s.pair(b), cable);
    EXPECT_EQ(b.pair(s), cable);
    EXPECT_EQ(s.pair(LoopPin3::source(input(0))), std::nullopt);
    EXPECT_EQ(b.pair(LoopPin3::bus(busId(4))), std::nullopt);
    EXPECT_EQ(b.pair(b), std::nullopt);
}

TEST(LoopPin, EqualAndHashedByKindAndPayload) {
    EXPECT_EQ(LoopPin3::source(device("usb-1", 2)), LoopPin3::source(device("usb-1", 2)));
    EXPECT_NE(LoopPin3::source(device("usb-1", 2)), LoopPin3::source(device("usb-1", 3)));
    EXPECT_NE(LoopPin3::source(device("usb-1", 2)), LoopPin3::source(device("usb-2", 2)));
    // The channel number is the same, so the kind has to keep these two apart.
    EXPECT_NE(LoopPin3::source(input(2)), LoopPin3::source(device("", 2)));
    EXPECT_NE(LoopPin3::bus(busId(1)), LoopPin3::bus(busId(2)));
    // Equal pins have to hash alike to serve as keys; unequal pins may collide, so nothing is
    // asserted about their hashes.
    EXPECT_EQ(LoopPin3::bus(busId(1)).hash(), LoopPin3::bus(busId(1)).hash());
    EXPECT_EQ(LoopPin3::source(app("a", 0)).hash(), LoopPin3::source(app("a", 0)).hash());
}

// Both sides of an application or of system audio share the card of side 0 and one colour key,
// while inputs and devices keep their channel in both. The rank orders the sides on a card: -1 for
// side 0, 1 for any other side (side 7 too), and 0 for a source without sides.
TEST(LoopPin, CardKeysSideRanksAndColourKeys) {
    struct Case {
        LoopSource3 source;
        LoopSource3 card;
        int rank;
        std::string colour;
    };
    const Case cases[] = {
        {app("org.example.player", 0), app("org.example.player", 0), -1, "org.example.player"},
        {app("org.example.player", 1), app("org.example.player", 0), 1, "org.example.player"},
        {app("org.example.player", 7), app("org.example.player", 0), 1, "org.example.player"},
        {LoopSource3::system(0), LoopSource3::system(0), -1, "system"},
        {LoopSource3::system(1), LoopSource3::system(0), 1, "system"},
        {input(3), input(3), 0, "input-3"},
        {device("usb-Focus-01", 5), device("usb-Focus-01", 5), 0, "usb-Focus-01-5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cardKey(c.source), c.card) << c.colour;
        EXPECT_EQ(sideRank(c.source), c.rank) << c.colour;
        EXPECT_EQ(colorKey(c.source), c.colour);
    }
}

struct LayoutCase {
    const char* name;
    Size given;
    std::vector<LoopSource3> sources;
    LoopGraph3 graph;
    // Expected:
    Size size;
    // Width of one card column: 228.8 on a board 680 wide, 325.6 at 900, and 358 at both 1000 and
    // 1600.
    double width;
    // The y on which both columns are centred, half the height of the taller one.
    double middle;
    std::vector<std::vector<LoopSource3>> groups;
    std::vector<double> sourceYs;  // of `left`, in order
    std::vector<double> busYs;     // of `right`, in order
};

// With normal spacing a column is 16 plus 116 for each card or 170 for each bus. In the worked
// example three cards need 364 and two buses 356, so middle is 364 / 2 = 182; the cards sit at 182
// and 116 to either side, the buses 85 to either side, at 97 and 267.
TEST(LoopLayout, CardsSocketsAndSizes) {
    const auto mixAndRecord = graph(2);
    const std::vector<LayoutCase> cases = {
        {"worked example", {900, 600}, {input(0), input(1), input(2)}, mixAndRecord,
         {900, 600}, 325.6, 182, {{input(0)}, {input(1)}, {input(2)}}, {66, 182, 298}, {97, 267}},
        {"nothing at all", {900, 600}, {}, graph(0), {900, 600}, 325.6, 8, {}, {}, {}},
        {"nothing, offered nothing", {0, 0}, {}, graph(0), {680, 8}, 228.8, 4, {}, {}, {}},
        {"narrow", {500, 600}, {input(0)}, graph(1), {680, 600}, 228.8, 93, {{input(0)}}, {93}, {93}},
        {"wide", {1000, 600}, {input(0)}, graph(1), {1000, 600}, 358, 93, {{input(0)}}, {93}, {93}},
        {"wider still", {1600, 600}, {input(0)}, graph(1), {1600, 600}, 358, 93, {{input(0)}}, {93}, {93}},
        // Just below 364 the spacing is 8: H = 8 + 162.
        {"low", {900, 363.9}, {input(0)}, graph(1), {900, 363.9}, 325.6, 85, {{input(0)}}, {85}, {85}},
        {"high enough", {900, 364}, {input(0)}, graph(1), {900, 364}, 325.6, 93, {{input(0)}}, {93}, {93}},
        // The right side listed first still sits second, 18 below the card centre.
        {"right side first", {900, 600}, {app("p", 1), app("p", 0)}, graph(1),
         {900, 600}, 325.6, 93, {{app("p", 0), app("p", 1)}}, {75, 111}, {93}},
        {"one input twice", {900, 600}, {input(3), input(3)}, graph(1), {900, 600}, 325.6, 93, {{input(3)}}, {93}, {93}},
        // A cable's source that is not listed gets a card after the listed ones, each once.
        {"cable only", {900, 600}, {input(0)},
         graph(1, {{device("usb", 2), 0}, {input(0), 0}, {device("usb", 2), 0}}),
         {900, 600}, 325.6, 124, {{input(0)}, {device("usb", 2)}}, {66, 182}, {124}},
        {"three sides", {900, 600}, {app("p", 2), app("p", 0), app("p", 1)}, graph(1),
         {900, 600}, 325.6, 93, {{app("p", 0), app("p", 2), app("p", 1)}}, {75, 111, 111}, {93}},
        // The shorter column is centred on the taller one's middle.
        {"more buses than cards", {900, 600}, {input(0)}, graph(3), {900, 600}, 325.6, 263, {{input(0)}}, {263},
         {93, 263, 433}},
        {"system audio", {900, 600}, {LoopSource3::system(1), input(0), LoopSource3::system(0)}, graph(1),
         {900, 600}, 325.6, 124, {{LoopSource3::system(0), LoopSource3::system(1)}, {input(0)}}, {48, 84, 182}, {124}},
        // Sizes that are no sizes lay out as nothing offered.
        {"not a size", {NAN, -5}, {input(0)}, graph(1), {680, 170}, 228.8, 85, {{input(0)}}, {85}, {85}},
        {"infinite", {INFINITY, INFINITY}, {}, graph(0), {680, 8}, 228.8, 4, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LoopLayout3 layout(c.given, c.sources, c.graph);
        EXPECT_EQ(layout.size, c.size);
        // Widths such as 325.6 have no exact binary form, so they and the x positions built on
        // them get a tolerance; heights are compared far more closely.
        EXPECT_NEAR(layout.width, c.width, 1e-9);
        EXPECT_DOUBLE_EQ(layout.middle, c.middle);
        EXPECT_EQ(layout.groups, c.groups);
        // Fatal on a mismatch, because the loops below index left and right by the expected
        // counts.
        ASSERT_EQ(layout.left.size(), c.sourceYs.size());
        ASSERT_EQ(layout.right.size(), c.busYs.size());
        EXPECT_EQ(layout.sockets.size(), c.sourceYs.size() + c.busYs.size());
        std::size_t i = 0;
        for (const auto& group : c.groups)
            for (const auto& source : group) {
                EXPECT_EQ(layout.left[i], LoopPin3::source(source));
                const Point p = socketOf(layout, layout.left[i]);
                EXPECT_NEAR(p.x, layout.width + 26, 1e-9);
                EXPECT_DOUBLE_EQ(p.y, c.sourceYs[i]) << i;
                ++i;
            }
        for (std::size_t k = 0; k < c.busYs.size(); ++k) {
            EXPECT_EQ(layout.right[k], LoopPin3::bus(c.graph.buses[k].id));
            const Point p = socketOf(layout, layout.right[k]);
            EXPECT_NEAR(p.x, layout.size.width - layout.width - 26, 1e-9);
            EXPECT_DOUBLE_EQ(p.y, c.busYs[k]) << k;
        }
    }
}

TEST(LoopLayout, WorkedExampleSocketColumns) {
    const LoopLayout3 example({900, 600}, {input(0), input(1), input(2)}, graph(2));
    EXPECT_NEAR(socketOf(example, LoopPin3::source(input(0))).x, 351.6, 1e-9);
    EXPECT_NEAR(socketOf(example, LoopPin3::bus(busId(0))).x, 548.4, 1e-9);
    const LoopLayout3 narrow({500, 600}, {input(0)}, graph(1));
    EXPECT_NEAR(socketOf(narrow, LoopPin3::source(input(0))).x, 254.8, 1e-9);
    EXPECT_NEAR(socketOf(narrow, LoopPin3::bus(busId(0))).x, 425.2, 1e-9);
    // From the cap on, the columns keep their distance to the edges.
    for (const double w : {1000.0, 1300.0}) {
        const LoopLayout3 wide({w, 600}, {input(0)}, graph(1));
        // 358 + 26 = 384, measured from the near edge on both sides.
        EXPECT_DOUBLE_EQ(socketOf(wide, LoopPin3::source(input(0))).x, 384);
        EXPECT_DOUBLE_EQ(socketOf(wide, LoopPin3::bus(busId(0))).x, w - 384);
    }
    // Card centres, for the cards that carry two sides too.
    const LoopLayout3 stereo({900, 600}, {input(0), app("p", 0), app("p", 1)}, graph(1));
    // cardCentre counts cards, not pins. Two cards need 16 + 2 * 116 = 248, so the middle is 124,
    // and the stereo card's centre at 182 lies halfway between its two sockets.
    EXPECT_DOUBLE_EQ(stereo.cardCentre(0), 124 - 58);
    EXPECT_DOUBLE_EQ(stereo.cardCentre(1), 124 + 58);
}

// More cards than fit: the board grows past the offered height and everything keeps its pitch.
TEST(LoopLayout, PatchesAtTheLimitsScroll) {
    std::vector<LoopSource3> sources;
    for (int i = 0; i < 96; ++i) sources.push_back(input(i));
    LoopGraph3 g = graph(8);
    // 128 cables over 96 inputs and 8 buses: the inputs are all listed already, so the cables add
    // no card, and cable 96 starts at input 0 again.
    for (int k = 0; k < 128; ++k) g.cables.push_back({cableId(k), input(k % 96), busId(k % 8)});
    const LoopLayout3 layout({1000, 2000}, sources, g);
    EXPECT_DOUBLE_EQ(layout.size.height, 16 + 116 * 96);
    EXPECT_EQ(layout.groups.size(), 96u);
    EXPECT_EQ(layout.sockets.size(), 104u);
    EXPECT_DOUBLE_EQ(socketOf(layout, LoopPin3::source(input(0))).y, 16 / 2.0 + 58);
    // Half the margin plus half a pitch up from the bottom edge, mirroring the first card's 66
    // from the top.
    EXPECT_DOUBLE_EQ(socketOf(layout, LoopPin3::source(input(95))).y, layout.size.height - 8 - 58);
    EXPECT_DOUBLE_EQ(socketOf(layout, LoopPin3::bus(busId(7))).y - socketOf(layout, LoopPin3::bus(busId(6))).y, 170);
}

// A graph that holds one bus id twice (a damaged file) still lays out; the first bus keeps the socket.
TEST(LoopLayout, RepeatedBusIdsKeepOneSocket) {
    LoopGraph3 g = graph(2);
    g.buses[1].id = g.buses[0].id;
    const LoopLayout3 layout({900, 600}, {input(0)}, g);
    EXPECT_EQ(layout.right.size(), 2u);
    // One source socket and one shared bus socket, although right still lists both pins.
    EXPECT_EQ(layout.sockets.size(), 2u);
    // Two buses need 356, which puts them at 93 and 263; the shared id answers with the first.
    EXPECT_DOUBLE_EQ(socketOf(layout, layout.right[0]).y, 93);
}

}  // namespace
}  // namespace quillmar::canvas::testing
