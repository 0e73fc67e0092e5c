/*
 * Wraps libsodium's streaming hash: the constructor makes sure the library is started, update()
 * feeds the state and finish() reads it out and resets it. The of() helpers run that sequence on a
 * temporary hasher.
 */
#include "core/Sha256.h"


#include <sodium/core.h>

#include "core/Failure.h"

namespace quillmar {

void sodiumReady() {
    // A static local is initialized once even under concurrent calls. A failed start is
    // remembered, so later calls throw again without retrying. sodium_init() returns 1 when
    // already started, hence >= 0.
    static const bool ready = [] { return sodium_init() >= 0; }();
    if (!ready) throw Failure("无法初始化加密库 libsodium");
}

Sha256::Sha256() {
    sodiumReady();
    crypto_hash_sha256_init(&state_);
}

Sha256& Sha256::update(std::span<const std::uint8_t> data) {
    // Empty spans may carry a null pointer; libsodium need not see them.
    if (!data.empty()) crypto_hash_sha256_update(&state_, data.data(), data.size());
    return *this;
}

Sha256& Sha256::update(std::string_view data) {
    return update({reinterpret_cast<const std::uint8_t*>(data.data()), data.size()});
}

Sha256::Digest Sha256::finish() {
    Digest d{};
    crypto_hash_sha256_final(&state_, d.data());
    crypto_hash_sha256_init(&state_);
    return d;
}

Sha256::Digest Sha256::of(std::span<const std::uint8_t> data) {
    return Sha256().update(data).finish();
}

Sha256::Digest Sha256::of(std::string_view data) {
    return Sha256().update(data).finish();
}

std::string Sha256::hex(const Digest& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out(size * 2, '0');
    for (std::size_t i = 0; i < size; ++i) {
        // High half first: byte 0xAF becomes "af".
        out[2 * i] = digits[digest[i] >> 4];
        out[2 * i + 1] = digits[digest[i] & 0xF];
    }
    return out;
}

}  // namespace quillmar
