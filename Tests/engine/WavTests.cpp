/*
 * Checks the WAV images that Bounce3 makes from two float channels: header layout, dithered
 * integer samples, bit-exact float samples, resampling from 44,100 Hz, delivery in pieces,
 * refusals and cancellation. Integer files hold their samples from byte 44 and float files from
 * byte 58, so samples() reads the first kind and floatSamples() the second. onePass() models the
 * dither in a single loop, and long files are compared with it. The pthread_create defined here
 * stands in for the library's across the test program and feeds threadsMade. Some tests need soxi,
 * sox, ffprobe and ffmpeg.
 */
#include <dlfcn.h>
#include <fftw3.h>
#include <pthread.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <set>

#include "../platform/media/ToolRun.h"
#include "support/AllocationCounter.h"
#include "core/Failure.h"
#include "engine/Bounce3.h"
#include "engine/RenderCrew.h"

// Threads the process starts, counted: a test checks that an encode starts none of its own.
std::atomic<int> threadsMade{0};

// The program's own definition is found before the library's, so threads started inside shared
// libraries pass through here too. The call is counted before it is forwarded, so a start that
// fails counts as well.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*run)(void*), void* argument) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    // RTLD_NEXT finds the next definition in load order, the real one; calling pthread_create by
    // name would recurse without end. The static keeps the lookup to one time.
    static const auto real = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "pthread_create"));
    threadsMade.fetch_add(1);
    return real(thread, attributes, run, argument);
}

namespace quillmar::engine {
namespace {

using mediatest::floats;
using quillmar::testing::mustRun;
using quillmar::testing::TempFolder;
using quillmar::testing::writeAll;

// Joins four bytes, low byte first, whatever the host's byte order or the alignment of the offset:
// 28 00 00 00 reads as 40. The casts come before the shifts because a byte promoted to a signed
// int could overflow at << 24.
std::uint32_t u32(const Bytes& b, std::size_t at) {
    const auto* p = b.data() + at;
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t u16(const Bytes& b, std::size_t at) { return std::uint16_t(b.data()[at] | b.data()[at + 1] << 8); }
std::string tag(const Bytes& b, std::size_t at) { return std::string(b.view().substr(at, 4)); }

// Integer samples of the data after the header, in file order (left, right, left, ...).
std::vector<std::int32_t> samples(const Bytes& file, int bits) {
    // The start at 44 suits the 16-bit and 24-bit layouts, not the float one. A tail shorter than
    // one sample is left out by the loop condition.
    const std::size_t width = std::size_t(bits / 8), start = 44;
    std::vector<std::int32_t> out;
    for (std::size_t at = start; at + width <= file.size(); at += width) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < width; ++i) v |= std::uint32_t(file.data()[at + i]) << (8 * i);
        // At 24 bits FF FF FF gives 0x00FFFFFF; bit 23 is set, so the top byte is filled with ones
        // and the value becomes −1.
        if (v & (1u << (bits - 1))) v |= ~0u << bits;  // sign-extend
        out.push_back(std::int32_t(v));
    }
    return out;
}

std::vector<float> floatSamples(const Bytes& file) {
    // The file must hold at least its 58 header bytes, or the unsigned subtraction wraps. The
    // samples are copied out because offset 58 is not a multiple of 4.
    std::vector<float> out((file.size() - 58) / 4);
    std::memcpy(out.data(), file.data() + 58, out.size() * 4);
    return out;
}

Bounce3 constant(std::size_t n, float l, float r) { return {std::vector<float>(n, l), std::vector<float>(n, r), 0, 0}; }

Bounce3 tone(std::size_t n, double hz, float level, std::uint32_t seed = 0) {
    // The phase advances at 44,100 Hz, the input rate. Seed 0 gives a clean sine with the right
    // channel at half level; another seed adds noise up to 0.05 and inverts the right channel, so
    // swapped channels show. Equal seeds give equal samples, which lets tests build the same input
    // again.
    Bounce3 b;
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    for (std::size_t i = 0; i < n; ++i) {
        const float s = level * float(std::sin(2 * std::numbers::pi * hz * double(i) / 44100));
        b.left.push_back(seed ? s + noise(random) : s);
        b.right.push_back(seed ? -s + noise(random) : 0.5f * s);
    }
    return b;
}

template <class F>
void expectInvalid(F&& f) {
    // An exception of another type is not caught here; it leaves the test body and GoogleTest
    // reports it as a failure.
    try {
        f();
        ADD_FAILURE() << "accepted";
    } catch (const Failure& e) {
        EXPECT_TRUE(e.isInvalid()) << e.message();
    }
}

TEST(WavHeader, FollowsTheRiffLayoutForEachDepth) {
    struct Case {
        std::int64_t frames;
        int rate, bits;
        std::size_t size;
        std::uint32_t riff, fmtSize, formatTag, byteRate, align, data;
    };
    // With two channels a frame takes 4, 6 or 8 bytes. The RIFF size is the header less 8 plus the
    // data: 36 + 4 = 40, 36 + 6,000 = 6,036 and 50 + 56 = 106.
    for (const Case c : {Case{1, 44100, 16, 44, 40, 16, 1, 176400, 4, 4},
                         Case{1000, 48000, 24, 44, 6036, 16, 1, 288000, 6, 6000},
                         Case{7, 96000, 32, 58, 106, 18, 3, 768000, 8, 56}}) {
        SCOPED_TRACE(c.bits);
        const Bytes h = Bounce3::wavHeader(c.frames, c.rate, c.bits);
        ASSERT_EQ(h.size(), c.size);
        EXPECT_EQ(tag(h, 0), "RIFF");
        EXPECT_EQ(u32(h, 4), c.riff);
        EXPECT_EQ(tag(h, 8), "WAVE");
        EXPECT_EQ(tag(h, 12), "fmt ");
        EXPECT_EQ(u32(h, 16), c.fmtSize);
        EXPECT_EQ(u16(h, 20), c.formatTag);
        EXPECT_EQ(u16(h, 22), 2);
        EXPECT_EQ(u32(h, 24), std::uint32_t(c.rate));
        EXPECT_EQ(u32(h, 28), c.byteRate);
        EXPECT_EQ(u16(h, 32), c.align);
        EXPECT_EQ(u16(h, 34), c.bits);
        // The float form has an 18-byte format chunk, which ends at 12 + 8 + 18 = 38, and then a
        // 12-byte fact chunk with the frame count. That moves the data chunk from 36 to 50.
        const std::size_t d = c.bits == 32 ? 50 : 36;
        if (c.bits == 32) {
            EXPECT_EQ(u16(h, 36), 0);
            EXPECT_EQ(tag(h, 38), "fact");
            EXPECT_EQ(u32(h, 42), 4u);
            EXPECT_EQ(u32(h, 46), std::uint32_t(c.frames));
        }
        EXPECT_EQ(tag(h, d), "data");
        EXPECT_EQ(u32(h, d + 4), c.data);
    }
}

TEST(WavHeader, SizesBeyond32BitsKeepTheirLow32Bits) {
    const Bytes h = Bounce3::wavHeader((std::int64_t(1) << 32) + 5, 44100, 32);  // data 2^35 + 40 bytes
    // The low 32 bits of the data size are 40, and the RIFF size adds 50 to make 90. The sums must
    // be done in 64 bits and cut down when written.
    EXPECT_EQ(u32(h, 4), 90u);
    EXPECT_EQ(u32(h, 46), 5u);
    EXPECT_EQ(u32(h, 54), 40u);
    const Bytes p = Bounce3::wavHeader(std::int64_t(1) << 30, 44100, 16);  // data exactly 2^32 bytes
    EXPECT_EQ(u32(p, 4), 36u);
    EXPECT_EQ(u32(p, 40), 0u);
}

TEST(Wav, OneFrameAt16BitsIs48Bytes) {
    // The header takes 44 bytes and the two 16-bit samples 4, and the RIFF size is 48 − 8 = 40.
    const Bytes w = constant(1, 0.25f, -0.25f).wav(44100, 16);
    ASSERT_EQ(w.size(), 48u);
    EXPECT_EQ(u32(w, 4), 40u);
    EXPECT_EQ(u32(w, 40), 4u);
}

TEST(Wav, FloatOutputKeepsEveryBitOfTheInput) {
    Bounce3 b = tone(1000, 440, 0.8f, 3);
    // Values that a clamp, dither or arithmetic could alter: beyond full scale, negative zero,
    // infinity, a NaN with payload bits and the smallest subnormal.
    const float odd[] = {3.5f, -7.25f, -0.0f, std::numeric_limits<float>::infinity(),
                         std::bit_cast<float>(0x7FC01234u), std::numeric_limits<float>::denorm_min()};
    // The same value lands one frame later on the right: odd[2] goes to left[20] and right[21].
    for (std::size_t i = 0; i < std::size(odd); ++i) b.left[i * 10] = b.right[i * 10 + 1] = odd[i];
    const Bytes w = b.wav(44100, 32);
    ASSERT_EQ(w.size(), 58u + 8000);
    EXPECT_EQ(u16(w, 20), 3);
    EXPECT_EQ(u32(w, 46), 1000u);
    for (std::size_t i = 0; i < 1000; ++i) {
        // Bits are compared because, as floats, a NaN is unequal to itself and −0 equals 0.
        ASSERT_EQ(u32(w, 58 + 8 * i), std::bit_cast<std::uint32_t>(b.left[i])) << i;
        ASSERT_EQ(u32(w, 62 + 8 * i), std::bit_cast<std::uint32_t>(b.right[i])) << i;
    }
}

TEST(Wav, SilenceIsZeroBytes) {
    for (const int bits : {16, 24}) {
        // Dither on a zero would sometimes round to 1 or −1, so all-zero data shows that exact
        // zeros of both signs go without it. The frame size, bits / 4, is 4 or 6 bytes.
        Bounce3 b = constant(5000, 0.0f, -0.0f);
        const Bytes w = b.wav(44100, bits);
        ASSERT_EQ(w.size(), 44u + 5000u * std::size_t(bits / 4));
        EXPECT_TRUE(std::all_of(w.data() + 44, w.data() + w.size(), [](std::uint8_t x) { return x == 0; })) << bits;
    }
}

TEST(Wav, IntegerSamplesAreDitheredScaledClampedAndLimited) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        float x;
        std::int32_t lo16, hi16, lo24, hi24;  // bounds of every written sample
    };
    // Dither stays strictly within one step either way, so 0.5 × 32,768 = 16,384 may come out as
    // 16,383 to 16,385. At 1.0 the sum is above 32,767 and the clamp leaves just that value. At
    // −1.0 the range has room upwards: −32,768 + 0.9 rounds to −32,767, so two values are allowed.
    const std::vector<Case> cases = {
        {0.5f, 16383, 16385, 4194303, 4194305},
        {-0.5f, -16385, -16383, -4194305, -4194303},
        {1.0f, 32767, 32767, 8388607, 8388607},
        {2.0f, 32767, 32767, 8388607, 8388607},
        {inf, 32767, 32767, 8388607, 8388607},
        {-1.0f, -32768, -32767, -8388608, -8388607},
        {-3.0f, -32768, -32767, -8388608, -8388607},
        {-inf, -32768, -32767, -8388608, -8388607},
        {nan, -32768, -32767, -8388608, -8388607},  // a NaN counts as −1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        for (const int bits : {16, 24}) {
            const auto got = samples(constant(2000, c.x, c.x).wav(44100, bits), bits);
            ASSERT_EQ(got.size(), 4000u);
            const auto [lo, hi] = std::minmax_element(got.begin(), got.end());
            EXPECT_GE(*lo, bits == 16 ? c.lo16 : c.lo24) << bits;
            EXPECT_LE(*hi, bits == 16 ? c.hi16 : c.hi24) << bits;
        }
    }
    // The bottom of the range is reached; −1 is not merely close to it.
    const auto low = samples(constant(2000, -1.0f, -1.0f).wav(44100, 16), 16);
    EXPECT_EQ(*std::min_element(low.begin(), low.end()), -32768);
}

TEST(Wav, DitherFollowsOneSeededXorshiftInFrameOrderSkippingZeros) {
    // 1.5 LSB sits half-way between 1 and 2, so the sign of each dither draw decides the sample. The
    // expected run was worked out separately from the generator's definition.
    const std::vector<std::int32_t> expected = {1, 2, 2, 2, 1, 2, 2, 2, 2, 1, 1, 2, 2, 2, 1, 1};
    for (const int bits : {16, 24}) {
        SCOPED_TRACE(bits);
        // 3 × 2^−16 × 32,768 and 3 × 2^−24 × 8,388,608 are both 1.5, so one expected list serves
        // both depths. A draw of zero or more rounds to 2 and a negative one to 1.
        const float x = bits == 16 ? 3 * 0x1p-16f : 3 * 0x1p-24f;
        EXPECT_EQ(samples(constant(8, x, x).wav(44100, bits), bits), expected);

        // Zeros and negative zeros in between, on either channel, draw nothing.
        Bounce3 gaps;
        // Sixteen rounds of three frames hold 32 nonzero samples. They come out as 1 or 2, so
        // dropping zeros afterwards removes just the inserted ones. If a zero took a draw, the run
        // would shift against the expected one.
        for (int i = 0; i < 16; ++i) {
            gaps.left.insert(gaps.left.end(), {x, 0.0f, -0.0f});
            gaps.right.insert(gaps.right.end(), {-0.0f, x, 0.0f});
        }
        std::vector<std::int32_t> nonzero;
        for (const auto v : samples(gaps.wav(44100, bits), bits))
            if (v != 0) nonzero.push_back(v);
        // File order: L x, R −0, L 0, R x, L −0, R 0 → the nonzero samples alternate left, right.
        EXPECT_EQ(std::vector<std::int32_t>(nonzero.begin(), nonzero.begin() + 16), expected);
    }
}

// A long file is written in pieces on several threads; each piece must start from the generator's state
// after every draw before it, so the file is the one a single pass writes. The reference here is that pass,
// from the generator's definition: xorshift32 (13, 17, 5) from 0x5F1C3D7A, two draws per nonzero sample,
// triangular dither, rounding half away from zero.
// A long file with silence across where pieces may meet, exact zeros of both signs scattered through and
// a last frame that clamps.
Bounce3 longFile() {
    // Draws follow the number of nonzero samples, not the frame number, so with these zeros a
    // piece cannot find its starting state from its position alone.
    constexpr std::size_t n = 700'001;
    Bounce3 b = tone(n, 441, 0.8f, 5);
    for (std::size_t i = 170'000; i < 260'000; ++i) b.left[i] = b.right[i] = 0.0f;
    // 97 is odd, so the index alternates between even and odd and the zeros between +0 and −0.
    for (std::size_t i = 0; i < n; i += 97) b.left[i] = (i % 2) ? -0.0f : 0.0f;
    for (std::size_t i = 0; i < n; i += 131) b.right[i] = 0.0f;
    // Set after the loops, so no zero can overwrite the frame that clamps.
    b.left[n - 1] = 2.0f;
    b.right[n - 1] = -2.0f;
    return b;
}

// The samples one writer gives, from the generator's definition: frame after frame, two draws for every
// sample that is not an exact zero.
std::vector<std::int32_t> onePass(const Bounce3& b, int bits) {
    const double scale = bits == 16 ? 32768.0 : 8388608.0;
    // One state serves both channels and runs on from frame to frame; restarting it anywhere would
    // give other samples.
    std::uint32_t state = 0x5F1C3D7A;
    const auto next = [&] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    std::vector<std::int32_t> expected;
    expected.reserve(2 * b.left.size());
    for (std::size_t i = 0; i < b.left.size(); ++i)
        for (const float x : {b.left[i], b.right[i]}) {
            // The comparison also holds for −0, so neither zero advances the generator.
            if (x == 0.0f) {
                expected.push_back(0);
                continue;
            }
            // Two statements fix which draw comes first. Both lie in [0, 1), so their difference
            // lies between −1 and 1. The input is clamped before scaling and the sum after
            // rounding: 2.0 becomes 1.0, and a sum near 32,768 is then held to 32,767.
            const double u1 = double(next()) / 4294967296.0;
            const double u2 = double(next()) / 4294967296.0;
            const double v = std::round(u1 - u2 + scale * double(std::clamp(x, -1.0f, 1.0f)));
            expected.push_back(std::int32_t(std::clamp(v, -scale, scale - 1)));
        }
    return expected;
}

// The first sample where `file` differs from `expected`, or their size.
std::size_t firstDifference(const Bytes& file, int bits, const std::vector<std::int32_t>& expected) {
    const auto got = samples(file, bits);
    // A match is reported as the sample count. A wrong length gives 0, which the callers also see
    // as a difference because their expected lists are not empty.
    if (got.size() != expected.size()) return 0;
    for (std::size_t i = 0; i < got.size(); ++i)
        if (got[i] != expected[i]) return i;
    return got.size();
}

TEST(Wav, ALongFileIsTheOneASinglePassWrites) {
    const Bounce3 b = longFile();
    for (const int bits : {16, 24}) {
        // On failure this prints the index of the first wrong sample instead of 1,400,002 values.
        // The 32-bit depth is left out because its samples carry no dither.
        const auto expected = onePass(b, bits);
        EXPECT_EQ(firstDifference(b.wav(44100, bits), bits, expected), expected.size()) << bits << " bits";
    }
}

// A file handed over in pieces, as a long song's stems are written: the same bytes as the whole image at
// every rate and depth, each piece within its bound, and the input given up in order, all of it at the end.
TEST(Wav, PiecesJoinToTheWholeFile) {
    const Bounce3 b = longFile();
    for (const int rate : {44100, 48000, 96000})
        for (const int bits : {16, 24, 32}) {
            std::string joined;
            std::size_t pieces = 0, largest = 0, given = 0;
            bool inOrder = true;
            // The first callback gets the bytes in order, the second the number of input frames
            // given up so far. That number may not fall or pass the input length. It counts input
            // frames at each rate: it must end at 700,001 even when 96,000 Hz writes more than
            // twice as many.
            Bounce3::wavPieces(
                b.left, b.right, rate, bits,
                [&](std::string_view piece) {
                    joined += piece;
                    ++pieces;
                    largest = std::max(largest, piece.size());
                },
                [&](std::size_t frames) {
                    inOrder = inOrder && frames >= given && frames <= b.left.size();
                    given = frames;
                });
            const Bytes whole = b.wav(rate, bits);
            EXPECT_TRUE(joined == whole.view()) << rate << " Hz, " << bits << " bits";  // too long to print
            // The smallest file here has 44 + 4 × 700,001 = 2,800,048 bytes, so a writer that
            // hands over the whole image at once fails.
            EXPECT_GT(pieces, 4u) << rate << " Hz, " << bits << " bits";
            EXPECT_LE(largest, std::size_t{1} << 20) << rate << " Hz, " << bits << " bits";
            EXPECT_TRUE(inOrder) << rate << " Hz, " << bits << " bits";
            EXPECT_EQ(given, b.left.size()) << rate << " Hz, " << bits << " bits";
        }
    std::size_t handed = 0;
    expectInvalid([&] {
        // The right channel is cut to 10 frames. Even the header must wait until the lengths have
        // been compared.
        Bounce3::wavPieces(b.left, std::span<const float>(b.right).first(10), 44100, 24,
                           [&](std::string_view) { ++handed; });
    });
    EXPECT_EQ(handed, 0u) << "nothing of a refused request";
}

// Several files encoded at once from a render's jobs, as its stems are: their pieces go to the render's
// threads, none made for them, and each file is still the one a single pass writes.
TEST(Wav, EncodesInARendersJobsShareTheRendersThreads) {
    const Bounce3 b = longFile();
    const std::vector<std::int32_t> expected[] = {onePass(b, 16), onePass(b, 24)};
    for (const unsigned threads : {1u, 3u, 8u}) {
        RenderCrew crew(4, threads);
        std::vector<Bytes> files(4);
        // Read once the crew exists, so threads started by its constructor are not counted, while
        // one started during run() or wav() would be.
        const int made = threadsMade.load();
        // The vector has its full size beforehand and a job writes just its own element, so no
        // lock is needed. Even jobs encode 16 bits and odd ones 24, which is the order of
        // expected.
        crew.run(files.size(), [&](std::size_t i) { files[i] = b.wav(44100, i % 2 ? 24 : 16); });
        EXPECT_EQ(threadsMade.load(), made) << threads << " threads";
        for (std::size_t i = 0; i < files.size(); ++i) {
            const int bits = i % 2 ? 24 : 16;
            EXPECT_EQ(firstDifference(files[i], bits, expected[i % 2]), expected[i % 2].size())
                << threads << " threads, file " << i;
        }
    }
}

TEST(Wav, DitherKeepsTheMeanOfAConstantBetweenSteps) {
    const auto got = samples(constant(20000, 0.3f, 0.3f).wav(44100, 16), 16);
    double sum = 0;
    std::set<std::int32_t> values;
    for (const auto v : got) {
        sum += v;
        values.insert(v);
    }
    // 0.3 × 32,768 = 9,830.4. Plain rounding would write 9,830 throughout and lose 0.4 of a step;
    // dither spreads the samples over 9,829 to 9,831 so that their mean keeps the fraction.
    EXPECT_NEAR(sum / double(got.size()), 0.3 * 32768, 0.05);
    EXPECT_GE(values.size(), 2u);
    EXPECT_LE(values.size(), 3u);
}

TEST(Wav, EqualRendersGiveIdenticalBytes) {
    const Bounce3 b = tone(30000, 997, 0.7f, 11);
    // Holds only if a call starts the dither from the same seed and carries nothing over from the
    // call before.
    for (const int rate : {44100, 48000, 96000})
        for (const int bits : {16, 24, 32}) EXPECT_TRUE(b.wav(rate, bits).view() == b.wav(rate, bits).view()) << rate << " " << bits;
}

TEST(Wav, RefusesBadRequestsBeforeAllocating) {
    const Bounce3 good = constant(100, 0.1f, 0.1f);
    struct Case {
        const char* name;
        Bounce3 bounce;
        int rate, bits;
    };
    const std::vector<Case> cases = {
        {"22,050 Hz", good, 22050, 16},   {"88,200 Hz", good, 88200, 16}, {"0 Hz", good, 0, 16},
        {"8 bits", good, 44100, 8},       {"0 bits", good, 44100, 0},     {"31 bits", good, 48000, 31},
        {"unequal channels", {std::vector<float>(100), std::vector<float>(99), 0, 0}, 44100, 16},
        {"empty", {}, 44100, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The count spans the whole refused call, so the arguments have to be checked ahead of any
        // work on an output buffer.
        testing::AllocationCounter counter;
        expectInvalid([&] { c.bounce.wav(c.rate, c.bits); });
        EXPECT_EQ(counter.allocations(), 0u);
    }
}

TEST(Wav, AcceptsFifteenMinutesAndNotOneFrameMore) {
    // The limit is 15 × 60 × 44,100 = 39,690,000 frames, and this is one more.
    Bounce3 b = constant(39'690'001, 0.0f, 0.0f);
    b.left[123] = 0.5f;
    {
        testing::AllocationCounter counter;
        expectInvalid([&] { b.wav(44100, 16); });
        EXPECT_EQ(counter.allocations(), 0u);
    }
    // Dropping one frame from the same vectors saves building a second pair of this size.
    b.left.pop_back();
    b.right.pop_back();
    const Bytes w = b.wav(44100, 16);
    EXPECT_EQ(w.size(), 44u + 4u * 39'690'000u);
    EXPECT_EQ(u32(w, 40), 4u * 39'690'000u);
    // Frame 123 starts at byte 44 + 492 = 536. Its left sample scales to 16,384, give or take one
    // step of dither.
    EXPECT_NEAR(std::int16_t(u16(w, 44 + 4 * 123)), 16384, 1);
}

TEST(Wav, ResampledLengthIsRoundedFromTheRatio) {
    struct Case {
        std::size_t n;
        std::uint32_t at48, at96;
    };
    // The ratios are 160/147 and 320/147. Three frames give 3.27, rounded to 3, and 6.53, rounded
    // to 7, so the length at 96,000 Hz is not simply twice the one at 48,000 Hz.
    for (const Case c : {Case{1, 1, 2}, Case{3, 3, 7}, Case{147, 160, 320}, Case{1000, 1088, 2177},
                         Case{44101, 48001, 96002}, Case{70001, 76192, 152383}}) {
        SCOPED_TRACE(c.n);
        const Bounce3 b = constant(c.n, 0.5f, -0.5f);
        for (const auto& [rate, frames] : {std::pair{48000, c.at48}, std::pair{96000, c.at96}}) {
            const Bytes w = b.wav(rate, 32);
            EXPECT_EQ(u32(w, 46), frames) << rate;
            ASSERT_EQ(w.size(), 58u + 8u * frames) << rate;
            if (c.n > 1000) {  // the body of a long render is really there, not left silent
                const auto s = floatSamples(w);
                // Halving before doubling gives an even index, which is a left sample: 48,001
                // frames give 48,000. The middle is far from both ends, where resampling may
                // disturb the level.
                const std::size_t middle = 2 * (frames / 2);
                EXPECT_NEAR(s[middle], 0.5f, 1e-3f);
                EXPECT_NEAR(s[middle + 1], -0.5f, 1e-3f);
            }
        }
    }
}

TEST(Wav, CancellationStopsTheWrite) {
    std::stop_source stop;
    // The stop is requested before the call, so the outcome does not depend on timing. Both rates
    // are tried because 48,000 Hz resamples and 44,100 Hz does not.
    stop.request_stop();
    const Bounce3 b = constant(1000, 0.1f, 0.1f);
    for (const int rate : {44100, 48000}) {
        try {
            b.wav(rate, 16, stop.get_token());
            ADD_FAILURE() << rate;
        } catch (const Failure& e) {
            EXPECT_TRUE(e.isCancelled());
        }
    }
}

// Stride 2 picks one channel out of interleaved samples. The length counts the values read, not
// the span they cover, and must not be zero.
double rms(const float* x, std::size_t n, std::size_t stride) {
    double s = 0;
    for (std::size_t i = 0; i < n; ++i) s += double(x[i * stride]) * x[i * stride];
    return std::sqrt(s / double(n));
}

TEST(Wav, ResampledSineKeepsItsFrequencyAndLevel) {
    // Three seconds leave one on either side of the second that is measured, for the input as for
    // the output.
    const Bounce3 b = tone(3 * 44100, 1000, 0.5f);
    const double inputRms = rms(b.left.data() + 44100, 44100, 1);
    for (const int rate : {48000, 96000}) {
        SCOPED_TRACE(rate);
        const auto s = floatSamples(b.wav(rate, 32));
        // One second from the middle: bins are 1 Hz wide.
        const std::size_t n = std::size_t(rate);
        std::vector<float> window(n);
        for (std::size_t i = 0; i < n; ++i) window[i] = s[2 * (n + i)];
        // 0.05 dB allows a change of about 0.6 percent in level.
        EXPECT_NEAR(20 * std::log10(rms(window.data(), n, 1) / inputRms), 0.0, 0.05);
        auto* spectrum = fftwf_alloc_complex(n / 2 + 1);
        // Real input of n values gives n / 2 + 1 bins. The window may be filled before planning
        // because FFTW_ESTIMATE leaves the arrays alone; FFTW_MEASURE would overwrite them.
        fftwf_plan plan = fftwf_plan_dft_r2c_1d(int(n), window.data(), spectrum, FFTW_ESTIMATE);
        fftwf_execute(plan);
        std::size_t peak = 0;
        float best = 0;
        for (std::size_t k = 0; k <= n / 2; ++k) {
            const float m = std::hypot(spectrum[k][0], spectrum[k][1]);
            if (m > best) best = m, peak = k;
        }
        fftwf_destroy_plan(plan);
        fftwf_free(spectrum);
        // The window holds 1,000 whole cycles, so the sine falls into one bin at both rates.
        EXPECT_EQ(peak, 1000u);
        // The right channel went through the same converter.
        EXPECT_NEAR(20 * std::log10(rms(s.data() + 2 * n + 1, n, 2) / (inputRms * 0.5)), 0.0, 0.05);
    }
}

class WavWithTools : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so the two tests do not share files.
    TempFolder folder;
};

TEST_F(WavWithTools, SoxiAndFfprobeReadEveryRateAndDepth) {
    const Bounce3 b = tone(44100 + 37, 440, 0.5f, 5);
    for (const int rate : {44100, 48000, 96000}) {
        for (const int bits : {16, 24, 32}) {
            SCOPED_TRACE(std::to_string(rate) + " Hz " + std::to_string(bits) + " bits");
            const std::string path = folder.file("t" + std::to_string(rate) + "-" + std::to_string(bits) + ".wav");
            const Bytes w = b.wav(rate, bits);
            writeAll(path, w.view());
            // Adding half the divisor rounds to the nearest frame: 44,137 input frames become
            // 48,040 and 96,081. The product needs 64 bits, since 44,137 × 96,000 is over four
            // thousand million.
            const std::int64_t frames = (std::int64_t(b.left.size()) * rate + 22050) / 44100;

            EXPECT_EQ(mustRun({"soxi", "-r", path}), std::to_string(rate) + "\n");
            EXPECT_EQ(mustRun({"soxi", "-c", path}), "2\n");
            EXPECT_EQ(mustRun({"soxi", "-b", path}), std::to_string(bits) + "\n");
            EXPECT_EQ(mustRun({"soxi", "-s", path}), std::to_string(frames) + "\n");
            EXPECT_EQ(mustRun({"soxi", "-e", path}), bits == 32 ? "Floating Point PCM\n" : "Signed Integer PCM\n");

            const std::string probe = mustRun({"ffprobe", "-v", "error", "-show_entries",
                                               "stream=codec_name,sample_rate,channels,duration_ts", "-of",
                                               "default=noprint_wrappers=1", path});
            const std::string codec = bits == 16 ? "pcm_s16le" : bits == 24 ? "pcm_s24le" : "pcm_f32le";
            EXPECT_EQ(probe, "codec_name=" + codec + "\nsample_rate=" + std::to_string(rate) +
                                 "\nchannels=2\nduration_ts=" + std::to_string(frames) + "\n");
        }
    }
}

TEST_F(WavWithTools, ToolsReadBackWhatWasWritten) {
    // A level of 0.85 plus 0.05 of noise stays inside ±1, so no sample is clamped and the error
    // bound below can hold.
    const Bounce3 b = tone(20000, 523.25, 0.85f, 9);
    for (const int bits : {16, 24, 32}) {
        SCOPED_TRACE(bits);
        const std::string path = folder.file("r" + std::to_string(bits) + ".wav");
        writeAll(path, b.wav(44100, bits).view());
        // sox carries samples as 32-bit integers inside, which rounds small floats, so the float file is
        // read back bit for bit by ffmpeg instead.
        const auto back = floats(bits == 32 ? mustRun({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "f32le", "-"})
                                            : mustRun({"sox", "-D", path, "-t", "f32", "-"}));
        ASSERT_EQ(back.size(), 2 * b.left.size());
        // Dither moves a sample by less than one step and rounding by up to half, hence the bound
        // of 1.5 steps. Sox runs with -D so that it adds no dither of its own.
        const double lsb = bits == 16 ? 0x1p-15 : 0x1p-23;
        for (std::size_t i = 0; i < b.left.size(); ++i) {
            if (bits == 32) {
                ASSERT_EQ(std::bit_cast<std::uint32_t>(back[2 * i]), std::bit_cast<std::uint32_t>(b.left[i])) << i;
                ASSERT_EQ(std::bit_cast<std::uint32_t>(back[2 * i + 1]), std::bit_cast<std::uint32_t>(b.right[i])) << i;
            } else {
                ASSERT_LE(std::fabs(back[2 * i] - b.left[i]), 1.5 * lsb) << i;
                ASSERT_LE(std::fabs(back[2 * i + 1] - b.right[i]), 1.5 * lsb) << i;
            }
        }
    }
}

}  // namespace
}  // namespace quillmar::engine
