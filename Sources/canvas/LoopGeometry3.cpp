/*
 * Turns cubic curves into polylines and tests points against their stroked outline. `flatten`
 * supplies the points, and `strokeContains` walks their segments in order, checking the join with
 * the previous segment and then the segment's own band. The curve overload joins the two steps and
 * passes the curve's exact end tangents along. `prefix` cuts a polyline by arc length. The
 * functions share no state; each result depends on the arguments alone.
 */
#include "canvas/LoopGeometry3.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace quillmar::canvas {

namespace {

Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point operator*(double k, Point a) { return {k * a.x, k * a.y}; }
double dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
double cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }
double length(Point a) { return std::hypot(a.x, a.y); }
// The left normal of a direction.
Point normal(Point d) { return {-d.y, d.x}; }

// Enough for any curve the canvas draws; a wild one is drawn coarser rather than without end.
constexpr int maximumSegments = 4096;

// Takes the first candidate that differs from `from`, so a control point lying on its own end
// point falls through to the next one, which then sets the tangent.
std::optional<Point> direction(Point from, std::initializer_list<Point> towards) {
    for (const Point to : towards) {
        const double len = length(to - from);
        if (len > 0 && std::isfinite(len)) return (1 / len) * (to - from);
    }
    return std::nullopt;
}

// Corners in either turning order; a polygon of no area holds nothing.
bool inConvex(const Point* corners, int count, Point p) {
    // The shoelace sum is twice the signed area. Its sign follows the turning order, so only its
    // size is tested, and the negated comparison also turns away NaN.
    double area = 0;
    for (int i = 0; i < count; ++i) area += cross(corners[i], corners[(i + 1) % count]);
    if (!(std::abs(area) > 0)) return false;
    bool positive = false;
    bool negative = false;
    for (int i = 0; i < count; ++i) {
        const double side = cross(corners[(i + 1) % count] - corners[i], p - corners[i]);
        positive = positive || side > 0;
        negative = negative || side < 0;
    }
    // A point on an edge gives a side of 0 and sets neither flag, so the boundary counts as
    // inside.
    return !(positive && negative);
}

}  // namespace

Point Cubic::at(double t) const {
    const double u = 1 - t;
    return (u * u * u) * start + (3 * u * u * t) * control1 + (3 * u * t * t) * control2 + (t * t * t) * end;
}

std::optional<Point> Cubic::startTangent() const { return direction(start, {control1, control2, end}); }

std::optional<Point> Cubic::endTangent() const {
    // Looks backwards from `end`, nearest control point first, then flips the result to point
    // along the direction of travel.
    const auto back = direction(end, {control2, control1, start});
    if (!back) return std::nullopt;
    return Point{-back->x, -back->y};
}

std::vector<Point> flatten(const Cubic& curve, double tolerance) {
    // A chord of a parameter step h strays at most |B''| h² / 8 from the curve, and |B''| is at most six
    // times the larger second difference of the control points.
    const double bend = std::max(length(curve.start - 2 * curve.control1 + curve.control2),
                                 length(curve.control1 - 2 * curve.control2 + curve.end));
    // Solves 6 * bend * h² / 8 = tolerance for 1 / h. A bend of 100 at tolerance 0.05 gives
    // sqrt(1500), about 38.7, so 39 segments.
    double wanted = std::ceil(std::sqrt(6 * bend / (8 * std::max(tolerance, 1e-6))));
    // Evenly spaced control points on a straight line have a bend of 0 and still need one segment.
    // Replacing a non-finite count also keeps the cast to int defined.
    if (!std::isfinite(wanted) || wanted < 1) wanted = 1;
    const int segments = static_cast<int>(std::min<double>(wanted, maximumSegments));
    std::vector<Point> line;
    line.reserve(static_cast<std::size_t>(segments) + 1);
    line.push_back(curve.start);
    for (int i = 1; i < segments; ++i) line.push_back(curve.at(double(i) / segments));
    // Both ends are copied, not evaluated, so rounding cannot move them.
    line.push_back(curve.end);
    return line;
}

bool strokeContains(const std::vector<Point>& line, double width, Point point, double miterLimit,
                    std::optional<Point> startTangent, std::optional<Point> endTangent) {
    const double half = width / 2;
    if (!(half > 0) || line.size() < 2 || !std::isfinite(point.x) || !std::isfinite(point.y)) return false;
    // Directions of the segments that have a length; a zero-length step turns nothing.
    std::optional<Point> previous;
    const std::size_t last = line.size() - 1;
    // Starts at `last`, which is no segment's index, so it doubles as the mark for a line whose
    // points all coincide.
    std::size_t firstReal = last;
    std::size_t lastReal = 0;
    for (std::size_t i = 0; i < last; ++i)
        if (length(line[i + 1] - line[i]) > 0) {
            firstReal = std::min(firstReal, i);
            lastReal = i;
        }
    if (firstReal == last) return false;
    for (std::size_t i = firstReal; i <= lastReal; ++i) {
        const Point a = line[i];
        const Point b = line[i + 1];
        const double len = length(b - a);
        if (!(len > 0)) continue;
        const Point d = (1 / len) * (b - a);
        if (previous) {
            // The join at `a`, on the outer side of the turn.
            const double turn = cross(*previous, d);
            const double straight = dot(*previous, d);
            if (turn != 0) {
                // A positive turn bends towards the left normal, so the open wedge lies on the
                // opposite side. Going from (1, 0) to (0, 1) the turn is 1 and the wedge lies
                // along -(0, 1).
                const double side = turn > 0 ? -1 : 1;
                const Point n1 = normal(*previous);
                const Point n2 = normal(d);
                const Point a1 = a + (side * half) * n1;
                const Point a2 = a + (side * half) * n2;
                // The miter tip lies sqrt(2 / (1 + straight)) half widths from `a`; this is that
                // limit squared, without a division. At limit 10 the miter holds while `straight`
                // is at least -0.98, a turn of about 168 degrees, and a full reversal never
                // reaches the division below.
                if (2 <= miterLimit * miterLimit * (1 + straight)) {
                    const Point tip = a + (side * half / (1 + straight)) * (n1 + n2);
                    const Point corners[] = {a, a1, tip, a2};
                    if (inConvex(corners, 4, point)) return true;
                } else {
                    const Point corners[] = {a, a1, a2};
                    if (inConvex(corners, 3, point)) return true;
                }
            }
        }
        previous = d;
        // The band of the segment; the curve's own tangent squares off its two ends.
        const Point from = point - a;
        const double across = cross(d, from);
        // `d` has unit length, so `across` is the distance from the segment's line; exactly half
        // the width still counts.
        if (std::abs(across) > half) continue;
        // Only the first and last segments with a length use the supplied tangents; those between
        // are cut square to themselves.
        const double alongStart = i == firstReal && startTangent ? dot(from, *startTangent) : dot(from, d);
        const double alongEnd = i == lastReal && endTangent ? dot(point - b, *endTangent) : dot(point - b, d);
        if (alongStart >= 0 && alongEnd <= 0) return true;
    }
    return false;
}

bool strokeContains(const Cubic& curve, double width, Point point, double miterLimit) {
    return strokeContains(flatten(curve), width, point, miterLimit, curve.startTangent(), curve.endTangent());
}

std::vector<Point> prefix(const std::vector<Point>& line, double extent) {
    if (line.empty()) return {};
    // Zero, negative and NaN extents all end here with the first point alone.
    if (!(extent > 0)) return {line.front()};
    extent = std::min(extent, 1.0);
    double total = 0;
    for (std::size_t i = 1; i < line.size(); ++i) total += length(line[i] - line[i - 1]);
    const double wanted = total * extent;
    std::vector<Point> out{line.front()};
    double walked = 0;
    for (std::size_t i = 1; i < line.size(); ++i) {
        const double step = length(line[i] - line[i - 1]);
        if (walked + step >= wanted) {
            // With points at 0, 4 and 10 on a line and an extent of 0.5, `wanted` is 5; the second
            // step is cut at t = 1/6. A zero-length step takes t = 0 to avoid dividing by zero.
            const double t = step > 0 ? (wanted - walked) / step : 0;
            out.push_back(line[i - 1] + t * (line[i] - line[i - 1]));
            return out;
        }
        walked += step;
        out.push_back(line[i]);
    }
    return out;
}

}  // namespace quillmar::canvas
