#pragma once

// Helpers for reading the raw samples the real audio tools (ffmpeg, sox) print, on top of the shared
// tool runner.

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "support/Tools.h"

namespace quillmar::mediatest {

inline std::vector<float> floats(const std::string& raw) {
    std::vector<float> v(raw.size() / sizeof(float));
    std::memcpy(v.data(), raw.data(), v.size() * sizeof(float));
    return v;
}

inline std::span<const std::uint8_t> asBytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace quillmar::mediatest
