#pragma once

#include <cstdint>

namespace quillmar::frame {

// Pitch rows drawn top to bottom below a header strip, the highest pitch first.
struct PitchGrid3 {
    std::int64_t rows = 0;
    double height = 0;  // points, header included
    double header = 0;  // points

    // The pitch of the row at `y` (points from the grid's top edge), given `top`, the first row's pitch.
    // Positions above the first row or below the last give those rows; rows are at least one point high.
    std::int64_t pitch(double y, std::int64_t top) const;
};

}  // namespace quillmar::frame
