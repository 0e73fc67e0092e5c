/*
 * Computes the cabinets' decoration as plain points, curves and colours, with no painter involved.
 * Most generators check the box with usable and return an empty list when it fails, then walk a
 * regular grid, several of them through steps. Results depend on the arguments alone, so a repaint
 * at the same size gives the same picture. Shapes may extend past the box, and the caller is
 * expected to clip them.
 */
#include "frame/CabinetGeometry.h"

#include <cmath>
#include <numbers>

namespace quillmar::frame::cabinet {

namespace {

// Counting steps instead of adding them keeps long rows from drifting off the 0.5 grid.
template <typename F>
void steps(double start, double step, double end, bool inclusive, F&& f) {
    // The step must be positive and the end finite, or the loop would not stop. With start 6, step
    // 13 and end 32 the inclusive form yields 6, 19 and 32, the exclusive one 6 and 19.
    for (std::int64_t k = 0;; ++k) {
        double v = start + static_cast<double>(k) * step;
        if (inclusive ? v > end : v >= end) break;
        f(v);
    }
}

// Finite sizes matter as much as positive ones, because the loops run until they pass the width or
// height.
bool usable(double w, double h) { return std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0; }

}  // namespace

std::array<std::uint32_t, 3> background(bool classical, bool band) {
    if (classical && band) return {0x285445, 0x173830, 0x102923};
    if (classical) return {0x2B3833, 0x17271F, 0x121C19};
    if (band) return {0x803128, 0x53211E, 0x341413};
    return {0x413530, 0x2F2723, 0x1D1917};
}

std::vector<Cubic> grain(double w, double h) {
    std::vector<Cubic> lines;
    if (!usable(w, h)) return lines;
    // A height of 10 gives lines at 0, 2.5, 5 and 7.5. The control points pull 1.7 down and then
    // 1.7 up, a shallow wave that ends at the height it began.
    steps(0, 2.5, h, false, [&](double y) {
        lines.push_back({{0, y}, {0.28 * w, y + 1.7}, {0.62 * w, y - 1.7}, {w, y}});
    });
    return lines;
}

std::vector<double> latticeOrigins(double w, double h, bool band) {
    std::vector<double> origins;
    if (!usable(w, h)) return origins;
    // Starts at -h because the diagonal going right from there just reaches the lower left corner;
    // origins up to w + h do the same for the other direction. A box of 10 by 5 with step 5 gives
    // -5, 0, 5 and 10.
    steps(-h, band ? 3.5 : 5.0, w + h, false, [&](double x) { origins.push_back(x); });
    return origins;
}

std::vector<Segment> lattice(double w, double h, bool band) {
    std::vector<Segment> lines;
    for (double x : latticeOrigins(w, h, band)) {
        // Each origin sends one 45 degree line to either side, so the lattice has twice as many
        // segments as origins.
        lines.push_back({{x, 0}, {x + h, h}});
        lines.push_back({{x, 0}, {x - h, h}});
    }
    return lines;
}

std::array<Screw, 4> screws(double w, double h) {
    std::array<Screw, 4> result;
    // The centres sit 7.5 in from both edges, so the left and right pairs would meet in a box 15
    // wide.
    const Point centres[4] = {{7.5, 7.5}, {w - 7.5, 7.5}, {7.5, h - 7.5}, {w - 7.5, h - 7.5}};
    for (int i = 0; i < 4; ++i) {
        Point c = centres[i];
        // The shading runs from upper left to lower right and the slot across it. The slot reaches
        // about 2.26 from the centre, inside the radius of 3.1.
        result[static_cast<std::size_t>(i)] = Screw{c, 3.1, {c.x - 2, c.y - 3}, {c.x + 2, c.y + 3},
                                                    {{c.x - 1.6, c.y + 1.6}, {c.x + 1.6, c.y - 1.6}}};
    }
    return result;
}

std::vector<Point> dots(double w, double h) {
    std::vector<Point> result;
    if (!usable(w, h)) return result;
    // Fills column by column, and keeps a dot whose corner falls exactly on the right or bottom
    // edge.
    steps(6, 13, w, true, [&](double x) { steps(5, 13, h, true, [&](double y) { result.push_back({x, y}); }); });
    return result;
}

std::vector<Sparkle> sparkles(double w, double h) {
    std::vector<Sparkle> result;
    if (!usable(w, h)) return result;
    // One sparkle per 36 units plus one: a width of 100 gives n = 2 and centres at 12, 48 and 84.
    auto n = static_cast<std::int64_t>(std::floor(w / 36));
    for (std::int64_t i = 0; i <= n; ++i) {
        Sparkle s;
        // The remainder scatters the heights without random numbers, between 13% and 85% of h: the
        // first four sparkles sit at 13, 44, 75 and 33%.
        s.centre = {36.0 * static_cast<double>(i) + 12, h * static_cast<double>((31 * i) % 73 + 13) / 100};
        s.outer = static_cast<double>(i % 4) + 3;
        s.inner = s.outer / 2.4;
        s.track = i;
        for (int k = 0; k < 8; ++k) {
            double angle = k * 45 * std::numbers::pi / 180;
            // Alternating long and short radii at 45 degree steps make a star with four tips; the
            // outer radius cycles through 3, 4, 5 and 6.
            double d = k % 2 == 0 ? s.outer : s.inner;
            s.points[static_cast<std::size_t>(k)] = {s.centre.x + d * std::cos(angle), s.centre.y + d * std::sin(angle)};
        }
        result.push_back(s);
    }
    return result;
}

std::vector<WaveRow> waves(double w, double h) {
    std::vector<WaveRow> rows;
    if (!usable(w, h)) return rows;
    // Adds a row below the box, since its arcs rise back into view: a height of 30 gives baselines
    // at 0, 12, 24 and 36.
    auto m = static_cast<std::int64_t>(std::floor(h / 12)) + 1;
    auto n = static_cast<std::int64_t>(std::floor(w / 48)) + 1;
    for (std::int64_t k = 0; k <= m; ++k) {
        WaveRow row;
        row.y = 12.0 * static_cast<double>(k);
        // Odd rows move left by half of the 48 unit arc, so their crests fall between those of the
        // rows beside them.
        row.shift = k % 2 == 1 ? 24 : 0;
        double y = row.y;
        double g = row.shift;
        // A quadratic curve rises halfway to its control point, so the crest is 11 above the
        // baseline, not 22.
        auto arc = [y](double from, double to) { return Quad{{from, y}, {(from + to) / 2, y - 22}, {to, y}}; };
        // The first arc covers the left edge, from -24 to 24 on even rows and from -48 to 0 on odd
        // ones; the loop continues where it ends.
        row.arcs.push_back(arc(-g - 24, 24 - g));
        for (std::int64_t j = 0; j < n; ++j) {
            double c = 48.0 * static_cast<double>(j + 1) - g;
            row.arcs.push_back(arc(c - 24, c + 24));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::array<Petal, 5> petals() {
    std::array<Petal, 5> result;
    // Five petals share the circle evenly, at 0, 72, 144, 216 and 288 degrees.
    for (int i = 0; i < 5; ++i) result[static_cast<std::size_t>(i)].degrees = 72.0 * i;
    return result;
}

}  // namespace quillmar::frame::cabinet
