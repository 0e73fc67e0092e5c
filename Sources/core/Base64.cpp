/*
 * Turns bytes into padded Base64 text and back. Both directions rest on one alphabet: encoding
 * indexes it, and decoding looks characters up in a reverse table built from it at compile time.
 * The decoder gives up at the first character, length or leftover bit the encoder would not have
 * produced, so one byte sequence has exactly one accepted text.
 */
#include "core/Base64.h"

#include <array>

namespace quillmar {

namespace {
constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Characters outside the alphabet map to -1, and so does '=', which is why padding in the middle
// of a text is refused.
constexpr std::array<std::int8_t, 256> reverseTable() {
    std::array<std::int8_t, 256> t{};
    for (auto& x : t) x = -1;
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    return t;
}
constexpr auto reverse = reverseTable();
}  // namespace

void base64Encode(std::span<const std::uint8_t> data, std::string& out) {
    std::size_t n = data.size();
    std::size_t at = out.size();
    // Rounds up to whole groups of four: 4 bytes give (4 + 2) / 3 * 4 = 8 characters. Existing
    // text in `out` stays in front.
    out.resize(at + (n + 2) / 3 * 4);
    char* o = out.data() + at;
    std::size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        *o++ = alphabet[v >> 18];
        *o++ = alphabet[(v >> 12) & 63];
        *o++ = alphabet[(v >> 6) & 63];
        *o++ = alphabet[v & 63];
    }
    // One byte fills two characters, the second ending in four zero bits: "M" becomes "TQ==".
    if (n - i == 1) {
        std::uint32_t v = data[i] << 16;
        *o++ = alphabet[v >> 18];
        *o++ = alphabet[(v >> 12) & 63];
        *o++ = '=';
        *o++ = '=';
    } else if (n - i == 2) {
        std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8);
        *o++ = alphabet[v >> 18];
        *o++ = alphabet[(v >> 12) & 63];
        *o++ = alphabet[(v >> 6) & 63];
        *o++ = '=';
    }
}

std::string base64Encode(std::span<const std::uint8_t> data) {
    std::string out;
    base64Encode(data, out);
    return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
    std::size_t n = text.size();
    if (n % 4 != 0) return std::nullopt;
    std::size_t pad = 0;
    if (n >= 1 && text[n - 1] == '=') ++pad;
    if (n >= 2 && text[n - 2] == '=') ++pad;
    std::string out;
    out.resize(n / 4 * 3 - pad);
    char* o = out.data();
    std::size_t full = pad ? n - 4 : n;
    for (std::size_t i = 0; i < full; i += 4) {
        int a = reverse[static_cast<unsigned char>(text[i])], b = reverse[static_cast<unsigned char>(text[i + 1])];
        int c = reverse[static_cast<unsigned char>(text[i + 2])], d = reverse[static_cast<unsigned char>(text[i + 3])];
        // A -1 in any of the four makes the OR negative, so one test covers them.
        if ((a | b | c | d) < 0) return std::nullopt;
        std::uint32_t v = (a << 18) | (b << 12) | (c << 6) | d;
        *o++ = static_cast<char>(v >> 16);
        *o++ = static_cast<char>((v >> 8) & 255);
        *o++ = static_cast<char>(v & 255);
    }
    if (pad) {
        std::size_t i = n - 4;
        int a = reverse[static_cast<unsigned char>(text[i])], b = reverse[static_cast<unsigned char>(text[i + 1])];
        if ((a | b) < 0) return std::nullopt;
        if (pad == 2) {
            // The low four bits belong to no byte: "TQ==" passes with b = 16, "TR==" fails with b
            // = 17.
            if ((b & 15) != 0) return std::nullopt;
            *o++ = static_cast<char>((a << 2) | (b >> 4));
        } else {
            int c = reverse[static_cast<unsigned char>(text[i + 2])];
            // c is also negative for a text such as "AB=C", where the '=' counted above is not the
            // last character.
            if (c < 0 || (c & 3) != 0) return std::nullopt;
            std::uint32_t v = (a << 18) | (b << 12) | (c << 6);
            *o++ = static_cast<char>(v >> 16);
            *o++ = static_cast<char>((v >> 8) & 255);
        }
    }
    return out;
}

}  // namespace quillmar
