#pragma once

#include <array>

namespace quillmar::engine {

// One second-order section in transposed direct form II, with a left and a right lane so that one
// section filters both channels in step. Coefficients are already divided by a0.
struct Biquad3 {
    double b0 = 1;
    double b1 = 0;
    double b2 = 0;
    double a1 = 0;
    double a2 = 0;
    std::array<double, 2> d1{};  // [0] left, [1] right
    std::array<double, 2> d2{};

    // RBJ shelves with slope 1 and the peaking section, each divided by its a0.
    static Biquad3 lowShelf(double gainDB, double f0, double sampleRate);
    static Biquad3 peaking(double gainDB, double f0, double q, double sampleRate);
    static Biquad3 highShelf(double gainDB, double f0, double sampleRate);

    // One sample of one lane (0 left, 1 right).
    double run(double x, int lane) {
        const double y = b0 * x + d1[lane];
        d1[lane] = d2[lane] + b1 * x - a1 * y;
        d2[lane] = b2 * x - a2 * y;
        return y;
    }

    // One stereo pair, both lanes in step.
    void run(double& left, double& right) {
        left = run(left, 0);
        right = run(right, 1);
    }
};

}  // namespace quillmar::engine
