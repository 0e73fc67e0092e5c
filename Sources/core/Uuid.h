#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmar {

// A 128-bit identifier, written as upper-case 8-4-4-4-12 hexadecimal.
class Uuid {
public:
    Uuid() = default;  // all zero
    explicit Uuid(const std::array<std::uint8_t, 16>& bytes) : bytes_(bytes) {}

    // 16 random bytes with the version-4 and variant bits set.
    static Uuid make();
    // `count` fresh ids from one draw of random bytes, for readers that make thousands at once.
    static std::vector<Uuid> many(std::size_t count);
    // The canonical form in either case; anything else gives no result.
    static std::optional<Uuid> parse(std::string_view text);

    std::string text() const;
    const std::array<std::uint8_t, 16>& bytes() const noexcept { return bytes_; }

    // A hash keyed with a random secret drawn once per run. Identifiers come from files and peers, so an
    // unkeyed mix would let a crafted document give every note one hash and make the id sets quadratic.
    std::size_t hash() const noexcept;

    friend bool operator==(const Uuid&, const Uuid&) = default;
    friend auto operator<=>(const Uuid&, const Uuid&) = default;

private:
    std::array<std::uint8_t, 16> bytes_{};
};

}  // namespace quillmar

template <>
struct std::hash<quillmar::Uuid> {
    std::size_t operator()(const quillmar::Uuid& u) const noexcept { return u.hash(); }
};
