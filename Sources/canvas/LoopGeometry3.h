#pragma once

#include <cstddef>
#include <optional>
#include <vector>

// Plane geometry of the patch canvas in points: origin at the top left, y growing downward.
namespace quillmar::canvas {

struct Point {
    double x = 0;
    double y = 0;

    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;

    friend bool operator==(const Size&, const Size&) = default;
};

// One cubic Bézier segment.
struct Cubic {
    Point start;
    Point control1;
    Point control2;
    Point end;

    Point at(double t) const;
    // Unit directions in which the curve leaves `start` and reaches `end`; none for a curve that is one
    // point.
    std::optional<Point> startTangent() const;
    std::optional<Point> endTangent() const;
    friend bool operator==(const Cubic&, const Cubic&) = default;
};

// How far a flattened curve may stray from the true one.
inline constexpr double flatness = 0.05;

// The curve as a polyline from `start` to `end` whose chords lie within `tolerance` of it.
std::vector<Point> flatten(const Cubic& curve, double tolerance = flatness);

// Whether the outline of the polyline stroked `width` wide, with butt ends and mitred joins (bevelled
// where the miter would reach past `miterLimit` half widths), holds the point under the non-zero rule:
// the union of every segment's band and every join's wedge. The ends are squared off across the given
// unit tangents (a flattened curve's own), else across the first and last segments.
bool strokeContains(const std::vector<Point>& line, double width, Point point, double miterLimit = 10,
                    std::optional<Point> startTangent = std::nullopt, std::optional<Point> endTangent = std::nullopt);

// The same for a curve, flattened to `flatness`.
bool strokeContains(const Cubic& curve, double width, Point point, double miterLimit = 10);

// The part of the polyline from its start to `extent` (0 … 1, clamped) of its arc length.
std::vector<Point> prefix(const std::vector<Point>& line, double extent);

}  // namespace quillmar::canvas
