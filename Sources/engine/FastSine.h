#pragma once
// sinf for |x| < 120, bit for bit the C library's (glibc ≥ 2.28: a reduction by π/2 in double and the same
// two short double polynomials), but inline and branch-free, so a loop over a block of them vectorises
// instead of calling out per sample. The LFOs of the pedals keep their phase in [0, 2π], and the delay
// pedals round their read position to a float, where even a last-bit change in the sine would show.
#include <bit>
#include <cstdint>

namespace quillmar::engine {

inline float sweepSine(float y) noexcept {
    constexpr double hpiInv = 0x1.45F306DC9C883p+23;  // 2/π × 2^24, so the quadrant lands in bits 24..31
    constexpr double hpi = 0x1.921FB54442D18p0;
    constexpr double c1 = -0x1.ffffffd0c621cp-2, c2 = 0x1.55553e1068f19p-5, c3 = -0x1.6c087e89a359dp-10,
                     c4 = 0x1.99343027bf8c3p-16;
    constexpr double s1 = -0x1.555545995a603p-3, s2 = 0x1.1107605230bc4p-7, s3 = -0x1.994eb3774cf24p-13;
    const double x0 = y;
    const std::int32_t n = (static_cast<std::int32_t>(x0 * hpiInv) + 0x80'0000) >> 24;
    const double x = x0 - static_cast<double>(n) * hpi;
    const double x2 = x * x;
    // Even quadrants: the sine polynomial.
    const double x3 = x * x2;
    const double sinTail = s2 + x2 * s3;
    const double x5 = x3 * x2;
    const double sine = (x + x3 * s1) + x5 * sinTail;
    // Odd quadrants: the cosine polynomial.
    const double x4 = x2 * x2;
    const double cosTail = c3 + x2 * c4;
    const double cosHead = 1.0 + x2 * c1;
    const double x6 = x4 * x2;
    const double cosine = (cosHead + x4 * c2) + x6 * cosTail;
    const double r = (n & 1) != 0 ? cosine : sine;
    const double signed_ = (n & 2) != 0 ? -r : r;
    // Under 2^-12 the library returns the argument itself.
    const bool tiny = (std::bit_cast<std::uint32_t>(y) & 0x7fff'ffffu) < 0x3980'0000u;
    return tiny ? y : static_cast<float>(signed_);
}

}  // namespace quillmar::engine
