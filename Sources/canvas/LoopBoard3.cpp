/*
 * Turns the loop graph, its layout and the board state into plain lists of strokes and meter
 * segments. Strokes are listed back to front: unselected cables, the selected one, then the cable
 * being dragged. Cable curves come from the layout, while the drag curve is built here. Nothing is
 * kept between calls.
 */
#include "canvas/LoopBoard3.h"

#include <algorithm>
#include <cmath>

namespace quillmar::canvas {

using routing::LoopCable3;
using routing::LoopGraph3;

// One mute on the cable, its source's trim or its bus is enough; a missing mix, trim or bus counts
// as not muted.
bool dimmed(const LoopGraph3& graph, const LoopCable3& cable) {
    if (cable.muted) return true;
    if (graph.sourceMix) {
        const auto trim = graph.sourceMix->find(cable.source.trimKey());
        if (trim != graph.sourceMix->end() && trim->second.muted) return true;
    }
    const auto bus = std::find_if(graph.buses.begin(), graph.buses.end(), [&](const auto& b) { return b.id == cable.bus; });
    return bus != graph.buses.end() && bus->muted;
}

namespace {

// Control points sit 48% of the horizontal gap away, but at least 28: a gap of 100 gives 48, a gap
// of 50 gives 28.
Cubic between(Point a, Point b) {
    const double d = std::max((b.x - a.x) * 0.48, 28.0);
    return {a, {a.x + d, a.y}, {b.x - d, b.y}, b};
}

void cable(std::vector<LoopStroke3>& out, const LoopLayout3& layout, const LoopGraph3& graph,
           const LoopBoardState3& state, const LoopCable3& c) {
    const auto curve = layout.path(c);
    if (!curve) return;
    const auto& style = frame::style(state.skin);
    const bool selected = state.selected == c.id;
    const bool emphasised = !selected && state.hover.traced(c, state.standalone);
    const std::uint32_t color = selected ? style.accent : wire(state.skin, state.standalone, c.source, layout);
    const double line = selected ? 4 : emphasised ? 3.5 : 2.6;
    const double under = selected ? 7 : 5;
    const bool dim = dimmed(graph, c);
    if (emphasised) out.push_back({LoopStroke3::Role::halo, *curve, color, 0.18, 9, {}, c.id});
    out.push_back({LoopStroke3::Role::underlay, *curve, style.base, 0.84, under, {}, c.id});
    out.push_back({LoopStroke3::Role::line, *curve, color, dim ? 0.62 : 1.0, line,
                   dim ? std::vector<double>{6, 5} : std::vector<double>{}, c.id});
}

}  // namespace

std::optional<Cubic> dragCurve(const LoopLayout3& layout, const LoopDrag3& drag) {
    const auto s = layout.socket(drag.pin);
    if (!s) return std::nullopt;
    Point e = drag.point;
    if (const auto target = layout.target(drag.pin, drag.point))
        if (const auto t = layout.socket(*target)) e = *t;
    // The curve leaves its first point rightwards, so a pin in the left half must start it and any
    // other pin must end it.
    return s->x < layout.size.width * 0.5 ? between(*s, e) : between(e, *s);
}

std::vector<LoopStroke3> strokes(const LoopLayout3& layout, const LoopGraph3& graph, const LoopBoardState3& state) {
    std::vector<LoopStroke3> out;
    const LoopCable3* chosen = nullptr;
    for (const auto& c : graph.cables) {
        if (state.selected == c.id) {
            // If several cables share the selected id, the first alone is drawn.
            if (!chosen) chosen = &c;
            continue;
        }
        cable(out, layout, graph, state, c);
    }
    if (chosen) cable(out, layout, graph, state, *chosen);
    if (state.drag) {
        if (const auto curve = dragCurve(layout, *state.drag)) {
            const bool snapped = layout.target(state.drag->pin, state.drag->point).has_value();
            out.push_back({LoopStroke3::Role::drag, *curve, frame::style(state.skin).accent, 1, 3,
                           snapped ? std::vector<double>{} : std::vector<double>{6, 4}, std::nullopt});
        }
    }
    return out;
}

// Maps three decades of level onto 0 to 1: 0.1 gives about 0.67, while 0.001, an index out of
// range or a non-finite level gives 0.
double meterFraction(const std::vector<float>& levels, std::int64_t index) {
    double v = 0.001;
    if (index >= 0 && static_cast<std::size_t>(index) < levels.size()) {
        const double raw = levels[static_cast<std::size_t>(index)];
        if (std::isfinite(raw)) v = std::clamp(raw, 0.001, 1.0);
    }
    return std::max(std::log10(v) / 3 + 1, 0.0);
}

std::vector<LoopSegment3> meterSegments(frame::StudioSkin skin, double width, double fraction) {
    if (!std::isfinite(width) || width < 0) width = 0;
    // Width 52 gives 10 segments at pitch 5.2, each 3.7 wide; a width under 5 still gives one.
    const int n = std::max(static_cast<int>(std::floor(width / 5)), 1);
    const double pitch = width / n;
    const double segment = std::max(pitch - 1.5, 1.0);
    std::vector<LoopSegment3> out;
    out.reserve(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        // A segment lights once the fraction reaches its right edge: of 10 segments, 0.67 lights
        // six.
        const double top = static_cast<double>(k + 1) / n;
        const std::uint32_t color = top > 0.95 ? meterRed : top > 0.8 ? frame::track(skin, 0) : frame::track(skin, 2);
        out.push_back({pitch * k, segment, color, fraction >= top});
    }
    return out;
}

}  // namespace quillmar::canvas
