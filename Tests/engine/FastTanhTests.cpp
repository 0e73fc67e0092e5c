#include "engine/FastTanh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quillmar::engine {
namespace {

// The curve stands in for std::tanh in the pedals and the mixer's output, whose tests allow 1e-4 and
// 2e-6: it must stay well inside both everywhere, keep the curve's shape (odd, never beyond ±1, exact at
// 0) and pass infinities and NaN as tanh does.
TEST(FastTanh, CloseToTanhEverywhereAndShapedLikeIt) {
    double worst = 0;
    for (double x = -20; x <= 20; x += 1.0 / 4096) {
        const float f = static_cast<float>(x);
        const float y = fastTanh(f);
        worst = std::max(worst, std::fabs(static_cast<double>(y) - std::tanh(static_cast<double>(f))));
        ASSERT_LE(std::fabs(y), 1.0f) << "at " << f;
        ASSERT_EQ(fastTanh(-f), -y) << "at " << f;
    }
    EXPECT_LT(worst, 5e-7);
    for (const float tiny : {1e-30f, 1e-10f, 1e-5f}) EXPECT_NEAR(fastTanh(tiny) / tiny, 1.0f, 1e-6f) << tiny;
    EXPECT_EQ(fastTanh(0.0f), 0.0f);
    EXPECT_EQ(fastTanh(std::numeric_limits<float>::infinity()), 1.0f);
    EXPECT_EQ(fastTanh(-std::numeric_limits<float>::infinity()), -1.0f);
    EXPECT_TRUE(std::isnan(fastTanh(std::numeric_limits<float>::quiet_NaN())));
}

}  // namespace
}  // namespace quillmar::engine
