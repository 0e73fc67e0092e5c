#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/Json.h"
#include "core/Uuid.h"

namespace quillmar {

struct HallPreset;

// Hall reverb settings. Ranges (0 … 1) are checked where halls are stored, not here.
struct Hall {
    bool enabled = true;
    double mix = 0.58;
    double decay = 0.36;
    double damping = 0.49;
    double predelay = 0;
    // The live mixer plays its older fixed room instead of the hall reverb.
    bool legacy = true;

    // The hall the live mixer starts with (also the default value).
    static Hall liveStart() { return Hall{}; }
    // Five named halls, smallest room first.
    static const std::vector<HallPreset>& presets();

    json::Value toJson() const;
    static Hall fromJson(const json::In& in);

    friend bool operator==(const Hall&, const Hall&) = default;
};

struct HallPreset {
    std::string cn;
    std::string en;
    Hall hall;
};

// A named hall in force from a bar, with per-track send levels; a track without an entry keeps its own send.
struct HallScene {
    Uuid id;
    std::int64_t bar = 0;
    std::string name;
    Hall hall;
    std::map<int, double> sends;

    json::Value toJson() const;
    static HallScene fromJson(const json::In& in);

    friend bool operator==(const HallScene&, const HallScene&) = default;
};

// Hall settings and sends (one per track of the instrument table) in force from a live-mixer frame.
struct HallCue {
    std::int64_t frame = 0;
    Hall hall;
    std::vector<float> sends;

    friend bool operator==(const HallCue&, const HallCue&) = default;
};

}  // namespace quillmar
