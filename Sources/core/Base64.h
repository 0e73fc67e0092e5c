#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillmar {

// Standard alphabet with padding, no line breaks.
void base64Encode(std::span<const std::uint8_t> data, std::string& out);
std::string base64Encode(std::span<const std::uint8_t> data);
inline std::string base64Encode(std::string_view data) {
    return base64Encode({reinterpret_cast<const std::uint8_t*>(data.data()), data.size()});
}

// Strict: only the standard alphabet, length a multiple of four, padding only at the end, and unused
// bits of the last character zero. Anything else gives no result.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace quillmar
