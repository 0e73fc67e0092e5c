/*
 * Checks when FFmpeg's codec library enters the process: it must be absent before main and mapped
 * once a file has been opened. A small WAV assembled by hand goes through media().open and read,
 * which also proves the sample values.
 */
#include <gtest/gtest.h>
#include <link.h>

#include <cstring>
#include <string>

#include "core/Failure.h"
#include "platform/media/Media.h"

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

TEST(MediaLoading, FfmpegComesWithTheFirstReadNotWithTheProgram) {
    EXPECT_FALSE(mappedAtStart) << "FFmpeg is linked into the program: every start pays for its libraries";
    // Refused input before any byte reaches a decoder still answers as invalid input.
    EXPECT_THROW(media().open({}), Failure);

    std::string wav = "RIFF";
    auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) wav += char((v >> (8 * i)) & 0xFF); };
    auto u16 = [&](std::uint32_t v) { for (int i = 0; i < 2; ++i) wav += char((v >> (8 * i)) & 0xFF); };
    // 36 is WAVE (4), the fmt chunk (8 + 16) and the data header (8); the other 8 are four 16-bit
    // samples.
    u32(36 + 8);
    wav += "WAVEfmt ";
    u32(16), u16(1), u16(1), u32(8000), u32(16000), u16(2), u16(16);
    wav += "data";
    u32(8);
    // The explicit length keeps the embedded zero bytes. Low byte first, 00 40 is 16384, and 16384
    // / 32768 gives the 0.5 expected below.
    wav += std::string("\x00\x40\x00\xC0\x00\x00\xFF\x7F", 8);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(wav.data());
    auto reader = media().open({bytes, wav.size()});
    ASSERT_TRUE(reader);
    EXPECT_TRUE(ffmpegMapped());
    EXPECT_EQ(reader->info().channels, 1);
    float samples[8] = {};
    float* planes[] = {samples};
    ASSERT_EQ(reader->read(planes, 8), 4u);
    EXPECT_FLOAT_EQ(samples[0], 0.5f);
    EXPECT_FLOAT_EQ(samples[1], -0.5f);
    EXPECT_FLOAT_EQ(samples[2], 0.0f);
}

}  // namespace
}  // namespace quillmar::platform
