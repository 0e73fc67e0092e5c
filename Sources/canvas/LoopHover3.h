#pragma once

#include <optional>
#include <vector>

#include "canvas/LoopLayout3.h"

// What the pointer rests on over the patch canvas, and which cables that emphasises.
namespace quillmar::canvas {

struct LoopHover3 {
    // A source card (by its card key) or a bus card.
    std::optional<LoopPin3> card;
    // The cable under the pointer in the gap between the columns.
    std::optional<Uuid> cable;
    // The source socket under the pointer.
    std::optional<routing::LoopSource3> port;

    // Which fields a call wrote.
    enum Change : unsigned { none = 0, cardChanged = 1, cableChanged = 2, portChanged = 4 };

    // Follows the pointer; a field is written only when its value changes, so a resting pointer causes no
    // redraw. A pointer that is not a finite point changes nothing.
    unsigned hover(Point point, const LoopLayout3& layout, const std::vector<routing::LoopCable3>& cables,
                   const std::optional<Uuid>& selected);
    // Empties all three.
    unsigned clear();

    // Whether the cable is emphasised now; never outside the companion's own window.
    bool traced(const routing::LoopCable3& cable, bool standalone) const;

    friend bool operator==(const LoopHover3&, const LoopHover3&) = default;
};

}  // namespace quillmar::canvas
