/*
 * Computes filter coefficients from a gain in decibels, a frequency and a sample rate. Each design
 * evaluates its formula and passes through one helper that divides by a0, so the running filter
 * needs no division. The returned section starts with cleared delays, so replacing a section in
 * use also discards its history.
 */
#include "engine/Biquad3.h"

#include <cmath>
#include <numbers>

namespace quillmar::engine {

namespace {

Biquad3 normalised(double b0, double b1, double b2, double a0, double a1, double a2) {
    Biquad3 s;
    s.b0 = b0 / a0;
    s.b1 = b1 / a0;
    s.b2 = b2 / a0;
    s.a1 = a1 / a0;
    s.a2 = a2 / a0;
    return s;
}

}  // namespace

Biquad3 Biquad3::lowShelf(double gainDB, double f0, double sampleRate) {
    // Dividing by 40 makes A the square root of the linear gain: 12 dB gives A of about 2 and a
    // shelf gain of about 4.
    const double A = std::pow(10.0, gainDB / 40);
    const double w0 = 2 * std::numbers::pi * f0 / sampleRate;
    const double c = std::cos(w0);
    const double k = std::sin(w0) * std::sqrt(2 * A);  // 2·√A·α with shelf slope 1
    return normalised(A * ((A + 1) - (A - 1) * c + k), 2 * A * ((A - 1) - (A + 1) * c),
                      A * ((A + 1) - (A - 1) * c - k), (A + 1) + (A - 1) * c + k, -2 * ((A - 1) + (A + 1) * c),
                      (A + 1) + (A - 1) * c - k);
}

Biquad3 Biquad3::peaking(double gainDB, double f0, double q, double sampleRate) {
    const double A = std::pow(10.0, gainDB / 40);
    const double w0 = 2 * std::numbers::pi * f0 / sampleRate;
    const double c = std::cos(w0);
    // A larger q narrows the peak; q must not be zero.
    const double alpha = std::sin(w0) / (2 * q);
    return normalised(1 + alpha * A, -2 * c, 1 - alpha * A, 1 + alpha / A, -2 * c, 1 - alpha / A);
}

Biquad3 Biquad3::highShelf(double gainDB, double f0, double sampleRate) {
    const double A = std::pow(10.0, gainDB / 40);
    const double w0 = 2 * std::numbers::pi * f0 / sampleRate;
    const double c = std::cos(w0);
    const double k = std::sin(w0) * std::sqrt(2 * A);
    // Mirrors the low shelf: the cosine terms and the middle coefficients change sign.
    return normalised(A * ((A + 1) + (A - 1) * c + k), -2 * A * ((A - 1) + (A + 1) * c),
                      A * ((A + 1) + (A - 1) * c - k), (A + 1) - (A - 1) * c + k, 2 * ((A - 1) - (A + 1) * c),
                      (A + 1) - (A - 1) * c - k);
}

}  // namespace quillmar::engine
