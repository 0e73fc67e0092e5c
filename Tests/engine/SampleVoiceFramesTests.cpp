// The block renderer of SampleVoice splits a note into attack, body and release ranges and takes
// shortcuts for steady speeds and the vibrato; these tests hold it to a frame-by-frame evaluation of the
// voice's formulas, bit for bit, across those boundaries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <span>
#include <vector>

#include "engine/SampleVoice.h"

namespace quillmar::engine {
namespace {

// The voice's frame loop written out plainly, one frame at a time.
bool reference(SampleVoice& v, std::span<float> left, std::span<float> send, std::int64_t from, std::int64_t start,
               std::int64_t stop, float space, std::span<float> right, float pan, double speedScale,
               double speedStep) {
    // Buffers may differ in length, so the shortest non-empty one sets the frame count. An empty
    // right or send span means that output is absent and must not shorten the block to zero.
    std::size_t size = left.size();
    if (!send.empty()) size = std::min(size, send.size());
    if (!right.empty()) size = std::min(size, right.size());
    const auto frames = static_cast<std::int64_t>(size);
    // For a block that lies before the note, first exceeds end and the loop does not run. With
    // from 0, start 300 and 64 frames, first is 300 and end is 64, and the result is still true
    // because the release lies ahead.
    const std::int64_t first = std::max<std::int64_t>(0, start - from);
    const std::int64_t end = std::min(stop + v.release - from, frames);
    const float leftGain = right.empty() ? 1.0f : std::sqrt(1.0f - pan);
    const float rightGain = std::sqrt(1.0f + pan);
    const std::int16_t* data = v.samples + v.region.start;
    const bool loops = v.region.loopEnd >= 1;
    const double loopEnd = static_cast<double>(v.region.loopEnd);
    const double loopStart = static_cast<double>(v.region.loopStart);
    const double loopLength = loopEnd - loopStart;
    const double last = static_cast<double>(v.region.count - 1);
    const bool resonates = v.vibrato > 0 || v.buzz > 0;
    for (std::int64_t i = first; i < end; ++i) {
        // One subtraction covers a step shorter than the loop; longer steps need the remainder.
        // With a loop from 9,000 to 30,000, phase 56,600 drops to 35,600, which is still past the
        // end, so fmod leaves 5,600 and the phase becomes 14,600.
        if (loops && v.phase >= loopEnd) {
            v.phase -= loopLength;
            if (v.phase >= loopEnd) v.phase = loopStart + std::fmod(v.phase - loopStart, loopLength);
        }
        // Written as a negation so that a NaN phase ends the voice as well as a negative one; it
        // must come before the cast to an index.
        if (!(v.phase >= 0)) return false;
        if (!loops && v.phase >= last) return false;
        const auto k = static_cast<std::int64_t>(v.phase);
        const float a = data[k];
        const float b = loops && k + 1 == v.region.loopEnd ? data[v.region.loopStart] : data[k + 1];
        // The ramp counts from the first frame rendered in this block, not from the block's first
        // frame, so a note starting mid-block begins at exactly speedScale.
        double step = (speedScale + speedStep * static_cast<double>(i - first)) * v.speed;
        const std::int64_t age = from + i - start;
        const double ageFrames = static_cast<double>(age);
        // At age 0 the factor is 1 - 0.014 = 0.986. The dip has gone by age 2,800, while the sine
        // reaches its full depth at age 13,000.
        if (v.vibrato > 0)
            step *= 1 + std::sin(ageFrames * 0.00076) * std::min(ageFrames / 13000, 1.0) * v.vibrato -
                    0.014 * std::max(0.0, 1 - ageFrames / 2800);
        // Interpolation needs the position before the step, while v.phase already moves on to the
        // next frame.
        const double position = v.phase;
        v.phase += step;
        const float x = a + (b - a) * static_cast<float>(position - static_cast<double>(k));
        v.lp += v.filter * (x - v.lp);
        float y = v.lp;
        if (resonates) {
            // The order matters: state2 is updated from the state1 just computed, and swapping the
            // lines would change the bits.
            v.state1 += v.body * v.state2;
            v.state2 += v.body * (y - v.state1 - 0.32f * v.state2);
            y += (v.buzz + 0.1f) * v.state2;
        }
        // A release of 0 divides a positive number by zero, and the minimum turns that infinity
        // into 1. A negative release gives a negative r, which squaring makes positive again.
        const float r =
            std::min(static_cast<float>(stop + v.release - from - i) / static_cast<float>(v.release), 1.0f);
        // std::min returns its first argument when the comparison fails, so a NaN attack passes
        // through to the output. Swapping the arguments would give 1 instead.
        const float g = std::min(v.attack * static_cast<float>(age), 1.0f);
        const float out = r * r * y * v.scale * v.envelope * g;
        v.envelope *= v.decay;
        left[static_cast<std::size_t>(i)] += out * leftGain;
        if (!right.empty()) right[static_cast<std::size_t>(i)] += out * rightGain;
        if (!send.empty()) send[static_cast<std::size_t>(i)] += out * space;
    }
    return from + end < stop + v.release && v.envelope > 0.00001f;
}

// Comparing bytes lets a NaN match an identical NaN, which the nanAttack case needs, and tells 0
// from -0, which == would not.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct Case {
    const char* name;
    bool loop = true;
    double vibrato = 0;
    float buzz = 0;
    float attack = 1.0f / 36;
    std::int64_t release = 5700;
    std::int64_t start = 300, stop = 20'000;
    std::int64_t frames = 40'000;
    bool stereo = true;
    float space = 0;  // a send buffer when not 0
    double speedScale = 1, speedStep = 0;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class SampleVoiceFrames : public ::testing::TestWithParam<Case> {};

TEST_P(SampleVoiceFrames, MatchesTheFrameByFrameFormulas) {
    const Case& c = GetParam();
    std::vector<std::int16_t> data(50'000);
    std::uint32_t seed = 99;
    // A fixed seed gives the same noise on each run. Noise makes a read from a wrong index show up
    // in the output.
    for (auto& s : data) {
        seed = seed * 1664525u + 1013904223u;
        s = static_cast<std::int16_t>(static_cast<int>(seed >> 16) - 32768);
    }
    SampleVoice v;
    v.samples = data.data();
    v.region = {100, 40'000, c.loop ? 9'000 : 0, c.loop ? 30'000 : 0, 0.97, 1};
    v.speed = 0.97;
    v.scale = 1.0f / 32768;
    v.filter = 0.31f;
    v.attack = c.attack;
    v.decay = 0.99995f;
    v.release = c.release;
    v.vibrato = c.vibrato;
    v.buzz = c.buzz;
    v.body = 0.05f;
    // Copied after the last field is set, so both voices start from identical state and then
    // advance separately.
    SampleVoice w = v;

    const auto n = static_cast<std::size_t>(c.frames);
    std::vector<float> l1(n), r1(n), s1(n), l2(n), r2(n), s2(n);
    // Uneven blocks, so that the ramps' ends fall inside blocks and on their edges.
    const std::int64_t blocks[] = {64, 1, 2048, 511, 700, 3};
    std::int64_t from = 0;
    double scale = c.speedScale;
    bool more1 = true, more2 = true;
    for (std::size_t b = 0; from < c.frames && more1 && more2; ++b) {
        const auto len = static_cast<std::size_t>(std::min(blocks[b % 6], c.frames - from));
        const auto at = static_cast<std::size_t>(from);
        const auto part = [&](std::vector<float>& x, bool use) {
            return use ? std::span<float>(x).subspan(at, len) : std::span<float>();
        };
        more1 = v.render(part(l1, true), part(s1, c.space != 0), from, c.start, c.stop, c.space, part(r1, c.stereo),
                         -0.3f, scale, c.speedStep);
        more2 = reference(w, part(l2, true), part(s2, c.space != 0), from, c.start, c.stop, c.space,
                          part(r2, c.stereo), -0.3f, scale, c.speedStep);
        ASSERT_EQ(more1, more2) << "block at " << from;
        // Each call starts its ramp afresh from the scale it is given, so the scale has to be
        // carried forward by the block's length for the pitch to continue across blocks.
        scale += c.speedStep * static_cast<double>(len);
        from += static_cast<std::int64_t>(len);
    }
    for (std::size_t i = 0; i < n; ++i) {
        ASSERT_TRUE(sameBits(l1[i], l2[i])) << "left " << i << ": " << l1[i] << " vs " << l2[i];
        ASSERT_TRUE(sameBits(r1[i], r2[i])) << "right " << i;
        ASSERT_TRUE(sameBits(s1[i], s2[i])) << "send " << i;
    }
    // The carried state must agree too: a difference here might not have reached the compared
    // output yet.
    EXPECT_TRUE(sameBits(v.phase, w.phase));
    EXPECT_TRUE(sameBits(v.lp, w.lp));
    EXPECT_TRUE(sameBits(v.envelope, w.envelope));
    EXPECT_TRUE(sameBits(v.state1, w.state1));
    EXPECT_TRUE(sameBits(v.state2, w.state2));
}

// Values left out keep the defaults of Case. In attackLongerThanNote the note lasts 100 frames but
// the attack needs 530, so the rising and falling ramps overlap; startedBeforeTheBuffer begins at
// age 7,000.
INSTANTIATE_TEST_SUITE_P(
    Voices, SampleVoiceFrames,
    ::testing::Values(Case{.name = "plain"}, Case{.name = "noLoopRunsOut", .loop = false, .stop = 60'000},
                      Case{.name = "slowAttack", .attack = 1.0f / 530},
                      Case{.name = "attackLongerThanNote", .attack = 1.0f / 530, .stop = 400},
                      Case{.name = "noAttackRamp", .attack = 0},
                      Case{.name = "nanAttack", .attack = std::numeric_limits<float>::quiet_NaN()},
                      Case{.name = "noRelease", .release = 0}, Case{.name = "negativeRelease", .release = -5},
                      Case{.name = "startedBeforeTheBuffer", .start = -7'000},
                      // Through the dip (2,800), the swell (13,000) and past 65,536 frames of age.
                      Case{.name = "vibrato", .vibrato = 0.006, .stop = 80'000, .frames = 90'000},
                      Case{.name = "buzz", .buzz = 0.2f},
                      Case{.name = "monoWithSend", .stereo = false, .space = 0.4f},
                      Case{.name = "stereoWithSend", .space = 0.25f},
                      Case{.name = "speedRamp", .speedStep = 0.00001},
                      Case{.name = "zeroScale", .speedScale = 0, .speedStep = 0.0001},
                      Case{.name = "fastLoopWrap", .speedScale = 40'000}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillmar::engine
