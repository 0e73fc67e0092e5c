// The cable canvas's stroke list and the level meter as data: painting order, styles, dimming, the
// dragged cable, and the meter's segments and fractions.
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "Patches.h"
#include "canvas/LoopBoard3.h"

namespace quillmar::canvas::testing {
namespace {

using Role = LoopStroke3::Role;
// Used both to build the state and to look up the expected colours, so the colour checks follow
// the skin's own tables and not copied literals.
constexpr auto skin = frame::StudioSkin::candy;

// Keeps the painting order of the full list, so an index into the result is a cable's place among
// strokes of that role. The default picks the cable lines and leaves out underlays, halos and the
// dragged cable.
std::vector<LoopStroke3> lines(const std::vector<LoopStroke3>& all, Role role = Role::line) {
    std::vector<LoopStroke3> out;
    for (const auto& s : all)
        if (s.role == role) out.push_back(s);
    return out;
}

// The middle one of three cables is selected, so its place at the end can only come from
// reordering, not from its place in the graph.
TEST(LoopBoard, SelectedCableDrawsLastInAccentOverAWiderUnderlay) {
    const auto g = graph(2, {{input(0), 0}, {input(1), 1}, {input(2), 0}});
    const LoopLayout3 layout({900, 600}, {}, g);
    // The fields are filled by position: skin, standalone flag, selected cable, hover, drag.
    LoopBoardState3 state{skin, false, cableId(1), {}, std::nullopt};
    const auto all = strokes(layout, g, state);
    // Underlay then stroke, per cable.
    ASSERT_EQ(all.size(), 6u);
    // Two strokes per cable: 0 and 2 keep their graph order, and the selected 1 moves behind them.
    const std::vector<Uuid> order{cableId(0), cableId(0), cableId(2), cableId(2), cableId(1), cableId(1)};
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].cable, order[i]) << i;
        EXPECT_EQ(all[i].role, i % 2 == 0 ? Role::underlay : Role::line) << i;
    }
    const auto& style = frame::style(skin);
    EXPECT_EQ(all[4].width, 7);
    EXPECT_EQ(all[4].color, style.base);
    EXPECT_DOUBLE_EQ(all[4].opacity, 0.84);
    EXPECT_EQ(all[5].width, 4);
    EXPECT_EQ(all[5].color, style.accent);
    EXPECT_TRUE(all[5].dash.empty());
    // The others keep their wire colour at 2.6 over 5.
    EXPECT_EQ(all[1].width, 2.6);
    EXPECT_EQ(all[0].width, 5);
    EXPECT_EQ(all[1].color, wire(skin, false, input(0), layout));
}

// Each case mutes something that only cable 0 uses: its source, itself or its bus. Cable 1 has
// another source and another bus, so it must stay at full opacity without a dash.
TEST(LoopBoard, MutedTrimCableOrBusDimsEvenTheSelectedCable) {
    struct Case {
        const char* name;
        void (*mute)(LoopGraph3&);
    };
    const Case cases[] = {
        {"trim", [](LoopGraph3& g) { g.setMix({0, true}, input(0)); }},
        {"cable", [](LoopGraph3& g) { g.cables[0].muted = true; }},
        {"bus", [](LoopGraph3& g) { g.buses[0].muted = true; }},
    };
    for (const auto& c : cases) {
        // Built afresh for each case, so that mutes don't add up, and muted before the layout and
        // the strokes are made from it.
        auto g = graph(2, {{input(0), 0}, {input(1), 1}});
        c.mute(g);
        const LoopLayout3 layout({900, 600}, {}, g);
        const auto drawn = lines(strokes(layout, g, {skin, false, cableId(0), {}, std::nullopt}));
        ASSERT_EQ(drawn.size(), 2u) << c.name;
        // The selected one is last: accent, dimmed with a 6/5 dash.
        EXPECT_EQ(drawn[1].cable, cableId(0)) << c.name;
        EXPECT_EQ(drawn[1].color, frame::style(skin).accent) << c.name;
        EXPECT_DOUBLE_EQ(drawn[1].opacity, 0.62) << c.name;
        EXPECT_EQ(drawn[1].dash, (std::vector<double>{6, 5})) << c.name;
        EXPECT_DOUBLE_EQ(drawn[0].opacity, 1) << c.name;
        EXPECT_TRUE(drawn[0].dash.empty()) << c.name;
    }
}

// The same hover is drawn with the standalone flag on and off; only with it on may a halo appear.
TEST(LoopBoard, HoveredCableGetsAHaloOnlyInTheCompanionWindow) {
    const auto g = graph(1, {{input(0), 0}, {input(1), 0}});
    const LoopLayout3 layout({900, 600}, {}, g);
    LoopHover3 hover;
    hover.cable = cableId(1);
    for (const bool standalone : {true, false}) {
        const auto all = strokes(layout, g, {skin, standalone, std::nullopt, hover, std::nullopt});
        const auto halos = lines(all, Role::halo);
        if (!standalone) {
            EXPECT_TRUE(halos.empty());
            continue;
        }
        ASSERT_EQ(halos.size(), 1u);
        EXPECT_EQ(halos[0].cable, cableId(1));
        EXPECT_EQ(halos[0].width, 9);
        EXPECT_DOUBLE_EQ(halos[0].opacity, 0.18);
        // Cable 1 is hovered, so its line grows from 2.6 to 3.5 and shares the halo's colour,
        // while cable 0 keeps the normal width.
        const auto drawn = lines(all);
        EXPECT_EQ(drawn[1].width, 3.5);
        EXPECT_EQ(drawn[1].color, halos[0].color);
        EXPECT_EQ(drawn[0].width, 2.6);
    }
}

TEST(LoopBoard, CablesWithoutSocketsAndUnknownSelectionsAreDrawnAround) {
    auto g = graph(1, {{input(0), 0}, {input(1), 0}});
    g.cables[1].bus = busId(7);  // a bus that is gone
    const LoopLayout3 layout({900, 600}, {}, g);
    // The selected id matches no cable, so the one line left must not take the accent.
    const auto drawn = lines(strokes(layout, g, {skin, false, cableId(9), {}, std::nullopt}));
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].cable, cableId(0));
    EXPECT_NE(drawn[0].color, frame::style(skin).accent);
}

// The curve runs from source to bus whichever end is dragged. The pointer stands in for the free
// end, so a drag from a bus has it at the start.
TEST(LoopBoard, DragFromABusRunsFromThePointerAndSnapsSolidOnATarget) {
    // No cables, so the drag is the only stroke; the source gets its card from the layout's own
    // list instead.
    const auto g = graph(1, {});
    const LoopLayout3 layout({1000, 600}, {input(0)}, g);
    const Point bus = socketOf(layout, LoopPin3::bus(busId(0)));
    const Point source = socketOf(layout, LoopPin3::source(input(0)));
    // Loose, in the middle of the gap.
    LoopDrag3 loose{LoopPin3::bus(busId(0)), {500, 100}};
    auto all = strokes(layout, g, {skin, false, std::nullopt, {}, loose});
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].role, Role::drag);
    EXPECT_EQ(all[0].curve.start, (Point{500, 100}));
    EXPECT_EQ(all[0].curve.end, bus);
    EXPECT_EQ(all[0].dash, (std::vector<double>{6, 4}));
    EXPECT_EQ(all[0].width, 3);
    EXPECT_EQ(all[0].color, frame::style(skin).accent);
    // Over the source card: snapped to its socket and solid.
    LoopDrag3 snapped{LoopPin3::bus(busId(0)), {source.x - 100, source.y + 10}};
    all = strokes(layout, g, {skin, false, std::nullopt, {}, snapped});
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].curve.start, source);
    EXPECT_EQ(all[0].curve.end, bus);
    EXPECT_TRUE(all[0].dash.empty());
    // From a source: source socket first.
    LoopDrag3 fromSource{LoopPin3::source(input(0)), {500, 100}};
    all = strokes(layout, g, {skin, false, std::nullopt, {}, fromSource});
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].curve.start, source);
    // A pin that lost its socket draws nothing.
    LoopDrag3 lost{LoopPin3::bus(busId(5)), {500, 100}};
    EXPECT_TRUE(strokes(layout, g, {skin, false, std::nullopt, {}, lost}).empty());
}

// The scale is logarithmic over 60 dB: 0.1 is -20 dB, which gives 1 - 20/60 = 2/3, and 0.001 is
// -60 dB, which gives 0. Finite levels above 1 clamp to full, but infinity counts as a bad value
// and reads 0.
TEST(LoopMeter, FractionClampsTheLevelAndTreatsBadValuesAsSilence) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const std::vector<float> levels{1.0f, 0.1f, 0.001f, nan, 2.0f, -0.5f, inf, -inf, 0.01f};
    // Matched to the levels by position, so both lists must change together.
    const double expected[] = {1, 2.0 / 3, 0, 0, 1, 0, 0, 0, 1.0 / 3};
    for (std::size_t i = 0; i < levels.size(); ++i)
        EXPECT_NEAR(meterFraction(levels, static_cast<std::int64_t>(i)), expected[i], 1e-6) << i;
    // An index past the end, a negative one and an empty list all read as silence.
    EXPECT_EQ(meterFraction(levels, 99), 0);
    EXPECT_EQ(meterFraction(levels, -1), 0);
    EXPECT_EQ(meterFraction({}, 0), 0);
}

// Segments start every 5 and are 3.5 wide, leaving gaps of 1.5. One is lit once the fraction
// reaches its top edge: 2/3 lights 13, since the 13th ends at 0.65 and the 14th at 0.7.
TEST(LoopMeter, SegmentsAt100WideColourByTheirTop) {
    const auto segments = meterSegments(skin, 100, 2.0 / 3);
    ASSERT_EQ(segments.size(), 20u);
    for (std::size_t k = 0; k < segments.size(); ++k) {
        const double top = static_cast<double>(k + 1) / 20;
        EXPECT_DOUBLE_EQ(segments[k].x, 5.0 * k);
        EXPECT_DOUBLE_EQ(segments[k].width, 3.5);
        // Only the last segment is red. Those with tops 0.85, 0.9 and 0.95 take track colour 0,
        // and the one ending exactly at 0.8 still belongs to the lower group.
        const auto colour = k == 19 ? meterRed : top > 0.8 ? frame::track(skin, 0) : frame::track(skin, 2);
        EXPECT_EQ(segments[k].color, colour) << "top " << top;
        EXPECT_EQ(segments[k].lit, 2.0 / 3 >= top) << "top " << top;
    }
    // 0.95 is not above 0.95.
    EXPECT_EQ(segments[18].color, frame::track(skin, 0));
    for (const auto& s : meterSegments(skin, 100, 1)) EXPECT_TRUE(s.lit);
    for (const auto& s : meterSegments(skin, 100, 0)) EXPECT_FALSE(s.lit);
}

// A width too small for two segments, even zero or negative, still gives one. Its top is 1, which
// makes it red and keeps it dark at 0.99.
TEST(LoopMeter, NarrowMeterHasOneRedSegmentLitOnlyAtFullScale) {
    for (const double width : {7.0, 0.0, -3.0}) {
        const auto segments = meterSegments(skin, width, 0.99);
        ASSERT_EQ(segments.size(), 1u) << width;
        EXPECT_EQ(segments[0].color, meterRed);
        EXPECT_FALSE(segments[0].lit);
    }
    // The single segment fills the width less the usual gap: 7 - 1.5 = 5.5.
    EXPECT_DOUBLE_EQ(meterSegments(skin, 7, 1)[0].width, 5.5);
    EXPECT_TRUE(meterSegments(skin, 7, 1)[0].lit);
}

}  // namespace
}  // namespace quillmar::canvas::testing
