#pragma once
// log2 and exp2 for gain curves, branch-free on the bits of the float so that a loop over a block of them
// vectorises. fastLog2 is within 2e-7 of log2 for positive normal inputs and exactly 0 at 1; fastExp2 is
// within 2e-7 relative of exp2 on [-126, 127] and exactly 1 at 0, so a curve raised to the power 0 stays
// exactly 1.
#include <algorithm>
#include <bit>
#include <cstdint>

namespace quillmar::engine {

inline float fastLog2(float x) noexcept {
    // Split into 2^exponent × m with m in [√½, √2), centred on 1 where the series below converges fast:
    // offsetting the bits by those of √½ makes the exponent field count from there.
    const auto bits = std::bit_cast<std::int32_t>(x);
    const std::int32_t exponent = (bits - 0x3f35'04f3) >> 23;
    const float m = std::bit_cast<float>(bits - exponent * (1 << 23));
    // ln m = 2 atanh(s) with s = (m − 1) / (m + 1), |s| ≤ 0.172.
    const float s = (m - 1.0f) / (m + 1.0f);
    const float s2 = s * s;
    float p = 1.0f / 9.0f;
    p = p * s2 + 1.0f / 7.0f;
    p = p * s2 + 1.0f / 5.0f;
    p = p * s2 + 1.0f / 3.0f;
    p = p * s2 + 1.0f;
    constexpr float twoOverLn2 = 2.88539008f;
    return static_cast<float>(exponent) + twoOverLn2 * s * p;
}

inline float fastExp2(float x) noexcept {
    const float c = std::min(std::max(x, -126.0f), 127.0f);
    // Rounded to the nearest integer by adding 1.5 × 2^23, which leaves no fraction bits, so the fraction lies
    // in [−½, ½]; the integer is then read from the low bits (no conversion, which would not vectorise).
    constexpr float shifter = 12'582'912.0f;
    const float t = c + shifter;
    const float r = t - shifter;
    const std::int32_t i = std::bit_cast<std::int32_t>(t) - std::bit_cast<std::int32_t>(shifter);
    const float f = c - r;
    // Taylor series of e^(f ln 2) to the 7th power: the remainder is under 6e-9.
    constexpr float l1 = 0.693147181f, l2 = 0.240226507f, l3 = 0.0555041087f, l4 = 0.00961812911f,
                    l5 = 0.00133335581f, l6 = 0.000154035304f, l7 = 0.0000152527338f;
    float p = l7;
    p = p * f + l6;
    p = p * f + l5;
    p = p * f + l4;
    p = p * f + l3;
    p = p * f + l2;
    p = p * f + l1;
    p = p * f + 1.0f;
    return p * std::bit_cast<float>(static_cast<std::uint32_t>(i + 127) << 23);
}

}  // namespace quillmar::engine
