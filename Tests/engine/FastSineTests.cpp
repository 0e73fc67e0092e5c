#include "engine/FastSine.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace quillmar::engine {
namespace {

// The pedals' sweeps must not move by a single bit against the library's sinf (the delay pedals round
// their read position to a float, where a last-bit change in the sine shows as an audible step): every
// 61st float of [−8, 8], and every float around the edges where the reduction or the tiny-argument rule
// changes (0, 2^-12, the quadrant boundaries).
TEST(FastSine, BitForBitTheLibrarysSine) {
    long wrong = 0;
    float first = 0;
    const auto check = [&](float x) {
        if (std::bit_cast<std::uint32_t>(sweepSine(x)) == std::bit_cast<std::uint32_t>(std::sin(x))) return;
        if (wrong++ == 0) first = x;
    };
    for (float x = -8.0f; x <= 8.0f; x = std::bit_cast<float>(std::bit_cast<std::int32_t>(x) + (x < 0 ? -61 : 61))) {
        check(x);
        if (x < 0 && x > -1e-30f) x = 0;
    }
    for (const float edge : {0.0f, 0x1p-12f, 0.785398185f, 1.57079637f, 3.14159274f, 4.71238899f, 6.28318548f}) {
        for (const float sign : {1.0f, -1.0f}) {
            float x = sign * edge;
            for (int k = 0; k < 2000; ++k) x = std::nextafter(x, -1e9f);
            for (int k = 0; k < 4000; ++k, x = std::nextafter(x, 1e9f)) check(x);
        }
    }
    EXPECT_EQ(wrong, 0) << "first at " << first;
}

}  // namespace
}  // namespace quillmar::engine
