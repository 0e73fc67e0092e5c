/*
 * Reads CLOCK_MONOTONIC and folds seconds and nanoseconds into one 64-bit count of nanoseconds.
 */
#include "core/HostTime.h"

#include <time.h>

namespace quillmar {

std::uint64_t hostTime() noexcept {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000ull + static_cast<std::uint64_t>(now.tv_nsec);
}

}  // namespace quillmar
