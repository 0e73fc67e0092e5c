#pragma once
// tanh as a clamped odd rational function, within 4e-7 of the true value everywhere. Branch-free, so a
// loop over a block of them vectorises, and even one at a time it costs a fraction of the library's
// tanhf (which dominated the guitar drive and amp and the mixer's output curve).
#include <algorithm>

namespace quillmar::engine {

inline float fastTanh(float x) noexcept {
    constexpr float limit = 7.90531110763549805f;  // beyond it the rational rounds to ±1
    const float c = std::clamp(x, -limit, limit);
    const float c2 = c * c;
    float p = -2.76076847742355e-16f;
    p = p * c2 + 2.00018790482477e-13f;
    p = p * c2 + -8.60467152213735e-11f;
    p = p * c2 + 5.12229709037114e-08f;
    p = p * c2 + 1.48572235717979e-05f;
    p = p * c2 + 6.37261928875436e-04f;
    p = p * c2 + 4.89352455891786e-03f;
    float q = 1.19825839466702e-06f;
    q = q * c2 + 1.18534705686654e-04f;
    q = q * c2 + 2.26843463243900e-03f;
    q = q * c2 + 4.89352518554385e-03f;
    return p * c / q;
}

}  // namespace quillmar::engine
