/*
 * Anchors Sha256 to known digests, then checks the class against itself: streaming against
 * one-shot hashing, a reused hasher against a fresh one, and several threads against a single
 * call. The known digests carry the weight, since a consistently wrong algorithm could still agree
 * with itself.
 */
#include "core/Sha256.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace quillmar {
namespace {

// Published test vectors.
TEST(Sha256, KnownDigests) {
    struct Case {
        std::string input;
        const char* digest;
    };
    // The 56-character input leaves no room for the padding byte and the 8-byte length in one
    // 64-byte block, so it takes a second. The last entry needs its explicit length: without it
    // the string would end at the first zero byte.
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1'000'000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {std::string("\0\0\0", 3), "709e80c88487a2411e1ee4dfb9f22a861492d20c4765150c0c794abd70f8147c"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Sha256::hex(Sha256::of(c.input)), c.digest) << c.input.size() << " bytes";
    }
}

// Splitting the input anywhere, including around the 64-byte block edge, gives the same digest.
TEST(Sha256, StreamingMatchesOneShot) {
    std::string message;
    for (int i = 0; i < 200; ++i) message.push_back(static_cast<char>(i * 37 + 11));
    const auto whole = Sha256::of(message);
    for (std::size_t cut = 0; cut <= message.size(); ++cut) {
        Sha256 h;
        h.update(std::string_view(message).substr(0, cut));
        // An empty update between the two parts must leave the state unchanged.
        h.update(std::string_view());
        h.update(std::string_view(message).substr(cut));
        ASSERT_EQ(h.finish(), whole) << "cut at " << cut;
    }
}

TEST(Sha256, FinishStartsOver) {
    Sha256 h;
    h.update("first");
    h.finish();
    h.update("abc");
    EXPECT_EQ(Sha256::hex(h.finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Sha256, HashersOnManyThreadsAgree) {
    const auto expected = Sha256::of(std::string(10'000, 'q'));
    std::vector<std::jthread> threads;
    std::vector<Sha256::Digest> results(8);
    for (std::size_t i = 0; i < results.size(); ++i) {
        threads.emplace_back([&, i] { results[i] = Sha256::of(std::string(10'000, 'q')); });
    }
    // Destroying a jthread joins it, so every result is written before the loop reads it.
    threads.clear();
    for (const auto& r : results) EXPECT_EQ(r, expected);
}

}  // namespace
}  // namespace quillmar
