/*
 * Gives checkImpulse WAV files built in memory, plus the hall response found in the resources, and
 * compares its answer. An empty optional means the audio is accepted; a string is the refusal
 * shown to the user. The in-memory files come from one writer, so cases differ by channels, rate
 * and length, or by bytes damaged afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "desk/OpusCheckImpulse.h"

namespace quillmar::desk::opus {
namespace {

// A 16-bit PCM WAV of `seconds` of a quiet decaying tone.
std::string wav(int channels, int rate, double seconds) {
    const auto frames = static_cast<std::uint32_t>(seconds * rate);
    const std::uint32_t data = frames * static_cast<std::uint32_t>(channels) * 2;
    std::string out;
    // Writes the low byte first, as WAV requires, whatever the byte order of the host.
    auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF)); };
    auto u16 = [&](std::uint16_t v) { for (int i = 0; i < 2; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF)); };
    out += "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36.
    u32(36 + data);
    out += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(static_cast<std::uint16_t>(channels));
    u32(static_cast<std::uint32_t>(rate));
    u32(static_cast<std::uint32_t>(rate * channels * 2));
    u16(static_cast<std::uint16_t>(channels * 2));
    u16(16);
    out += "data";
    u32(data);
    for (std::uint32_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(3000 * std::exp(-3.0 * f / rate) * std::sin(f * 0.05))));
    return out;
}

TEST(CheckImpulse, AcceptsShortMonoOrStereoAndRefusesEverythingElse) {
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<std::string> refusal;
    };
    const std::string good = wav(2, 44100, 2.5);
    // Thirty bytes end inside the format chunk, which runs from byte 12 to 35.
    std::string truncated = good.substr(0, 30);
    // A header that claims 13 s over 1 s of samples is a damaged file, not a long one.
    std::string claims = wav(1, 8000, 1);
    const std::uint32_t claimed = 13 * 8000 * 2;
    // Byte 40 holds the data size. It now says 208,000 where 16,000 bytes follow.
    std::memcpy(claims.data() + 40, &claimed, 4);
    // Twelve seconds exactly is still accepted. Three channels, an empty file and a file without
    // samples share one message, while damaged or foreign bytes get another.
    const Case cases[] = {
        {"good stereo", good, std::nullopt},
        {"good mono", wav(1, 48000, 12), std::nullopt},
        {"claims more than it holds", claims, "请使用有效的单声道或立体声音频"},
        {"13 seconds", wav(1, 8000, 13), "IR 最长 12 秒"},
        {"three channels", wav(3, 8000, 1), "仅支持 15 分钟内单声道或立体声素材"},
        {"truncated", truncated, "请使用有效的单声道或立体声音频"},
        {"empty", "", "仅支持 15 分钟内单声道或立体声素材"},
        {"no samples", wav(1, 8000, 0), "仅支持 15 分钟内单声道或立体声素材"},
        {"not audio", "hello, this is not a sound file at all", "请使用有效的单声道或立体声音频"},
    };
    for (const auto& c : cases) EXPECT_EQ(checkImpulse(Bytes(c.bytes)), c.refusal) << c.what;
}

}  // namespace
}  // namespace quillmar::desk::opus

#include "core/Files3.h"
#include "engine/Resources.h"

namespace quillmar::desk::opus {
namespace {

// The room's own impulse response, as setup writes it, passes the same check as an import.
TEST(CheckImpulse, TheGeneratedHallResponsePasses) {
    const auto path = engine::Resources::main().find("SpaceIR", "wav");
    // The path is dereferenced below, so a missing resource has to end the test here.
    ASSERT_TRUE(path) << "run ./setup.sh";
    const Bytes bytes = Files3::read(*path, 188'743'680);
    EXPECT_EQ(checkImpulse(bytes), std::nullopt);
}

}  // namespace
}  // namespace quillmar::desk::opus
