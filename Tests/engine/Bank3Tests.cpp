/*
 * Checks how a bank turns audio bytes into samples at the render rate, shares results between
 * loads and charges their size to a byte budget. Real WAV files made by sox exercise the actual
 * reader and resampler, while fake clips let a test misstate a length, plant a bad sample or fail
 * mid-read. Most tests load once or more, then read `remaining()` and `cached()`, because a
 * refused load must leave both as they were. The arithmetic rests on 4 bytes per stored sample,
 * with a mono clip stored once.
 */
#include "engine/Bank3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stop_token>
#include <string>
#include <vector>

#include "core/Failure.h"
#include "platform/media/fake/FakeMedia.h"
#include "support/Tools.h"

namespace quillmar::engine {
namespace {

using platform::FakeClip;
using platform::FakeMedia;

// Runs `load` and returns the message of the failure it throws, or "" when it loads.
std::string refusal(const std::function<void()>& load) {
    // Only `Failure` is turned into text; another exception type escapes to GoogleTest and fails
    // the test.
    try {
        load();
    } catch (const Failure& failure) {
        // The two kinds are asked about before the message, and the angle brackets keep their
        // markers distinct from a user-facing text.
        if (failure.isInvalid()) return "<invalid>";
        if (failure.isCancelled()) return "<cancelled>";
        return failure.message();
    }
    return "";
}

// A sox-made WAV file read back as bytes.
class SoxFiles {
public:
    // sox -n <format> <file> <effects>: the file made from nothing by the effects.
    Bytes make(const std::string& name, const std::vector<std::string>& format,
               const std::vector<std::string>& effects) {
        // Order matters to sox: `-n` stands for the input, options placed before the file name
        // describe the output, and effects must come last.
        std::vector<std::string> argv{"sox", "-n"};
        argv.insert(argv.end(), format.begin(), format.end());
        argv.push_back(folder_.file(name));
        argv.insert(argv.end(), effects.begin(), effects.end());
        testing::mustRun(argv);
        return Bytes(testing::readAll(folder_.file(name)));
    }
    // `seconds` of a 440 Hz sine at `rate` with `channels` channels.
    Bytes sine(const std::string& name, const std::string& seconds, const std::string& rate = "44100",
               const std::string& channels = "1") {
        // The duration stays a string all the way to sox, so a value such as 12.001 is not rounded
        // on the way.
        return make(name, {"-r", rate, "-c", channels, "-b", "16"}, {"synth", seconds, "sine", "440"});
    }

private:
    // All files made by one object land in this folder, so each needs its own name or it replaces
    // the earlier one.
    testing::TempFolder folder_;
};

// The default rate equals the render rate, so frame counts pass through unchanged and the budget
// checks can be exact.
FakeClip clip(std::size_t frames, float value = 0.25f, int channels = 1, double rate = 44100) {
    FakeClip c;
    c.rate = rate;
    c.planes.assign(static_cast<std::size_t>(channels), std::vector<float>(frames, value));
    return c;
}

TEST(Bank3Load, RefusesFilesThatAreNotUsableAudio) {
    SoxFiles sox;
    struct Case {
        const char* what;
        Bytes bytes;
        int seconds;
        std::string message;
    };
    // At 44,100 Hz, 12.002 s is 529,288 frames: 88 more than the 529,200 of 12 s, and so beyond
    // the 64 frames of tolerance.
    const std::vector<Case> cases{
        {"three channels", sox.sine("three.wav", "0.1", "44100", "3"), 900, "请使用有效的单声道或立体声音频"},
        {"500 Hz", sox.sine("low.wav", "0.5", "500"), 900, "请使用有效的单声道或立体声音频"},
        {"no frames", sox.make("empty.wav", {"-r", "44100", "-c", "1", "-b", "16"}, {"trim", "0", "0"}), 900,
         "请使用有效的单声道或立体声音频"},
        {"12.002 s under 12 s", sox.sine("long.wav", "12.002"), 12, "音频时长超出 12 秒"},
        {"2 s under 1 s", sox.sine("two.wav", "2"), 1, "音频时长超出 1 秒"},
    };
    // A new bank per case means its full budget and empty cache can be checked without traces of
    // the previous case.
    for (const Case& c : cases) {
        Bank3 bank;
        EXPECT_EQ(refusal([&] { bank.load(c.bytes, c.seconds); }), c.message) << c.what;
        EXPECT_EQ(bank.remaining(), Bank3::budget) << c.what;
        EXPECT_EQ(bank.cached(), 0u) << c.what;
    }
    // Not audio at all, or cut short: the reader's own refusal passes on, and nothing changes.
    const Bytes whole = sox.sine("whole.wav", "1");
    // Half the bytes keep the WAV header, which still announces the whole second, while the
    // samples stop early.
    const Bytes truncated(whole.view().substr(0, whole.size() / 2));
    Bank3 bank;
    EXPECT_THROW(bank.load(truncated, 900), Failure);
    EXPECT_THROW(bank.load(Bytes(std::string("definitely not a sound file, just text")), 900), Failure);
    EXPECT_THROW(bank.load(Bytes(), 900), Failure);
    EXPECT_EQ(bank.remaining(), Bank3::budget);
    EXPECT_EQ(bank.cached(), 0u);
}

TEST(Bank3Load, TwelvePointZeroZeroOneSecondsFitTheTwelveSecondLimitEveryTime) {
    SoxFiles sox;
    const Bytes response = sox.sine("ir.wav", "12.001");
    Bank3 bank;
    const PCM3 first = bank.load(response, 12);
    // 12.001 s is 529,244 frames, 44 over the limit but within the tolerance. The upper bound is
    // the most a 12-second load may hold, 529,264.
    EXPECT_GE(first.frames(), 529'244u - 64);
    EXPECT_LE(first.frames(), 529'200u + 64);
    // The same response on the second return is a cache hit and must be accepted as well.
    const PCM3 second = bank.load(response, 12);
    EXPECT_TRUE(second.l.shares(first.l));
}

TEST(Bank3Load, ResamplesMonoToTheRenderRateAndSharesTheChannel) {
    SoxFiles sox;
    const Bytes audio = sox.sine("mono48.wav", "1", "48000");
    Bank3 bank;
    const PCM3 pcm = bank.load(audio, 900);
    EXPECT_EQ(pcm.channels, 1);
    EXPECT_NEAR(static_cast<double>(pcm.frames()), 44100, 64);
    // Both sides of a mono clip point at one buffer, which is why the next check charges 4 bytes a
    // frame and not 8.
    EXPECT_TRUE(pcm.r.shares(pcm.l));
    EXPECT_EQ(bank.remaining(), Bank3::budget - static_cast<std::int64_t>(pcm.frames()) * 4);
    // Still a 440 Hz tone after conversion: count upward zero crossings over the middle 0.5 s.
    int crossings = 0;
    // Starting a quarter second in keeps the resampler's edges out of the count; 22,050 frames are
    // half a second, so 440 Hz gives 220 crossings.
    for (std::size_t i = 11025; i < 33075; ++i)
        if (pcm.l[i - 1] < 0 && pcm.l[i] >= 0) ++crossings;
    EXPECT_NEAR(crossings, 220, 1);
    double peak = 0;
    for (const float x : pcm.l) peak = std::max(peak, std::fabs(static_cast<double>(x)));
    EXPECT_NEAR(peak, 1.0, 0.02);
}

TEST(Bank3Load, KeepsStereoChannelsApartAtTheRenderRate) {
    SoxFiles sox;
    // Left a full-scale sine, right the same at a quarter of the level.
    const Bytes audio = sox.make("stereo.wav", {"-r", "44100", "-c", "2", "-b", "16"},
                                 {"synth", "0.5", "sine", "440", "remix", "1", "1v0.25"});
    Bank3 bank;
    const PCM3 pcm = bank.load(audio, 900);
    EXPECT_EQ(pcm.channels, 2);
    // No rate conversion happens here, so the length must be exact, unlike the 48 kHz case.
    ASSERT_EQ(pcm.frames(), 22050u);
    ASSERT_EQ(pcm.r.size(), 22050u);
    EXPECT_FALSE(pcm.r.shares(pcm.l));
    // The tolerance leaves room for 16-bit rounding, where one step is about 3e-5.
    for (std::size_t i = 0; i < pcm.frames(); i += 997) EXPECT_NEAR(pcm.r[i], pcm.l[i] * 0.25f, 2e-4f) << i;
    EXPECT_EQ(bank.remaining(), Bank3::budget - 22050 * 2 * 4);
}

TEST(Bank3Cache, SameContentDecodesOnceAndCostsOnce) {
    FakeMedia media;
    media.add("A", clip(1000));
    media.add("B", clip(500, 0.5f, 2));
    // The empty braces give a stop token that can never ask for a stop.
    Bank3 bank({}, media);
    const PCM3 a = bank.load(Bytes(std::string("A")), 900);
    const PCM3 again = bank.load(Bytes(std::string("A")), 900);  // another buffer, same bytes
    EXPECT_TRUE(again.l.shares(a.l));
    // The opens count shows that the second load did not go back to the decoder; shared samples
    // alone would not prove that.
    EXPECT_EQ(media.opens(), 1);
    EXPECT_EQ(bank.remaining(), Bank3::budget - 1000 * 4);
    const PCM3 b = bank.load(Bytes(std::string("B")), 900);
    EXPECT_EQ(b.channels, 2);
    EXPECT_EQ(media.opens(), 2);
    EXPECT_EQ(bank.cached(), 2u);
    EXPECT_EQ(bank.remaining(), Bank3::budget - 1000 * 4 - 500 * 2 * 4);
}

// The limit belongs to the call, not to the cached entry: audio accepted under 900 s must be
// measured again when asked for under 12 s. The refusal on a hit has its own message and neither
// drops the entry nor refunds its cost.
TEST(Bank3Cache, AClipTooLongForAnImpulseResponseIsRefusedOnTheHit) {
    SoxFiles sox;
    const Bytes twenty = sox.sine("twenty.wav", "20");
    const Bytes overLimit = sox.sine("over.wav", "12.002");
    Bank3 bank;
    bank.load(twenty, 900);
    bank.load(overLimit, 900);
    const std::int64_t before = bank.remaining();
    EXPECT_EQ(refusal([&] { bank.load(twenty, 12); }), "脉冲响应请限制在 12 秒内");
    EXPECT_EQ(refusal([&] { bank.load(overLimit, 12); }), "脉冲响应请限制在 12 秒内");
    EXPECT_EQ(bank.remaining(), before);
    EXPECT_EQ(bank.cached(), 2u);
    // Still there for clips.
    EXPECT_NO_THROW(bank.load(twenty, 900));
}

TEST(Bank3Budget, EstimateAndDecodedSizeAreBoundedAndAFailureCostsNothing) {
    FakeMedia media;
    media.add("one", clip(44100, 0.1f, 2));
    media.add("two", clip(44100, 0.2f, 2));
    media.add("three", clip(44100, 0.3f, 2));
    FakeClip liar = clip(44100);  // says 100 frames, holds a second
    liar.statedFrames = 100;
    media.add("liar", liar);

    // The third argument replaces the default budget with one that holds two of these clips: each
    // costs 44,100 × 2 × 4 = 352,800 bytes.
    Bank3 bank({}, media, 800'000);
    bank.load(Bytes(std::string("one")), 900);
    EXPECT_EQ(bank.remaining(), 800'000 - 352'800);
    // 352,800 more bytes by its stated length: refused before decoding.
    EXPECT_EQ(refusal([&] { bank.load(Bytes(std::string("two")), 900); }), "");
    // 94,400 bytes are left, too few for the third clip.
    EXPECT_EQ(bank.remaining(), 800'000 - 2 * 352'800);
    const int opens = media.opens();
    EXPECT_EQ(refusal([&] { bank.load(Bytes(std::string("three")), 900); }), "音频解码内存不足，请缩短素材");
    // The refused clip is still opened once, since its stated length has to be read before its
    // cost can be estimated.
    EXPECT_EQ(media.opens(), opens + 1);
    // Its stated 400 bytes fit; the second it really holds does not.
    EXPECT_EQ(refusal([&] { bank.load(Bytes(std::string("liar")), 900); }), "解码后的音频超出工程限制");
    // The liar's real 44,100 mono frames need 176,400 bytes against 94,400 left, so the size is
    // checked again on what was decoded, and nothing stays charged.
    EXPECT_EQ(bank.remaining(), 800'000 - 2 * 352'800);
    EXPECT_EQ(bank.cached(), 2u);
}

TEST(Bank3Load, DecodedLengthMayExceedTheLimitBy64Frames) {
    struct Case {
        std::size_t frames;
        std::string message;
    };
    const std::vector<Case> cases{
        {44100 + 64, ""},
        {44100 + 65, "解码后的音频超出工程限制"},
        {44100 * 5, "解码后的音频超出工程限制"},
    };
    for (const Case& c : cases) {
        FakeMedia media;
        FakeClip longer = clip(c.frames);
        // The stated length passes the one-second limit, so only the count of decoded frames can
        // cause a refusal: 44,164 load, 44,165 do not.
        longer.statedFrames = 44100;  // the file claims exactly one second
        media.add("x", longer);
        Bank3 bank({}, media);
        EXPECT_EQ(refusal([&] { bank.load(Bytes(std::string("x")), 1); }), c.message) << c.frames;
        EXPECT_EQ(bank.cached(), c.message.empty() ? 1u : 0u);
    }
}

// Both ends of the range are included. NaN needs its own case because it compares false with any
// bound, so a plain "greater than 64" test would let it through.
TEST(Bank3Load, SamplesMustBeFiniteAndWithinSixtyFour) {
    struct Case {
        const char* what;
        float value;
        bool loads;
    };
    const std::vector<Case> cases{
        {"64", 64.0f, true},
        {"-64", -64.0f, true},
        {"64.01", 64.01f, false},
        {"NaN", std::numeric_limits<float>::quiet_NaN(), false},
        {"infinity", -std::numeric_limits<float>::infinity(), false},
    };
    for (const Case& c : cases) {
        FakeMedia media;
        FakeClip odd = clip(3000, 0.1f, 2);
        // One bad sample among 6,000 must be enough, so a check that looked only at the left
        // channel or the start would fail here.
        odd.planes[1][2500] = c.value;  // in the second chunk, on the right channel
        media.add("x", odd);
        Bank3 bank({}, media);
        EXPECT_EQ(refusal([&] { bank.load(Bytes(std::string("x")), 900); }), c.loads ? "" : "<invalid>") << c.what;
        EXPECT_EQ(bank.remaining(), c.loads ? Bank3::budget - 3000 * 2 * 4 : Bank3::budget) << c.what;
    }
}

TEST(Bank3Load, NothingDecodedReadErrorsAndCancellation) {
    FakeMedia media;
    FakeClip hollow;  // says it has frames, delivers none
    // One channel with no samples: the stated 1,000 frames get it past the length checks, and the
    // empty result must then be refused.
    hollow.planes.assign(1, {});
    hollow.statedFrames = 1000;
    media.add("hollow", hollow);
    FakeClip broken = clip(5000);
    // The error raised while reading must reach the caller with its message unchanged.
    broken.readError = Failure("decoder broke");
    media.add("broken", broken);
    media.add("fine", clip(5000));

    Bank3 bank({}, media);
    EXPECT_EQ(refusal([&] { bank.load(Bytes(std::string("hollow")), 900); }), "<invalid>");
    EXPECT_EQ(refusal([&] { bank.load(Bytes(std::string("broken")), 900); }), "decoder broke");
    EXPECT_EQ(bank.cached(), 0u);
    EXPECT_EQ(bank.remaining(), Bank3::budget);

    std::stop_source stop;
    // The stop is requested before the load starts, so the outcome does not depend on timing.
    stop.request_stop();
    Bank3 cancelled(stop.get_token(), media);
    EXPECT_EQ(refusal([&] { cancelled.load(Bytes(std::string("fine")), 900); }), "<cancelled>");
    EXPECT_EQ(cancelled.cached(), 0u);
    EXPECT_EQ(cancelled.remaining(), Bank3::budget);
}

}  // namespace
}  // namespace quillmar::engine
