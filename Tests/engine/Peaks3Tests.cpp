#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/Failure.h"
#include "engine/Peaks3.h"
#include "platform/media/fake/FakeMedia.h"

namespace quillmar::engine {
namespace {

constexpr const char* tooLarge = "录音大小超限";
constexpr const char* badFormat = "请使用 15 分钟内的单声道或立体声音频";
constexpr const char* frameMismatch = "录音帧数不一致";
constexpr const char* badSample = "录音含无效采样";
constexpr const char* noSamples = "没有可用的采样";

// The result only views the string's bytes. A temporary argument lives until the end of the full
// expression, so passing one straight into Peaks3::read works, but storing the span of a temporary
// would leave it dangling.
std::span<const std::uint8_t> span(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// A 16-bit PCM WAV written by hand, so that silence stays exactly 0.
std::string wav16(const std::vector<std::vector<std::int16_t>>& channels, std::uint32_t rate = 44100) {
    // Bytes go out lowest first, the order RIFF uses, independent of the machine running the test.
    auto u32 = [](std::string& s, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [](std::string& s, std::uint16_t v) {
        s.push_back(char(v & 0xFF));
        s.push_back(char(v >> 8));
    };
    const auto count = std::uint16_t(channels.size());
    const auto frames = std::uint32_t(channels[0].size());
    const std::uint32_t bytes = frames * count * 2;
    std::string s = "RIFF";
    // The RIFF size leaves out its own eight-byte prefix: a 44-byte header minus 8 gives 36, plus
    // the sample data.
    u32(s, 36 + bytes);
    s += "WAVEfmt ";
    u32(s, 16);
    u16(s, 1);
    u16(s, count);
    u32(s, rate);
    u32(s, rate * count * 2);
    u16(s, std::uint16_t(count * 2));
    u16(s, 16);
    s += "data";
    u32(s, bytes);
    // Samples are interleaved frame by frame. The first channel sets the frame count, so every
    // other channel needs at least as many samples.
    for (std::uint32_t i = 0; i < frames; ++i)
        for (const auto& c : channels) u16(s, std::uint16_t(c[i]));
    return s;
}

// Only Failure is turned into text; any other exception escapes and fails the test. Cancellation
// gets its own marker, so it can't be mistaken for a message.
std::string failure(const std::function<void()>& f) {
    try {
        f();
    } catch (const Failure& e) {
        return e.isCancelled() ? "(cancelled)" : e.message();
    }
    return "(no failure)";
}

TEST(Peaks3, BucketSizesFollowTheLength) {
    struct Case {
        std::size_t frames;
        std::size_t buckets;
    };
    // Frames per bucket grow by whole numbers to keep at most 65,536 buckets. 65,537 frames need
    // two per bucket, giving 32,769 with the last half full; 131,073 need three, giving 43,691.
    for (auto c : {Case{1, 1}, Case{65'536, 65'536}, Case{65'537, 32'769}, Case{131'072, 65'536},
                   Case{131'073, 43'691}}) {
        SCOPED_TRACE(c.frames);
        std::vector<std::int16_t> silence(c.frames, 0);
        auto peaks = Peaks3::read(span(wav16({silence})));
        EXPECT_EQ(peaks.lo.size(), c.buckets);
        EXPECT_EQ(peaks.hi.size(), c.buckets);
        EXPECT_DOUBLE_EQ(peaks.duration, double(c.frames) / 44100);
        EXPECT_EQ(peaks.lo, std::vector<float>(c.buckets, 0.0f)) << "silence gives zeros";
        EXPECT_EQ(peaks.hi, std::vector<float>(c.buckets, 0.0f));
    }
}

TEST(Peaks3, BucketsHoldTheExtremesOverBothChannels) {
    // 65,538 frames: buckets of two frames; the file's integers arrive as float.
    std::vector<std::int16_t> left(65'538, 0), right(65'538, 0);
    left[5] = 16384;    // bucket 2
    right[4] = -8192;   // bucket 2
    left[65'537] = -32768;  // the last bucket
    right[0] = 100;
    auto peaks = Peaks3::read(span(wav16({left, right}, 48000)));
    ASSERT_EQ(peaks.hi.size(), 32'769u);
    EXPECT_FLOAT_EQ(peaks.hi[2], 0.5f);
    EXPECT_FLOAT_EQ(peaks.lo[2], -0.25f);
    EXPECT_FLOAT_EQ(peaks.lo.back(), -1.0f);
    // The right channel is still 0 in this bucket, so hi stays 0 although the left channel reaches
    // -1.
    EXPECT_EQ(peaks.hi.back(), 0.0f);
    EXPECT_NEAR(peaks.hi[0], 100.0 / 32768, 1e-7);
    EXPECT_EQ(peaks.lo[0], 0.0f) << "one positive sample leaves lo at 0";
    EXPECT_EQ(peaks.lo[1], 0.0f);
    EXPECT_EQ(peaks.hi[1], 0.0f);
}

TEST(Peaks3, RefusesWhatItCannotShow) {
    platform::FakeMedia media;
    auto clip = [](double rate, std::size_t channels, std::size_t frames, float value = 0.1f) {
        platform::FakeClip c;
        c.rate = rate;
        c.planes.assign(channels, std::vector<float>(frames, value));
        c.chunk = 40'000;
        return c;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    platform::FakeClip nanInMiddle = clip(44100, 2, 70'000);
    // The NaN is in the second channel only and beyond the first 40,000 frames, so checking just
    // one channel or just the start would miss it.
    nanInMiddle.planes[1][50'001] = nan;
    platform::FakeClip lying = clip(44100, 1, 200);
    lying.statedFrames = 100;  // yields more frames than it said
    platform::FakeClip empty = clip(44100, 1, 0);
    empty.statedFrames = 10;   // says 10, yields none
    platform::FakeClip unknownLength = clip(44100, 1, 10);
    unknownLength.statedFrames = -1;
    unknownLength.planes.assign(1, {});

    struct Case {
        const char* name;
        platform::FakeClip clip;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"rate too low", clip(999, 1, 10), badFormat},
        {"rate too high", clip(384'001, 1, 10), badFormat},
        {"rate at the limits", clip(1000, 1, 10), nullptr},
        {"high rate", clip(384'000, 2, 10), nullptr},
        {"three channels", clip(44100, 3, 10), badFormat},
        {"over 900.001 s", clip(1000, 1, 900'002), badFormat},
        {"900 s", clip(1000, 1, 900'001), nullptr},
        {"no frames stated", unknownLength, badFormat},
        {"NaN", nanInMiddle, badSample},
        {"infinite", clip(44100, 1, 10, -inf), badSample},
        {"more frames than stated", lying, frameMismatch},
        {"nothing to read", empty, noSamples},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // These bytes are no real audio, only the key under which the fake finds the clip. Case
        // names must therefore stay distinct.
        const std::string bytes = std::string("clip:") + c.name;
        media.add(bytes, c.clip);
        auto result = failure([&] { Peaks3::read(span(bytes), {}, media); });
        EXPECT_EQ(result, c.message ? c.message : "(no failure)");
    }
}

TEST(Peaks3, SizeLimitAndDecoderErrors) {
    platform::FakeMedia media;
    // Empty input is refused with the same message as input one byte over the limit.
    EXPECT_EQ(failure([&] { Peaks3::read({}, {}, media); }), tooLarge);
    std::string huge(Peaks3::maxBytes + 1, 'x');
    EXPECT_EQ(failure([&] { Peaks3::read(span(huge), {}, media); }), tooLarge);
    // Both refusals come before the decoder is opened.
    EXPECT_EQ(media.opens(), 0);

    platform::FakeClip broken;
    broken.planes.assign(1, std::vector<float>(100'000, 0.2f));
    broken.chunk = 32'768;
    broken.readError = Failure("解码失败");
    media.add("broken", broken);
    EXPECT_EQ(failure([&] { Peaks3::read(span(std::string("broken")), {}, media); }), "解码失败");
    try {
        Peaks3::read(span(std::string("unknown")), {}, media);
        ADD_FAILURE();
    } catch (const Failure& f) {
        EXPECT_TRUE(f.isInvalid()) << "the decoder's refusal passes through";
    }
}

TEST(Peaks3, CancellationIsCheckedBeforeReading) {
    platform::FakeMedia media;
    platform::FakeClip c;
    c.planes.assign(1, std::vector<float>(10, 0.5f));
    media.add("c", c);
    std::stop_source stop;
    stop.request_stop();
    // The stop is requested before the call, so even a ten-frame clip must end as cancelled. The
    // same clip then reads normally with an empty token, one frame per bucket.
    EXPECT_EQ(failure([&] { Peaks3::read(span(std::string("c")), stop.get_token(), media); }), "(cancelled)");
    auto peaks = Peaks3::read(span(std::string("c")), {}, media);
    EXPECT_EQ(peaks.hi, std::vector<float>(10, 0.5f));
}

}  // namespace
}  // namespace quillmar::engine
