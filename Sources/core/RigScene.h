#pragma once

#include <cstdint>
#include <string>

#include "core/GuitarRig.h"
#include "core/Json.h"
#include "core/Uuid.h"

namespace quillmar {

// A guitar rig in force from a stage step (16 steps per bar). `Song::rigAt` and `Song::spliceScenes`,
// declared with the song, are defined beside this type.
struct RigScene {
    static constexpr std::size_t maxScenes = 128;

    Uuid id = Uuid::make();
    std::int64_t step = 0;
    std::string name{};
    GuitarRig rig{};

    json::Value toJson() const;
    static RigScene fromJson(const json::In& in);

    friend bool operator==(const RigScene&, const RigScene&) = default;
};

}  // namespace quillmar
