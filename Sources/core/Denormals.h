#pragma once

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#define QUILLMAR_HAS_MXCSR 1
#endif

namespace quillmar {

// Turns denormal floats off (flush-to-zero and denormals-are-zero) for the life of the guard on this
// thread, and restores the previous mode afterwards. Decaying filters and reverb tails otherwise slow the
// audio threads down by orders of magnitude once their state reaches the denormal range. Where the CPU has
// no such control the guard does nothing.
class DenormalGuard {
public:
#if QUILLMAR_HAS_MXCSR
    static constexpr unsigned flushToZero = 0x8000;
    static constexpr unsigned denormalsAreZero = 0x0040;

    DenormalGuard() noexcept : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | flushToZero | denormalsAreZero); }
    ~DenormalGuard() { _mm_setcsr(saved_); }

    // True when this thread currently flushes denormals.
    static bool active() noexcept {
        return (_mm_getcsr() & (flushToZero | denormalsAreZero)) == (flushToZero | denormalsAreZero);
    }
    static constexpr bool supported() noexcept { return true; }

private:
    unsigned saved_;
#else
    DenormalGuard() noexcept {}
    ~DenormalGuard() {}
    static bool active() noexcept { return false; }
    static constexpr bool supported() noexcept { return false; }
#endif

public:
    DenormalGuard(const DenormalGuard&) = delete;
    DenormalGuard& operator=(const DenormalGuard&) = delete;
};

}  // namespace quillmar
