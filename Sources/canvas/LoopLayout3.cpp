/*
 * Lays out the source and bus cards for an offered size and answers geometric questions from the
 * result. The constructor groups sources into cards, sorts them, sizes the board and then fills
 * the socket map, each step relying on the one before. Cable curves, drop targets and hit tests
 * all read socket positions from that map, so they agree with each other. `wire` picks a cable's
 * colour from its source or its card's position.
 */
#include "canvas/LoopLayout3.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace quillmar::canvas {

using routing::LoopCable3;
using routing::LoopGraph3;
using routing::LoopSource3;

namespace {

// NaN, infinite and negative sizes become 0, which lets the minimum width and the content height
// take over.
double offered(double value) { return std::isfinite(value) && value > 0 ? value : 0; }

// The drop bands around a socket: source sockets of one card are 36 apart, a bus card is about 152 high.
constexpr double sourceBand = 31;
constexpr double busBand = 76;
// How far into the gap a drop still reaches a socket.
constexpr double gapReach = 22;

// Tried in this order, so a cable directly under the point beats one that is merely near; the last
// try reaches 10 points to each side.
constexpr std::array<double, 3> hitWidths{4, 10, 20};
constexpr double miterLimit = 10;

// One cable's curve, flattened once per `hit` for all three widths.
struct Stroke {
    Uuid id;
    std::vector<Point> line;
    std::optional<Point> startTangent;
    std::optional<Point> endTangent;
    // The control points' box; no stroke reaches further out than a miter tip.
    double left, top, right, bottom;

    // The curve stays within its control points' box, so the box grown by the longest miter, 100
    // points at width 20, rejects far points cheaply.
    bool contains(Point p, double width) const {
        const double reach = width / 2 * miterLimit;
        if (p.x < left - reach || p.x > right + reach || p.y < top - reach || p.y > bottom + reach) return false;
        return strokeContains(line, width, p, miterLimit, startTangent, endTangent);
    }
};

}  // namespace

LoopLayout3::LoopLayout3(Size given, const std::vector<LoopSource3>& sources, const LoopGraph3& graph) {
    const double givenWidth = offered(given.width);
    const double givenHeight = offered(given.height);

    std::unordered_set<LoopSource3, routing::LoopSourceHash> met;
    std::unordered_map<LoopSource3, std::size_t, routing::LoopSourceHash> cardOf;
    const auto take = [&](const LoopSource3& source) {
        if (!met.insert(source).second) return;
        // `groups.size()` is the index the new card is about to get; for a known key the stored
        // index stays and no group is opened.
        const auto [card, opened] = cardOf.try_emplace(cardKey(source), groups.size());
        if (opened) groups.emplace_back();
        groups[card->second].push_back(source);
    };
    for (const auto& source : sources) take(source);
    // Sources known only from cables get cards after the listed ones; without a socket their
    // cables would have no path.
    for (const auto& cable : graph.cables) take(cable.source);
    // The order within a group decides which source gets the upper socket; equal ranks keep their
    // order of arrival.
    for (auto& group : groups)
        std::stable_sort(group.begin(), group.end(),
                         [](const LoopSource3& a, const LoopSource3& b) { return sideRank(a) < sideRank(b); });
    for (const auto& group : groups)
        for (const auto& source : group) left.push_back(LoopPin3::source(source));
    for (const auto& bus : graph.buses) right.push_back(LoopPin3::bus(bus.id));

    const double spacing = givenHeight < 364 ? 8 : 16;
    const double cardPitch = cardHeight + spacing;
    const double busPitch = busHeight + spacing;
    const double n = static_cast<double>(groups.size());
    const double m = static_cast<double>(right.size());
    // The taller column sets the height. The one extra spacing leaves a full gap above its first
    // card and below its last.
    const double content = spacing + std::max(cardPitch * n, busPitch * m);
    const double canvasWidth = std::max(givenWidth, minimumWidth);
    // The cap of 358 takes over once the canvas is about 974 wide.
    width = std::min((canvasWidth - 160) * 0.44, 358.0);
    // Centred on the content, not on the board, so spare height collects below the cards.
    middle = content * 0.5;
    size = {canvasWidth, std::max(givenHeight, content)};

    const double sx = width + inset;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        // Offsets are symmetric about the middle: two cards sit at -0.5 and 0.5 pitches, three at
        // -1, 0 and 1.
        const double centre = middle + cardPitch * (double(i) - (n - 1) * 0.5);
        const auto& group = groups[i];
        for (std::size_t j = 0; j < group.size(); ++j) {
            // A lone socket sits at the card's centre; otherwise the first goes above it.
            // `cardCentre` reverses this shift, so the two must change together.
            const double y = group.size() == 1 ? centre : centre + (j == 0 ? -socketOffset : socketOffset);
            sockets.emplace(LoopPin3::source(group[j]), Point{sx, y});
        }
    }
    const double bx = canvasWidth - width - inset;
    for (std::size_t k = 0; k < right.size(); ++k)
        sockets.emplace(right[k], Point{bx, middle + busPitch * (double(k) - (m - 1) * 0.5)});
}

std::optional<Point> LoopLayout3::socket(const LoopPin3& pin) const {
    const auto found = sockets.find(pin);
    if (found == sockets.end()) return std::nullopt;
    return found->second;
}

// Needs a valid index and a non-empty group, as `at` throws otherwise, and relies on the
// constructor having placed the group's first source.
double LoopLayout3::cardCentre(std::size_t card) const {
    const auto& group = groups.at(card);
    const auto first = socket(LoopPin3::source(group.at(0)));
    return first->y + (group.size() > 1 ? socketOffset : 0);
}

std::optional<Cubic> LoopLayout3::path(const LoopCable3& cable) const {
    const auto start = socket(LoopPin3::source(cable.source));
    const auto end = socket(LoopPin3::bus(cable.bus));
    if (!start || !end) return std::nullopt;
    // Control points level with their sockets make the cable leave and arrive horizontally. A gap
    // of 400 gives 192; a gap of 40 would give 19.2 and is raised to 28.
    const double d = std::max((end->x - start->x) * 0.48, 28.0);
    return Cubic{*start, {start->x + d, start->y}, {end->x - d, end->y}, *end};
}

std::optional<LoopPin3> LoopLayout3::target(const LoopPin3& from, Point at) const {
    std::optional<LoopPin3> found;
    double nearest = std::numeric_limits<double>::infinity();
    const double half = size.width * 0.5;
    const auto examine = [&](const LoopPin3& pin) {
        if (!from.pair(pin)) return;
        const auto place = socket(pin);
        if (!place) return;
        const double dy = std::abs(at.y - place->y);
        // Bands of neighbouring sockets overlap, since 31 + 31 exceeds 36, so the nearest wins; on
        // a tie the pin examined first stays.
        if (!(dy < nearest)) return;
        const bool busSide = place->x > half;
        if (dy > (busSide ? busBand : sourceBand)) return;
        // Positive over the socket's card and negative in the gap. For a source socket at x = 300,
        // a drop at 322 gives -22 and counts, while 323 does not.
        const double inward = busSide ? at.x - place->x : place->x - at.x;
        if (!(inward >= -gapReach && inward <= width)) return;
        found = pin;
        nearest = dy;
    };
    for (const auto& pin : left) examine(pin);
    for (const auto& pin : right) examine(pin);
    return found;
}

std::optional<Uuid> LoopLayout3::hit(Point point, const std::vector<LoopCable3>& cables,
                                     const std::optional<Uuid>& selected) const {
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return std::nullopt;
    // Latest first: the cable drawn on top wins.
    std::vector<Stroke> strokes;
    strokes.reserve(cables.size());
    for (auto cable = cables.rbegin(); cable != cables.rend(); ++cable) {
        const auto curve = path(*cable);
        if (!curve) continue;
        const auto [minX, maxX] = std::minmax({curve->start.x, curve->control1.x, curve->control2.x, curve->end.x});
        const auto [minY, maxY] = std::minmax({curve->start.y, curve->control1.y, curve->control2.y, curve->end.y});
        // The line starts empty and stays so for a cable too far away, which the loop below takes
        // as a miss.
        strokes.push_back({cable->id, {}, curve->startTangent(), curve->endTangent(), minX, minY, maxX, maxY});
        // Flattened only when the point is near enough for the widest try.
        const double reach = hitWidths.back() / 2 * miterLimit;
        if (point.x >= minX - reach && point.x <= maxX + reach && point.y >= minY - reach && point.y <= maxY + reach)
            strokes.back().line = flatten(*curve);
    }
    for (const double width : hitWidths) {
        std::vector<Uuid> collected;
        for (const auto& stroke : strokes)
            if (!stroke.line.empty() && stroke.contains(point, width)) collected.push_back(stroke.id);
        if (collected.empty()) continue;
        if (selected) {
            // Repeated picks at one spot step down through the overlapping cables. With A, B, C
            // collected and C selected, (2 + 1) % 3 gives A; a lone selected cable returns itself.
            const auto at = std::find(collected.begin(), collected.end(), *selected);
            if (at != collected.end())
                return collected[static_cast<std::size_t>(at - collected.begin() + 1) % collected.size()];
        }
        return collected.front();
    }
    return std::nullopt;
}

std::uint32_t wire(frame::StudioSkin skin, bool standalone, const LoopSource3& source, const LoopLayout3& layout) {
    if (standalone) return frame::audioColor3(skin, colorKey(source));
    // Outside the stand-alone look the colour follows the card's position, so both sources of a
    // card share it and the seventh card repeats the first one's. A source on no card counts as
    // position 0.
    static constexpr std::array<int, 6> order{4, 0, 3, 1, 5, 2};
    const auto key = cardKey(source);
    std::size_t position = 0;
    for (std::size_t i = 0; i < layout.groups.size(); ++i)
        if (!layout.groups[i].empty() && cardKey(layout.groups[i].front()) == key) {
            position = i;
            break;
        }
    return frame::track(skin, order[position % order.size()]);
}

}  // namespace quillmar::canvas
