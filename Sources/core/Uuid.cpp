/*
 * Makes, parses, prints and hashes 16-byte identifiers, with libsodium as the source of randomness
 * and of the keyed hash. Both makers start the library before drawing bytes and stamp the same
 * version and variant bits. Parsing accepts either letter case, while printing writes upper case,
 * so a round trip can change the letters but not the bytes.
 */
#include "core/Uuid.h"

#include <sodium.h>

#include <stdexcept>

namespace quillmar {

namespace {
// The static initialiser runs once even with several threads. If it throws, it counts as not run,
// and the next call tries again.
void ensureSodium() {
    static const bool ready = [] {
        if (sodium_init() < 0) throw std::runtime_error("libsodium failed to start");
        return true;
    }();
    (void)ready;
}
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

Uuid Uuid::make() {
    ensureSodium();
    std::array<std::uint8_t, 16> b;
    randombytes_buf(b.data(), b.size());
    // The high four bits of byte 6 become 4 and the top two bits of byte 8 become 10: AB turns
    // into 4B, and FF into BF.
    b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
    return Uuid(b);
}

std::vector<Uuid> Uuid::many(std::size_t count) {
    ensureSodium();
    std::vector<std::array<std::uint8_t, 16>> bytes(count);
    // An empty vector may have a null data pointer, so zero ids draw nothing.
    if (count) randombytes_buf(bytes.data(), bytes.size() * 16);
    std::vector<Uuid> ids;
    ids.reserve(count);
    for (auto& b : bytes) {
        b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);
        b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
        ids.emplace_back(b);
    }
    return ids;
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    std::array<std::uint8_t, 16> b{};
    std::size_t k = 0;
    for (std::size_t i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        // Each group has an even number of digits, so a pair never straddles a hyphen and `i + 1`
        // stays within the 36 characters.
        int hi = hexValue(text[i]), lo = hexValue(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        b[k++] = static_cast<std::uint8_t>(hi * 16 + lo);
        i += 2;
    }
    return Uuid(b);
}

std::size_t Uuid::hash() const noexcept {
    // SipHash-2-4 under a per-run key: nobody outside the process can choose ids that collide.
    static const std::array<unsigned char, crypto_shorthash_KEYBYTES> key = [] {
        // The key must stay fixed for the run, or hash sets would lose their entries.
        // `ensureSodium` is not used because it can throw, which would end the program in a
        // noexcept function.
        std::array<unsigned char, crypto_shorthash_KEYBYTES> k{};
        if (sodium_init() >= 0) randombytes_buf(k.data(), k.size());
        return k;
    }();
    std::uint64_t out = 0;
    crypto_shorthash(reinterpret_cast<unsigned char*>(&out), bytes_.data(), bytes_.size(), key.data());
    return static_cast<std::size_t>(out);
}

std::string Uuid::text() const {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(hex[bytes_[i] >> 4]);
        out.push_back(hex[bytes_[i] & 15]);
    }
    return out;
}

}  // namespace quillmar
