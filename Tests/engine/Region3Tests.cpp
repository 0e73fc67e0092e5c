/*
 * Checks how a clip is turned into frame positions and then mixed into stereo buffers. The
 * constructor decodes the audio, works out start, offset, count and end, and throws if nothing is
 * left to play; mix then takes an absolute frame and fills one block. Since the ramp audio encodes
 * its own frame number, expected samples can be worked out by hand. Clip starts are in beats,
 * while offsets, durations and fades are in seconds at 44,100 frames each.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "RenderProjects.h"
#include "core/Failure.h"
#include "document/BeatClock3.h"
#include "engine/Bank3.h"
#include "engine/Region3.h"

using namespace quillmar;
using namespace quillmar::engine;
using namespace quillmar::testing;

namespace {

// As `until`, this places the end of the song beyond reach, so the region ends at start + count.
constexpr std::int64_t none = std::numeric_limits<std::int64_t>::max();

// 120 BPM: a beat is 22,050 frames.
document::BeatClock3 clock120() {
    document::Bar3 bar;
    bar.bpm = bar.endBPM = 120;
    return document::BeatClock3(std::vector<document::Bar3>(4, bar));
}

// Frame k of the audio holds k / 1,000 on the left and −k / 1,000 on the right, so every read is recognisable.
Bytes ramp(std::size_t frames) {
    std::vector<float> l(frames), r(frames);
    for (std::size_t k = 0; k < frames; ++k) {
        l[k] = static_cast<float>(k) / 1000.0f;
        r[k] = -static_cast<float>(k) / 1000.0f;
    }
    return floatWavBytes(44100, {l, r});
}

// The buffers start at zero, so frames the region does not reach read as silence; the tests for
// gaps and ends rely on this.
std::vector<float> render(const Region3& region, std::int64_t from, std::size_t frames, bool right = false) {
    std::vector<float> l(frames, 0.0f), r(frames, 0.0f);
    region.mix(from, l, r);
    return right ? r : l;
}

}  // namespace

TEST(Region3Place, FramesFromBeatsAndSeconds) {
    struct Case {
        double start, offset, duration;
        std::int64_t until;
        std::int64_t wantStart, wantOffset, wantCount, wantEnd;
    };
    // The audio has 4,410 frames (0.1 s).
    const Case cases[] = {
        {0, 0, 0.1, none, 0, 0, 4410, 4410},
        {1, 0, 1, none, 22050, 0, 4410, 26460},            // longer than its audio: the audio's length
        {0.5, 0.05, 1, none, 11025, 2205, 2205, 13230},     // the offset shortens what is left
        {0, 0, 0.05, none, 0, 0, 2205, 2205},               // shorter than the audio
        {1, 0, 0.1, 23000, 22050, 0, 4410, 23000},          // cut at the end of the song
        {0, 0.1 - 1.0 / 44100, 1, none, 0, 4409, 1, 1},    // a single frame left
    };
    const document::BeatClock3 clock = clock120();
    const Bytes audio = ramp(4410);
    for (const Case& c : cases) {
        Bank3 bank;
        document::Clip3 clip = clipOf(audio, c.start, c.duration);
        clip.offset = c.offset;
        clip.fadeIn = 0.01;
        clip.fadeOut = 0.02;
        clip.gain = 0.5;
        // For the third row, beat 0.5 is frame 11,025 and 0.05 s is 2,205 frames. One second is
        // asked for, but 4,410 - 2,205 = 2,205 frames remain, so the end is 13,230.
        const Region3 region(clip, bank, clock, c.until);
        EXPECT_EQ(region.start, c.wantStart) << c.start;
        EXPECT_EQ(region.offset, c.wantOffset) << c.offset;
        // The cut at the end of the song moves only `end`: the row with `until` 23,000 ends there
        // and still counts 4,410 frames.
        EXPECT_EQ(region.count, c.wantCount) << c.duration;
        EXPECT_EQ(region.end, c.wantEnd) << c.until;
        // Fades keep their full length in frames even where the region is shorter, as in the row
        // with a single frame.
        EXPECT_EQ(region.fadeIn, 441);
        EXPECT_EQ(region.fadeOut, 882);
        EXPECT_EQ(region.gain, 0.5f);
    }
}

TEST(Region3Place, NothingLeftToPlayIsRefusedByName) {
    const document::BeatClock3 clock = clock120();
    const Bytes audio = ramp(4410);
    struct Case {
        double offset, duration;
    };
    // At the audio's end, beyond it, and a duration that rounds to no frame.
    for (const Case c : {Case{0.1, 1}, Case{5, 1}, Case{0, 0.00001}}) {
        Bank3 bank;
        document::Clip3 clip = clipOf(audio, 0, c.duration, "人声 1");
        clip.offset = c.offset;
        try {
            Region3(clip, bank, clock, none);
            ADD_FAILURE() << "accepted offset " << c.offset << " duration " << c.duration;
        } catch (const OpusError& e) {
            EXPECT_STREQ(e.what(), "音频片段「人声 1」超出素材时长");
        }
    }
}

TEST(Region3Place, DecodingErrorsPassOn) {
    Bank3 bank;
    const document::Clip3 clip = clipOf(Bytes(std::string("not audio at all")), 0, 1);
    // No mix is called, so the error has to come out of the constructor itself.
    EXPECT_THROW(Region3(clip, bank, clock120(), none), Failure);
}

TEST(Region3Mix, ReadsFromTheOffsetWithGainAcrossBlocks) {
    Bank3 bank;
    document::Clip3 clip = clipOf(ramp(4410), 0, 1);
    clip.offset = 100.0 / 44100;
    clip.gain = 2;
    const document::BeatClock3 clock = clock120();
    Region3 region(clip, bank, clock, none);
    region.start = 1000;  // placed inside a block, so the first block starts part-way
    // `end` is stored, not derived, so moving `start` by hand means moving it too.
    region.end = region.start + region.count;
    const std::vector<float> a = render(region, 0, 2048);
    const std::vector<float> b = render(region, 2048, 2048);
    const std::vector<float> br = render(region, 2048, 2048, true);
    for (std::size_t u = 0; u < 1000; ++u) ASSERT_EQ(a[u], 0.0f) << u;
    // Song frame 1000 plays audio frame 100, which holds 0.1, doubled by the gain. The second
    // block opens with audio frame 100 + 1048, directly after the last one of the first block.
    EXPECT_FLOAT_EQ(a[1000], 2 * 0.1f);
    EXPECT_FLOAT_EQ(a[2047], 2 * (100 + 1047) / 1000.0f);
    EXPECT_FLOAT_EQ(b[0], 2 * (100 + 1048) / 1000.0f);
    EXPECT_FLOAT_EQ(br[0], -2 * (100 + 1048) / 1000.0f);
}

TEST(Region3Mix, StopsAtItsEndAndAtTheCut) {
    Bank3 bank;
    const document::BeatClock3 clock = clock120();
    const Region3 whole(clipOf(ramp(4410), 0, 1), bank, clock, none);
    const Region3 cut(clipOf(ramp(4410), 0, 1), bank, clock, 3000);
    const std::vector<float> a = render(whole, 4096, 2048);
    const std::vector<float> b = render(cut, 2048, 2048);
    // `end` is exclusive: frame 4,409, index 313 here, is the last to sound and index 314 is
    // silent. The cut region likewise ends after index 951.
    EXPECT_NE(a[4409 - 4096], 0.0f);
    for (std::size_t u = 4410 - 4096; u < 2048; ++u) ASSERT_EQ(a[u], 0.0f) << u;
    EXPECT_NE(b[3000 - 2048 - 1], 0.0f);
    for (std::size_t u = 3000 - 2048; u < 2048; ++u) ASSERT_EQ(b[u], 0.0f) << u;
}

TEST(Region3Mix, LinearFadesEndingInZero) {
    Bank3 bank;
    const document::BeatClock3 clock = clock120();
    // With a constant 1.0 as input, the output is the fade factor itself.
    const Bytes ones = floatWavBytes(44100, {constant(4000, 1.0f)});
    document::Clip3 in = clipOf(ones, 0, 1);
    in.fadeIn = 1000.0 / 44100;
    document::Clip3 out = clipOf(ones, 0, 1);
    out.fadeOut = 1;  // longer than the clip: the whole clip fades
    const Region3 fadeIn(in, bank, clock, none);
    const Region3 fadeOut(out, bank, clock, none);
    // The frame numbers below depend on this, so the test stops here if the seconds do not round
    // back to 1,000.
    ASSERT_EQ(fadeIn.fadeIn, 1000);
    std::vector<float> l(4096, 0.0f), r(4096, 0.0f);
    fadeIn.mix(0, l, r);
    EXPECT_EQ(l[0], 0.0f);
    EXPECT_FLOAT_EQ(l[500], 0.5f);
    EXPECT_FLOAT_EQ(l[999], 0.999f);
    EXPECT_EQ(l[1000], 1.0f);
    EXPECT_EQ(r[500], l[500]);  // mono feeds both sides

    std::vector<float> m(4096, 0.0f), n(4096, 0.0f);
    fadeOut.mix(0, m, n);
    // The factor is the number of frames left after this one divided by the full fade length,
    // 44,100. A fade longer than the clip is not squeezed to fit: it starts at about 0.09 and
    // still reaches zero on the last frame.
    EXPECT_FLOAT_EQ(m[0], 3999.0f / 44100);
    EXPECT_EQ(m[3999], 0.0f);
    EXPECT_GT(m[3998], 0.0f);
    for (std::size_t u = 1; u < 4000; ++u) ASSERT_LT(m[u], m[u - 1]) << u;
}
