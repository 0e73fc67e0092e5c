#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/GuitarRig.h"
#include "core/Uuid.h"
#include "frame/BlueprintLayout3.h"

namespace quillmar::rigs {

// A hand-placed view of the blueprint, kept so that the next editor on the same rig opens on it.
struct BlueprintBookmark3 {
    std::vector<Uuid> pedals;                    // the rig's pedals in order when saved
    std::map<std::string, NodePoint> placed;     // the rig's stored positions when saved
    frame::BlueprintLayout3 layout;              // the editor's automatic layout
    frame::BlueprintSize3 size;                  // the canvas
    frame::BlueprintViewport3 camera;
    std::optional<std::string> selected;
    std::optional<std::string> focused;

    // Still the same rig: the same pedals in order and exactly the same stored positions.
    bool matches(const GuitarRig& rig) const;

    std::string encode() const;
    // Nothing for text that is not a whole bookmark.
    static std::optional<BlueprintBookmark3> decode(std::string_view text);
};

}  // namespace quillmar::rigs
