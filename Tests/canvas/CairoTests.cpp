/*
 * Checks the canvas's own stroke containment and cable hit test against cairo, which serves as an
 * independent reference. Random patches from a fixed seed are laid out, and points on and around
 * their cables are put to both sides at three stroke widths. Points so near an outline that two
 * flattenings may disagree are dropped first, so both tests also count what they compared and fail
 * when too little is left. The second test rebuilds the whole selection rule on top of cairo's
 * answers.
 */
#include <cairo.h>

#include <cmath>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Patches.h"
#include "canvas/LoopGeometry3.h"

// Our stroke containment against cairo's stroker, on the cables of generated patches.
namespace quillmar::canvas::testing {
namespace {

// The context is built from the surface, so the surface has to be declared first. One pixel is
// enough because cairo_in_stroke answers from the path alone and nothing is drawn.
struct Cairo {
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface{
        cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1), cairo_surface_destroy};
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr{cairo_create(surface.get()), cairo_destroy};

    bool inStroke(const Cubic& c, double width, Point p) {
        cairo_t* g = cr.get();
        // The context keeps its path between calls, and a stroke query does not consume it.
        // Without this reset, earlier cables would still be part of the answer.
        cairo_new_path(g);
        cairo_move_to(g, c.start.x, c.start.y);
        cairo_curve_to(g, c.control1.x, c.control1.y, c.control2.x, c.control2.y, c.end.x, c.end.y);
        cairo_set_line_width(g, width);
        // Butt caps end the stroke at the curve's ends, so a point just past an end counts as
        // outside.
        cairo_set_line_cap(g, CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(g, CAIRO_LINE_JOIN_MITER);
        cairo_set_miter_limit(g, 10);
        cairo_set_fill_rule(g, CAIRO_FILL_RULE_WINDING);
        // Cairo's own flattening kept well inside ours, so the two differ only by our tolerance.
        cairo_set_tolerance(g, 0.005);
        return cairo_in_stroke(g, p.x, p.y);
    }
};

// Whether our answer is the same all round the point at `radius`: the point is not within it of our
// outline.
bool clear(const Cubic& c, double width, Point p, double radius) {
    const bool centre = strokeContains(c, width, p);
    for (int k = 0; k < 16; ++k) {
        const double a = k * M_PI / 8;
        if (strokeContains(c, width, {p.x + radius * std::cos(a), p.y + radius * std::sin(a)}) != centre) return false;
    }
    return true;
}

struct Generated {
    LoopGraph3 graph;
    std::vector<LoopSource3> sources;
    Size size;
};

// The tests seed the generator, so adding or moving a draw changes the patches and points that
// follow. The lower bounds of 1 keep both lists non-empty, so size() - 1 below cannot wrap. Two
// cables may join the same pair; they still have different ids.
Generated generate(std::mt19937& random) {
    std::uniform_int_distribution<int> cards(1, 14), buses(1, 5), cables(1, 16), kind(0, 2);
    std::uniform_real_distribution<double> width(500, 1600), height(200, 1400);
    Generated out;
    const int n = cards(random);
    for (int i = 0; i < n; ++i) {
        switch (kind(random)) {
        case 0: out.sources.push_back(input(i)); break;
        case 1: out.sources.push_back(device("usb-" + std::to_string(i), i % 3)); break;
        default:
            out.sources.push_back(app("app." + std::to_string(i), 0));
            out.sources.push_back(app("app." + std::to_string(i), 1));
        }
    }
    out.graph = graph(buses(random));
    const int m = cables(random);
    std::uniform_int_distribution<std::size_t> source(0, out.sources.size() - 1);
    std::uniform_int_distribution<std::size_t> bus(0, out.graph.buses.size() - 1);
    for (int k = 0; k < m; ++k)
        out.graph.cables.push_back({cableId(k), out.sources[source(random)], out.graph.buses[bus(random)].id});
    out.size = {width(random), height(random)};
    return out;
}

TEST(LoopHitCairo, ContainmentMatchesCairoAwayFromTheOutline) {
    std::mt19937 random(62);
    Cairo cairo;
    int compared = 0, skipped = 0, inside = 0;
    for (int patch = 0; patch < 12; ++patch) {
        const Generated gen = generate(random);
        const LoopLayout3 layout(gen.size, gen.sources, gen.graph);
        for (const auto& cable : gen.graph.cables) {
            const Cubic c = *layout.path(cable);
            for (const double width : {4.0, 10.0, 20.0}) {
                // t runs a little past both ends and is clamped later, so about 4 percent of the
                // points (0.04 of 1.04) fall exactly on an end. The stroke reaches width / 2 to
                // each side while across reaches width, so roughly half of the points near the
                // curve are inside.
                std::uniform_real_distribution<double> t(-0.02, 1.02), across(-width, width);
                for (int i = 0; i < 120; ++i) {
                    // Most points near the curve (and past its ends), a few anywhere on the board.
                    Point p;
                    if (i % 6 == 5) {
                        p = {std::uniform_real_distribution<double>(0, layout.size.width)(random),
                             std::uniform_real_distribution<double>(0, layout.size.height)(random)};
                    } else {
                        const double at = std::clamp(t(random), 0.0, 1.0);
                        const Point base = c.at(at);
                        const Point ahead = c.at(std::min(at + 1e-6, 1.0));
                        const Point behind = c.at(std::max(at - 1e-6, 0.0));
                        const double dx = ahead.x - behind.x, dy = ahead.y - behind.y, len = std::hypot(dx, dy);
                        // off moves along the normal. along is nonzero only at an end and points
                        // outwards, by up to width / 4: for width 20, up to 5 past the butt cap.
                        const double off = across(random), along = (at == 0 ? -1 : at == 1 ? 1 : 0) * std::abs(across(random)) / 4;
                        p = {base.x - dy / len * off + dx / len * along, base.y + dx / len * off + dy / len * along};
                    }
                    if (!clear(c, width, p, 0.05)) {
                        ++skipped;
                        continue;
                    }
                    const bool ours = strokeContains(c, width, p);
                    inside += ours;
                    ++compared;
                    EXPECT_EQ(ours, cairo.inStroke(c, width, p))
                        << "patch " << patch << " width " << width << " at " << p.x << ", " << p.y;
                }
            }
        }
    }
    // The comparison is about the points that decide: plenty inside, few too near to call.
    EXPECT_GT(compared, 3000);
    EXPECT_GT(inside, compared / 4);
    EXPECT_LT(skipped, compared / 20);
}

// The whole click: our hit against the same search made with cairo's containment.
TEST(LoopHitCairo, HitMatchesACairoHit) {
    std::mt19937 random(1062);
    Cairo cairo;
    int compared = 0, found = 0;
    for (int patch = 0; patch < 10; ++patch) {
        const Generated gen = generate(random);
        const LoopLayout3 layout(gen.size, gen.sources, gen.graph);
        const auto& cables = gen.graph.cables;
        std::uniform_int_distribution<std::size_t> pick(0, cables.size() - 1);
        for (int i = 0; i < 300; ++i) {
            const Cubic on = *layout.path(cables[pick(random)]);
            const Point base = on.at(std::uniform_real_distribution<double>(0, 1)(random));
            // The vertical offset of up to 12 passes the widest reach, 20 / 2 = 10, so some points
            // can miss the cable they started from.
            const Point p{base.x + std::uniform_real_distribution<double>(-4, 4)(random),
                          base.y + std::uniform_real_distribution<double>(-12, 12)(random)};
            const std::optional<Uuid> selected =
                i % 3 == 0 ? std::nullopt : std::optional<Uuid>(cables[pick(random)].id);
            bool near = false;
            std::optional<Uuid> expected;
            // Narrow widths go first and the first width that catches a cable decides, so a cable
            // straight under the point beats one merely close by.
            for (const double width : {4.0, 10.0, 20.0}) {
                std::vector<Uuid> collected;
                for (auto cable = cables.rbegin(); cable != cables.rend(); ++cable) {
                    const Cubic c = *layout.path(*cable);
                    // One doubtful cable is enough to drop the point, since it could change which
                    // cables are collected.
                    near = near || !clear(c, width, p, 0.05);
                    if (cairo.inStroke(c, width, p)) collected.push_back(cable->id);
                }
                if (collected.empty()) continue;
                expected = collected.front();
                // A selected cable hands over to the next in the list, wrapping round. With cables
                // 2, 1, 0 collected, selected 1 expects 0, selected 0 expects 2, and a selection
                // outside the list leaves 2.
                for (std::size_t k = 0; k < collected.size(); ++k)
                    if (selected && collected[k] == *selected) expected = collected[(k + 1) % collected.size()];
                break;
            }
            if (near) continue;
            ++compared;
            found += expected.has_value();
            EXPECT_EQ(layout.hit(p, cables, selected), expected) << "patch " << patch << " at " << p.x << ", " << p.y;
        }
    }
    EXPECT_GT(compared, 1500);
    EXPECT_GT(found, compared / 2);
}

}  // namespace
}  // namespace quillmar::canvas::testing
