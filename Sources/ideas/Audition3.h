#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "core/Bytes.h"
#include "document/Opus.h"

// Renders versions of one project over the same passage and measures them, so that they can be heard
// side by side at matched loudness.
namespace quillmar::ideas {

class Audition3 {
public:
    struct Clip {
        Bytes wav;                            // 44,100 Hz, 24-bit stereo
        float gain = 1;                       // linear playback gain for the loudness match
        double lufs = -160;                   // integrated loudness
        double peak = -160;                   // true peak in dB
        double seconds = 0;                   // length
        std::optional<std::string> blocked;   // why the clip must not be played
        friend bool operator==(const Clip&, const Clip&) = default;
    };

    static constexpr double longest = 90;     // seconds of one comparison
    static constexpr double latest = 900;     // seconds where a comparison may end

    // Two to four projects over [from, to) seconds. Throws the unsuitable-comparison message (interface
    // language) for a span or a set of projects it cannot compare, `Failure::invalid()` for an end beyond
    // the first project's end plus 3 s, the renderer's errors, and `Failure::cancelled()` on `stop`. With
    // `matchFiles` the gain is written into the audio and every gain reads 1.
    static std::vector<Clip> compare(const std::vector<document::Opus>& projects, double from, double to,
                                     bool matchFiles, std::stop_token stop = {});

    static std::string unsuitableMessage(bool english);
    static std::string silentMessage(bool english);
    static std::string identicalMessage(bool english);
};

}  // namespace quillmar::ideas
