#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillmar::recording {

// What one input's meter shows: the bar from the level, the peak readout, the warning under the meters
// and the time line. Numbers never follow the process locale: a comma locale must not turn "-8.0" into
// "-8,0" on a meter.
struct CaptureMeter3 {
    // The bar's fill, 0 … 1, over the last 60 dB.
    static double bar(double level);
    // The bar turns red near full scale.
    static bool barHot(double level) { return bar(level) > 0.98; }
    // "%.1f dBFS", or "−∞ dBFS" for silence.
    static std::string peakText(double peak);
    static bool peakHot(double peak) { return peak >= 1.0; }
    // At most one warning over every metered input: clipping first, else an input that stays silent once
    // the take has run half a second.
    static std::optional<std::string> warning(const std::vector<float>& peaks, double elapsed, bool english);
    // "%06.2f s  ·  %.1f MiB available" / "%06.2f s  ·  剩余 %.1f MiB".
    static std::string timeLine(double elapsed, double availableBytes, bool english);

    // `value` with `decimals` places, zero-padded on the left to `width` characters, in the C locale.
    static std::string fixed(double value, int decimals, int width = 0);

    static constexpr double silenceFloor = 3e-5;
    static constexpr double silenceAfter = 0.5;
};

}  // namespace quillmar::recording
