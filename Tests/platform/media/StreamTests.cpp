/*
 * Tests streaming, decoding and resampling against FakeMedia, so sample values, stated lengths and
 * errors are set by the test instead of by real files. A test registers a source under a name,
 * opens it through key, and collects the planes that stream passes to its callback; decode takes
 * the same key and does the opening itself. Refusals and cancellation arrive as Failure, and
 * expectKind checks their kind. The last two tests use Resampler directly, without any media.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/Failure.h"
#include "platform/media/Media.h"
#include "platform/media/fake/FakeMedia.h"

namespace quillmar::platform {
namespace {

// The span only borrows the string's bytes. With a literal argument the string is a temporary that
// dies at the end of the full expression, so the result may be passed to a call but not kept in a
// variable.
std::span<const std::uint8_t> key(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::vector<float> sine(std::size_t n, double hz, double rate, float level) {
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = level * float(std::sin(2 * std::numbers::pi * hz * double(i) / rate));
    return v;
}

// Returning normally counts as a test failure, though not a fatal one, so the caller's loop
// carries on. Exceptions other than Failure pass through.
template <class F>
void expectKind(F&& f, Failure::Kind kind) {
    try {
        f();
        ADD_FAILURE() << "no failure";
    } catch (const Failure& e) {
        EXPECT_EQ(e.kind(), kind) << e.message();
    }
}

TEST(Stream, MonoIsTheEqualWeightMeanOfAllChannels) {
    FakeMedia fake;
    const std::vector<float> a = {1, 0.5f, -1, 0.3f}, b = {0, 0.5f, 1, 0.6f}, c = {0.5f, -1, 0, 0.9f};
    fake.add("three", {.rate = 1000, .planes = {a, b, c}, .chunk = 3});
    const auto reader = fake.open(key("three"));
    std::vector<float> got;
    StreamOptions options;
    options.mix = Mix::mono;
    stream(*reader, options, [&](std::span<const float* const> planes, std::size_t n) {
        // A fatal assertion leaves only this callback, not the test; the size check after the
        // stream then catches the missing samples.
        ASSERT_EQ(planes.size(), 1u);
        got.insert(got.end(), planes[0], planes[0] + n);
    });
    ASSERT_EQ(got.size(), 4u);
    // The fourth frame, for example, is (0.3 + 0.6 + 0.9) / 3 = 0.6.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(got[i], (a[i] + b[i] + c[i]) / 3) << i;
}

TEST(Stream, KeepsChannelsAndBlockLimitsAtTheFilesRate) {
    FakeMedia fake;
    const auto l = sine(10000, 100, 8000, 0.5f), r = sine(10000, 300, 8000, 0.5f);
    // Neither 777 nor the block limit of 1024 divides 10000, so block edges fall at uneven places
    // and the last piece is short.
    fake.add("st", {.rate = 8000, .planes = {l, r}, .chunk = 777});
    const auto reader = fake.open(key("st"));
    StreamOptions options;
    options.block = 1024;
    std::vector<float> gl, gr;
    const std::int64_t frames = stream(*reader, options, [&](std::span<const float* const> planes, std::size_t n) {
        ASSERT_EQ(planes.size(), 2u);
        EXPECT_LE(n, 1024u);
        gl.insert(gl.end(), planes[0], planes[0] + n);
        gr.insert(gr.end(), planes[1], planes[1] + n);
    });
    // The return value counts frames, not samples: 10000 for two channels of 10000 each. With no
    // rate set, the samples must come through unchanged.
    EXPECT_EQ(frames, 10000);
    EXPECT_EQ(gl, l);
    EXPECT_EQ(gr, r);
}

TEST(Stream, StopsOnceTheDecodedInputPassesTheLimitWhateverTheFileStated) {
    // A compressed file only estimates its length; this one claims one second and holds more.
    FakeMedia fake;
    const double rate = 1000;
    // At 1000 Hz the limit lies at 616.1 seconds: 616100 frames pass and a single frame more is
    // refused. The stated 1000 frames are far below it, so only counting the decoded frames can
    // find the excess.
    for (const std::size_t frames : {std::size_t(616'100), std::size_t(616'101)}) {
        const std::string name = "long" + std::to_string(frames);
        fake.add(name, {.rate = rate, .planes = {std::vector<float>(frames, 0.1f)}, .statedFrames = 1000,
                        .estimated = true, .chunk = 4096});
        if (frames == 616'100) {
            EXPECT_EQ(decode(key(name), rate, {}, fake).size(), frames);
        } else {
            expectKind([&] { decode(key(name), rate, {}, fake); }, Failure::Kind::invalid);
        }
    }
}

TEST(Stream, StatedLengthIsCheckedBeforeDecoding) {
    FakeMedia fake;
    struct Case {
        std::int64_t stated;
        bool accepted;
    };
    // Zero is refused as well as one frame past the limit, while the limit itself is accepted.
    for (const Case c : {Case{0, false}, Case{616'100, true}, Case{616'101, false}}) {
        SCOPED_TRACE(c.stated);
        const std::string name = "stated" + std::to_string(c.stated);
        // A read error proves that a refusal came before any sample was read.
        fake.add(name, {.rate = 1000, .planes = {std::vector<float>(10, 0.1f)}, .statedFrames = c.stated,
                        .chunk = 5, .readError = Failure("read")});
        try {
            decode(key(name), 1000, {}, fake);
            ADD_FAILURE() << "decoded";
        } catch (const Failure& e) {
            // Both outcomes are failures, told apart by kind. With 616100 stated, decoding starts
            // and meets the read error, which is not invalid; with 0 or 616101 the length check
            // must answer first with an invalid failure.
            EXPECT_EQ(e.isInvalid(), !c.accepted) << e.message();
        }
    }
}

TEST(Stream, ReaderErrorsPassOnWithTheirText) {
    FakeMedia fake;
    fake.add("open", {.planes = {{0.1f}}, .openError = Failure("cannot open")});
    fake.add("read", {.planes = {std::vector<float>(100, 0.1f)}, .chunk = 10, .readError = Failure("broken")});
    for (const auto& [name, text] : {std::pair{"open", "cannot open"}, std::pair{"read", "broken"}}) {
        try {
            decode(key(name), 44100, {}, fake);
            ADD_FAILURE() << name;
        } catch (const Failure& e) {
            EXPECT_EQ(e.message(), text);
        }
    }
    // A name that was never added must be refused as invalid input.
    expectKind([&] { decode(key("unknown"), 44100, {}, fake); }, Failure::Kind::invalid);
}

TEST(Stream, CancellationStopsBetweenBlocks) {
    FakeMedia fake;
    fake.add("c", {.rate = 44100, .planes = {std::vector<float>(100000, 0.1f)}, .chunk = 8192});
    // A stop requested before the call must end decode with a cancelled failure, not with an empty
    // or partial result.
    std::stop_source before;
    before.request_stop();
    expectKind([&] { decode(key("c"), 48000, before.get_token(), fake); }, Failure::Kind::cancelled);

    std::stop_source during;
    const auto reader = fake.open(key("c"));
    StreamOptions options;
    options.stop = during.get_token();
    int blocks = 0;
    expectKind(
        [&] {
            stream(*reader, options, [&](std::span<const float* const>, std::size_t) {
                ++blocks;
                // The stop arrives while the first block is being delivered. That block completes,
                // and the count of 1 below shows the token is looked at again before a second one
                // goes out.
                during.request_stop();
            });
        },
        Failure::Kind::cancelled);
    EXPECT_EQ(blocks, 1);
}

TEST(Stream, RateChangeKeepsLengthAndLevel) {
    // A 1 kHz tone through the stream's resampler at both qualities: the length follows the ratio and the
    // level of the settled part stays put.
    FakeMedia fake;
    const auto tone = sine(44100, 1000, 44100, 0.5f);
    fake.add("tone", {.rate = 44100, .planes = {tone, tone}, .chunk = 5000});
    for (const Quality q : {Quality::high, Quality::veryHigh}) {
        for (const double to : {22050.0, 48000.0, 96000.0}) {
            SCOPED_TRACE(to);
            // Each combination opens its own reader, so every pass starts at the first frame.
            const auto reader = fake.open(key("tone"));
            StreamOptions options;
            options.rate = to;
            options.quality = q;
            std::vector<float> l, r;
            stream(*reader, options, [&](std::span<const float* const> planes, std::size_t n) {
                l.insert(l.end(), planes[0], planes[0] + n);
                r.insert(r.end(), planes[1], planes[1] + n);
            });
            // The source lasts exactly one second, so the expected length equals the target rate:
            // 22050 frames at 22050 Hz, give or take 2.
            EXPECT_NEAR(double(l.size()), to, 2.0);
            // Both channels carry the same tone and must stay identical to the last bit.
            EXPECT_EQ(l, r);
            double sum = 0;
            // Only the middle half is measured, away from the resampler's start and end. It spans
            // about half a second, or 500 periods, and a sine of amplitude 0.5 has an RMS of 0.5 /
            // sqrt(2), about 0.354.
            const std::size_t from = l.size() / 4, until = 3 * l.size() / 4;
            for (std::size_t i = from; i < until; ++i) sum += double(l[i]) * l[i];
            EXPECT_NEAR(std::sqrt(sum / double(until - from)), 0.5 / std::sqrt(2.0), 1e-3);
        }
    }
}

TEST(Resampler, RefusesRatesItCannotTake) {
    // NaN needs its own case because each ordered comparison with it is false, so a test such as
    // rate <= 0 would let it through.
    for (const auto& [from, to, channels] : {std::tuple{0.0, 48000.0, 2}, std::tuple{44100.0, -1.0, 2},
                                             std::tuple{44100.0, std::nan(""), 1}, std::tuple{44100.0, 48000.0, 0}}) {
        EXPECT_THROW(Resampler(from, to, channels, Quality::high), Failure);
    }
}

// soxr itself hangs (44.1 kHz to 1e-5 Hz) or crashes (to 1e15 Hz) at extreme ratios; those are refused up
// front, while a header's 1 Hz or 2^31 − 1 Hz still converts to 44.1 kHz.
TEST(Resampler, TakesRatiosUpTo65536EitherWayAndRefusesBeyond) {
    struct Case {
        double from, to;
        bool taken;
    };
    // The bound is inclusive: a ratio of exactly 65536 is taken in both directions and 1.001 times
    // that is refused. 2147483647 to 44100 is a ratio of about 48696 and so fits.
    for (const Case c : {Case{44100, 44100.0 * 65536, true}, Case{65536, 1, true}, Case{2147483647.0, 44100, true},
                         Case{1, 44100, true}, Case{44100, 44100.0 * 65536 * 1.001, false},
                         Case{65536 * 1.001, 1, false}, Case{44100, 1e-5, false}, Case{44100, 1e15, false},
                         Case{44100, 1e300, false}, Case{1e-300, 44100, false}}) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        for (const Quality q : {Quality::high, Quality::veryHigh}) {
            if (c.taken) {
                Resampler r(c.from, c.to, 1, q);
                const std::vector<float> in(64, 0.25f);
                // At the largest upward ratio 64 input frames would make 4194304 output frames,
                // far more than this buffer holds; at 65536 to 1 they make less than one. That is
                // why the check asks only for some input to be used, not for a given output.
                std::vector<float> out(8192);
                const float* const inPlanes[1] = {in.data()};
                float* const outPlanes[1] = {out.data()};
                std::size_t used = 0;
                r.process(inPlanes, in.size(), used, outPlanes, out.size());
                EXPECT_GT(used, 0u);
            } else {
                // The constructor itself must refuse, before any samples are processed.
                expectKind([&] { Resampler(c.from, c.to, 1, q); }, Failure::Kind::invalid);
            }
        }
    }
}

}  // namespace
}  // namespace quillmar::platform
