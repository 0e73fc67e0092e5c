#pragma once

#include <stop_token>

#include "core/Failure.h"

namespace quillmar {

// Long loops call this at their check points; a requested stop ends the work with the cancellation error.
inline void checkCancel(const std::stop_token& stop) {
    if (stop.stop_requested()) throw Failure::cancelled();
}

}  // namespace quillmar
