/*
 * Checks the hall reverb's per-sample `run` from outside, through the frames it returns and
 * through the levels, gains, delay and tail count it reports. Most tests configure a `HallDSP`,
 * feed it noise, an impulse or a low tone, and examine the two channels frame by frame. Two go
 * further: one runs it in lockstep with `HallModel`, a second implementation of the same formulas,
 * and the other compares block runs with single runs. State carries over between calls on one
 * object, so the order of `configure` and `run` is part of what each test asserts. The decay test
 * also needs the external `sox` tool.
 */
#include "engine/HallDSP.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "support/AllocationCounter.h"
#include "ExternalTools.h"
#include "core/Denormals.h"

namespace quillmar::engine {
namespace {

using quillmar::testing::AllocationCounter;

constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// The four doubles sit side by side, so swapping two of them compiles silently. The order is mix,
// decay, damping, predelay.
Hall hall(double mix, double decay, double damping, double predelay, bool enabled = true) {
    Hall h;
    h.enabled = enabled;
    h.mix = mix;
    h.decay = decay;
    h.damping = damping;
    h.predelay = predelay;
    h.legacy = false;
    return h;
}

std::vector<float> noise(std::size_t n, float amplitude, unsigned seed = 7) {
    // The fixed default seed gives the same samples on every run, so a failure can be reproduced.
    // Tests that need a second, different stretch of noise pass another seed.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-amplitude, amplitude);
    std::vector<float> out(n);
    for (auto& x : out) x = uniform(random);
    return out;
}

struct Response {
    std::vector<float> left;
    std::vector<float> right;
};

// Runs `input` and then `silence` zero samples.
Response respond(HallDSP& dsp, const std::vector<float>& input, std::size_t silence = 0) {
    Response r;
    r.left.reserve(input.size() + silence);
    r.right.reserve(input.size() + silence);
    // Element i of both channels is the output of frame i, so an impulse in `input[0]` makes
    // indices read directly as delays. `dsp` keeps its state, so a second call carries on where
    // this one stopped.
    for (std::size_t i = 0; i < input.size() + silence; ++i) {
        const HallFrame f = dsp.run(i < input.size() ? input[i] : 0.0f);
        r.left.push_back(f.left);
        r.right.push_back(f.right);
    }
    return r;
}

// Returns -1 when every sample is zero. Negative zero counts as zero here, while NaN counts as
// non-zero and is therefore found.
std::ptrdiff_t firstNonZero(const std::vector<float>& v) {
    const auto it = std::find_if(v.begin(), v.end(), [](float x) { return x != 0; });
    return it == v.end() ? -1 : it - v.begin();
}

TEST(HallDSP, RunNeverAllocatesOrFrees) {
    const DenormalGuard denormals;
    HallDSP dsp;
    dsp.configure(hall(0.7, 0.8, 0.3, 0.4));
    // The noise vector is built before the counter starts, so its own allocation is not charged to
    // the hall.
    const auto input = noise(50'000, 0.5f);
    const AllocationCounter counter;
    float sink = 0;
    for (std::size_t i = 0; i < input.size(); ++i) {
        // `configure` is called inside the counted stretch too, so it must not allocate either. At
        // frame 20,000, for example, mix becomes 0.4 and predelay 0.2, which also starts predelay
        // fades.
        if (i % 10'000 == 0) dsp.configure(hall(0.2 + i * 1e-5, 0.5, 0.6, i * 1e-5));  // knobs move while it plays
        const HallFrame f = dsp.run(i < 40'000 ? input[i] : 0.0f);
        // Once an infinity or NaN is added, the sum stays non-finite, so one check after the loop
        // covers all frames.
        sink += f.left + f.right;
    }
    EXPECT_EQ(counter.allocations(), 0u);
    EXPECT_EQ(counter.deallocations(), 0u);
    EXPECT_TRUE(std::isfinite(sink));
}

TEST(HallDSP, ConfigureLimitsSettingsAndFallsBackForNonFiniteValues) {
    const double inf = std::numeric_limits<double>::infinity();
    const double dnan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        Hall settings;
        float level;
        std::int64_t delay;
        float damping;
        double seconds;  // decay time the feedback gains give
    };
    // Finite settings are clamped to 0..1, but non-finite ones act as 0, so an infinite mix gives
    // level 0 and not 1. Disabling zeroes only the level; delay, damping and decay still follow
    // their settings. Example for 0.5 everywhere: delay 0.5 * 5292 = 2646 frames, damping 0.5 *
    // 0.85 + 0.08 = 0.505, decay 0.5 * 5.6 + 0.4 = 3.2 s.
    const Case cases[] = {
        {hall(0.58, 0.36, 0.49, 0), 0.58f, 0, 0.49f * 0.85f + 0.08f, 0.36 * 5.6 + 0.4},
        {hall(1, 1, 1, 1), 1.0f, 5292, 0.93f, 6.0},
        {hall(0, 0, 0, 0), 0.0f, 0, 0.08f, 0.4},
        {hall(2, 7, 3, 5), 1.0f, 5292, 0.93f, 6.0},
        {hall(-1, -3, -2, -0.5), 0.0f, 0, 0.08f, 0.4},
        {hall(dnan, dnan, dnan, dnan), 0.0f, 0, 0.08f, 0.4},
        {hall(inf, inf, inf, inf), 0.0f, 0, 0.08f, 0.4},
        {hall(-inf, -inf, -inf, -inf), 0.0f, 0, 0.08f, 0.4},
        {hall(0.9, 0.5, 0.5, 0.5, false), 0.0f, 2646, 0.505f, 3.2},
        {hall(0.5, 0.5, 0.5, 0.25), 0.5f, 1323, 0.505f, 3.2},
        {hall(0.5, 0.5, 0.5, 0.5 / 5292), 0.5f, 1, 0.505f, 3.2},  // half a frame rounds away from zero
        {hall(0.5, 0.5, 0.5, 0.49 / 5292), 0.5f, 0, 0.505f, 3.2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mix " << c.settings.mix << " predelay " << c.settings.predelay
                                        << " enabled " << c.settings.enabled);
        HallDSP dsp;
        dsp.configure(c.settings);
        EXPECT_FLOAT_EQ(dsp.targetLevel(), c.level);
        EXPECT_EQ(dsp.requestedDelay(), c.delay);
        EXPECT_NEAR(dsp.targetDamping(), c.damping, 1e-6);
        for (std::size_t k = 0; k < 8; ++k) {
            // Each line falls by 60 dB over the decay time.
            const double fall = std::pow(dsp.targetGain()[k], c.seconds * 44'100 / HallDSP::lineLengths[k]);
            // The exponent is the number of passes through the line within the decay time, about
            // 116 for 3.2 s and the 1,213-frame line. Raising a float gain to such a power
            // magnifies its rounding, hence a relative tolerance of 1e-4.
            EXPECT_NEAR(fall, 0.001, 0.001 * 1e-4) << "line " << k;
        }
        // The first configuration is in force at once.
        EXPECT_EQ(dsp.level(), dsp.targetLevel());
        EXPECT_EQ(dsp.damping(), dsp.targetDamping());
        EXPECT_EQ(dsp.gain(), dsp.targetGain());
    }
}

TEST(HallDSP, LaterSettingsAreApproachedSmoothlyWhilePlayingAndSnapWhenIdle) {
    HallDSP dsp;
    dsp.configure(hall(0.2, 0.2, 0.2, 0));
    dsp.configure(hall(0.8, 0.9, 0.9, 0));
    EXPECT_FLOAT_EQ(dsp.level(), 0.2f);  // only the first call snaps

    // With the smoothing factor 0.0018 that `HallModel` uses, one frame moves the level from 0.2
    // to 0.2 + 0.6 * 0.0018 = 0.20108. After 1,001 frames it is near 0.70, inside the bounds
    // below.
    dsp.run(0.5f);
    EXPECT_GT(dsp.level(), 0.2f);
    EXPECT_LT(dsp.level(), 0.21f);
    for (int i = 0; i < 1000; ++i) dsp.run(0.1f);
    EXPECT_GT(dsp.level(), 0.6f);
    EXPECT_LT(dsp.level(), 0.8f);

    // This hall has had no input, so its tail count is zero and the first silent sample makes it
    // jump to the new settings instead of gliding.
    HallDSP idle;
    idle.configure(hall(0.2, 0.2, 0.2, 0));
    idle.configure(hall(0.8, 0.9, 0.9, 1));
    const HallFrame f = idle.run(0.0f);
    EXPECT_EQ(f.left, 0.0f);
    EXPECT_EQ(f.right, 0.0f);
    EXPECT_EQ(idle.level(), idle.targetLevel());
    EXPECT_EQ(idle.damping(), idle.targetDamping());
    EXPECT_EQ(idle.gain(), idle.targetGain());
}

TEST(HallDSP, AnImpulseRingsForNineSecondsThenTheHallReturnsExactZeros) {
    const DenormalGuard denormals;
    HallDSP dsp;
    dsp.configure(hall(1, 1, 0.2, 0));
    const Response r = respond(dsp, {1.0f}, HallDSP::tailLength + 20'000);
    // The impulse frame, then 396,900 frames of tail.
    const std::size_t last = HallDSP::tailLength;
    float lateEnergy = 0;
    // Sums over the last stretch of frames, since a single late sample may be tiny or zero by
    // chance.
    for (std::size_t i = last - 1000; i <= last; ++i) lateEnergy += std::fabs(r.left[i]) + std::fabs(r.right[i]);
    EXPECT_GT(lateEnergy, 0.0f) << "a six-second hall still rings after nine seconds";
    EXPECT_TRUE(r.left[last] != 0 || r.right[last] != 0) << "the last frame of the tail is still processed";
    for (std::size_t i = last + 1; i < r.left.size(); ++i) {
        ASSERT_EQ(r.left[i], 0.0f) << i;
        ASSERT_EQ(r.right[i], 0.0f) << i;
    }
    EXPECT_EQ(dsp.tail(), 0);

    // Fresh input after idling wakes it up again.
    EXPECT_NE(firstNonZero(respond(dsp, {1.0f}, 1000).left), -1);
}

TEST(HallDSP, AnUnconfiguredHallIsSilent) {
    HallDSP dsp;
    // The input is non-zero, yet the tail count must stay at zero: without a configuration the
    // input is gated, not just the output.
    EXPECT_EQ(firstNonZero(respond(dsp, noise(2000, 0.5f)).left), -1);
    EXPECT_EQ(dsp.tail(), 0);
}

TEST(HallDSP, BadInputProducesNothingOfItsOwnAndLoudInputIsLimitedToEight) {
    const DenormalGuard denormals;
    // Non-finite samples count as silence, so they neither enter the delay lines nor start the
    // tail count.
    for (float bad : {infinity, -infinity, nan}) {
        HallDSP dsp;
        dsp.configure(hall(1, 1, 0, 0));
        const Response r = respond(dsp, std::vector<float>(100, bad), 5000);
        EXPECT_EQ(firstNonZero(r.left), -1) << bad;
        EXPECT_EQ(firstNonZero(r.right), -1) << bad;
        EXPECT_EQ(dsp.tail(), 0) << bad;
    }
    for (float sign : {1.0f, -1.0f}) {
        HallDSP loud, eight;
        loud.configure(hall(0.3, 0.5, 0.5, 0));
        eight.configure(hall(0.3, 0.5, 0.5, 0));
        // 100 and 1e30 are clamped to 8 and the infinity becomes 0, so both halls see the same
        // three samples and must agree exactly.
        const Response a = respond(loud, {100 * sign, infinity, 1e30f * sign}, 8000);
        const Response b = respond(eight, {8 * sign, 0.0f, 8 * sign}, 8000);
        EXPECT_EQ(a.left, b.left);
        EXPECT_EQ(a.right, b.right);
    }
}

TEST(HallDSP, OutputsStayWithinUnity) {
    const DenormalGuard denormals;
    HallDSP dsp;
    dsp.configure(hall(1, 1, 0, 0.3));
    auto input = noise(5 * 44'100, 100.0f);
    // Overwrites every 997th sample, alternating NaN and infinity and beginning with NaN at index
    // 0, to mix bad samples into an input that is already far too loud.
    for (std::size_t i = 0; i < input.size(); i += 997) input[i] = (i / 997) % 2 ? infinity : nan;
    const Response r = respond(dsp, input, 44'100);
    float peak = 0;
    for (std::size_t i = 0; i < r.left.size(); ++i) {
        ASSERT_TRUE(std::isfinite(r.left[i]) && std::isfinite(r.right[i])) << i;
        peak = std::max({peak, std::fabs(r.left[i]), std::fabs(r.right[i])});
    }
    EXPECT_LE(peak, 1.0f);
    EXPECT_GT(peak, 0.8f) << "the knee was reached";
}

TEST(HallDSP, PredelayMovesTheFirstOutput) {
    struct Case {
        double predelay;
        std::ptrdiff_t frames;
    };
    // 313 and 419 are the earliest reflections of each side; predelay 0 reads the sample just written.
    for (const Case c : {Case{0, 0}, Case{0.25, 1323}, Case{0.5, 2646}, Case{1, 5292}}) {
        HallDSP dsp;
        // The first `configure` takes effect at once, so no crossfade blurs the onset. Predelay
        // 0.25 is 1,323 frames, so the left side starts at 313 + 1,323 = 1,636.
        dsp.configure(hall(0.5, 0.5, 0.5, c.predelay));
        const Response r = respond(dsp, {1.0f}, 8000);
        EXPECT_EQ(firstNonZero(r.left), 313 + c.frames) << c.predelay;
        EXPECT_EQ(firstNonZero(r.right), 419 + c.frames) << c.predelay;
    }
}

// A hall playing a steady low tone whose predelay is changed at the given frames.
Response withPredelayChanges(const std::vector<std::pair<std::size_t, double>>& changes, std::size_t n) {
    HallDSP dsp;
    dsp.configure(hall(0.3, 0.4, 0.5, 0));
    Response r;
    // Changes must be sorted by frame. An entry whose frame has already passed never matches, and
    // it holds back those behind it. A change takes effect before its frame is run.
    std::size_t next = 0;
    for (std::size_t i = 0; i < n; ++i) {
        while (next < changes.size() && changes[next].first == i) dsp.configure(hall(0.3, 0.4, 0.5, changes[next++].second));
        // At 40 Hz and amplitude 0.5 the input moves by less than 0.003 per frame, so a jump in
        // the delay stands out clearly against the steady signal.
        const HallFrame f = dsp.run(0.5f * static_cast<float>(std::sin(2 * 3.141592653589793 * 40 * i / 44'100.0)));
        r.left.push_back(f.left);
        r.right.push_back(f.right);
    }
    return r;
}

TEST(HallDSP, APredelayChangeDuringACrossfadeWaitsForItsEnd) {
    const DenormalGuard denormals;
    const std::size_t s = 20'000, n = 40'000;
    // Asking for 1 in the middle of the fade to 0.5 acts exactly like asking for it as the fade ends,
    // 1,024 frames after the change, and unlike asking one frame later.
    const Response waiting = withPredelayChanges({{s, 0.5}, {s + 500, 1.0}}, n);
    // Frame s still reads the old delay, frames s + 1 to s + 1,023 blend, and at s + 1,024 the
    // fade is complete and a pending request is taken up. A request made just before that frame
    // therefore matches one that has been waiting since s + 500.
    const Response atEnd = withPredelayChanges({{s, 0.5}, {s + 1024, 1.0}}, n);
    const Response after = withPredelayChanges({{s, 0.5}, {s + 1025, 1.0}}, n);
    EXPECT_EQ(waiting.left, atEnd.left);
    EXPECT_EQ(waiting.right, atEnd.right);
    EXPECT_NE(waiting.left, after.left);
}

TEST(HallDSP, APredelayChangeFadesWithoutAJump) {
    const DenormalGuard denormals;
    const std::size_t s = 20'000, n = 30'000;
    const auto largestStep = [](const std::vector<float>& v, std::size_t from, std::size_t to) {
        float step = 0;
        for (std::size_t i = from + 1; i < to; ++i) step = std::max(step, std::fabs(v[i] - v[i - 1]));
        return step;
    };
    for (const auto& [from, to] : {std::pair{0.0, 1.0}, std::pair{1.0, 0.0}, std::pair{0.2, 0.7}}) {
        // The change at frame 0 needs no fade: the tone starts at sin(0) = 0, and a zero sample on
        // an idle hall snaps the delay to the requested one.
        const Response steady = withPredelayChanges({{0, from}}, n);
        const Response changed = withPredelayChanges({{0, from}, {s, to}}, n);
        const float normal = largestStep(steady.left, s, n);
        const float across = largestStep(changed.left, s, n);
        // The blend shifts by 1/1,024 per frame, which adds little to the steady step. A hard
        // switch between two delays would show up as one much larger step.
        EXPECT_LT(across, 3 * normal) << from << " to " << to;
        // It did change the sound.
        EXPECT_NE(steady.left, changed.left);
    }
}

TEST(HallDSP, MixZeroFadesToSilenceWhileTheNetworkRuns) {
    const DenormalGuard denormals;
    for (const bool disable : {false, true}) {
        HallDSP dsp;
        dsp.configure(hall(0.6, 0.7, 0.5, 0));
        respond(dsp, noise(10'000, 0.5f));
        // Mix is 0 in both rounds. Only the second also disables the hall, which separates fading
        // the output from gating the input.
        dsp.configure(hall(0, 0.7, 0.5, 0, !disable));
        const Response r = respond(dsp, noise(30'000, 0.5f, 3));
        float late = 0;
        for (std::size_t i = 25'000; i < 30'000; ++i) late = std::max({late, std::fabs(r.left[i]), std::fabs(r.right[i])});
        EXPECT_LT(late, 1e-6f) << disable;
        // After about a hundred frames the level is still near 0.5 of its starting 0.6, and by
        // frame 25,000 it is far below the 1e-6 limit.
        EXPECT_GT(std::fabs(r.left[100]), 0.0f) << "the level fades, it does not cut";
        EXPECT_GT(dsp.tail(), 0) << disable;
        if (disable) {
            // The last noise sample before the switch had set the count to its full length, and
            // each gated frame takes one off.
            EXPECT_EQ(dsp.tail(), HallDSP::tailLength - 30'000) << "disabled input counts as silence";
        }
    }
}

// A plain per-sample model of the hall, written from its formulas alone with one array per delay line,
// so that a wrong tap, coefficient, sign or order of updates in `HallDSP` shows up as a different output.
class HallModel {
public:
    HallModel() {
        // Segment 0 holds the input for the predelay, 1 the delayed signal for the early taps, 2
        // to 5 the diffusers and 6 to 13 the eight feedback lines. Delays must stay below 8,192;
        // the longest read is the full predelay of 5,292.
        for (auto& line : memory) line.assign(8'192, 0.0f);
    }

    void configure(const Hall& h) {
        const auto unit = [](double v) { return std::clamp(v, 0.0, 1.0); };
        enabled = h.enabled;
        targetLevel = enabled && std::isfinite(h.mix) ? static_cast<float>(unit(h.mix)) : 0.0f;
        requestedDelay = std::isfinite(h.predelay) ? std::lround(unit(h.predelay) * 5'292) : 0;
        targetDamping = std::isfinite(h.damping) ? static_cast<float>(unit(h.damping) * 0.85 + 0.08) : 0.08f;
        const double frames = std::isfinite(h.decay) ? (unit(h.decay) * 5.6 + 0.4) * 44'100 : 17'640;
        const std::array<double, 8> lengths{1'213, 1'499, 1'723, 1'999, 2'281, 2'593, 2'837, 3'253};
        // A line of length L is passed frames / L times during the decay time, so this gain
        // multiplies up to 0.001, which is -60 dB. For 6 s and 1,213 frames it is about 0.969.
        for (std::size_t k = 0; k < 8; ++k) targetGain[k] = static_cast<float>(std::pow(0.001, lengths[k] / frames));
        // Only the first call copies the targets into the working values. Later calls leave them
        // to `run`, which glides towards them or snaps when idle.
        if (!configured) {
            configured = true;
            level = targetLevel;
            gain = targetGain;
            damping = targetDamping;
            previousDelay = nextDelay = requestedDelay;
        }
    }

    HallFrame run(float x) {
        x = !std::isfinite(x) || !enabled ? 0.0f : std::clamp(x, -8.0f, 8.0f);
        if (x == 0) {
            // Idle frames return before the delay lines are touched. Nothing can be heard, so
            // settings can jump without a click, and an unfinished crossfade is dropped.
            if (tail == 0) {
                level = targetLevel;
                gain = targetGain;
                damping = targetDamping;
                previousDelay = nextDelay = requestedDelay;
                crossfade = 1;
                return {};
            }
            // Decreasing before the processing lets the frame that reaches zero still sound, so
            // exactly 396,900 silent frames follow the last non-zero input.
            tail -= 1;
        } else {
            tail = 396'900;
        }
        level += (targetLevel - level) * 0.0018f;
        damping += (targetDamping - damping) * 0.00075f;
        for (std::size_t k = 0; k < 8; ++k) gain[k] += (targetGain[k] - gain[k]) * 0.00075f;

        // `dc` follows the slow average of the input and is updated before it is subtracted, so a
        // unit impulse enters as 0.9969.
        dc += (x - dc) * 0.0031f;
        write(0, x - dc);
        float m;
        const float c = crossfade;
        // A new delay is accepted only once the running fade has ended; until then
        // `requestedDelay` just holds the latest request. This first frame still reads the old
        // delay alone. 1/1,024 is exact in binary, so the steps add up to exactly 1.
        if (c >= 1 && nextDelay != requestedDelay) {
            m = read(0, nextDelay);
            previousDelay = nextDelay;
            nextDelay = requestedDelay;
            crossfade = 1.0f / 1'024;
        } else {
            m = read(0, nextDelay);
            if (c < 1) {
                const float o = read(0, previousDelay);
                m = o + c * (m - o);
                crossfade = c + 1.0f / 1'024;
            }
        }
        write(1, m);
        const auto e = [&](long d) { return read(1, d); };  // early taps, read before the head moves on

        // Four allpass stages in series smear the signal in time while leaving its spectrum level.
        // Each output is needed to compute what the stage stores. The second stage has its signs
        // reversed.
        const float u = read(2, 113) - 0.64f * m;
        write(2, m + 0.64f * u);
        const float v = read(3, 251) + 0.61f * u;
        write(3, u - 0.61f * v);
        const float w = read(4, 433) - 0.59f * v;
        write(4, v + 0.59f * w);
        const float z = read(5, 719) - 0.57f * w;
        write(5, w + 0.57f * z);

        // The phases are slow triangle waves that turn round at ±1. The first takes about 48,800
        // frames from 0 to 1.
        phase1 += dir1;
        if (std::fabs(phase1) >= 1) dir1 = -dir1;
        phase2 += dir2;
        if (std::fabs(phase2) >= 1) dir2 = -dir2;
        // Reads between two samples: a delay of 1,723.25 gives the sample at 1,723 plus a quarter
        // of the difference to 1,724. The phase moves the delay by about 1.5 frames either way,
        // and since it stays positive, truncation rounds down.
        const auto fractional = [&](std::size_t s, float f) {
            const long i = static_cast<long>(f);
            return read(s, i) + (f - static_cast<float>(i)) * (read(s, i + 1) - read(s, i));
        };
        const std::array<float, 8> a{read(6, 1'213), read(7, 1'499), fractional(8, phase1 * 1.5f + 1'723),
                                     read(9, 1'999), read(10, 2'281), read(11, 2'593),
                                     fractional(12, phase2 * 1.5f + 2'837), read(13, 3'253)};
        std::array<float, 8> b;
        for (std::size_t k = 0; k < 8; ++k) {
            // `dark` is a low-passed copy of the line output, and damping blends towards it, so
            // high frequencies lose more on each pass. With a = 1, dark = 0 and damping 0.5, dark
            // becomes 0.31 and the blend 0.655, before the gain.
            dark[k] += (a[k] - dark[k]) * 0.31f;
            b[k] = (a[k] + damping * (dark[k] - a[k])) * gain[k];
        }
        // This is 1/√8. The sign patterns of the eight sums are mutually orthogonal, so with this
        // factor the mixing keeps the energy of `b` and the loop decays only through gain and
        // damping.
        const float s = 0.35355338f;
        write(6, (z + b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + b[7]) * s);
        write(7, (b[0] - b[1] + b[2] - b[3] + b[4] - b[5] + b[6] - b[7] - z) * s);
        write(8, (z + b[0] + b[1] - b[2] - b[3] + b[4] + b[5] - b[6] - b[7]) * s);
        write(9, (z + b[0] - b[1] - b[2] + b[3] + b[4] - b[5] - b[6] + b[7]) * s);
        write(10, (b[0] + b[1] + b[2] + b[3] - b[4] - b[5] - b[6] - b[7] - z) * s);
        write(11, (z + b[0] - b[1] + b[2] - b[3] - b[4] + b[5] - b[6] + b[7]) * s);
        write(12, (z + b[0] + b[1] - b[2] - b[3] - b[4] - b[5] + b[6] + b[7]) * s);
        write(13, (b[0] - b[1] - b[2] + b[3] - b[4] + b[5] + b[6] - b[7] - z) * s);

        const float r = 0.16f * e(733) - 0.11f * e(1'649);
        // The late part uses the raw line outputs `a`, before damping and gain. Level scales the
        // whole sum and no dry signal is added, so level 0 means silence.
        const float left = (r + 0.23f * e(313) + 0.18f * e(953) - 0.16f * e(1'319) + 0.12f * e(1'961) -
                            0.09f * e(2'477) + 0.4f * (a[0] - a[1] + a[2] - a[3] + a[4] - a[5] + a[6] - a[7])) *
                           level;
        const float right = (r + 0.22f * e(419) + 0.19f * e(811) - 0.15f * e(1'469) + 0.13f * e(1'823) -
                             0.1f * e(2'621) + 0.4f * (a[0] + a[1] - a[2] - a[3] + a[4] + a[5] - a[6] - a[7])) *
                            level;
        // Leaves values up to 0.8 unchanged and bends larger ones smoothly towards 1.0. An input
        // of 1.0 has 0.2 over, giving 0.8 + 0.2 / 2 = 0.9.
        const auto knee = [](float y) {
            const float over = std::fabs(y) - 0.8f;
            return over <= 0 ? y : std::copysign(0.8f + over / (5 * over + 1), y);
        };
        // Moves on only after every segment has been read and written, because all of them share
        // this one head.
        head = (head + 1) % 8'192;
        return {knee(left), knee(right)};
    }

private:
    // The remainder of a negative number is negative in C++, so 8,192 is added before the second
    // one. Head 5 with delay 313 gives -308 and then index 7,884.
    float read(std::size_t segment, long delay) const { return memory[segment][((head - delay) % 8'192 + 8'192) % 8'192]; }
    void write(std::size_t segment, float value) { memory[segment][head] = value; }

    std::array<std::vector<float>, 14> memory;
    long head = 0;
    bool configured = false, enabled = false;
    float level = 0, targetLevel = 0, damping = 0, targetDamping = 0;
    std::array<float, 8> gain{}, targetGain{}, dark{};
    float dc = 0;
    long previousDelay = 0, nextDelay = 0, requestedDelay = 0;
    // A crossfade of 1 means no fade is running. The two phases start apart, move in opposite
    // directions and differ in speed, so the two modulated lines do not move together.
    float crossfade = 1, phase1 = 0, phase2 = 0.38f, dir1 = 0.0000205f, dir2 = -0.000028f;
    long tail = 0;
};

TEST(HallDSP, FollowsItsFormulasThroughSettingChangesAndIdling) {
    const DenormalGuard denormals;  // both run with denormals flushed, as the callers hold a guard
    // Frame at which each hall comes into force; noise plays until frame 300,000, silence after, long
    // enough for the tail to run out and the hall to go idle and wake up again.
    const std::vector<std::pair<std::size_t, Hall>> changes{
        {0, hall(0.6, 0.45, 0.3, 0.2)},
        {20'000, hall(0.9, 1, 0, 0.7)},        // predelay change starts a crossfade
        {20'400, hall(0.9, 1, 0, 0.05)},       // and this one waits for it to end
        {60'000, hall(0.3, 0, 1, 0)},
        {100'000, hall(0.5, 0.5, 0.5, 1, false)},  // disabled: input gated, level fades
        {140'000, hall(1, 0.7, 0.2, 0.5)},
        {200'000, hall(std::nan(""), 3, -1, std::numeric_limits<double>::infinity())},
        {260'000, hall(0.8, 0.2, 0.6, 0.3)},
        {700'000, hall(0.4, 0.6, 0.4, 0.9)},  // changed while idle: snaps on the next sample
    };
    const auto input = noise(300'000, 1.2f, 11);
    HallDSP dsp;
    HallModel model;
    std::size_t next = 0;
    for (std::size_t i = 0; i < 760'000; ++i) {
        while (next < changes.size() && changes[next].first == i) {
            dsp.configure(changes[next].second);
            model.configure(changes[next].second);
            ++next;
        }
        float x = i < input.size() ? input[i] : 0.0f;
        if (i >= 720'000) x = i % 5'000 == 0 ? 0.7f : 0.0f;  // wakes up after idling
        // Multiples of 9,973 alternate between even and odd, so the loud sample and the NaN take
        // turns, starting with 100 at frame 0.
        if (i % 9'973 == 0 && i < input.size()) x = i % 2 ? nan : 100.0f;
        const HallFrame got = dsp.run(x), want = model.run(x);
        // The two may round differently, so a small tolerance is used. A mistake in one formula
        // feeds back through the lines and grows past it.
        ASSERT_NEAR(got.left, want.left, 1e-5f) << "left at frame " << i;
        ASSERT_NEAR(got.right, want.right, 1e-5f) << "right at frame " << i;
    }
    EXPECT_GT(dsp.tail(), 0);
}

// The block run must give exactly the frames of single runs, through setting changes, crossfades, bad
// input, going idle and waking up.
TEST(HallDSP, ABlockRunGivesTheFramesOfSingleRunsBitForBit) {
    const DenormalGuard denormals;
    const std::vector<std::pair<std::size_t, Hall>> changes{
        {0, hall(0.6, 0.45, 0.3, 0.2)},       {20'000, hall(0.9, 1, 0, 0.7)},
        {20'300, hall(0.9, 1, 0, 0.05)},      {60'000, hall(0.5, 0.5, 0.5, 1, false)},
        {90'000, hall(1, 0.7, 0.2, 0.5)},     {130'000, hall(std::nan(""), 3, -1, infinity)},
        {560'000, hall(0.4, 0.6, 0.4, 0.9)},
    };
    auto input = noise(140'000, 1.2f, 3);
    for (std::size_t i = 0; i < input.size(); i += 7'919) input[i] = i % 2 ? nan : 100.0f;
    // The last noise is just before frame 140,000 and the tail lasts 396,900 frames, so the hall
    // is idle by about 537,000. The change at 560,000 thus meets an idle hall, and the pulses from
    // 570,000 wake it.
    input.resize(600'000, 0.0f);  // long enough to go idle
    for (std::size_t i = 570'000; i < input.size(); i += 4'000) input[i] = 0.7f;

    HallDSP single, block;
    // Mixes single frames, odd lengths and long blocks. No size may exceed 4,096, the length of
    // the output buffers.
    const std::size_t sizes[] = {512, 1, 37, 4'096, 300, 2};
    std::vector<float> left(4'096), right(4'096);
    std::size_t next = 0;
    for (std::size_t at = 0, b = 0; at < input.size(); ++b) {
        while (next < changes.size() && changes[next].first <= at) {
            single.configure(changes[next].second);
            block.configure(changes[next].second);
            ++next;
        }
        std::size_t n = std::min(sizes[b % std::size(sizes)], input.size() - at);
        // Cuts the block so that a change falls on its boundary, since `configure` cannot act
        // inside a block. Changes that are due have been consumed above, so n stays at least 1.
        if (next < changes.size()) n = std::min(n, changes[next].first - at);
        block.run(input.data() + at, left.data(), right.data(), n);
        for (std::size_t i = 0; i < n; ++i) {
            const HallFrame f = single.run(input[at + i]);
            // Comparing bytes also tells 0.0 from -0.0, which `==` would treat as equal.
            ASSERT_EQ(std::memcmp(&f.left, &left[i], sizeof f.left), 0) << "left at frame " << at + i;
            ASSERT_EQ(std::memcmp(&f.right, &right[i], sizeof f.right), 0) << "right at frame " << at + i;
        }
        at += n;
    }
    EXPECT_EQ(block.tail(), single.tail());
    EXPECT_GT(block.tail(), 0);
    EXPECT_EQ(block.level(), single.level());
    EXPECT_EQ(block.gain(), single.gain());
}

// Decay time by Schroeder's backward integration, from the −5 dB to the −35 dB point of the decay curve.
double reverberationTime(const std::vector<float>& h) {
    std::vector<double> energy(h.size() + 1, 0.0);
    // Each entry is the energy from sample i to the end, so the curve never rises. The extra last
    // entry is zero and starts the sum.
    for (std::size_t i = h.size(); i-- > 0;) energy[i] = energy[i + 1] + static_cast<double>(h[i]) * h[i];
    const double total = energy[0];
    const auto crossing = [&](double dB) {
        const double level = total * std::pow(10.0, dB / 10);
        std::size_t i = 0;
        while (i < h.size() && energy[i] > level) ++i;
        return static_cast<double>(i);
    };
    // The 30 dB span is doubled to give the time for 60 dB. Crossings 132,300 frames apart are 3
    // s, hence a decay time of 6 s.
    return (crossing(-35) - crossing(-5)) / 44'100.0 * 2;
}

TEST(HallDSP, DecayTimeMatchesTheSettingBelow500Hz) {
    const DenormalGuard denormals;
    quillmar::testing::TempFolder folder;
    struct Case {
        double decay;
        double seconds;
    };
    for (const Case c : {Case{0, 0.4}, Case{1, 6.0}}) {
        HallDSP dsp;
        // Damping 0 still leaves 0.08 in force, which shortens the decay of high frequencies. The
        // low-pass at 500 Hz below keeps the range where the feedback gains alone set the decay.
        dsp.configure(hall(1, c.decay, 0, 0));
        const Response r = respond(dsp, {1.0f}, HallDSP::tailLength);
        const std::string in = folder.file("impulse.wav"), out = folder.file("low.wav");
        quillmar::testing::writeFloatWav(in, 44'100, {r.left});
        // Dither is switched off and samples stay 32-bit float, so no added noise or coarse
        // rounding hides the quiet end of the decay.
        ASSERT_TRUE(quillmar::testing::runToolOrFail(
            {"sox", "-D", in, "-e", "floating-point", "-b", "32", out, "lowpass", "500"}));
        const auto low = quillmar::testing::readFloatWav(out);
        ASSERT_EQ(low.size(), 1u);
        const double t60 = reverberationTime(low[0]);
        EXPECT_NEAR(t60, c.seconds, 0.1 * c.seconds) << "decay " << c.decay;
    }
}

}  // namespace
}  // namespace quillmar::engine
