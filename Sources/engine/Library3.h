#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/Resources.h"

namespace quillmar::document {
struct Zone3;
}

namespace quillmar::engine {

// The recorded zones a new guzheng or erhu project track starts with: one WAV resource per root pitch,
// named after a prefix and the root ("Zheng38.wav").
class Library3 {
public:
    static constexpr std::string_view zhengPrefix = "Zheng";
    static constexpr std::string_view erhuPrefix = "Erhu";
    static constexpr std::array<std::int64_t, 16> zhengRoots{38, 41, 43, 45, 48, 50, 53, 55,
                                                             57, 60, 62, 65, 67, 69, 72, 74};
    static constexpr std::array<std::int64_t, 9> erhuRoots{62, 64, 67, 69, 71, 74, 76, 79, 81};

    // Built once on first use from the program's resources, thread-safe; read-only afterwards.
    static const std::vector<document::Zone3>& guzheng();
    static const std::vector<document::Zone3>& erhu();

    // One zone (root, 127, the whole file) per root whose file is found, readable and longer than 44
    // bytes, in the order of `roots`; the others are skipped without a message.
    static std::vector<document::Zone3> load(const Resources& resources, std::string_view prefix,
                                             std::span<const std::int64_t> roots);
};

}  // namespace quillmar::engine
