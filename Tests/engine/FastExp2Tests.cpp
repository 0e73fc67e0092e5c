#include "engine/FastExp2.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quillmar::engine {
namespace {

// The pair stands in for std::pow in the compressor's gain curve, whose tests allow 1e-4 relative; it must
// stay far inside that over every ratio the curve meets, and be exact where the curve must be (a power of
// 0 gives exactly 1, so a compressor at compression 0 is bit-transparent).
TEST(FastExp2, LogAndExpCloseToTheLibraryAndExactWhereTheCurveNeedsIt) {
    double worstLog = 0;
    for (double x = 1e-30; x < 1e30; x *= 1.000173) {
        const float f = static_cast<float>(x);
        const double exact = std::log2(static_cast<double>(f));
        // Far from 1 the float result itself is only as fine as its own last bit.
        worstLog = std::max(worstLog, std::fabs(fastLog2(f) - exact) / std::max(1.0, std::fabs(exact)));
    }
    EXPECT_LT(worstLog, 4e-7);
    double worstExp = 0;
    for (double x = -126; x <= 127; x += 1.0 / 1024 + 1e-7) {
        const float f = static_cast<float>(x);
        const double exact = std::exp2(static_cast<double>(f));
        worstExp = std::max(worstExp, std::fabs(fastExp2(f) - exact) / exact);
    }
    EXPECT_LT(worstExp, 4e-7);

    EXPECT_EQ(fastLog2(1.0f), 0.0f);
    EXPECT_EQ(fastExp2(0.0f), 1.0f);
    EXPECT_EQ(fastExp2(-0.0f), 1.0f);
    for (int k = -20; k <= 20; ++k) {
        EXPECT_EQ(fastLog2(std::ldexp(1.0f, k)), static_cast<float>(k)) << k;
        EXPECT_EQ(fastExp2(static_cast<float>(k)), std::ldexp(1.0f, k)) << k;
    }
    // Beyond the float range the result is clamped, never a wrapped exponent.
    EXPECT_EQ(fastExp2(-1000.0f), std::ldexp(1.0f, -126));
    EXPECT_EQ(fastExp2(1000.0f), std::ldexp(1.0f, 127));
}

TEST(FastExp2, PowerCurveOfTheCompressor) {
    // (floor / e)^power over the range the envelope takes: e from the floor up to the input limit.
    for (const float power : {0.0f, 0.3f, 0.96f}) {
        for (float e = 0.0228f; e < 1e4f; e *= 1.01f) {
            const float ratio = 0.0228f / e;
            const float expected = std::pow(ratio, power);
            // A logarithm near −19 carries a float rounding of 1e-6, which the exponential turns relative.
            ASSERT_NEAR(fastExp2(power * fastLog2(ratio)), expected, 3e-6f * expected) << power << " " << e;
        }
    }
}

}  // namespace
}  // namespace quillmar::engine
