/*
 * Drives the playback signal path with synthetic stereo blocks and checks the samples and the
 * state it exposes. A profile is turned into a Plan, a ready-built chain plus one target gain;
 * post leaves it in a single slot, and process picks it up at the start of a block. From there a
 * gain change runs as a linear ramp and a settings change as a crossfade between the previous and
 * the current chain, with a peak limiter on the output. Tests that need the unprocessed signal
 * copy it first, because blocks are processed in place, and many compare against a second rack fed
 * the same input.
 */
#include "appaudio/PlaybackRackDSP3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/Denormals.h"
#include "engine/ExternalTools.h"
#include "support/AllocationCounter.h"

namespace quillmar::appaudio {
namespace {

using Insert = PlaybackProfile3::Insert;
using Plan = PlaybackRackDSP3::Plan;
using Chain = PlaybackRackDSP3::Chain;

// At 48 kHz one millisecond is 48 samples, so the 384-sample ramp lasts 8 ms and the 576-sample
// fade 12 ms. The bare sample counts in the tests below rest on this rate.
constexpr double rate = 48'000;

PlaybackProfile3 withEQ(double low, double mid, double high) {
    PlaybackProfile3 p;
    p.inserts = {Insert::eq};
    p.eq = {low, mid, high, false};
    return p;
}

// The equaliser stands before the compressor in the list, which is what makes eqFirst true for a
// chain built from this profile.
PlaybackProfile3 withBoth(double thresholdDB = -18, double ratio = 3) {
    PlaybackProfile3 p;
    p.inserts = {Insert::eq, Insert::compressor};
    p.eq = {6, -4, 3, false};
    p.compressor = {thresholdDB, ratio, 8, 120, false};
    return p;
}

// Mute has no field of its own in a plan: it is folded into the target, so a muted profile with
// gain 0.7 gives a target of 0 and unmuting ramps back to 0.7.
Plan planOf(const PlaybackProfile3& p, double at = rate) { return Plan{Chain(p, at), p.muted ? 0 : p.gain}; }

struct Stereo {
    std::vector<float> left, right;
    explicit Stereo(std::size_t n, float l = 0, float r = 0) : left(n, l), right(n, r) {}
};

// One block in place; the result is the block.
Stereo& run(PlaybackRackDSP3& dsp, Stereo& block) {
    // The input is overwritten here, and running the same block again feeds the previous output
    // back in.
    dsp.process(block.left, block.right);
    return block;
}

// The generator is seeded by the caller, so equal arguments give equal samples; the crossfade test
// relies on that to recreate its input. Left and right take turns drawing from one generator and
// therefore differ.
Stereo noise(std::size_t n, float level, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-level, level);
    Stereo s(n);
    for (std::size_t i = 0; i < n; ++i) {
        s.left[i] = uniform(random);
        s.right[i] = uniform(random);
    }
    return s;
}

double dB(double x) { return 20 * std::log10(x); }

// The lengths are 8 ms and 12 ms rounded to the nearest sample. At 44,100 Hz that is 352.8, so
// 353, and 529.2, so 529. The first and last rates are well inside or right on the accepted limits
// of 32,000 and 192,000 Hz.
TEST(PlaybackRackDSP3, LengthsOfRampAndFadeFollowTheRate) {
    struct Case {
        double rate;
        std::int64_t ramp, fade;
    };
    for (const Case c : {Case{48'000, 384, 576}, Case{44'100, 353, 529}, Case{32'000, 256, 384},
                         Case{192'000, 1536, 2304}}) {
        const PlaybackRackDSP3 dsp(c.rate, PlaybackProfile3{});
        EXPECT_TRUE(dsp.supported) << c.rate;
        EXPECT_EQ(dsp.rate, c.rate);
        EXPECT_EQ(dsp.ramp, c.ramp) << c.rate;
        EXPECT_EQ(dsp.fade, c.fade) << c.rate;
        EXPECT_EQ(dsp.gain(), 1.0);
    }
    PlaybackProfile3 muted;
    muted.muted = true;
    muted.gain = 0.7;
    // A rack that starts muted is at 0 from its first sample; there is no ramp down from the
    // stored 0.7.
    const PlaybackRackDSP3 quiet(rate, muted);
    EXPECT_EQ(quiet.gain(), 0);
    EXPECT_EQ(quiet.target(), 0);
}

// The rates lie one hertz outside the limits that the test above accepts, or far from them. A
// refused rack still reports 48,000 Hz and a ramp of 384, whatever rate was asked for, so its
// fields stay usable numbers even for NaN.
TEST(PlaybackRackDSP3, AnUnusableRateOrProfileGivesAChainSilentForLife) {
    PlaybackProfile3 loud;
    loud.gain = 1.5;
    PlaybackProfile3 twice;
    twice.inserts = {Insert::eq, Insert::eq};
    struct Case {
        const char* what;
        double rate;
        PlaybackProfile3 profile;
    };
    for (const Case& c : {Case{"16,000 Hz", 16'000, PlaybackProfile3{}}, Case{"31,999 Hz", 31'999, PlaybackProfile3{}},
                          Case{"192,001 Hz", 192'001, PlaybackProfile3{}},
                          Case{"NaN Hz", std::numeric_limits<double>::quiet_NaN(), PlaybackProfile3{}},
                          Case{"gain 1.5", rate, loud}, Case{"eq twice", rate, twice}}) {
        DenormalGuard guard;
        PlaybackRackDSP3 dsp(c.rate, c.profile);
        EXPECT_FALSE(dsp.supported) << c.what;
        EXPECT_EQ(dsp.rate, 48'000) << c.what;
        EXPECT_EQ(dsp.ramp, 384);
        Stereo block(512, 0.5f, -0.5f);
        run(dsp, block);
        dsp.post(planOf(PlaybackProfile3{}));
        // 2048 samples outlast both the ramp of 384 and the fade of 576, so a plan that had been
        // let in would be heard well before the end of this block.
        Stereo later(2048, 0.5f, -0.5f);
        run(dsp, later);
        for (float v : block.left) ASSERT_EQ(v, 0) << c.what;
        for (float v : later.left) ASSERT_EQ(v, 0) << c.what << ": a plan never wakes it";
        for (float v : later.right) ASSERT_EQ(v, 0) << c.what;
    }
}

// With 256 samples on one side and 255 on the other, both buffers are zeroed over their full
// length and the call ends without looking at the slot. The plan is not lost: it is still pending
// for the next well-formed block.
TEST(PlaybackRackDSP3, UnequalBuffersComeBackAsZerosAndTakeNoPlan) {
    DenormalGuard guard;
    PlaybackRackDSP3 dsp(rate, PlaybackProfile3{});
    PlaybackProfile3 half;
    half.gain = 0.5;
    dsp.post(planOf(half));
    std::vector<float> left(256, 0.25f), right(255, 0.25f);
    dsp.process(left, right);
    for (float v : left) EXPECT_EQ(v, 0);
    for (float v : right) EXPECT_EQ(v, 0);
    EXPECT_TRUE(dsp.pending.plan.has_value());
    EXPECT_EQ(dsp.target(), 1.0);

    // Empty buffers take the plan and touch nothing.
    dsp.process({}, {});
    EXPECT_FALSE(dsp.pending.plan.has_value());
    EXPECT_EQ(dsp.target(), 0.5);
}

// The filters feed on their own past output, so one NaN let in would spoil all later samples. The
// twin rack gets a plain 0 at the same places, and equality over the whole block shows that
// nothing lingers in the equaliser, the detector or the limiter. A NaN in the output would fail
// too, since it equals nothing.
TEST(PlaybackRackDSP3, ANonFiniteSampleIsProcessedAsZero) {
    DenormalGuard guard;
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()}) {
        PlaybackRackDSP3 a(rate, withBoth(-30, 4)), b(rate, withBoth(-30, 4));
        Stereo x = noise(1024, 0.8f, 3), y = x;
        x.left[100] = bad;
        x.right[300] = bad;
        y.left[100] = 0;
        y.right[300] = 0;
        run(a, x);
        run(b, y);
        EXPECT_EQ(x.left, y.left) << bad;
        EXPECT_EQ(x.right, y.right) << bad;
    }
}

TEST(PlaybackRackDSP3, AFlatChainPassesAudioBitForBit) {
    DenormalGuard guard;
    PlaybackRackDSP3 dsp(rate, withEQ(0, 0, 0));
    Stereo x = noise(4096, 1.0f, 7);
    // Exact full scale on both polarities is the edge case for the limiter: a peak of 1 must pass
    // unchanged, and reduction starts above it.
    x.left[0] = 1.0f;
    x.right[1] = -1.0f;
    Stereo y = x;
    run(dsp, y);
    EXPECT_EQ(y.left, x.left);
    EXPECT_EQ(y.right, x.right);
}

TEST(PlaybackRackDSP3, ABypassedChainStillAppliesGainAndLimiter) {
    DenormalGuard guard;
    // A threshold of -48 dB with a ratio of 12 would visibly squash this noise, so a compressor
    // that still ran could not go unnoticed.
    PlaybackProfile3 p = withBoth(-48, 12);
    p.bypassed = true;
    p.gain = 0.5;
    PlaybackRackDSP3 dsp(rate, p);
    EXPECT_FALSE(dsp.current().tone);
    EXPECT_FALSE(dsp.current().dynamics);
    EXPECT_TRUE(dsp.current().eqFirst) << "the order follows the list whatever the bypass flags say";
    Stereo x = noise(2048, 1.0f, 9);
    Stereo y = x;
    run(dsp, y);
    for (std::size_t i = 0; i < x.left.size(); ++i) {
        // The gain is 0.5 from the first sample, because a rack starts at its profile's gain and
        // ramps only towards later plans.
        ASSERT_EQ(y.left[i], static_cast<float>(x.left[i] * 0.5)) << i;
        ASSERT_EQ(y.right[i], static_cast<float>(x.right[i] * 0.5)) << i;
    }
    PlaybackProfile3 full = p;
    full.gain = 1;
    PlaybackRackDSP3 limited(rate, full);
    // The limiter works on the louder channel and scales both alike, which keeps the stereo
    // balance. The peak of 4 gives a factor of 1/4, so left comes out at 1 and right goes from 1
    // to 0.25.
    Stereo over(1, 4.0f, 1.0f);
    run(limited, over);
    EXPECT_EQ(over.left[0], 1.0f);
    EXPECT_EQ(over.right[0], 0.25f);
}

// Above the threshold the excess is divided by the ratio. With -18 dB and a ratio of 3, an input
// 12 dB over (-6 dB) settles 4 dB over, at -14 dB; an input 6 dB under is left as it is.
TEST(PlaybackRackDSP3, ACompressorSettlesWhereItsRatioSays) {
    DenormalGuard guard;
    const double threshold = -18;
    struct Case {
        double ratio;
        double aboveDB;    // input level over the threshold
        double settledDB;  // output level over the threshold
    };
    for (const Case c : {Case{1, 12, 12}, Case{3, 12, 4}, Case{12, 12, 1}, Case{3, -6, -6}}) {
        PlaybackProfile3 p;
        p.inserts = {Insert::compressor};
        p.compressor = {threshold, c.ratio, 8, 120, false};
        PlaybackRackDSP3 dsp(rate, p);
        const float level = static_cast<float>(std::pow(10.0, (threshold + c.aboveDB) / 20));
        // A constant has no swing for the detector to follow, and one second gives it ample time
        // to settle. The opposite signs show that detection goes by magnitude and that both
        // channels get the same reduction.
        Stereo x(48'000, level, -level);
        run(dsp, x);
        EXPECT_NEAR(dB(std::fabs(x.left.back())) - threshold, c.settledDB, 0.05) << "ratio " << c.ratio;
        EXPECT_EQ(x.right.back(), -x.left.back());
        if (c.ratio == 1) {
            for (float v : x.left) ASSERT_EQ(v, level) << "a ratio of 1 never reduces";
        }
    }
}

// The peak of 2 pulls the ceiling to 0.5 within the very sample that caused it, and the quieter
// channel follows from 0.6 to 0.3. Afterwards the gap to 1 shrinks exponentially with a 50 ms time
// constant. The 2400 silent samples are exactly 50 ms, so the gap falls from 0.5 to 0.5/e, about
// 0.184, and the ceiling reaches about 0.816.
TEST(PlaybackRackDSP3, TheLimiterCatchesAPeakAndRecoversWithFiftyMilliseconds) {
    DenormalGuard guard;
    PlaybackRackDSP3 dsp(rate, PlaybackProfile3{});
    Stereo x(1, 2.0f, 0.6f);
    run(dsp, x);
    EXPECT_EQ(x.left[0], 1.0f);
    EXPECT_EQ(x.right[0], 0.3f);
    EXPECT_EQ(dsp.current().ceiling, 0.5);
    Stereo quiet(2400);
    run(dsp, quiet);
    const double recovery = 1 - std::exp(-1 / (rate * 0.05));
    EXPECT_NEAR(dsp.current().ceiling, 1 - 0.5 * std::pow(1 - recovery, 2400), 1e-12);
    EXPECT_NEAR(dsp.current().ceiling, 1 - 0.5 / std::exp(1.0), 1e-4);
}

TEST(PlaybackRackDSP3, AGainChangeRampsAlongALineWithoutACrossfade) {
    DenormalGuard guard;
    for (const bool mute : {false, true}) {
        PlaybackRackDSP3 dsp(rate, withEQ(3, 0, 0));
        PlaybackProfile3 next = withEQ(3, 0, 0);
        if (mute) next.muted = true;
        else next.gain = 0.5;
        const double to = mute ? 0 : 0.5;
        dsp.post(planOf(next));
        PlaybackRackDSP3 reference(rate, withEQ(3, 0, 0));  // the same chain at gain 1
        Stereo x = noise(1000, 0.2f, 4), y = x;
        run(dsp, x);
        run(reference, y);
        EXPECT_EQ(dsp.remainingFade(), 0) << "a gain-only plan never crossfades";
        EXPECT_EQ(dsp.remainingGain(), 0);
        EXPECT_EQ(dsp.gain(), to);
        for (std::size_t i = 0; i < 1000; ++i) {
            // The first sample has already taken one step, so i = 0 gets 1 - 0.5/384 when heading
            // for 0.5, i = 191 gets 0.75, and i = 383 is exactly the target. Working from i + 1 is
            // what makes the ramp end after 384 samples.
            const double g = i < 383 ? 1 + (to - 1) * static_cast<double>(i + 1) / 384 : to;
            ASSERT_NEAR(x.left[i], y.left[i] * g, 1e-6) << (mute ? "mute " : "gain ") << i;
            ASSERT_NEAR(x.right[i], y.right[i] * g, 1e-6) << i;
        }
    }
}

TEST(PlaybackRackDSP3, ASettingsPlanCrossfadesFromTheOldChain) {
    DenormalGuard guard;
    PlaybackRackDSP3 dsp(rate, withEQ(6, 0, 0)), old(rate, withEQ(6, 0, 0));
    Stereo warm = noise(512, 0.3f, 1), warmOld = warm;
    // Both racks first hear the same 512 samples, so the outgoing chain enters the fade with real
    // filter history and can be compared with one that never swapped.
    run(dsp, warm);
    run(old, warmOld);
    dsp.post(planOf(withEQ(-6, 2, 0)));
    Stereo x = noise(1024, 0.3f, 2), a = x;
    run(dsp, x);
    run(old, a);
    // Unlike the gain ramp, which moves on its first sample, the fade starts with a weight of 0
    // for the new chain, so the switch itself makes no step.
    EXPECT_EQ(x.left[0], a.left[0]) << "the first sample after a swap is all old chain";
    EXPECT_EQ(x.right[0], a.right[0]);
    EXPECT_NE(x.left[1], a.left[1]);
    // After 576 samples only the new chain sounds; its equaliser started afresh at the swap.
    EXPECT_EQ(dsp.remainingFade(), 0);
    PlaybackRackDSP3 restarted(rate, withEQ(-6, 2, 0));
    Stereo same = noise(1024, 0.3f, 2);
    run(restarted, same);
    EXPECT_NE(x.left[575], same.left[575]);
    for (std::size_t i = 576; i < 1024; ++i) {
        ASSERT_EQ(x.left[i], same.left[i]) << i;
        ASSERT_EQ(x.right[i], same.right[i]) << i;
    }

    // Every kind of settings change fades: order, bypass, compressor values.
    PlaybackProfile3 base = withBoth();
    auto reversed = base;
    reversed.inserts = {Insert::compressor, Insert::eq};
    auto bypassed = base;
    bypassed.compressor.bypassed = true;
    auto slower = base;
    slower.compressor.releaseMS = 300;
    auto allOff = base;
    allOff.bypassed = true;
    for (const PlaybackProfile3& next : {reversed, bypassed, slower, allOff}) {
        PlaybackRackDSP3 d(rate, base);
        d.post(planOf(next));
        Stereo block(100, 0.1f, 0.1f);
        run(d, block);
        // 576 samples of fade minus the 100 just processed leave 476, which shows that a fade
        // began at the start of this block.
        EXPECT_EQ(d.remainingFade(), 476);
    }
}

// There are two waiting places. The slot holds one plan, so the second post replaces the first
// before any block sees it. A plan taken during a fade moves on to the queue and waits there,
// because the fade has room for just two chains: 576 samples become 476, then 376, then 0, and the
// next block starts the third plan's own fade.
TEST(PlaybackRackDSP3, TheNewestPlanWinsAndAPlanDuringAFadeWaits) {
    DenormalGuard guard;
    PlaybackRackDSP3 dsp(rate, withEQ(1, 0, 0));
    PlaybackProfile3 first = withEQ(2, 0, 0), second = withEQ(3, 0, 0), third = withEQ(4, 0, 0);
    first.gain = 0.2;
    second.gain = 0.4;
    dsp.post(planOf(first));
    dsp.post(planOf(second));
    Stereo block(100, 0.1f, 0.1f);
    run(dsp, block);
    EXPECT_EQ(dsp.target(), 0.4);
    // A freshly built chain matches one that has already filtered 100 samples, so the comparison
    // is about settings and not about filter history.
    EXPECT_TRUE(dsp.current().matches(Chain(second, rate)));
    EXPECT_EQ(dsp.remainingFade(), 476);

    dsp.post(planOf(third));
    run(dsp, block);
    EXPECT_TRUE(dsp.current().matches(Chain(second, rate))) << "the fade runs to its end first";
    ASSERT_TRUE(dsp.queued());
    EXPECT_TRUE(dsp.queued()->matches(Chain(third, rate)));
    EXPECT_EQ(dsp.remainingFade(), 376);
    Stereo rest(376, 0.1f, 0.1f);
    run(dsp, rest);
    EXPECT_EQ(dsp.remainingFade(), 0);
    EXPECT_TRUE(dsp.queued()) << "it starts at the next block, not inside this one";
    run(dsp, block);
    EXPECT_FALSE(dsp.queued());
    EXPECT_TRUE(dsp.current().matches(Chain(third, rate)));
    EXPECT_EQ(dsp.remainingFade(), 476);
}

TEST(PlaybackRackDSP3, ACompressorChangeKeepsTheEqualiserAndTheDetectorLevel) {
    DenormalGuard guard;
    // Below both thresholds the compressors do nothing, so a chain that swapped sounds exactly like one
    // that never did, as long as the equaliser ran on without a restart.
    PlaybackRackDSP3 swapped(rate, withBoth(-18)), steady(rate, withBoth(-18));
    // A level of 0.01 is -40 dB, and the 6 dB boost lifts it to about -34 dB, still under the
    // lower threshold of -24 dB. Both chains then produce the same signal, and a crossfade between
    // equal signals must return exactly that signal.
    Stereo x = noise(1000, 0.01f, 5), y = x;
    run(swapped, x);
    run(steady, y);
    swapped.post(planOf(withBoth(-24)));
    // The empty block performs the swap without moving the fade, so the old and new chains can be
    // compared while their carried-over state is still equal.
    swapped.process({}, {});
    EXPECT_EQ(swapped.remainingFade(), 576);
    EXPECT_EQ(swapped.current().envelope, swapped.previous().envelope);
    EXPECT_GT(swapped.current().envelope, 0);
    ASSERT_TRUE(swapped.current().filter);
    EXPECT_EQ(swapped.current().filter->low.d1, swapped.previous().filter->low.d1);
    // The chain keeps its threshold as a linear amplitude: -24 dB becomes about 0.063.
    EXPECT_EQ(swapped.current().threshold, std::pow(10.0, -24.0 / 20));
    Stereo more = noise(2000, 0.01f, 6), same = more;
    run(swapped, more);
    run(steady, same);
    EXPECT_EQ(more.left, same.left);
    EXPECT_EQ(more.right, same.right);
}

// The holder thread keeps the slot locked until step becomes 2, and that happens after the block
// has been processed. A process that waited for the lock would hang here instead of returning with
// the plan untouched.
TEST(PlaybackRackDSP3, APlanWaitsWhileItsSlotIsHeld) {
    DenormalGuard guard;
    PlaybackRackDSP3 dsp(rate, PlaybackProfile3{});
    PlaybackProfile3 half;
    half.gain = 0.5;
    dsp.post(planOf(half));
    std::atomic<int> step{0};
    std::thread holder([&] {
        std::lock_guard hold(dsp.pending.lock);
        step = 1;
        while (step != 2) std::this_thread::yield();
    });
    while (step != 1) std::this_thread::yield();
    Stereo block(256, 0.1f, 0.1f);
    run(dsp, block);
    EXPECT_EQ(dsp.target(), 1.0) << "a busy slot is skipped, never waited for";
    EXPECT_EQ(block.left.back(), 0.1f);
    step = 2;
    holder.join();
    EXPECT_TRUE(dsp.pending.plan.has_value());
    run(dsp, block);
    EXPECT_EQ(dsp.target(), 0.5);
    EXPECT_FALSE(dsp.pending.plan.has_value());
}

TEST(PlaybackRackDSP3, ProcessingAllocatesNothing) {
    DenormalGuard guard;
    PlaybackRackDSP3 dsp(rate, withBoth());
    Stereo block = noise(512, 1.0f, 8);
    // Chains and plans are built before the counter exists, since building may allocate; the
    // counted part covers posting as well as processing.
    const Plan plans[] = {planOf(withBoth(-30, 6)), planOf(withEQ(1, 2, 3)), planOf(PlaybackProfile3{})};
    testing::AllocationCounter counter;
    for (int i = 0; i < 60; ++i) {
        // A fade uses all 512 samples of one block and the first 64 of the next, so a plan every
        // second block finds the last fade finished. The even indexes 0, 2, 4 pick plans 0, 2, 1,
        // so all three take their turn.
        if (i % 2 == 0) dsp.post(plans[i % 3]);
        dsp.process(block.left, block.right);
    }
    EXPECT_EQ(counter.allocations(), 0u);
    EXPECT_EQ(counter.deallocations(), 0u);
}

// Random plans from a second thread meet random block sizes, so swaps, fades and ramps begin and
// end at arbitrary places. The poster draws over wide ranges: thresholds from 0 down to -48 dB,
// ratios from 1 to 12, equaliser gains within 12 dB either way. An order of 0 leaves the insert
// list empty.
TEST(PlaybackRackDSP3, LoudInputNeverLeavesPlusMinusOneWhilePlansArrive) {
    DenormalGuard guard;
    PlaybackProfile3 start = withBoth();
    start.gain = 1;
    PlaybackRackDSP3 dsp(rate, start);
    std::atomic<bool> stop{false};
    std::thread poster([&] {
        std::mt19937 random(21);
        std::uniform_real_distribution<double> unit(0, 1);
        while (!stop) {
            PlaybackProfile3 p;
            p.gain = unit(random);
            p.muted = unit(random) < 0.1;
            const int order = static_cast<int>(unit(random) * 5);
            if (order == 1) p.inserts = {Insert::eq};
            if (order == 2) p.inserts = {Insert::compressor};
            if (order == 3) p.inserts = {Insert::eq, Insert::compressor};
            if (order == 4) p.inserts = {Insert::compressor, Insert::eq};
            p.bypassed = unit(random) < 0.1;
            p.eq = {unit(random) * 24 - 12, unit(random) * 24 - 12, unit(random) * 24 - 12, unit(random) < 0.2};
            p.compressor = {-48 * unit(random), 1 + 11 * unit(random), 1 + 49 * unit(random), 30 + 470 * unit(random),
                            unit(random) < 0.2};
            dsp.post(planOf(p));
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });
    std::mt19937 random(22);
    std::uniform_real_distribution<float> loud(-8, 8);
    std::uniform_int_distribution<int> sizes(1, 1024);
    std::vector<float> left(1024), right(1024);
    float worst = 0;
    for (int block = 0; block < 3000; ++block) {
        const auto n = static_cast<std::size_t>(sizes(random));
        const bool square = block % 7 == 0;
        for (std::size_t i = 0; i < n; ++i) {
            // Every seventh block is a full-scale square wave, 24 samples per half, so 1 kHz, with
            // the right channel inverted. The other blocks go up to 8, which is 18 dB over full
            // scale.
            left[i] = square ? ((i / 24) % 2 ? 1.0f : -1.0f) : loud(random);
            right[i] = square ? -left[i] : loud(random);
        }
        if (block % 50 == 0) left[0] = std::numeric_limits<float>::quiet_NaN();
        dsp.process(std::span(left.data(), n), std::span(right.data(), n));
        for (std::size_t i = 0; i < n; ++i) worst = std::max({worst, std::fabs(left[i]), std::fabs(right[i])});
        ASSERT_LE(worst, 1.0f) << "block " << block;
    }
    stop = true;
    poster.join();
    // Silence would also stay within the limits; this proves that sound came through.
    EXPECT_GT(worst, 0.5f);
}

TEST(PlaybackRackDSP3, TheEqualiserMatchesSox) {
    DenormalGuard guard;
    testing::TempFolder folder;
    const std::size_t n = 48'000 * 3;
    // The noise is quiet enough that a 6 dB boost, to about 0.06, stays far from the limiter,
    // which sox has no part in. The comparison is then between the equalisers alone.
    const Stereo x = noise(n, 0.03f, 5);
    const std::string in = folder.file("noise.wav"), out = folder.file("sox.wav");
    testing::writeFloatWav(in, 48'000, {x.left, x.right});
    ASSERT_TRUE(testing::runToolOrFail(testing::soxEqualizer(in, out, 6, -4, 3)));
    const auto sox = testing::readFloatWav(out);
    ASSERT_EQ(sox.size(), 2u);
    ASSERT_EQ(sox[0].size(), n);
    PlaybackRackDSP3 dsp(48'000, withEQ(6, -4, 3));
    Stereo y = x;
    // Filter state must carry across block borders for this to match one continuous run. 144,000
    // samples make 281 full blocks and a last one of 128.
    for (std::size_t at = 0; at < n; at += 512) {
        const std::size_t len = std::min<std::size_t>(512, n - at);
        dsp.process(std::span(y.left.data() + at, len), std::span(y.right.data() + at, len));
    }
    double error = 0, signal = 0;
    for (std::size_t i = 0; i < n; ++i) {
        error += std::pow(y.left[i] - sox[0][i], 2) + std::pow(y.right[i] - sox[1][i], 2);
        signal += std::pow(y.left[i], 2) + std::pow(y.right[i], 2);
    }
    // Both sums are energies, hence 10 and not 20 in front of the logarithm. Below -90 dB the
    // difference is under about 1/31,600 of the signal in amplitude.
    EXPECT_LT(10 * std::log10(error / signal), -90);
}

}  // namespace
}  // namespace quillmar::appaudio
