/*
 * Reads the boot-time clock and joins its seconds and nanoseconds into one 64-bit nanosecond
 * count.
 */
#include "core/BootClock.h"

#include <time.h>

namespace quillmar {

BootClock::time_point BootClock::now() noexcept {
    timespec ts{};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    return time_point(duration(static_cast<rep>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec));
}

}  // namespace quillmar
