#pragma once

#include <cstdint>

namespace quillmar {

// A range of bars played over and over: `count` bars from bar index `first` (0-based).
struct BarLoop3 {
    std::int64_t first = 0;
    std::int64_t count = 0;

    friend bool operator==(const BarLoop3&, const BarLoop3&) = default;
};

}  // namespace quillmar
