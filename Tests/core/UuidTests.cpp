#include <cstdint>
#include <set>
#include <unordered_set>

#include <gtest/gtest.h>

#include "core/Uuid.h"

namespace quillmar {
namespace {

// Identifiers whose two 64-bit halves a and b satisfy a = c ^ (b × 0x9E3779B97F4A7C15): one family of ids
// that a document could carry and that a plain multiply-and-xor mix sends to a single hash value.
std::vector<Uuid> crafted(std::size_t n) {
    std::vector<Uuid> ids;
    for (std::uint64_t i = 0; i < n; ++i) {
        std::uint64_t b = i * 7919 + 1;
        std::uint64_t a = 0x1234567890ABCDEFull ^ (b * 0x9E3779B97F4A7C15ull);
        std::array<std::uint8_t, 16> bytes{};
        for (int k = 0; k < 8; ++k) {
            bytes[k] = static_cast<std::uint8_t>(a >> (56 - 8 * k));
            bytes[8 + k] = static_cast<std::uint8_t>(b >> (56 - 8 * k));
        }
        ids.emplace_back(bytes);
    }
    return ids;
}

TEST(Uuid, EqualIdsHashAlikeAndTheHashIsStdHash) {
    Uuid id = Uuid::make();
    Uuid same = *Uuid::parse(id.text());
    EXPECT_EQ(id.hash(), same.hash());
    EXPECT_EQ(std::hash<Uuid>()(id), id.hash());
}

TEST(Uuid, CraftedIdsSpreadOverHashSlots) {
    // The project check keeps ids in an open-addressing table indexed by the hash's low bits, so ids
    // that share those bits make proving them distinct quadratic in their number.
    constexpr std::size_t n = 4'096;
    std::vector<Uuid> ids = crafted(n);
    std::set<std::size_t> hashes;
    std::set<std::size_t> slots;
    for (const Uuid& id : ids) {
        std::size_t h = std::hash<Uuid>()(id);
        hashes.insert(h);
        slots.insert(h & (n - 1));
    }
    EXPECT_EQ(hashes.size(), n);
    // n random values in n slots fill about 63 % of them.
    EXPECT_GT(slots.size(), n / 2);

    std::unordered_set<Uuid> set(ids.begin(), ids.end());
    EXPECT_EQ(set.size(), n);
    for (const Uuid& id : ids) EXPECT_TRUE(set.contains(id));
}

}  // namespace
}  // namespace quillmar
