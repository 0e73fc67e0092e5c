#pragma once

#include <chrono>
#include <cstdint>

namespace quillmar {

// A steady clock that keeps counting while the machine sleeps (CLOCK_BOOTTIME), for deadlines that a
// change of the wall clock must not stretch or shorten.
struct BootClock {
    using rep = std::int64_t;
    using period = std::nano;
    using duration = std::chrono::duration<rep, period>;
    using time_point = std::chrono::time_point<BootClock>;
    static constexpr bool is_steady = true;

    static time_point now() noexcept;
};

}  // namespace quillmar
