#pragma once

#include <QPointF>
#include <QRectF>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace quillmar::strings {

// Where the stage's instrument list has the guqin (the first "Guqin" of `en()`).
inline constexpr std::int64_t guqinIndex3 = 79;

// One rectangular play zone of an on-screen instrument, in the surface's own coordinates (origin at the
// top left, y down). `n` is a pitch, or a pad number on the drums; a negative `n` plays nothing.
struct Zone {
    QRectF rect{};
    std::int64_t n = 0;
    std::optional<std::int64_t> string{};
    std::optional<std::int64_t> fret{};
    std::optional<std::int64_t> wire{};
    double stop = 0;  // where the string is stopped, a fraction of the wire from its `a` end
    bool brush = false;

    friend bool operator==(const Zone& x, const Zone& y) {
        return x.rect.x() == y.rect.x() && x.rect.y() == y.rect.y() && x.rect.width() == y.rect.width() &&
               x.rect.height() == y.rect.height() && x.n == y.n && x.string == y.string && x.fret == y.fret &&
               x.wire == y.wire && x.stop == y.stop && x.brush == y.brush;
    }
};

// Hit areas include their top and left edges and exclude the others, so touching zones share no point.
inline bool contains(const QRectF& r, QPointF p) {
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

// The key zones of an on-screen keyboard over width × height: one row, or two (the upper half of the
// pitches on top). White keys first, then the black keys over them, row by row.
std::vector<Zone> keys(const std::vector<std::int64_t>& pitches, double width, double height, bool twoRows);

// The drum pads as zones over a view of width × height: the kit area is side × side/2, side being the
// smaller of the width and twice the height.
std::vector<Zone> kitZones(double width, double height);

// The last zone (searching from the end) whose rectangle holds the point.
const Zone* zoneAt(const std::vector<Zone>& zones, QPointF p);

// The contacts down on a surface and their last points.
struct SurfaceContacts3 {
    std::map<std::int64_t, QPointF> previous;

    // The point to draw the contact's movement from: the point itself when it begins, the stored one
    // otherwise; nothing for a contact that never began.
    std::optional<QPointF> move(std::int64_t id, QPointF to, bool began);
};

}  // namespace quillmar::strings
