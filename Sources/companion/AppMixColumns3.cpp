/*
 * Scales two columns with the width up to a cap: 1000 standalone gives 225, 208 and 84.
 */
#include "companion/AppMixColumns3.h"

#include <algorithm>

namespace quillmar::companion {

AppMixColumns3 AppMixColumns3::measure(double width, bool standalone) noexcept {
    return {std::min(width * 0.217 + (standalone ? 8.0 : 0.0), 256.0), std::min(width * 0.208, 246.0),
            standalone ? 84.0 : 60.0};
}

}  // namespace quillmar::companion
