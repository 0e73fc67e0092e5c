/*
 * Derives size classes, spacing and column widths from width and height on each read, so no result
 * can go stale.
 */
#include "patterns/StrudelLayout3.h"

#include <algorithm>

namespace quillmar::patterns {

bool StrudelLayout3::narrow() const { return width < 470; }
bool StrudelLayout3::small() const { return width < 720 || height < 425; }
bool StrudelLayout3::low() const { return height < 360; }
double StrudelLayout3::padding() const { return small() ? 6 : 12; }
double StrudelLayout3::barSpacing() const { return narrow() ? 1 : 6; }
bool StrudelLayout3::browserDocks() const { return width >= 1230 && height >= 490; }
bool StrudelLayout3::inspectorDocks() const { return width >= 930 && height >= 445; }
// Proportional between two bounds: a width of 1400 gives 224, while 1600 would give 256 and is
// held at 244.
double StrudelLayout3::browserWidth() const { return std::clamp(0.16 * width, 190.0, 244.0); }
double StrudelLayout3::inspectorWidth() const { return std::clamp(0.235 * width, 268.0, 344.0); }

}  // namespace quillmar::patterns
