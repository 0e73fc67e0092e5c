/*
 * Checks how GuitarBus turns a GuitarRig into sound, by feeding it short blocks and comparing what
 * comes back with expected samples. Small builders make pedals, cables and rigs; a test configures
 * a bus with one, runs a block through it in place and compares the result with a closed formula,
 * with a fresh bus playing an equivalent rig, or with PedalModel. A bus carries its delay lines,
 * filters, phases and tail from one run to the next, so the order of configure, run and reset
 * calls within a test is part of what it checks. The later tests run two buses together, cut a
 * signal into odd blocks and count allocations, and compare bits where equality has to be exact.
 */
#include "engine/GuitarBus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "support/AllocationCounter.h"
#include "core/Denormals.h"
#include "core/GuitarRig.h"

namespace quillmar::engine {
namespace {

using Block = std::vector<float>;

// The identity that a bus uses to recognise a pedal comes from Pedal::make. A test that needs the
// same pedal with other knobs must therefore copy this result and edit the copy, not call pedal
// again.
Pedal pedal(EffectKind kind, std::array<double, 3> knobs, bool on = true) {
    Pedal p = Pedal::make(kind);
    p.values = {knobs[0], knobs[1], knobs[2]};
    p.on = on;
    return p;
}

// The cables are left as a new GuitarRig has them, which plays the pedals as a chain in list
// order. Output 0.5 is unity, since the level is 10^(1.2 * (output - 0.5)): 0.5 gives 10^0 = 1,
// and 1.0 gives 10^0.6, about 3.98.
GuitarRig series(std::vector<Pedal> pedals, double output = 0.5) {
    GuitarRig rig;
    rig.pedals = std::move(pedals);
    rig.output = output;
    return rig;
}

// The cables alone decide the routing here. They address pedals by name() and the ends of the rig
// as "in" and "out", so a pedal has to exist before its cable can be written.
GuitarRig patched(std::vector<Pedal> pedals, std::vector<Cable> links) {
    GuitarRig rig = series(std::move(pedals));
    rig.links = std::move(links);
    return rig;
}

Cable wire(const std::string& from, const std::string& to, double gainDB = 0, bool mute = false) {
    return Cable{from, to, gainDB, mute};
}

// Deterministic noise in [-0.5, 0.5).
Block noise(std::size_t n, std::uint32_t seed = 1) {
    Block out(n);
    // The + 1 gives seed 0 a state of 1. A xorshift generator never leaves state 0 and would then
    // return a constant block.
    std::uint32_t s = seed * 2654435761u + 1;
    for (float& x : out) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        x = static_cast<float>(s) / 4294967296.0f - 0.5f;
    }
    return out;
}

// Needs n of at least 1, because the first sample is written unconditionally.
Block impulse(std::size_t n) {
    Block out(n, 0.0f);
    out[0] = 1;
    return out;
}

// The block is taken by value because run overwrites its samples. The caller's input stays intact
// and can still be compared with the output, while the state left in the bus carries over to the
// next call.
Block played(GuitarBus& bus, Block block, bool active = true) {
    bus.run(block, active);
    return block;
}

// A bus made for this one call starts with empty delay lines and filters, which makes the result
// usable as a reference for a bus that should sound new.
Block playedBy(const GuitarRig& rig, Block block) {
    GuitarBus bus;
    bus.configure(rig);
    return played(bus, std::move(block));
}

// Tolerance 0 compares with ==, so -0 equals 0 and a NaN equals nothing, itself included. A failed
// ASSERT leaves only this helper; the calling test goes on with its next statement.
void expectNear(const Block& actual, const Block& expected, float tolerance, const std::string& what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (tolerance == 0) {
            ASSERT_EQ(actual[i], expected[i]) << what << " at sample " << i;
        } else {
            ASSERT_NEAR(actual[i], expected[i], tolerance) << what << " at sample " << i;
        }
    }
}

Block scaled(const Block& in, float factor) {
    Block out = in;
    for (float& x : out) x *= factor;
    return out;
}

bool allFinite(const Block& block) {
    for (float x : block) {
        if (!std::isfinite(x)) return false;
    }
    return true;
}

// Each case builds its rig and its input on demand and derives the expected block from that same
// input. A new bus per case keeps the tail and the pedals' state of one case out of the next.
TEST(GuitarBus, EdgeCases) {
    struct Case {
        const char* name;
        std::function<GuitarRig()> rig;
        std::function<Block()> input;
        bool active;
        std::function<Block(const Block&)> expected;
        float tolerance;  // 0: bit for bit
    };
    const auto same = [](const Block& in) { return in; };
    const auto noisy = [] { return noise(1'000); };
    const Case cases[] = {
        {"a bypassed rig passes every sample",
         [] {
             // Output 1 would add 12 dB, so an unchanged block shows that bypass skips the output
             // level as well as the pedals.
             GuitarRig rig = GuitarRig::crunch();
             rig.bypass = true;
             rig.output = 1;
             return rig;
         },
         noisy, true, same, 0},
        {"no pedal on at output 0.5 passes every sample",
         [] {
             GuitarRig rig = GuitarRig::crunch();
             for (Pedal& p : rig.pedals) p.on = false;
             return rig;
         },
         noisy, true, same, 0},
        {"output 1 is +12 dB after the pedals", [] { return series({}, 1.0); }, noisy, true,
         [](const Block& in) { return scaled(in, static_cast<float>(std::pow(10.0, 0.6))); }, 1e-6f},
        {"output 0 is -12 dB", [] { return series({}, 0.0); }, noisy, true,
         [](const Block& in) { return scaled(in, static_cast<float>(std::pow(10.0, -0.6))); }, 1e-6f},
        {"a graph in -> out copies the block", [] { return patched({}, {wire("in", "out")}); }, noisy, true, same,
         0},
        {"a cable's gain is in dB", [] { return patched({}, {wire("in", "out", -6.0206)}); }, noisy, true,
         [](const Block& in) { return scaled(in, 0.5f); }, 1e-6f},
        {"two cables into one node each carry 1/sqrt(2)",
         [] {
             // Pedals that are off act as plain junctions, and their knobs at 1 would be heard at
             // once if they ran. The split at "in" costs no level, so each branch carries the full
             // x, and "out" receives 2 * x / sqrt(2) = 1.414 x.
             Pedal a = pedal(EffectKind::fuzz, {1, 1, 1}, false), b = pedal(EffectKind::delay, {1, 1, 1}, false);
             return patched({a, b}, {wire("in", a.name()), wire("in", b.name()), wire(a.name(), "out"),
                                     wire(b.name(), "out")});
         },
         noisy, true, [](const Block& in) { return scaled(in, std::sqrt(2.0f)); }, 1e-6f},
        {"a muted cable still counts for the level of its destination",
         [] {
             // With one of the two cables muted, "out" gets x / sqrt(2) = 0.707 x. If the muted
             // cable were left out of the count, the remaining one would arrive at full level, and
             // muting a branch would make the other louder.
             Pedal a = pedal(EffectKind::fuzz, {1, 1, 1}, false), b = pedal(EffectKind::delay, {1, 1, 1}, false);
             return patched({a, b}, {wire("in", a.name()), wire("in", b.name()), wire(a.name(), "out"),
                                     wire(b.name(), "out", 0, true)});
         },
         noisy, true, [](const Block& in) { return scaled(in, 1 / std::sqrt(2.0f)); }, 1e-6f},
        {"a pedal that is off passes the sum of its inputs",
         [] {
             Pedal q = pedal(EffectKind::distortion, {1, 1, 1}, false);
             Pedal p = pedal(EffectKind::reverb, {1, 1, 1}, false);
             // The -6.0206 dB cable halves the signal, so p receives x from "in" and 0.5 x from q.
             // Two cables end there, which gives (1 + 0.5) / sqrt(2) = 1.061 x. The single cables
             // into q and "out" are not scaled.
             return patched({q, p}, {wire("in", q.name()), wire("in", p.name()), wire(q.name(), p.name(), -6.0206),
                                     wire(p.name(), "out")});
         },
         noisy, true, [](const Block& in) { return scaled(in, 1.5f / std::sqrt(2.0f)); }, 1e-6f},
        {"an inactive block with the tail spent is untouched",
         [] { return series({pedal(EffectKind::distortion, {0.9, 0.5, 1})}, 1.0); }, noisy, false, same, 0},
        {"600 samples in a graph route as 512 + 88, seamlessly",
         [] {
             // Each node has one incoming cable at 0 dB, so the routing multiplies by exactly 1
             // and the graph can be held to the series chain bit for bit. The distortion's filters
             // have to carry over sample 512 unchanged for that.
             Pedal d = pedal(EffectKind::distortion, {0.6, 0.5, 0.5}), e = pedal(EffectKind::delay, {0, 0.5, 0.5});
             return patched({d, e}, {wire("in", d.name()), wire(d.name(), e.name()), wire(e.name(), "out")});
         },
         [] { return noise(600); }, true,
         [](const Block& in) {
             return playedBy(series({pedal(EffectKind::distortion, {0.6, 0.5, 0.5}),
                                     pedal(EffectKind::delay, {0, 0.5, 0.5})}),
                             in);
         },
         0},
        {"a gate at threshold 0 and hold 0 opens above -72 dBFS and releases on the first quiet sample",
         [] { return series({pedal(EffectKind::gate, {0, 0, 0})}); },
         [] {
             // The threshold is 10^(-72 / 20) = 2.512e-4. The 60 loud samples open the gate fully,
             // 2.6e-4 is just above the threshold and keeps it open, and each 2.4e-4 is just below
             // it and closes it by one release step.
             Block in(60, 0.5f);
             for (float x : {2.6e-4f, 2.4e-4f, 2.4e-4f, 2.4e-4f}) in.push_back(x);
             return in;
         },
         true,
         [](const Block& in) {
             Block out = in;
             // The envelope climbs by 0.018 a sample and has moved once before the first output,
             // hence i + 1. It reaches 1 on the 56th sample, as 56 * 0.018 = 1.008 is cut to 1.
             for (std::size_t i = 0; i < 60; ++i) out[i] = std::min(0.018f * static_cast<float>(i + 1), 1.0f) * 0.5f;
             // Release knob 0 means 0.02 s, which is 882 samples from open to closed. The third
             // quiet sample is therefore played at 1 - 3 / 882 = 0.9966.
             const float release = 1.0f / 882.0f;
             for (std::size_t j = 1; j <= 3; ++j) out[60 + j] = (1 - release * static_cast<float>(j)) * in[60 + j];
             return out;
         },
         1e-5f},
        {"a delay at full time echoes 39,690 samples later",
         [] { return series({pedal(EffectKind::delay, {1, 0, 1})}); }, [] { return impulse(40'000); }, true,
         [](const Block& in) {
             Block out(in.size(), 0.0f);
             // At mix 1 the dry part is 1 - 0.35 = 0.65. The time knob at 1 gives (0.86 + 0.04) *
             // 44,100 = 39,690 samples, and without feedback there is one echo, at full height.
             out[0] = 0.65f;
             out[39'690] = 1;
             return out;
         },
         1e-6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GuitarBus bus;
        bus.configure(c.rig());
        const Block in = c.input();
        const Block out = played(bus, in, c.active), expected = c.expected(in);
        ASSERT_EQ(out.size(), expected.size());
        // With tolerance 0 the allowance is 0, which demands equal values. A NaN in the output
        // fails too, because no ordered comparison with NaN holds.
        for (std::size_t i = 0; i < out.size(); ++i) {
            // Relative, so that the gate's samples just around -72 dBFS are checked as closely as loud ones.
            const float allowed = c.tolerance * std::max(std::fabs(expected[i]), 1e-3f);
            ASSERT_LE(std::fabs(out[i] - expected[i]), allowed) << "sample " << i << ": " << out[i] << " against "
                                                                << expected[i];
        }
    }
}

// A bus that was never configured already has a defined state: unity level, no tail and a default
// rig. The 700 samples are longer than one 512-sample routing slot.
TEST(GuitarBus, NewBusPlaysUnchanged) {
    GuitarBus bus;
    EXPECT_EQ(bus.level(), 1.0f);
    EXPECT_EQ(bus.tail(), 0);
    EXPECT_EQ(bus.config(), GuitarRig{});
    const Block in = noise(700);
    EXPECT_EQ(played(bus, in), in);
}

// An active block sets the tail to its full length and takes its own samples off. Inactive blocks
// then use it up, and they go through the pedals and the output level as long as some of it is
// left at their start.
TEST(GuitarBus, TailKeepsProcessingForNineSecondsThenStops) {
    GuitarBus bus;
    bus.configure(series({pedal(EffectKind::distortion, {0.9, 0.5, 1})}, 1.0));
    const Block in = noise(1'024);

    EXPECT_NE(played(bus, in, true), in);
    EXPECT_EQ(bus.tail(), GuitarBus::tailLength - 1'024);

    // 395,876 samples of tail left: 386 whole blocks and part of a 387th are still processed.
    for (int i = 0; i < 387; ++i) ASSERT_NE(played(bus, in, false), in) << "inactive block " << i;
    // 387 blocks are 396,288 samples, 412 more than were left, so the last block overshoots. The
    // check accepts a count that stops at 0 as well as one that goes below.
    EXPECT_LE(bus.tail(), 0);
    EXPECT_EQ(played(bus, in, false), in) << "neither the pedals nor the output level run once the tail is spent";

    // An active block starts the full count again, also after the tail had run out.
    EXPECT_NE(played(bus, in, true), in);
    EXPECT_EQ(bus.tail(), GuitarBus::tailLength - 1'024);
}

// The delay time in samples at each sample, read back by sending a ramp through a delay line at full mix
// without feedback: the wet part is the ramp's value d samples ago.
std::vector<double> readPositions(GuitarBus& bus, std::size_t from, std::size_t count, float dry) {
    // Dividing by a power of two keeps each ramp value exact in a float, so sample numbers can be
    // recovered from the output without a rounding error in the ramp itself.
    constexpr double scale = 1.0 / 65'536;
    Block ramp(count);
    for (std::size_t i = 0; i < count; ++i) ramp[i] = static_cast<float>(static_cast<double>(from + i) * scale);
    const Block out = played(bus, ramp);
    std::vector<double> d(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Taking the dry share off leaves the delayed ramp, (n - d) * scale. A wet part of 1,310 *
        // scale at sample 41,000 therefore means d = 39,690. Reads between two samples work as
        // well, since linear interpolation is exact on a ramp. Until sample d the line still holds
        // silence, and the result is n itself, not the delay. Callers skip that stretch and pass
        // as from the number of samples the bus has already run, so that the ramp goes on without
        // a step.
        const double wet = static_cast<double>(out[i]) - static_cast<double>(dry) * ramp[i];
        d[i] = static_cast<double>(from + i) - wet / scale;
    }
    return d;
}

TEST(GuitarBus, DelayTimeChangeGlides) {
    const Pedal slow = pedal(EffectKind::delay, {1, 0, 1});
    GuitarBus bus;
    bus.configure(series({slow}));
    const std::vector<double> before = readPositions(bus, 0, 41'000, 0.65f);
    for (std::size_t i = 39'690; i < before.size(); ++i) ASSERT_NEAR(before[i], 39'690, 0.05) << i;

    // The copy keeps the pedal's identity, so the bus sees a turned knob and keeps the delay line
    // and the current read position. A pedal built anew would start from an empty line.
    Pedal fast = slow;
    fast.values[0] = 0;  // 40 ms = 1,764 samples
    bus.configure(series({fast}));
    const std::vector<double> after = readPositions(bus, 41'000, 8'000, 0.65f);
    for (std::size_t m = 0; m < after.size(); ++m) {
        // The remaining distance shrinks by a thousandth per sample, and the first sample has
        // already moved once, hence m + 1. It starts at 1,764 + 37,926 * 0.999 = 39,652 and is
        // still about 13 samples above the target after 8,000 samples.
        const double expected = 1'764 + (39'690 - 1'764) * std::pow(0.999, static_cast<double>(m + 1));
        ASSERT_NEAR(after[m], expected, 2.5) << "sample " << m << " after the change";
    }
    EXPECT_GT(after.front(), 39'600) << "the read position must not jump to the new time";
}

TEST(GuitarBus, ModulatedDelaysAdvanceTheirPhaseBeforeReading) {
    struct Case {
        EffectKind kind;
        std::array<double, 3> knobs;
        std::function<double(double)> delayAt;  // of the LFO phase
        std::size_t from;
    };
    // The rate is 4.08 Hz, or 5.81e-4 radians per sample, so the 1,600 samples stay below one
    // radian and the phase does not wrap. Knob 1 is the chorus's depth but the flanger's feedback,
    // which has to be 0 here for the line to hold the plain ramp.
    const double step = (4.0 * 1 * 1 + 0.08) * 6.283185 / 44'100;
    const Case cases[] = {
        {EffectKind::chorus, {1, 1, 1}, [](double phase) { return 335 * std::sin(phase) + 750; }, 1'100},
        {EffectKind::flanger, {1, 0, 1}, [](double phase) { return 106 * std::sin(phase) + 115; }, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(raw(c.kind)));
        GuitarBus bus;
        bus.configure(series({pedal(c.kind, c.knobs)}));
        const std::vector<double> d = readPositions(bus, 0, 1'600, 0.4f);
        // The start lies past the longest delay, 335 + 750 = 1,085 samples for the chorus and 106
        // + 115 = 221 for the flanger, so each read lands on the ramp. A phase one step off would
        // move the delay by at least 0.11 and 0.03 samples, more than the tolerance.
        for (std::size_t n = c.from; n < d.size(); ++n) {
            // Sample n reads with the phase after n + 1 steps.
            ASSERT_NEAR(d[n], c.delayAt(static_cast<double>(n + 1) * step), 0.02) << "sample " << n;
        }
    }
}

TEST(GuitarBus, WahAndTremoloReadTheirPhaseBeforeAdvancing) {
    const float x = 1.0f;
    {
        GuitarBus bus;
        bus.configure(series({pedal(EffectKind::wah, {1, 1, 0.42})}));
        const Block out = played(bus, Block{x});
        // With both filter states at 0 the band reduces to f * x. Here f = 0.186, and the output
        // is 0.25 + 0.78 * 0.186 = 0.395. Advancing the phase first would move this by about 7e-5,
        // far beyond the 1e-7 allowed.
        const float f = 0.3f * 0.5f + 0.036f;  // sin(0) = 0 on the first sample
        EXPECT_NEAR(out[0], 0.25f * x + 0.78f * f * x, 1e-7f);
    }
    {
        GuitarBus bus;
        bus.configure(series({pedal(EffectKind::tremolo, {1, 1, 1})}));
        const Block out = played(bus, Block{x, x});
        const double step = (11.0 * 1 + 0.5) * 6.283185 / 44'100;
        // The first sample reads sin(0), so m is 1 and the gain 0.5. The second has a phase of
        // 0.00164, which the shape factor 9 raises to 0.0147, giving m1 = 1.0147 and a gain of
        // 0.4926.
        const double m1 = std::clamp(9 * std::sin(step), -1.0, 1.0) + 1;
        EXPECT_NEAR(out[0], 0.5f * x, 1e-7f);
        EXPECT_NEAR(out[1], (1 - 0.5 * m1) * x, 1e-6);
    }
}

// The comparison is exact because an offset inside a pedal has to cancel completely. The overdrive
// subtracts tanh(0.15) again and the fuzz its bias; a remainder would turn silence into a constant
// that the later filters shape into a thump.
TEST(GuitarBus, SilenceStaysSilentInEveryKind) {
    for (EffectKind kind : allEffectKinds) {
        for (const std::array<double, 3>& knobs :
             {defaults(kind), std::array<double, 3>{0, 0, 0}, std::array<double, 3>{1, 1, 1}}) {
            GuitarBus bus;
            bus.configure(series({pedal(kind, knobs)}));
            const Block out = played(bus, Block(3'000, 0.0f));
            for (std::size_t i = 0; i < out.size(); ++i) {
                ASSERT_EQ(out[i], 0.0f) << raw(kind) << " knobs " << knobs[0] << "," << knobs[1] << "," << knobs[2]
                                        << " at " << i;
            }
        }
    }
}

// A plain per-sample model of one pedal, written from the formulas alone (no shared code, no block tricks),
// so that a wrong constant, clamp or order of state updates in the bus shows up as a different output.
class PedalModel {
public:
    PedalModel(EffectKind kind, std::array<float, 3> k) : kind_(kind), k0(k[0]), k1(k[1]), k2(k[2]) {
        // The ring has to hold the longest delay plus the neighbouring sample used for
        // interpolation. The delay needs 39,690 samples and the chorus 1,085, so both sizes leave
        // room. The four lines of the room have lengths of their own, which set when their echoes
        // come back.
        if (kind == EffectKind::delay) ring.assign(44'102, 0.0f);
        if (kind == EffectKind::chorus || kind == EffectKind::flanger) ring.assign(2'048, 0.0f);
        const std::array<std::size_t, 4> lengths{1'297, 1'543, 1'789, 2'063};
        for (std::size_t i = 0; i < 4; ++i) taps[i].assign(lengths[i], 0.0f);
    }

    // New knobs; the state stays, as the bus keeps it.
    void turn(std::array<float, 3> k) {
        k0 = k[0];
        k1 = k[1];
        k2 = k[2];
    }

    void block(Block& x) {
        // A delay that has not run yet starts at its knob's time instead of gliding up from 0.
        // Zero can serve as the mark for this because the shortest real delay is 0.04 * 44,100 =
        // 1,764 samples. Once set, the value moves only through the glide in step.
        if (kind_ == EffectKind::delay && filter == 0) filter = delayBase();
        for (float& sample : x) sample = step(sample);
    }

private:
    static constexpr float twoPi = 6.283185f;
    // A one-pole step: s covers the share c of its distance to u. From 0 towards 1 with c = 0.004
    // it reads 0.004, then 0.007984. The new s is what callers use afterwards, so the place of the
    // call within a formula matters.
    static void toward(float& s, float u, float c) { s = s + c * (u - s); }
    void advance(float hz) {
        phase += hz * twoPi / 44'100.0f;
        // One subtraction is enough because a step is tiny: the fastest rate, 11.5 Hz, advances by
        // 0.0016 radians.
        if (phase > twoPi) phase -= twoPi;
    }
    float delayBase() const { return (0.86f * k0 + 0.04f) * 44'100.0f; }

    // Four delay lines feed each other. Each gets back half the sum of the damped outputs minus
    // its own, a mix that keeps the energy, so the room dies away as long as feedback stays below
    // 1; the highest is 0.94. All four outputs must be read before the first write, since s needs
    // them all. Each slot is read before it is overwritten, so a line delays by exactly its
    // length.
    float room(float x, float feedback, float damping) {
        for (std::size_t i = 0; i < 4; ++i) toward(filtered[i], taps[i][heads[i]], damping);
        const float s = 0.5f * (filtered[0] + filtered[1] + filtered[2] + filtered[3]);
        for (std::size_t i = 0; i < 4; ++i) {
            taps[i][heads[i]] = x + feedback * (s - filtered[i]);
            if (++heads[i] == taps[i].size()) heads[i] = 0;
        }
        return 0.47f * s;
    }

    float step(float x) {
        switch (kind_) {
        case EffectKind::gate: {
            // Knob 0 spans -72 to -18 dBFS, the hold goes up to 6,615 samples (0.15 s) and the
            // release from 0.02 to 0.57 s.
            const float threshold = std::pow(10.0f, (54.0f * k0 - 72.0f) / 20.0f);
            const auto holdFor = static_cast<std::int64_t>(6'615.0f * k1);
            const float release = 1.0f / ((0.55f * k2 + 0.02f) * 44'100.0f);
            // The hold is refilled by each loud sample and counts down only on quiet ones, during
            // which the envelope still opens. With a hold of 0 the first quiet sample goes
            // straight to the release.
            if (std::fabs(x) > threshold) {
                hold = holdFor;
                env = std::min(env + 0.018f, 1.0f);
            } else if (hold >= 1) {
                hold -= 1;
                env = std::min(env + 0.018f, 1.0f);
            } else {
                env = std::max(env - release, 0.0f);
            }
            return env * x;
        }
        case EffectKind::compressor: {
            const float level = 0.38f * std::pow(0.06f, k0), power = 0.96f * k0;
            const float makeUp = std::pow(10.0f, 0.75f * k2);
            const float attack = 1.0f / ((0.059f * k1 + 0.001f) * 44'100.0f);
            const float a = std::fabs(x);
            // The coefficient is chosen from the envelope before it moves: the attack knob while
            // the level rises, a fixed slow rate while it falls.
            toward(env, a, env < a ? attack : 0.00024f);
            // The max keeps the ratio at 1 or below, so levels under the threshold get only the
            // make-up gain. With k0 at 0 the power is 0 and the curve is exactly 1 at any level.
            return x * makeUp * std::pow(level / std::max(env, level), power);
        }
        case EffectKind::wah: {
            const float s = std::sin(phase);
            advance(4.0f * k0 * k0 + 0.08f);
            const float f = 0.3f * (0.5f * k1 * s + 0.5f) + 0.036f, q = 1.15f - 0.88f * k2;
            // The order matters: high is computed from the low just updated, and swapping the two
            // lines gives another filter. The sweep keeps f between 0.036 and 0.336, and knob 2
            // lowers the damping q from 1.15 to 0.27, which sharpens the peak.
            low = low + f * high;
            high = high + f * (x - low - q * high);
            return 0.25f * x + 0.78f * high;
        }
        case EffectKind::tremolo: {
            const float s = std::sin(phase);
            advance(11.0f * k0 + 0.5f);
            // m runs from 0 to 2, so the gain swings between 1 and 1 - k1. Knob 2 raises the
            // factor before the clamp from 1 to 9, which turns the sine into nearly a square wave.
            const float m = std::clamp((8.0f * k2 + 1.0f) * s, -1.0f, 1.0f) + 1.0f;
            return (1.0f - 0.5f * k1 * m) * x;
        }
        case EffectKind::eq: {
            const auto band = [](float k) { return std::pow(10.0f, 1.2f * (k - 0.5f)); };
            toward(low, x, 0.033616185f);
            toward(high, x, 0.2845319f);
            // The three bands add up to x: (x - high) + low + (high - low). Gains of 1 therefore
            // leave the signal alone up to rounding. Each band spans -12 to +12 dB, as 10^(1.2 *
            // 0.5) is 10^0.6.
            return band(k2) * (x - high) + band(k0) * low + band(k1) * (high - low);
        }
        case EffectKind::overdrive:
        case EffectKind::distortion:
        case EffectKind::fuzz:
        case EffectKind::amp: {
            // The four drive pedals share one path: take off some bass, amplify, clip, smooth the
            // top and remove the constant part. The branches below only pick its constants; e and
            // w as set here hold for the kinds that do not replace them.
            float e = 1.0f - std::exp(-twoPi * 116.0f / 44'100.0f), drive, w = 1, corner, g = 1;
            const float bias = 1.4f * (k1 - 0.5f);
            if (kind_ == EffectKind::overdrive) {
                e = 1.0f - std::exp(-twoPi * 225.0f / 44'100.0f);
                drive = 34.0f * k0 * k0 + 2.0f;
                w = 0.74f;
                corner = 6'600.0f * k1 * k1 + 700.0f;
            } else if (kind_ == EffectKind::distortion) {
                drive = 84.0f * k0 * k0 + 5.0f;
                corner = 6'600.0f * k1 * k1 + 700.0f;
            } else if (kind_ == EffectKind::fuzz) {
                drive = 160.0f * k0 * k0 + 12.0f;
                corner = 3'200.0f;
            } else {
                e = 0.0104878545f;
                drive = 13.0f * k0 * k0 + 1.3f;
                corner = 4'100.0f * k1 + 1'800.0f;
                g = 1.22f;
            }
            const float t = std::exp(-twoPi * corner / 44'100.0f), gain = (0.66f * k2 * k2 + 0.06f) * g;
            toward(low, x, e);
            // w is the share of the tracked bass taken away before the clipping. With w = 1 a
            // constant input dies out here, while the overdrive's 0.74 lets 26 percent of it
            // through to the clipper.
            const float v = drive * (x - w * low);
            float u;
            if (kind_ == EffectKind::overdrive) u = std::tanh(0.15f + v) - std::tanh(0.15f);
            else if (kind_ == EffectKind::distortion) u = std::clamp(v, -0.94f, 0.94f);
            else if (kind_ == EffectKind::fuzz) u = std::clamp(bias + v, -1.0f, 1.0f) - bias;
            else u = std::tanh(v);
            toward(high, u, 1.0f - t);
            toward(filter, high, 1.0f - t);
            const float z = kind_ == EffectKind::amp ? filter : high;
            // prev follows the slow average of z, and subtracting it removes the constant part
            // that uneven clipping leaves behind.
            toward(prev, z, 0.004f);
            return gain * (z - prev);
        }
        case EffectKind::chorus:
        case EffectKind::flanger:
        case EffectKind::delay: {
            const auto n = static_cast<std::int64_t>(ring.size());
            float d;
            if (kind_ == EffectKind::delay) {
                toward(filter, delayBase(), 0.001f);
                d = filter;
            } else {
                advance(4.0f * k0 * k0 + 0.08f);
                const float s = std::sin(phase);
                d = kind_ == EffectKind::chorus ? 335.0f * k1 * s + 750.0f : 106.0f * s + 115.0f;
            }
            // Adding n keeps r positive, so the cast rounds down as needed. With pos 100, n 2,048
            // and d 750.25, r is 1,397.75, and the read mixes a quarter of slot 1,397 with three
            // quarters of slot 1,398. Delays run from 9 samples for the flanger to 39,690, so the
            // read never touches the slot about to be written.
            const float r = static_cast<float>(pos + n) - d;
            const auto i = static_cast<std::int64_t>(r);
            const float a = r - static_cast<float>(i);
            const float y0 = (1.0f - a) * ring[static_cast<std::size_t>(i % n)] + a * ring[static_cast<std::size_t>((i + 1) % n)];
            // Only the signal going back into the ring is smoothed, so each repeat gets darker
            // while the first echo keeps its full tone. The read above has to come before this
            // write, and the feedback stays at 0.88 or less, so repeats die away.
            toward(high, y0, 0.58f);
            ring[static_cast<std::size_t>(pos)] = x + (kind_ == EffectKind::chorus ? 0.0f : 0.88f * k1) * high;
            pos = (pos + 1) % n;
            return k2 * y0 + (1.0f - (kind_ == EffectKind::delay ? 0.35f : 0.6f) * k2) * x;
        }
        case EffectKind::reverb:
            return (1.0f - 0.5f * k2) * x + k2 * room(x, 0.54f * k0 + 0.4f, 0.83f * k1 + 0.12f);
        }
        return x;
    }

    EffectKind kind_;
    float k0, k1, k2;
    // The kinds share these fields with different meanings: high is a filter state in the wah, the
    // equaliser and the drive pedals but the smoothed feedback in the delays, and filter is the
    // amp's second smoothing stage or the delay's gliding time. A model therefore serves one kind
    // for its whole life.
    float low = 0, high = 0, env = 0, filter = 0, prev = 0, phase = 0;
    std::int64_t pos = 0, hold = 0;
    Block ring;
    std::array<Block, 4> taps;
    std::array<std::size_t, 4> heads{};
    std::array<float, 4> filtered{};
};

// One block through the bus and through the model, sample by sample; `done` is where the block starts in
// the stream, for the message.
void playsLikeModel(GuitarBus& bus, PedalModel& model, const Block& in, std::size_t done) {
    Block expected = in;
    // Both sides keep state, so the bus and the model must be given the same blocks in the same
    // order. The allowance below is absolute up to a level of 1 and relative above it.
    model.block(expected);
    const Block out = played(bus, in);
    for (std::size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(out[i], expected[i], 1e-4f * std::max(1.0f, std::fabs(expected[i]))) << "at sample " << done + i;
}

TEST(GuitarBus, EveryKindFollowsItsFormulas) {
    const DenormalGuard denormals;  // the bus flushes denormals; so must the model
    for (EffectKind kind : allEffectKinds) {
        for (const std::array<float, 3>& knobs :
             {std::array<float, 3>{0, 0, 0}, std::array<float, 3>{1, 1, 1}, std::array<float, 3>{0.37f, 0.81f, 0.12f},
              std::array<float, 3>{0.93f, 0.06f, 0.58f}}) {
            SCOPED_TRACE(::testing::Message() << raw(kind) << " knobs " << knobs[0] << "," << knobs[1] << ","
                                              << knobs[2]);
            GuitarBus bus;
            bus.configure(series({pedal(kind, {knobs[0], knobs[1], knobs[2]})}));
            PedalModel model(kind, knobs);
            // Loud noise, then a quiet stretch that lets delays, the room and the gate's release play out,
            // in blocks of several sizes; over two seconds, so the long delay ring wraps.
            std::size_t done = 0;
            for (std::uint32_t b = 0; done < 100'000; ++b) {
                const std::size_t n = std::array<std::size_t, 3>{512, 333, 1'000}[b % 3];
                Block in = noise(n, b + 1);
                if (done > 60'000) in = scaled(in, 0.001f);
                // An ASSERT inside the helper only ends the helper. Without this wrapper the loop
                // would go on and report the same divergence for each later block.
                ASSERT_NO_FATAL_FAILURE(playsLikeModel(bus, model, in, done));
                done += n;
            }
        }
    }
}

// A knob turned between two blocks that end anywhere: the filters go on from the last output they made.
TEST(GuitarBus, KnobsTurnedMidStreamFollowTheFormulas) {
    const DenormalGuard denormals;
    const std::array<float, 3> before{0.1f, 0.05f, 0.3f}, after{0.95f, 1.0f, 0.8f};
    for (EffectKind kind : allEffectKinds) {
        SCOPED_TRACE(raw(kind));
        const Pedal first = pedal(kind, {before[0], before[1], before[2]});
        Pedal second = first;
        second.values = {after[0], after[1], after[2]};
        GuitarBus bus;
        bus.configure(series({first}));
        PedalModel model(kind, before);
        std::size_t done = 0;
        for (std::uint32_t b = 0; b < 6; ++b) {
            // The knobs turn after 1,001 + 2 + 518 = 1,521 samples, for the bus and the model at
            // the same block boundary. second is a copy of first, so the bus keeps the stage and
            // its filters go on from where they were.
            if (b == 3) {
                bus.configure(series({second}));
                model.turn(after);
            }
            const std::size_t n = std::array<std::size_t, 3>{1'001, 2, 518}[b % 3];
            Block in = noise(n, b + 3);
            ASSERT_NO_FATAL_FAILURE(playsLikeModel(bus, model, in, done));
            done += n;
        }
    }
}

// The cases at tolerance 0 reduce to a multiplication by exactly 1, plus 0 times the wet part in
// the reverb and the chorus. The equaliser needs a tolerance because adding its bands up again
// rounds.
TEST(GuitarBus, KnobMappings) {
    struct Case {
        const char* name;
        Pedal pedal;
        std::function<Block(const Block&)> expected;
        float tolerance;
    };
    const auto same = [](const Block& in) { return in; };
    const Case cases[] = {
        {"an EQ with every band at 0.5 is flat", pedal(EffectKind::eq, {0.5, 0.5, 0.5}), same, 1e-6f},
        {"a compressor at compression 0 only applies its make-up gain",
         pedal(EffectKind::compressor, {0, 0.5, 1}),
         [](const Block& in) { return scaled(in, static_cast<float>(std::pow(10.0, 0.75))); }, 1e-6f},
        {"a compressor at 0 with make-up 0 is transparent", pedal(EffectKind::compressor, {0, 0.3, 0}), same, 0},
        {"a tremolo at depth 0 is transparent", pedal(EffectKind::tremolo, {0.7, 0, 0.5}), same, 0},
        {"a reverb at mix 0 is transparent", pedal(EffectKind::reverb, {1, 1, 0}), same, 0},
        {"a chorus at mix 0 is transparent", pedal(EffectKind::chorus, {1, 1, 0}), same, 0},
    };
    for (const Case& c : cases) {
        const Block in = noise(5'000, 7);
        expectNear(playedBy(series({c.pedal}), in), c.expected(in), c.tolerance, c.name);
    }
}

TEST(GuitarBus, SteadyStateLevels) {
    struct Case {
        const char* name;
        Pedal pedal;
        float input;
        float expected;  // output after two seconds of constant input
        float tolerance;
    };
    // The threshold at full compression is 0.38 * 0.06 = 0.0228. An input of 0.9 settles at 0.9 *
    // (0.0228 / 0.9)^0.96, about 0.026. In the equaliser's case both filters settle on the input,
    // so the middle and treble bands become 0 and the bass gain alone remains.
    const float heavy = 0.38f * std::pow(0.06f, 1.0f);
    const Case cases[] = {
        {"the EQ's bass band sets the DC gain", pedal(EffectKind::eq, {1, 0, 0}), 0.1f,
         0.1f * static_cast<float>(std::pow(10.0, 0.6)), 1e-5f},
        {"a full compressor pulls a loud level towards its threshold", pedal(EffectKind::compressor, {1, 0, 0}),
         0.9f, 0.9f * std::pow(heavy / 0.9f, 0.96f), 1e-4f},
        {"overdrive blocks DC", pedal(EffectKind::overdrive, {1, 1, 1}), 0.1f, 0, 1e-3f},
        {"distortion blocks DC", pedal(EffectKind::distortion, {1, 1, 1}), 0.1f, 0, 1e-3f},
        {"fuzz blocks DC even with its bias", pedal(EffectKind::fuzz, {1, 1, 1}), 0.1f, 0, 1e-3f},
        {"the amp blocks DC", pedal(EffectKind::amp, {1, 1, 1}), 0.1f, 0, 1e-3f},
    };
    for (const Case& c : cases) {
        const Block out = playedBy(series({c.pedal}), Block(88'200, c.input));
        EXPECT_NEAR(out.back(), c.expected, c.tolerance) << c.name;
    }
}

TEST(GuitarBus, FuzzBiasLeavesTheToneAloneBelowClipping) {
    // Below clipping the bias cancels, and the tone corner does not follow knob 1.
    const Block in = scaled(noise(4'000, 3), 0.02f);
    // The two biases are -0.28 and +0.28. The input stays within 0.01 and the drive at knob 0 is
    // 12, so the driven signal stays within 0.24 and the sum never reaches the clamp at 1.
    const Block low = playedBy(series({pedal(EffectKind::fuzz, {0, 0.3, 0.5})}), in);
    const Block high = playedBy(series({pedal(EffectKind::fuzz, {0, 0.7, 0.5})}), in);
    expectNear(low, high, 1e-6f, "fuzz bias 0.3 against 0.7");
    // Makes sure the pedal did run: two untouched blocks would also have matched each other.
    EXPECT_NE(low, in);
}

// The impulse passes dry at 1 - 0.5 * 0.5 = 0.75, and nothing more may sound until the shortest
// line, 1,297 samples, gives it back. The last of the ten seconds must hold less than a millionth
// of the first one's energy, which is 60 dB down.
TEST(GuitarBus, ReverbRingsFromItsShortestLineAndDecays) {
    GuitarBus bus;
    bus.configure(series({pedal(EffectKind::reverb, {0.52, 0.6, 0.5})}));
    const Block out = played(bus, impulse(441'000));
    EXPECT_EQ(out[0], 0.75f);
    for (std::size_t i = 1; i < 1'297; ++i) ASSERT_EQ(out[i], 0.0f) << i;
    EXPECT_NE(out[1'297], 0.0f);
    ASSERT_TRUE(allFinite(out));
    double early = 0, late = 0;
    for (std::size_t i = 0; i < 44'100; ++i) early += out[i] * out[i];
    for (std::size_t i = out.size() - 44'100; i < out.size(); ++i) late += out[i] * out[i];
    EXPECT_LT(late, early * 1e-6);
}

TEST(GuitarBus, ExplicitLinearPatchSoundsLikeTheSeriesChain) {
    for (const RigPreset& preset : GuitarRig::presets()) {
        GuitarRig graph = preset.rig;
        // Written out as cables, the chain has one cable into each node, which carries no mixing
        // loss. The result must therefore match the implicit chain exactly.
        graph.links = graph.linear();
        const Block in = noise(3'000, 11);
        expectNear(playedBy(graph, in), playedBy(preset.rig, in), 0, preset.en);
    }
}

TEST(GuitarBus, ParallelRigMixesItsBranches) {
    const GuitarRig& rig = GuitarRig::parallel();
    const auto find = [&](EffectKind kind) {
        for (const Pedal& p : rig.pedals) {
            if (p.kind == kind) return p;
        }
        return Pedal{};
    };
    const Block in = noise(2'000, 5);
    const Block upper = playedBy(series({find(EffectKind::overdrive), find(EffectKind::amp)}), in);
    const Block lower = playedBy(series({find(EffectKind::chorus), find(EffectKind::delay)}), in);
    Block mixed(in.size());
    // Both branches end in the reverb, so each arrives at 1 / sqrt(2). Playing the branches and
    // the reverb on separate buses gives a reference that does not use the graph routing.
    for (std::size_t i = 0; i < in.size(); ++i) mixed[i] = (upper[i] + lower[i]) / std::sqrt(2.0f);
    const Block expected = playedBy(series({find(EffectKind::reverb)}), mixed);
    expectNear(playedBy(rig, in), expected, 1e-5f, "parallel rig");
}

TEST(GuitarBus, StageStateSurvivesKnobChangesOnly) {
    // A 0.212 s delay: the echo of a unit impulse lands between samples 9,349 and 9,350.
    const Pedal echo = pedal(EffectKind::delay, {0.2, 0, 0.5});
    // The delay is 0.212 * 44,100 = 9,349.2 samples, so interpolation spreads the impulse as 0.8
    // and 0.2 over two samples, and their sum is the mix. The tail block starts 2,000 samples
    // after the impulse, hence the offset.
    const auto echoOf = [](const Block& tail) { return tail[9'349 - 2'000] + tail[9'350 - 2'000]; };
    struct Case {
        const char* name;
        std::function<void(GuitarBus&)> change;
        float echo;  // what arrives of the impulse after the change
    };
    const Case cases[] = {
        {"new mix knob, same pedal",
         [&](GuitarBus& bus) {
             // The line stores the input, and the mix is applied on reading. An impulse recorded
             // at mix 0.5 therefore comes out at the new mix of 1.
             Pedal p = echo;
             p.values[2] = 1;
             bus.configure(series({p}));
         },
         1.0f},
        {"a pedal added in front", [&](GuitarBus& bus) { bus.configure(series({pedal(EffectKind::eq, {0.5, 0.5, 0.5}), echo})); },
         0.5f},
        {"the same rig again", [&](GuitarBus& bus) { bus.configure(series({echo})); }, 0.5f},
        {"same identifier, new kind",
         [&](GuitarBus& bus) {
             // The copy has the same identity, so only the kind tells the bus to drop the old
             // state. A chorus at mix 0 passes the silent input, and an echo heard here could come
             // only from the old line.
             Pedal p = echo;
             p.kind = EffectKind::chorus;
             p.values = {0, 0, 0};
             bus.configure(series({p}));
         },
         0},
        {"switched off and on again",
         [&](GuitarBus& bus) {
             // No block runs between the two calls, so configure itself has to drop the state of a
             // pedal that goes off.
             Pedal p = echo;
             p.on = false;
             bus.configure(series({p}));
             bus.configure(series({echo}));
         },
         0},
        {"bypassed and back",
         [&](GuitarBus& bus) {
             GuitarRig rig = series({echo});
             rig.bypass = true;
             bus.configure(rig);
             bus.configure(series({echo}));
         },
         0},
        {"reset", [](GuitarBus& bus) { bus.reset(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GuitarBus bus;
        bus.configure(series({echo}));
        // 2,000 samples are shorter than the delay, so the impulse is still on its way through the
        // line when the change comes.
        played(bus, impulse(2'000));
        c.change(bus);
        const Block tail = played(bus, Block(10'000, 0.0f));
        EXPECT_NEAR(echoOf(tail), c.echo, 1e-3f);
    }
}

TEST(GuitarBus, KindChangeStartsFromZeroState) {
    // Each pair shares state fields, so a stage wrongly kept across the change would sound different.
    const std::pair<EffectKind, EffectKind> changes[] = {
        {EffectKind::overdrive, EffectKind::eq},
        {EffectKind::compressor, EffectKind::gate},
        {EffectKind::wah, EffectKind::amp},
        {EffectKind::delay, EffectKind::flanger},
        {EffectKind::chorus, EffectKind::tremolo},
    };
    for (const auto& [before, after] : changes) {
        SCOPED_TRACE(std::string(raw(before)) + " -> " + std::string(raw(after)));
        Pedal p = pedal(before, {0.7, 0.7, 0.7});
        GuitarBus bus;
        bus.configure(series({p}));
        played(bus, noise(3'000, 6));
        p.kind = after;
        bus.configure(series({p}));
        const Block in = noise(3'000, 12);
        expectNear(played(bus, in), playedBy(series({p}), in), 0, "after the kind change");
    }
}

TEST(GuitarBus, ResetKeepsTheRig) {
    GuitarBus bus;
    const GuitarRig rig = series({pedal(EffectKind::overdrive, {0.5, 0.5, 0.5})}, 0.8);
    bus.configure(rig);
    played(bus, noise(5'000));
    bus.reset();
    EXPECT_EQ(bus.config(), rig);
    EXPECT_EQ(bus.tail(), 0);
    // The level belongs to the rig, not to the running state: 10^(1.2 * 0.3) = 2.29 has to survive
    // the reset, while the tail and the stages start again.
    EXPECT_FLOAT_EQ(bus.level(), std::pow(10.0f, 1.2f * 0.3f));
    const Block in = noise(1'000, 2);
    EXPECT_EQ(played(bus, in), playedBy(rig, in)) << "a reset bus sounds like a new one";
}

TEST(GuitarBus, RigsThatFailValidationStillPlaySafely) {
    struct Case {
        const char* name;
        std::function<GuitarRig()> rig;
        std::function<GuitarRig()> equivalent;  // the valid rig it plays like
    };
    const Pedal drive = pedal(EffectKind::distortion, {0.6, 0.4, 0.5});
    const Pedal echo = pedal(EffectKind::delay, {0.01, 0.5, 0.5});
    const Case cases[] = {
        {"a patch with a cycle falls back to the series chain",
         [&] {
             return patched({drive, echo}, {wire("in", drive.name()), wire(drive.name(), echo.name()),
                                            wire(echo.name(), drive.name()), wire(echo.name(), "out")});
         },
         [&] { return series({drive, echo}); }},
        {"missing knobs take the kind's defaults",
         [] {
             Pedal p = pedal(EffectKind::delay, {0.1, 0.5, 0});
             p.values = {0.1, 0.5};
             return series({p});
         },
         [] { return series({pedal(EffectKind::delay, {0.1, 0.5, defaults(EffectKind::delay)[2]})}); }},
        {"no knobs at all play the defaults",
         [] {
             Pedal p = pedal(EffectKind::gate, {0, 0, 0});
             p.values.clear();
             return series({p});
         },
         [] { return series({Pedal::make(EffectKind::gate)}); }},
        {"knobs out of range are clamped and NaN takes the default",
         [] {
             return series({pedal(EffectKind::flanger, {-0.5, 2, std::numeric_limits<double>::quiet_NaN()})});
         },
         [] { return series({pedal(EffectKind::flanger, {0, 1, defaults(EffectKind::flanger)[2]})}); }},
        {"an output above 1 is taken as 1", [] { return series({}, 7); }, [] { return series({}, 1); }},
        {"a NaN output is taken as unity", [] { return series({}, std::numeric_limits<double>::quiet_NaN()); },
         [] { return series({}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GuitarRig rig = c.rig();
        // Confirms that the rig really is invalid, so the comparison below exercises the fallback
        // and not the ordinary path.
        EXPECT_FALSE(rig.valid());
        const Block in = noise(4'000, 9);
        expectNear(playedBy(rig, in), playedBy(c.equivalent(), in), 0, c.name);
    }
}

TEST(GuitarBus, OversizedAndDuplicatedPedalsDoNotBreakTheBus) {
    GuitarRig many;
    // Fourteen pedals over thirteen kinds make the last one repeat the first kind. This rig fails
    // valid(), while the twelve pedals in everyRig pass.
    for (int i = 0; i < 14; ++i) many.pedals.push_back(Pedal::make(allEffectKinds[static_cast<std::size_t>(i) % 13]));
    GuitarRig twins = series({pedal(EffectKind::delay, {0.1, 0.5, 0.5}), pedal(EffectKind::delay, {0.2, 0.5, 0.5})});
    // Two pedals with one identity make both the cable ends and the matching of kept state
    // ambiguous. The test asks only for finite output, also after a second configure that has to
    // match the stages again.
    twins.pedals[1].id = twins.pedals[0].id;
    twins.links = std::vector<Cable>{wire("in", twins.pedals[0].name()), wire(twins.pedals[0].name(), "out")};

    for (const GuitarRig& rig : {many, twins}) {
        EXPECT_FALSE(rig.valid());
        GuitarBus bus;
        bus.configure(rig);
        EXPECT_TRUE(allFinite(played(bus, noise(2'000))));
        GuitarRig changed = rig;
        for (Pedal& p : changed.pedals) p.values[1] = 0.9;
        bus.configure(changed);
        EXPECT_TRUE(allFinite(played(bus, noise(2'000))));
    }
}

TEST(GuitarBus, NonFiniteAndHugeSamplesDoNotPoisonTheStages) {
    std::vector<Pedal> first, second;
    // The thirteen kinds are split into chains of seven and six. A bad sample reaches the later
    // pedals as whatever the earlier ones make of it, so the order of the kinds decides what each
    // one meets.
    for (std::size_t i = 0; i < allEffectKinds.size(); ++i) {
        (i < 7 ? first : second).push_back(pedal(allEffectKinds[i], {0.9, 0.9, 0.9}));
    }
    const GuitarRig rigs[] = {series(first, 1), series(second, 1), GuitarRig::parallel()};
    const float inf = std::numeric_limits<float>::infinity();
    for (const GuitarRig& rig : rigs) {
        GuitarBus bus;
        bus.configure(rig);
        Block bad = noise(1'000, 4);
        bad[10] = std::numeric_limits<float>::quiet_NaN();
        bad[20] = inf;
        bad[30] = -inf;
        bad[40] = 1e30f;
        bad[50] = -std::numeric_limits<float>::max();
        EXPECT_TRUE(allFinite(played(bus, bad)));
        // 102,400 further samples are enough for the longest delay to bring back what the bad
        // block left in its line, so a value stored there would show up.
        for (int i = 0; i < 100; ++i) ASSERT_TRUE(allFinite(played(bus, noise(1'024, i + 5)))) << "block " << i;
    }

    // Without pedals the bus does not touch the samples, bad ones included.
    GuitarBus plain;
    Block bad = {1.0f, std::numeric_limits<float>::quiet_NaN(), inf};
    bad = played(plain, bad);
    EXPECT_EQ(bad[0], 1.0f);
    EXPECT_TRUE(std::isnan(bad[1]));
    EXPECT_EQ(bad[2], inf);
}

// Every kind alone at its defaults and at extreme knobs, the presets, and twelve pedals in a patch.
std::vector<GuitarRig> everyRig() {
    std::vector<GuitarRig> rigs;
    for (EffectKind kind : allEffectKinds) {
        rigs.push_back(series({Pedal::make(kind)}, 0.7));
        rigs.push_back(series({pedal(kind, {1, 1, 1})}));
        rigs.push_back(series({pedal(kind, {0, 0, 0.5})}));
    }
    for (const RigPreset& preset : GuitarRig::presets()) rigs.push_back(preset.rig);
    rigs.push_back(GuitarRig::parallel());
    GuitarRig twelve;
    for (std::size_t i = 0; i < 12; ++i) twelve.addPedal(Pedal::make(allEffectKinds[i]));
    twelve.links = twelve.linear();
    // These two cables run beside the chain, so the sixth pedal and "out" each mix two inputs and
    // several signals have to be held at once.
    twelve.connect("in", twelve.pedals[5].name());
    twelve.connect(twelve.pedals[2].name(), "out");
    rigs.push_back(twelve);
    return rigs;
}

// Comparing bits is stricter than ==: it tells -0 from 0, and it accepts a NaN only if its bits
// are the same.
void expectSameBits(const Block& actual, const Block& expected, const std::string& what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < actual.size(); ++i)
        ASSERT_EQ(std::bit_cast<std::uint32_t>(actual[i]), std::bit_cast<std::uint32_t>(expected[i]))
            << what << " at sample " << i << ": " << actual[i] << " against " << expected[i];
}

// The two sides of a track run together must give each side exactly what it gets alone, through block
// sizes that split the routing slots and the pedals' stretches, knob changes, a tail and its end.
TEST(GuitarBus, SidesRunTogetherAsEachAlone) {
    const std::vector<GuitarRig> rigs = everyRig();
    const std::size_t sizes[] = {1'500, 1, 64, 513, 2'048, 37, 256};
    for (std::size_t r = 0; r < rigs.size(); ++r) {
        ASSERT_TRUE(rigs[r].valid()) << r;
        GuitarBus left, right, aloneLeft, aloneRight;
        for (GuitarBus* bus : {&left, &right, &aloneLeft, &aloneRight}) bus->configure(rigs[r]);
        std::uint32_t seed = 1;
        for (int pass = 0; pass < 3; ++pass) {
            if (pass == 1) {
                // New knobs keep the state; the sides stay in step.
                GuitarRig turned = rigs[r];
                for (Pedal& p : turned.pedals) p.values = {0.8, 0.3, 0.9};
                for (GuitarBus* bus : {&left, &right, &aloneLeft, &aloneRight}) bus->configure(turned);
            }
            for (std::size_t n : sizes) {
                // The third pass sends inactive blocks, which the nine-second tail left by the
                // second pass still processes.
                const bool active = pass < 2;
                // Each side gets noise of its own, so samples or state swapped between the sides
                // would show as a difference.
                Block l = noise(n, seed++), rr = noise(n, seed++);
                Block el = l, er = rr;
                aloneLeft.run(el, active);
                aloneRight.run(er, active);
                GuitarBus::run(left, l, right, rr, active);
                expectSameBits(l, el, "left side of rig " + std::to_string(r));
                expectSameBits(rr, er, "right side of rig " + std::to_string(r));
            }
        }
        EXPECT_EQ(left.tail(), aloneLeft.tail());
        EXPECT_EQ(right.tail(), aloneRight.tail());
    }
}

// A signal gives the same output, to the bit, whatever blocks it comes in: live playback and an export
// cut it differently, and a rig cue cuts a block anywhere.
TEST(GuitarBus, OutputDoesNotDependOnTheBlocks) {
    const std::vector<GuitarRig> rigs = everyRig();
    const Block in = noise(6'000, 5);
    const std::size_t cuts[] = {1, 2, 3, 1, 5, 7, 6, 64, 1, 513, 3, 2'048, 255, 1'030, 2, 1};
    for (std::size_t r = 0; r < rigs.size(); ++r) {
        GuitarBus whole, cut;
        whole.configure(rigs[r]);
        cut.configure(rigs[r]);
        const Block expected = played(whole, in);
        Block actual = in;
        std::size_t at = 0;
        for (std::size_t i = 0; at < actual.size(); ++i) {
            // One round of cuts covers 3,942 samples, so the list starts over, and the last piece
            // is cut down to the 1,452 samples that remain.
            const std::size_t n = std::min(cuts[i % std::size(cuts)], actual.size() - at);
            cut.run(std::span<float>(actual).subspan(at, n), true);
            at += n;
        }
        expectSameBits(actual, expected, "rig " + std::to_string(r));
    }
}

// Buses that differ (another rig, a side run ahead, sides of unequal length) still each play as alone.
TEST(GuitarBus, SidesOutOfStepRunApart) {
    struct Case {
        std::string name;
        GuitarRig leftRig, rightRig;
        std::size_t ahead;      // samples the right side ran before
        std::size_t rightSize;  // its block length
    };
    const GuitarRig chorus = series({Pedal::make(EffectKind::chorus), Pedal::make(EffectKind::reverb)});
    const GuitarRig delay = series({Pedal::make(EffectKind::delay)});
    // The copy keeps the pedals' identities, so the two rigs differ in one pedal's knobs alone and
    // would look alike to a check of kinds or cables.
    GuitarRig other = chorus;
    other.pedals[0].values = {0.2, 0.9, 0.4};
    const Case cases[] = {
        {"other knobs", chorus, other, 0, 700},
        {"right side ahead by one sample", chorus, chorus, 1, 700},
        {"right side ahead in its delay", delay, delay, 3, 700},
        {"unequal lengths", chorus, chorus, 0, 300},
        {"other rig", chorus, series({Pedal::make(EffectKind::wah)}), 0, 700},
    };
    for (const Case& c : cases) {
        GuitarBus left, right, aloneLeft, aloneRight;
        left.configure(c.leftRig);
        aloneLeft.configure(c.leftRig);
        right.configure(c.rightRig);
        aloneRight.configure(c.rightRig);
        if (c.ahead > 0) {
            // The head start goes to the right bus and to its reference alike. Afterwards the
            // sides hold the same rig, but their write positions, and the chorus's phase, are
            // apart.
            Block early = noise(c.ahead, 99), alsoEarly = early;
            right.run(early, true);
            aloneRight.run(alsoEarly, true);
        }
        for (int k = 0; k < 3; ++k) {
            Block l = noise(700, 2 + k), r = noise(c.rightSize, 7 + k);
            Block el = l, er = r;
            aloneLeft.run(el, true);
            aloneRight.run(er, true);
            GuitarBus::run(left, l, right, r, true);
            expectSameBits(l, el, c.name + ", left");
            expectSameBits(r, er, c.name + ", right");
        }
    }
}

TEST(GuitarBus, RunAllocatesNothing) {
    const std::vector<GuitarRig> rigs = everyRig();

    Block block = noise(1'500, 8);  // not a multiple of the routing slot
    for (std::size_t r = 0; r < rigs.size(); ++r) {
        GuitarBus bus;
        bus.configure(rigs[r]);
        GuitarBus left, right;
        left.configure(rigs[r]);
        right.configure(rigs[r]);
        // The copy, the buses and their configuration come before the counter, so that only the
        // run calls are counted.
        Block other = block;
        quillmar::testing::AllocationCounter counter;
        for (int i = 0; i < 4; ++i) bus.run(block, true);
        bus.run(block, false);
        for (int i = 0; i < 4; ++i) GuitarBus::run(left, block, right, other, true);
        GuitarBus::run(left, block, right, other, false);
        EXPECT_EQ(counter.allocations(), 0u) << "rig " << r;
        EXPECT_EQ(counter.deallocations(), 0u) << "rig " << r;
    }
}

}  // namespace
}  // namespace quillmar::engine
