#pragma once

#include <cmath>
#include <string>

namespace quillmar::panels {

// The pan knob's text, shared by the mixer and the automation lanes: "C" in the middle, else the side and
// the amount in whole percent (halves away from zero).
struct Dial3 {
    static std::string number(double pan) {
        if (std::abs(pan) < 0.005) return "C";
        return (pan < 0 ? "L" : "R") + std::to_string(std::lround(std::abs(pan) * 100));
    }
};

}  // namespace quillmar::panels
