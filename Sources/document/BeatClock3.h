#pragma once

#include <cstddef>
#include <vector>

#include "core/Bytes.h"
#include "document/Opus.h"

namespace quillmar::document {

// Converts between beat positions (quarter notes from the project start) and seconds over a bar list in
// which each bar's tempo may ramp linearly from `bpm` to `endBPM` across its beats. Positions before the
// start map to 0 and positions at or past the end to the end: nothing is extrapolated.
class BeatClock3 {
public:
    // A ramp smaller than this counts as a steady tempo.
    static constexpr double steadyRamp = 1e-8;

    explicit BeatClock3(Shared<std::vector<Bar3>> bars = {});

    const std::vector<Bar3>& bars() const noexcept { return *bars_; }
    // The start beat of each bar, then the total beats: one entry more than `bars()`, the first 0.
    const std::vector<double>& beats() const noexcept { return beats_; }
    // The start second of each bar, then the total seconds: one entry more than `bars()`, the first 0.
    const std::vector<double>& times() const noexcept { return times_; }

    // The bar that holds `beat`: the last one starting at or before it, 0 before the start and without
    // bars, the last bar past the end.
    std::size_t index(double beat) const { return index(beats_, beat); }

    double seconds(double beat) const;
    double beat(double seconds) const;

private:
    // The last bar whose entry in `table` is not greater than `v`, clamped to the last bar.
    std::size_t index(const std::vector<double>& table, double v) const;
    // Seconds from the start of a bar to `x` beats into it.
    static double elapsed(const Bar3& bar, double x);

    Shared<std::vector<Bar3>> bars_;
    std::vector<double> beats_;
    std::vector<double> times_;
};

}  // namespace quillmar::document
