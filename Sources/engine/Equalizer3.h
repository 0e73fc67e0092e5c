#pragma once

#include "engine/Biquad3.h"

namespace quillmar::engine {

// The three-band equalizer of the master chain, the track channel and the companion's playback:
// low shelf at 160 Hz, peak at 1,200 Hz with Q 0.8, high shelf at 6,000 Hz.
struct Equalizer3 {
    static constexpr double lowFrequency = 160;
    static constexpr double midFrequency = 1200;
    static constexpr double midQ = 0.8;
    static constexpr double highFrequency = 6000;

    Biquad3 low;
    Biquad3 mid;
    Biquad3 high;
    bool enabled = false;  // any gain not exactly 0

    Equalizer3(double lowDB, double midDB, double highDB, double sampleRate);

    // One stereo pair through low, mid and high in turn. Callers skip it when not `enabled`.
    void run(double& left, double& right) {
        low.run(left, right);
        mid.run(left, right);
        high.run(left, right);
    }
    // One side alone (0 left, 1 right): the sides are independent, so this is `run`'s value for the side.
    double run(double x, int lane) { return high.run(mid.run(low.run(x, lane), lane), lane); }
};

}  // namespace quillmar::engine
