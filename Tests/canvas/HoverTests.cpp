#include <cmath>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "Patches.h"
#include "canvas/LoopHover3.h"

namespace quillmar::canvas::testing {
namespace {

using frame::StudioSkin;

// At width 1000: source sockets at x 384, bus sockets at 616. Cards: the stereo app (centre 120, sockets
// at 102 and 138), then input 0 (centre 236); buses at 93 and 263.
struct LoopHoverBoard : ::testing::Test {
    LoopGraph3 g = graph(2, {{app("p", 0), 0}, {app("p", 1), 0}, {input(0), 1}, {app("p", 0), 1}});
    LoopLayout3 layout{{1000, 400}, {app("p", 0), app("p", 1), input(0)}, g};
    LoopHover3 hover;

    std::vector<bool> traced(bool standalone = true) const {
        std::vector<bool> out;
        for (const auto& cable : g.cables) out.push_back(hover.traced(cable, standalone));
        return out;
    }
};

TEST_F(LoopHoverBoard, RegionsOfThePointer) {
    ASSERT_EQ(layout.cardCentre(0), 120);
    ASSERT_EQ(layout.cardCentre(1), 236);
    ASSERT_EQ(socketOf(layout, LoopPin3::bus(busId(0))).y, 93);
    const auto appCard = LoopPin3::source(app("p", 0));
    const auto inputCard = LoopPin3::source(input(0));
    const auto gapPoint = layout.path(g.cables[2])->at(0.5);
    struct Case {
        Point at;
        std::optional<LoopPin3> card;
        std::optional<Uuid> cable;
        std::optional<LoopSource3> port;
    };
    const Case cases[] = {
        // Outside the columns.
        {{25.9, 120}, {}, {}, {}},
        {{974.1, 93}, {}, {}, {}},
        // The source column: a card within 50 of its centre, a port within 17 of its socket near the edge.
        {{26, 120}, appCard, {}, {}},
        {{200, 170}, appCard, {}, {}},
        {{200, 170.5}, {}, {}, {}},
        {{200, 186}, inputCard, {}, {}},
        {{366.9, 102}, appCard, {}, {}},
        {{367, 102}, appCard, {}, app("p", 0)},
        {{401, 138 + 17}, appCard, {}, app("p", 1)},
        {{401, 120}, appCard, {}, {}},  // 18 from both sockets
        {{384, 121}, appCard, {}, app("p", 1)},
        {{384, 236}, inputCard, {}, input(0)},
        {{384, 300}, {}, {}, {}},
        // The gap, strict on both sides.
        {{401.01, 138}, {}, g.cables[1].id, {}},
        {gapPoint, {}, g.cables[2].id, {}},
        {{500, 399}, {}, {}, {}},
        // The bus column: a bus socket within 76.
        {{599, 93 + 76}, LoopPin3::bus(busId(0)), {}, {}},
        {{974, 263 - 76}, LoopPin3::bus(busId(1)), {}, {}},
        {{800, 178}, {}, {}, {}},
        {{800, 1000}, {}, {}, {}},
        {{-50, -50}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        hover.hover(c.at, layout, g.cables, std::nullopt);
        EXPECT_EQ(hover.card, c.card) << c.at.x << ", " << c.at.y;
        EXPECT_EQ(hover.cable, c.cable) << c.at.x << ", " << c.at.y;
        EXPECT_EQ(hover.port, c.port) << c.at.x << ", " << c.at.y;
    }
}

TEST_F(LoopHoverBoard, OnlyChangesAreWritten) {
    using C = LoopHover3::Change;
    EXPECT_EQ(hover.hover({384, 102}, layout, g.cables, std::nullopt), C::cardChanged | C::portChanged);
    EXPECT_EQ(hover.hover({384, 102}, layout, g.cables, std::nullopt), C::none);
    EXPECT_EQ(hover.hover({385, 104}, layout, g.cables, std::nullopt), C::none);
    EXPECT_EQ(hover.hover({200, 104}, layout, g.cables, std::nullopt), C::portChanged);
    // Into the gap: card and port empty, and here a cable.
    hover.hover({384, 102}, layout, g.cables, std::nullopt);
    const Point onCable = layout.path(g.cables[0])->at(0.3);
    EXPECT_EQ(hover.hover(onCable, layout, g.cables, std::nullopt), C::cardChanged | C::portChanged | C::cableChanged);
    EXPECT_EQ(hover.cable, g.cables[0].id);
    EXPECT_EQ(hover.hover(onCable, layout, g.cables, std::nullopt), C::none);
    // A pointer that is no point changes nothing.
    const LoopHover3 before = hover;
    EXPECT_EQ(hover.hover({NAN, 102}, layout, g.cables, std::nullopt), C::none);
    EXPECT_EQ(hover.hover({384, NAN}, layout, g.cables, std::nullopt), C::none);
    EXPECT_EQ(hover.hover({INFINITY, 102}, layout, g.cables, std::nullopt), C::none);
    EXPECT_EQ(hover, before);
    EXPECT_EQ(hover.clear(), C::cableChanged);
    EXPECT_EQ(hover.clear(), C::none);
    EXPECT_EQ(hover, LoopHover3{});
}

TEST_F(LoopHoverBoard, EmphasisFollowsPortThenCableThenCard) {
    // Cables: 0 app L → bus 0, 1 app R → bus 0, 2 input → bus 1, 3 app L → bus 1.
    hover.hover({384, 102}, layout, g.cables, std::nullopt);  // the app's left port, over its card too
    EXPECT_EQ(traced(), (std::vector<bool>{true, false, false, true}));
    hover.hover({200, 120}, layout, g.cables, std::nullopt);  // the card alone: both sides
    EXPECT_EQ(traced(), (std::vector<bool>{true, true, false, true}));
    hover.hover({700, 263}, layout, g.cables, std::nullopt);  // bus 1
    EXPECT_EQ(traced(), (std::vector<bool>{false, false, true, true}));
    hover.hover(layout.path(g.cables[2])->at(0.5), layout, g.cables, std::nullopt);
    EXPECT_EQ(traced(), (std::vector<bool>{false, false, true, false}));
    // Embedded, nothing is emphasised.
    EXPECT_EQ(traced(false), (std::vector<bool>{false, false, false, false}));
    hover.clear();
    EXPECT_EQ(traced(), (std::vector<bool>{false, false, false, false}));
}

TEST(LoopWire, KeyColoursStandAloneAndCardColoursEmbedded) {
    std::vector<LoopSource3> sources{app("org.example.player", 1), app("org.example.player", 0)};
    for (int i = 0; i < 7; ++i) sources.push_back(input(i));
    const LoopLayout3 layout({900, 600}, sources, graph(1));
    ASSERT_EQ(layout.groups.size(), 8u);
    for (const StudioSkin skin : {StudioSkin::candy, StudioSkin::classic, StudioSkin::mint}) {
        // Stand-alone: the colour of the key, the same for both sides and wherever the card sits.
        EXPECT_EQ(wire(skin, true, app("org.example.player", 1), layout), frame::audioColor3(skin, "org.example.player"));
        EXPECT_EQ(wire(skin, true, app("org.example.player", 0), layout), frame::audioColor3(skin, "org.example.player"));
        EXPECT_EQ(wire(skin, true, input(3), layout), frame::audioColor3(skin, "input-3"));
        EXPECT_EQ(wire(skin, true, input(3), LoopLayout3({900, 600}, {input(3)}, graph(1))),
                  frame::audioColor3(skin, "input-3"));
        // Embedded: the card's position picks from 4, 0, 3, 1, 5, 2; the seventh card repeats the first.
        const int order[] = {4, 0, 3, 1, 5, 2, 4, 0};
        EXPECT_EQ(wire(skin, false, app("org.example.player", 1), layout), frame::track(skin, 4));
        for (int card = 1; card < 8; ++card)
            EXPECT_EQ(wire(skin, false, input(card - 1), layout), frame::track(skin, order[card])) << card;
        EXPECT_EQ(wire(skin, false, input(5), layout), wire(skin, false, app("org.example.player", 0), layout));
        // A source with no card takes the first card's colour.
        EXPECT_EQ(wire(skin, false, device("gone", 1), layout), frame::track(skin, 4));
    }
}

}  // namespace
}  // namespace quillmar::canvas::testing
