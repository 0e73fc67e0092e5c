/*
 * Holds the plain WAV reader to FFmpeg's behaviour, using WAV files built in memory. The byte
 * helpers nest: samples makes a body, chunk and format wrap it with an id and a size, and riff
 * puts the outer header around the result. The same bytes then go to openPlainWav and
 * openWithFfmpeg, and readAll drains both readers for comparison. Files outside the plain reader's
 * range must yield an empty pointer, while bad sample values must fail during read in both
 * readers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/Failure.h"
#include "platform/media/Media.h"
#include "platform/media/linux/FfmpegMedia.h"
#include "platform/media/linux/PlainWav.h"

namespace quillmar::platform {
namespace {

void put16(std::string& s, std::uint32_t v) { s += char(v & 0xFF), s += char((v >> 8) & 0xFF); }
void put32(std::string& s, std::uint32_t v) { put16(s, v & 0xFFFF), put16(s, v >> 16); }

// A claimed size of 0 or more replaces the true one, which lets a test write a header that lies
// about its body. The parameter is 64 bits wide so that 0xFFFFFFFF stays distinct from the default
// -1. An odd body gets a zero byte that the size leaves out: 15 bytes are stated as 15 but take up
// 16.
std::string chunk(const char* id, const std::string& body, std::int64_t claimed = -1) {
    std::string c(id, 4);
    put32(c, claimed >= 0 ? std::uint32_t(claimed) : std::uint32_t(body.size()));
    c += body;
    if (body.size() % 2) c += '\0';
    return c;
}

// Without an explicit align the block size follows from the layout: 2 channels of 16 bits give 4
// bytes. Integer division would turn 12 bits mono into 1, so that case passes 2 itself.
std::string format(int tag, int channels, std::uint32_t rate, int bits, int align = -1) {
    std::string f;
    put16(f, std::uint32_t(tag)), put16(f, std::uint32_t(channels)), put32(f, rate);
    const int a = align >= 0 ? align : channels * bits / 8;
    put32(f, rate * std::uint32_t(a)), put16(f, std::uint32_t(a)), put16(f, std::uint32_t(bits));
    return chunk("fmt ", f);
}

// The stated size counts WAVE and the chunks but not the 8 bytes of RIFF and the size field
// itself.
std::string riff(const std::string& chunks) {
    std::string w = "RIFF";
    put32(w, std::uint32_t(4 + chunks.size()));
    return w + "WAVE" + chunks;
}

// Every value a sample of the width can hold at its edges, and some between.
std::string samples(int bits, int count, bool floating) {
    std::string s;
    for (int i = 0; i < count; ++i) {
        if (floating && bits == 32) {
            // Every fifth value is scaled by 1.5 and may leave the range of -1 to 1: i = 5 gives
            // about 1.44. Both readers must treat such a value alike.
            const float v = std::sin(float(i) * 0.37f) * (i % 5 == 0 ? 1.5f : 0.9f);
            std::uint32_t u;
            std::memcpy(&u, &v, 4);
            put32(s, u);
        } else if (floating) {
            // Most of these doubles have no exact float, so the comparison also covers rounding to
            // float.
            const double v = std::cos(double(i) * 0.21) * 0.999;
            std::uint64_t u;
            std::memcpy(&u, &v, 8);
            put32(s, std::uint32_t(u)), put32(s, std::uint32_t(u >> 32));
        } else {
            const std::uint32_t edge[] = {0, 0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu, 1};
            // Unsigned multiplication wraps at 2^32, which scatters the values yet repeats them on
            // each run: i = 5 gives 387276917.
            std::uint32_t v = i < 5 ? edge[i] : std::uint32_t(i) * 2654435761u;
            for (int b = 0; b < bits / 8; ++b) s += char((v >> (8 * b)) & 0xFF);
        }
    }
    return s;
}

struct Read {
    AudioInfo info;
    std::vector<std::vector<float>> channels;
};

// Reads in blocks of at most 7 frames, so the longer files need several calls and any state kept
// between them is tested too. 20 stereo frames take at least three reads.
Read readAll(AudioReader& reader) {
    Read r{reader.info(), {}};
    r.channels.resize(std::size_t(r.info.channels));
    std::vector<std::vector<float>> block(r.channels.size(), std::vector<float>(7));
    std::vector<float*> planes;
    // These pointers stay valid because no vector in block is resized after this.
    for (auto& b : block) planes.push_back(b.data());
    // Zero frames ends the loop. A read may fill less than the block, so only the first n values
    // are appended; the rest are left over from earlier reads.
    while (const std::size_t n = reader.read(planes.data(), 7))
        for (std::size_t c = 0; c < block.size(); ++c) r.channels[c].insert(r.channels[c].end(), block[c].begin(), block[c].begin() + long(n));
    return r;
}

TEST(PlainWav, DeliversExactlyWhatFfmpegDoes) {
    struct Case {
        const char* name;
        std::string file;
    };
    // The length is given because the text contains zero bytes. At 15 bytes the chunk is padded,
    // so a reader that skips only the stated size lands one byte before the next chunk.
    const std::string list = chunk("LIST", std::string("INFOISFT\3\0\0\0ab\0", 15));
    // Sample counts cover all channels together: 40 samples in stereo are 20 frames. The 21 bytes
    // of u8 and the 99 bytes of s24 also make the data chunk itself odd.
    const std::vector<Case> cases{
        {"u8 mono", riff(format(1, 1, 8000, 8) + chunk("data", samples(8, 21, false)))},
        {"s16 stereo", riff(format(1, 2, 44100, 16) + chunk("data", samples(16, 40, false)))},
        {"s24 mono", riff(format(1, 1, 48000, 24) + chunk("data", samples(24, 33, false)))},
        {"s32 stereo", riff(format(1, 2, 96000, 32) + chunk("data", samples(32, 30, false)))},
        {"f32 mono", riff(format(3, 1, 22050, 32) + chunk("data", samples(32, 25, true)))},
        {"f64 stereo", riff(format(3, 2, 11025, 64) + chunk("data", samples(64, 18, true)))},
        {"odd list before the data", riff(format(1, 1, 8000, 16) + list + chunk("data", samples(16, 9, false)))},
        {"chunks after the data", riff(format(1, 2, 8000, 16) + chunk("data", samples(16, 12, false)) + list)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(c.file.data()), c.file.size());
        auto plain = openPlainWav(bytes);
        // Without this check a file the plain reader declined would have nothing to compare.
        ASSERT_TRUE(plain) << "left to FFmpeg";
        auto ffmpeg = openWithFfmpeg(bytes);
        const Read mine = readAll(*plain), theirs = readAll(*ffmpeg);
        EXPECT_EQ(mine.info.channels, theirs.info.channels);
        EXPECT_EQ(mine.info.rate, theirs.info.rate);
        EXPECT_EQ(mine.info.frames, theirs.info.frames);
        EXPECT_EQ(mine.info.estimated, theirs.info.estimated);
        // Sizes are asserted, not merely expected, because the loops below index both sides by the
        // first one's size. Samples are compared with no tolerance.
        ASSERT_EQ(mine.channels.size(), theirs.channels.size());
        for (std::size_t ch = 0; ch < mine.channels.size(); ++ch) {
            ASSERT_EQ(mine.channels[ch].size(), theirs.channels[ch].size());
            for (std::size_t i = 0; i < mine.channels[ch].size(); ++i)
                ASSERT_EQ(mine.channels[ch][i], theirs.channels[ch][i]) << "channel " << ch << " sample " << i;
        }
    }
}

TEST(PlainWav, LeavesEveryOtherFileToFfmpeg) {
    const std::string data = chunk("data", samples(16, 8, false));
    std::string extensible;
    put16(extensible, 0xFFFE), put16(extensible, 1), put32(extensible, 8000), put32(extensible, 16000);
    // 22 is the number of bytes that follow it: 2 + 4 and the 16 appended below.
    put16(extensible, 2), put16(extensible, 16), put16(extensible, 22), put16(extensible, 16), put32(extensible, 4);
    extensible += std::string("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16);
    // Most cases change one property of a file that would otherwise be taken. "Half a frame" has 9
    // samples, or 18 bytes, where a stereo frame needs 4; "data it claims but lacks" states 18
    // bytes and holds 16.
    const struct {
        const char* name;
        std::string file;
    } cases[]{
        {"extensible", riff(chunk("fmt ", extensible) + data)},
        {"three channels", riff(format(1, 3, 8000, 16) + chunk("data", samples(16, 9, false)))},
        {"12 bits", riff(format(1, 1, 8000, 12, 2) + data)},
        {"float of 16 bits", riff(format(3, 1, 8000, 16) + data)},
        {"a-law", riff(format(6, 1, 8000, 8) + data)},
        {"no rate", riff(format(1, 1, 0, 16) + data)},
        {"block size that is not the frame's", riff(format(1, 1, 8000, 16, 4) + data)},
        {"data before the format", riff(data + format(1, 1, 8000, 16))},
        {"two formats", riff(format(1, 1, 8000, 16) + format(1, 1, 8000, 16) + data)},
        {"a streaming writer's empty size", riff(format(1, 1, 8000, 16) + chunk("data", samples(16, 8, false), 0))},
        {"a streaming writer's full size",
         riff(format(1, 1, 8000, 16) + chunk("data", samples(16, 8, false), 0xFFFFFFFF))},
        {"data it claims but lacks", riff(format(1, 1, 8000, 16) + chunk("data", samples(16, 8, false), 18))},
        {"half a frame", riff(format(1, 2, 8000, 16) + chunk("data", samples(16, 9, false)))},
        {"an unknown chunk", riff(format(1, 1, 8000, 16) + chunk("bext", "x") + data)},
        {"no data", riff(format(1, 1, 8000, 16))},
        {"not a WAV", "RIFX" + riff(format(1, 1, 8000, 16) + data).substr(4)},
        {"a header only", "RIFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declining is an empty result, not an exception; a throw here would fail the test.
        EXPECT_FALSE(openPlainWav({reinterpret_cast<const std::uint8_t*>(c.file.data()), c.file.size()}));
    }
}

TEST(PlainWav, RefusesSamplesNoSoundHoldsAsFfmpegsReaderDoes) {
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 2e4f}) {
        SCOPED_TRACE(bad);
        std::string body;
        // The valid 0.25 comes first, so checking only the first sample would not be enough. 2e4
        // is finite and still has to be refused.
        for (const float v : {0.25f, bad}) {
            std::uint32_t u;
            std::memcpy(&u, &v, 4);
            put32(body, u);
        }
        const std::string file = riff(format(3, 1, 8000, 32) + chunk("data", body));
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
        std::vector<std::unique_ptr<AudioReader>> readers;
        readers.push_back(openPlainWav(bytes));
        readers.push_back(openWithFfmpeg(bytes));
        for (const auto& reader : readers) {
            // Both readers must open the file, since its headers are valid; the refusal belongs to
            // read. Room for 4 frames lets one call reach both samples.
            ASSERT_TRUE(reader);
            float out[4];
            float* planes[] = {out};
            try {
                reader->read(planes, 4);
                ADD_FAILURE() << "read";
            } catch (const Failure& e) {
                EXPECT_EQ(e.message(), "请使用有效的单声道或立体声音频");
            }
        }
    }
}

}  // namespace
}  // namespace quillmar::platform
