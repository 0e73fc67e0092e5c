/*
 * Encodes a number in 7-bit groups, collecting them lowest first and then reversing the bytes.
 */
#include "core/Exchange3.h"

#include <algorithm>

namespace quillmar::Exchange3 {

std::vector<std::uint8_t> vl(std::uint64_t value) {
    std::vector<std::uint8_t> out;
    // Written before the loop so that 0 still yields a byte; 200 gives 48 then 81 in hex, returned
    // as 81 48.
    out.push_back(static_cast<std::uint8_t>(value & 0x7F));
    for (value >>= 7; value != 0; value >>= 7) out.push_back(static_cast<std::uint8_t>(0x80 | (value & 0x7F)));
    std::reverse(out.begin(), out.end());
    return out;
}

}  // namespace quillmar::Exchange3
