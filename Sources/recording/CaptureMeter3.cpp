/*
 * Turns raw levels, peaks and times into what a recording meter shows. Every number goes through
 * fixed(), which uses std::to_chars and so ignores the locale. The methods keep no state, and
 * their comparisons are written so that NaN counts as silence.
 */
#include "recording/CaptureMeter3.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace quillmar::recording {

// 1.0 is 0 dB and fills the bar, 0.5 is about -6 dB and gives 0.90, and 0.001 or less gives 0.
double CaptureMeter3::bar(double level) {
    if (!(level > 0.001)) level = 0.001;  // NaN reads as silence
    return std::clamp((20.0 * std::log10(level) + 60.0) / 60.0, 0.0, 1.0);
}

std::string CaptureMeter3::fixed(double value, int decimals, int width) {
    if (!std::isfinite(value)) value = 0;
    std::array<char, 64> buffer{};
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed,
                                   decimals);
    if (ec != std::errc()) return "0";
    std::string text(buffer.data(), end);
    // "-0.0" reads as a sign error on a meter.
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    const bool negative = text.front() == '-';
    const std::size_t digits = text.size();
    // Zeros go in after the sign, and the sign counts towards the width: -8 with 2 decimals and
    // width 6 becomes "-08.00".
    if (width > 0 && digits < static_cast<std::size_t>(width))
        text.insert(negative ? 1 : 0, static_cast<std::size_t>(width) - digits, '0');
    return text;
}

std::string CaptureMeter3::peakText(double peak) {
    if (!(peak > 0)) return "\u2212\u221e dBFS";
    return fixed(20.0 * std::log10(peak), 1) + " dBFS";
}

std::optional<std::string> CaptureMeter3::warning(const std::vector<float>& peaks, double elapsed, bool english) {
    if (std::any_of(peaks.begin(), peaks.end(), [](float p) { return p >= 1.0f; }))
        return english ? "Peak reached 0 dBFS. Lower the input gain before another take."
                       : "峰值达到 0 dBFS。请调低输入增益后再录。";
    // The negated comparison also catches a NaN peak. An empty list gives no warning at all.
    if (elapsed >= silenceAfter &&
        std::any_of(peaks.begin(), peaks.end(), [](float p) { return !(p >= silenceFloor); }))
        return english ? "No signal on an input. Check the channel, connection and gain."
                       : "有通道未收到信号，请检查输入编号、连接和增益。";
    return std::nullopt;
}

std::string CaptureMeter3::timeLine(double elapsed, double availableBytes, bool english) {
    const std::string seconds = fixed(elapsed, 2, 6);
    const std::string mib = fixed(availableBytes / 1'048'576.0, 1);
    return english ? seconds + " s  ·  " + mib + " MiB available" : seconds + " s  ·  剩余 " + mib + " MiB";
}

}  // namespace quillmar::recording
