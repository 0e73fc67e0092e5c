#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "canvas/LoopHover3.h"
#include "canvas/LoopLayout3.h"
#include "frame/StudioSkin.h"

// What the patch canvas draws, as plain data: the cable strokes in painting order and the segments of a
// level meter. The painted items only execute these lists.
namespace quillmar::canvas {

// A cable end being dragged from a socket, at a board point.
struct LoopDrag3 {
    LoopPin3 pin;
    Point point;
    friend bool operator==(const LoopDrag3&, const LoopDrag3&) = default;
};

struct LoopStroke3 {
    enum class Role { halo, underlay, line, drag };
    Role role = Role::line;
    Cubic curve;
    std::uint32_t color = 0;
    double opacity = 1;
    double width = 1;
    // On and off lengths in points; empty for a solid line.
    std::vector<double> dash;
    // The cable drawn; none for the dragged one.
    std::optional<Uuid> cable;
    friend bool operator==(const LoopStroke3&, const LoopStroke3&) = default;
};

struct LoopBoardState3 {
    frame::StudioSkin skin = frame::defaultSkin;
    bool standalone = false;
    std::optional<Uuid> selected;
    LoopHover3 hover;
    // Only a drag that may still connect (edits allowed, not cancelled).
    std::optional<LoopDrag3> drag;
};

// Whether the cable draws dimmed: its source's trim, the cable itself or its bus is muted.
bool dimmed(const routing::LoopGraph3& graph, const routing::LoopCable3& cable);

// Every stroke of the cable canvas, bottom first: the unselected cables in graph order, then the selected
// one, then the dragged cable.
std::vector<LoopStroke3> strokes(const LoopLayout3& layout, const routing::LoopGraph3& graph,
                                 const LoopBoardState3& state);

// The dragged cable's curve: from the source end to the bus end, its loose end snapped to the target.
std::optional<Cubic> dragCurve(const LoopLayout3& layout, const LoopDrag3& drag);

// The part of a level meter that a level lights: 0 at -60 dB and below, 1 at full scale. A level that is
// missing, not finite or not above 0.001 gives 0; one above 1 gives 1.
double meterFraction(const std::vector<float>& levels, std::int64_t index);

struct LoopSegment3 {
    double x = 0;
    double width = 0;
    // The colour when lit; the unlit ink is drawn where `lit` is false.
    std::uint32_t color = 0;
    bool lit = false;
    friend bool operator==(const LoopSegment3&, const LoopSegment3&) = default;
};

inline constexpr std::uint32_t meterRed = 0xFF3B30;

// The segments of the companion window's meter `width` wide for the fraction.
std::vector<LoopSegment3> meterSegments(frame::StudioSkin skin, double width, double fraction);

}  // namespace quillmar::canvas
