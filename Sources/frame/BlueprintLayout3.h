#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/GuitarRig.h"
#include "core/Json.h"
#include "frame/BlueprintFlight3.h"

// Where the rig blueprint's nodes stand and how its camera looks at them: pure functions over the
// camera and a rig, shared by every view that draws a rig as a patch graph.
namespace quillmar::frame {

using BlueprintPoint3 = BlueprintViewport3::Point;

struct BlueprintSize3 {
    double width = 0;
    double height = 0;

    bool positive() const noexcept { return width > 0 && height > 0; }
    friend bool operator==(const BlueprintSize3&, const BlueprintSize3&) = default;
};

struct BlueprintRect3 {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// Node key → world point (the centre of the node).
using BlueprintLayout3 = std::map<std::string, BlueprintPoint3>;

// The terminals are small; any other key is a pedal card.
BlueprintSize3 nodeSize(std::string_view key);
// "in", the pedals' keys in rig order, "out".
std::vector<std::string> nodeKeys(const GuitarRig& rig);
// Stored positions with defaults for the nodes that have none, else the grid that fits best.
BlueprintLayout3 layout(const GuitarRig& rig, BlueprintSize3 size);
// The node frames of a layout, centred on its points.
std::vector<BlueprintRect3> frames(const BlueprintLayout3& points);
// The camera that shows every frame, centred; zoom 1 at the origin for nothing to show.
BlueprintViewport3 fit(const std::vector<BlueprintRect3>& frames, BlueprintSize3 size);
// The camera centred on a point at about `scale`, never below zoom 1.
BlueprintViewport3 focused(BlueprintPoint3 point, BlueprintSize3 size, double scale);

// {"zoom": z, "pan": [x, y]}. Reading throws json errors for a missing key or a wrong type.
json::Value toJson(const BlueprintViewport3& camera);
BlueprintViewport3 viewportFromJson(const json::In& in);

}  // namespace quillmar::frame
