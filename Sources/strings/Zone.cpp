/*
 * Lays out play zones for a keyboard and a drum kit, finds the zone under a point, and tracks
 * where contacts were last seen. Black keys follow the whites they overlap, and zoneAt searches
 * backwards so that the black key wins.
 */
#include "strings/Zone.h"

#include <algorithm>
#include <cmath>

#include "core/Catalogue.h"
#include "strings/Kit.h"

namespace quillmar::strings {

std::vector<Zone> keys(const std::vector<std::int64_t>& pitches, double width, double height, bool twoRows) {
    std::vector<Zone> out;
    if (pitches.empty() || !std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0) return out;
    std::vector<std::vector<std::int64_t>> rows;
    if (twoRows) {
        // With an odd count the middle pitch lands in both rows: for 5 pitches half is 2, so the
        // top row takes indices 2 to 4 and the bottom row 0 to 2.
        const std::size_t half = pitches.size() / 2;
        rows.emplace_back(pitches.begin() + std::ptrdiff_t(half), pitches.end());
        rows.emplace_back(pitches.begin(), pitches.end() - std::ptrdiff_t(half));
    } else {
        rows.push_back(pitches);
    }
    const double rowHeight = height / double(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const double top = double(r) * rowHeight;
        std::vector<std::int64_t> whites;
        for (auto p : rows[r]) {
            if (!black(p)) whites.push_back(p);
        }
        // A row of black keys alone has no white width to measure by, so it yields no zones.
        if (whites.empty()) continue;
        const double white = width / double(whites.size());
        for (std::size_t j = 0; j < whites.size(); ++j) {
            out.push_back(Zone{.rect = QRectF(white * double(j), top, white, rowHeight), .n = whites[j]});
        }
        for (auto p : rows[r]) {
            if (!black(p)) continue;
            const auto below = std::count_if(whites.begin(), whites.end(), [p](std::int64_t w) { return w < p; });
            // Centres the key on the edge between two whites, then keeps it on the surface. With
            // whites 100 wide and one below, it spans 71 to 129; with none below, -29 becomes 0.
            // This needs ascending pitches.
            const double x = std::max(0.0, std::min(white * double(below) - 0.29 * white, width - 0.58 * white));
            out.push_back(Zone{.rect = QRectF(x, top, 0.58 * white, 0.61 * rowHeight), .n = p});
        }
    }
    return out;
}

std::vector<Zone> kitZones(double width, double height) {
    std::vector<Zone> out;
    const double side = std::min(width, 2 * height);
    if (!std::isfinite(side) || side <= 0) return out;
    for (const auto& pad : kit) {
        // Pad positions are centres, hence the shift by half a pad.
        out.push_back(Zone{.rect = QRectF(side * (pad.x - pad.w / 2), side / 2 * (pad.y - pad.h / 2), side * pad.w,
                                          side / 2 * pad.h),
                           .n = pad.pad});
    }
    return out;
}

// The result points into the caller's vector, so it lasts only until that vector changes.
const Zone* zoneAt(const std::vector<Zone>& zones, QPointF p) {
    for (auto it = zones.rbegin(); it != zones.rend(); ++it) {
        if (contains(it->rect, p)) return &*it;
    }
    return nullptr;
}

std::optional<QPointF> SurfaceContacts3::move(std::int64_t id, QPointF to, bool began) {
    if (began) {
        // A reused id starts afresh, overwriting its old point.
        previous[id] = to;
        return to;
    }
    auto found = previous.find(id);
    if (found == previous.end()) return std::nullopt;
    const QPointF from = found->second;
    found->second = to;
    return from;
}

}  // namespace quillmar::strings
