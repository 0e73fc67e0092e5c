#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Json.h"

namespace quillmar::appaudio {

// One application's playback settings: gain, mute, output device and a chain of at most an equaliser
// and a compressor. A plain value, copied on every edit. Values are never clamped: anything out of range
// makes the whole profile invalid, and every receiver refuses an invalid profile.
struct PlaybackProfile3 {
    struct EQ {
        double lowDB = 0;
        double midDB = 0;
        double highDB = 0;
        bool bypassed = false;

        friend bool operator==(const EQ&, const EQ&) = default;
    };

    struct Compressor {
        double thresholdDB = -18;
        double ratio = 3;
        double attackMS = 8;
        double releaseMS = 120;
        bool bypassed = false;

        friend bool operator==(const Compressor&, const Compressor&) = default;
    };

    // The effect kinds, in the order the add menu offers them.
    enum class Insert { eq, compressor };
    static constexpr Insert allInserts[] = {Insert::eq, Insert::compressor};

    static constexpr std::size_t maxOutputBytes = 512;
    static constexpr std::size_t maxInserts = 2;

    double gain = 1.0;
    bool muted = false;
    std::string outputUID;  // empty while no output is chosen
    std::vector<Insert> inserts;
    bool bypassed = false;  // the whole chain
    EQ eq;
    Compressor compressor;

    // Every field within its range; NaN is in no range.
    bool valid() const;

    // Whether the text may key a profile in the profiles file: the program's desktop-file-id rule.
    static bool validID(std::string_view id) noexcept;

    // Takes the effect out of the chain and returns its settings to their defaults; an empty chain is
    // never left bypassed.
    void remove(Insert insert);

    // Field by field; numbers numerically (-0 equals 0), the output as Unicode text (NFC).
    friend bool operator==(const PlaybackProfile3& a, const PlaybackProfile3& b);

    // The JSON object with every key, defaults included.
    json::Value json() const;
    // Every key required, unknown keys ignored; ranges are not checked here.
    static PlaybackProfile3 decode(const json::In& in);
};

std::string_view rawValue(PlaybackProfile3::Insert insert) noexcept;
std::optional<PlaybackProfile3::Insert> insertFrom(std::string_view raw) noexcept;

}  // namespace quillmar::appaudio
