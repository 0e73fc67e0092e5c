#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <sodium/crypto_hash_sha256.h>

namespace quillmar {

// SHA-256 through libsodium, fed in pieces or all at once.
class Sha256 {
public:
    static constexpr std::size_t size = 32;
    using Digest = std::array<std::uint8_t, size>;

    Sha256();

    Sha256& update(std::span<const std::uint8_t> data);
    Sha256& update(std::string_view data);
    // Ends the stream; the hasher starts over afterwards.
    Digest finish();

    static Digest of(std::span<const std::uint8_t> data);
    static Digest of(std::string_view data);
    // Lowercase hexadecimal, two digits a byte.
    static std::string hex(const Digest& digest);

private:
    crypto_hash_sha256_state state_;
};

// libsodium's one-time start-up, done once per process from any thread. Throws `Failure` if it fails.
void sodiumReady();

}  // namespace quillmar
