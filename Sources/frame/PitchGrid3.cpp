#include "frame/PitchGrid3.h"

#include <algorithm>
#include <cmath>

namespace quillmar::frame {

std::int64_t PitchGrid3::pitch(double y, std::int64_t top) const {
    if (rows <= 0) return top;
    double rowHeight = (height - header) / static_cast<double>(rows);
    if (!(rowHeight >= 1)) rowHeight = 1;  // also when the sizes are not numbers
    double row = std::floor((y - header) / rowHeight);
    // Clamp in floating point so a huge or non-numeric position never reaches the integer conversion.
    double last = static_cast<double>(rows - 1);
    row = row > 0 ? std::min(row, last) : 0;
    return top - static_cast<std::int64_t>(row);
}

}  // namespace quillmar::frame
