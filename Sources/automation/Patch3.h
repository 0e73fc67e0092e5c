#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/GuitarRig.h"
#include "core/Hall.h"
#include "core/Json.h"
#include "core/Master3.h"
#include "core/Uuid.h"
#include "document/Opus.h"

namespace quillmar::automation {

// One edit an automation agent asks for on the open project, decoded from one JSON object.
struct Patch3 {
    std::string op;
    std::optional<std::int64_t> track;  // a track; for "room" a hall
    std::optional<std::int64_t> bar;
    std::optional<std::int64_t> count;
    std::optional<double> bpm;
    std::optional<double> endBPM;
    std::optional<std::int64_t> instrument;
    std::optional<std::string> name;
    std::optional<std::string> channel;
    std::optional<std::vector<document::Knot3>> points;
    std::optional<document::Tone3> note;
    std::optional<double> value;
    std::optional<document::Bar3> tempo;
    std::optional<GuitarRig> rig;
    std::optional<Hall> hall;
    std::optional<Master3> master;
    std::optional<Uuid> id;

    // "op" is required; other keys may be absent and unknown keys are ignored, but a present key of the
    // wrong type throws `Failure` naming it. Integers are JSON numbers with an integral value.
    static Patch3 fromJson(const json::In& in);

    // Applies the edit to `opus`, or throws and leaves it unchanged: `Failure::invalid()` for anything it
    // needs and lacks, the tempo ramp's own error for a bad ramp. Ranges are the project check's to judge.
    void edit(document::Opus& opus) const;

    static constexpr std::size_t maxTracks = 96;
};

}  // namespace quillmar::automation
