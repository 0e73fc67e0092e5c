#pragma once

#include <array>
#include <cstdint>
#include <vector>

// The drawn textures of the cabinets, band panels and emblems as plain shapes in the view's points
// (y grows downwards), so painters only stroke and fill what these return.
namespace quillmar::frame::cabinet {

struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Segment {
    Point from;
    Point to;
};

struct Cubic {
    Point from;
    Point control1;
    Point control2;
    Point to;
};

struct Quad {
    Point from;
    Point control;
    Point to;
};

// The classic case's background, top to bottom, by its two flags.
std::array<std::uint32_t, 3> background(bool classical, bool band);

// Classical grain: one wavy line every 2.5 points from the top while above the bottom edge.
std::vector<Cubic> grain(double w, double h);
// The lattice's starting x values on the top edge: from −h in steps of 3.5 (band) or 5 while below w + h.
std::vector<double> latticeOrigins(double w, double h, bool band);
// Two diagonals from every origin, down-right and down-left.
std::vector<Segment> lattice(double w, double h, bool band);

struct Screw {
    Point centre;
    double radius = 3.1;
    Point gradientFrom;  // the head's shading runs from here to `gradientTo`
    Point gradientTo;
    Segment slot;
};

// Top-left, top-right, bottom-left, bottom-right, 7.5 in from each edge.
std::array<Screw, 4> screws(double w, double h);

// The dot grid of the light skins' band panels: top-left corners of 1.5-point dots, every 13 points from
// (6, 5) while within the panel.
inline constexpr double dotSize = 1.5;
std::vector<Point> dots(double w, double h);

struct Sparkle {
    Point centre;
    double outer = 0;
    double inner = 0;
    std::int64_t track = 0;        // index of the skin's track colour that fills it
    std::array<Point, 8> points;   // the closed outline from 0° clockwise (on screen) in steps of 45°
};

// The sparkles of the candy skins' band panels: one every 36 points from x = 12, w / 36 (whole part) + 1.
std::vector<Sparkle> sparkles(double w, double h);

struct WaveRow {
    double y = 0;
    double shift = 0;  // 24 on odd rows, which start half an arc to the left
    std::vector<Quad> arcs;
};

// The waves of `celadon` band panels: rows every 12 points, h / 12 (whole part) + 2 of them.
std::vector<WaveRow> waves(double w, double h);

struct Petal {
    double width = 12;
    double height = 17;
    double lift = 8;      // moved up from the emblem's centre before turning
    double degrees = 0;   // turned about the emblem's centre
};

// The five petals of the `rose` emblem.
std::array<Petal, 5> petals();

}  // namespace quillmar::frame::cabinet
