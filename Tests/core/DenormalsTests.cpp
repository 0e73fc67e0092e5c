#include <gtest/gtest.h>

#include <limits>

#include "core/Denormals.h"

namespace quillmar {
namespace {

// Kept out of the optimiser's reach so the products are computed at run time, under the current mode.
float scaled(float x, float by) {
    volatile float a = x, b = by;
    return a * b;
}

TEST(DenormalGuard, FlushesDenormalsInsideAndRestoresTheModeAfter) {
    const float tiny = std::numeric_limits<float>::min();  // smallest normal
    ASSERT_FALSE(DenormalGuard::active());
    EXPECT_GT(scaled(tiny, 0.5f), 0.0f);  // a denormal result survives by default
    {
        DenormalGuard guard;
        if (!DenormalGuard::supported()) GTEST_SKIP() << "no denormal control on this CPU";
        EXPECT_TRUE(DenormalGuard::active());
        EXPECT_EQ(scaled(tiny, 0.5f), 0.0f);  // flush to zero
        EXPECT_EQ(scaled(std::numeric_limits<float>::denorm_min(), 1e30f), 0.0f);  // denormal input read as 0
        {
            DenormalGuard nested;
            EXPECT_TRUE(DenormalGuard::active());
        }
        EXPECT_TRUE(DenormalGuard::active());  // an inner guard gives back the outer guard's mode
    }
    EXPECT_FALSE(DenormalGuard::active());
    EXPECT_GT(scaled(tiny, 0.5f), 0.0f);
}

}  // namespace
}  // namespace quillmar
