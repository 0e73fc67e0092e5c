#include <gtest/gtest.h>
#include <link.h>

#include <cstring>
#include <string>

#include "core/Failure.h"
#include "core/Files3.h"
#include "engine/Resources.h"
#include "platform/media/Media.h"
#include "scripts/OpusDemo.h"

namespace quillmar::platform {
namespace {

bool ffmpegMapped() {
    bool found = false;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "libavcodec.so")) *static_cast<bool*>(data) = true;
            return 0;
        },
        &found);
    return found;
}

// Taken before main, before any test could have read a file.
const bool mappedAtStart = ffmpegMapped();

std::string wav(int channels, const std::string& data) {
    std::string w = "RIFF";
    auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) w += char((v >> (8 * i)) & 0xFF); };
    auto u16 = [&](std::uint32_t v) { for (int i = 0; i < 2; ++i) w += char((v >> (8 * i)) & 0xFF); };
    u32(36 + std::uint32_t(data.size()));
    w += "WAVEfmt ";
    u32(16), u16(1), u16(std::uint32_t(channels)), u32(8000), u32(8000 * 2 * std::uint32_t(channels));
    u16(2 * std::uint32_t(channels)), u16(16);
    w += "data";
    u32(std::uint32_t(data.size()));
    return w + data;
}

std::span<const std::uint8_t> bytesOf(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// One order in one process: each step sees what the ones before it loaded.
TEST(MediaLoading, FfmpegComesWithTheFirstFileOnlyItReads) {
    EXPECT_FALSE(mappedAtStart) << "FFmpeg is linked into the program: every start pays for its libraries";

    // The demo project at start: its impulse is checked, through the plain WAV reader.
    const document::Opus demo = scripts::opus::demo();
    const auto impulse = engine::Resources::main().find("SpaceIR", "wav");
    ASSERT_TRUE(impulse);
    ASSERT_GE(demo.impulses.size(), 2u);
    EXPECT_TRUE(demo.impulses[1] == Files3::read(*impulse)) << "the shipped impulse was refused";
    const std::string plain = wav(1, std::string("\x00\x40\x00\xC0", 4));
    auto reader = media().open(bytesOf(plain));
    ASSERT_TRUE(reader);
    float samples[4] = {};
    float* planes[] = {samples};
    ASSERT_EQ(reader->read(planes, 4), 2u);
    EXPECT_EQ(samples[0], 0.5f);
    EXPECT_EQ(samples[1], -0.5f);
    EXPECT_FALSE(ffmpegMapped()) << "a plain WAV file loaded FFmpeg";

    // Refused input before any byte reaches a decoder answers as invalid input, FFmpeg not yet loaded.
    EXPECT_THROW(media().open({}), Failure);

    // Three channels are FFmpeg's to read.
    const std::string wide = wav(3, std::string(12, '\0'));
    auto other = media().open(bytesOf(wide));
    ASSERT_TRUE(other);
    EXPECT_TRUE(ffmpegMapped());
    EXPECT_EQ(other->info().channels, 3);
}

}  // namespace
}  // namespace quillmar::platform
