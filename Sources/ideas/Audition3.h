#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Bytes.h"
#include "document/Opus.h"
#include "ideas/Candidate3.h"
#include "ideas/Selection3.h"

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

    // Two to four projects over [from, to) seconds, one rendered at a time. Throws the unsuitable-comparison
    // message (interface language) for a span or a set of projects it cannot compare; `Failure::invalid()`
    // for a window that spans no whole frame, an end beyond the first project's end plus 3 s, or a start at
    // or past a project's rendered end; the renderer's errors; and `Failure::cancelled()` on `stop`. With
    // `matchFiles` the gain is also written into the audio of every clip whose gain is not 1; `gain` holds
    // it either way.
    static std::vector<Clip> compare(const std::vector<document::Opus>& projects, double from, double to,
                                     bool matchFiles, std::stop_token stop = {});

    // Whether `selection` of `project` can be auditioned: no LV2 plug-in on any track, a window (2 s before
    // the phrase, floored at 0, to 3 s after it, at most 900 s) of at most 90 s, and every selected track
    // audible. Throws `OpusError` with the first refusal's message.
    static void preflight(const document::Opus& project, const Selection3& selection);

    // The window [from, to) in seconds that auditions of `selection` cover.
    static std::pair<double, double> window(const Selection3& selection);

    // The unchanged project, then each of one to three candidates over one phrase, level-matched over the
    // phrase's window. Throws `Failure::invalid()` for no candidate, more than three or differing
    // selections, the preflight's refusal, and `compare`'s errors; `Failure::cancelled()` on `stop`.
    static std::vector<Clip> render(const document::Opus& project, const std::vector<Candidate3>& candidates,
                                    bool matchFiles, std::stop_token stop = {});

    static std::string unsuitableMessage(bool english);
    static std::string pluginMessage(bool english);
    static std::string lengthMessage(bool english);
    static std::string inaudibleMessage(std::string_view name, bool english);
    static std::string silentMessage(bool english);
    static std::string identicalMessage(bool english);
};

}  // namespace quillmar::ideas
