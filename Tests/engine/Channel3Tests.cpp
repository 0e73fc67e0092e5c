#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <span>
#include <thread>
#include <vector>

#include "RenderProjects.h"
#include "core/Failure.h"
#include "document/BeatClock3.h"
#include "engine/Bank3.h"
#include "engine/Channel3.h"
#include "engine/Equalizer3.h"
#include "engine/GuitarBus.h"
#include "engine/Plugins3.h"

using namespace quillmar;
using namespace quillmar::engine;
using namespace quillmar::testing;

namespace {

constexpr std::int64_t none = std::numeric_limits<std::int64_t>::max();

// 120 BPM: a beat is 22,050 frames.
document::BeatClock3 clock120(std::size_t bars = 4) {
    document::Bar3 bar;
    bar.bpm = bar.endBPM = 120;
    return document::BeatClock3(std::vector<document::Bar3>(bars, bar));
}

// A track that plays one stereo clip of constant values from beat 0.
document::Part3 steady(float left, float right, double seconds = 1) {
    document::Part3 p = track("稳");
    const auto frames = static_cast<std::size_t>(seconds * 44100);
    p.clips = std::vector<document::Clip3>{clipOf(floatWavBytes(44100, {constant(frames, left), constant(frames, right)}), 0, seconds)};
    return p;
}

struct Mixed {
    std::vector<float> left, right, sendA, sendB;
};

// Fills and mixes `blocks` whole blocks of the channel (with `key` filled alongside) into fresh arrays.
Mixed run(Channel3& channel, std::size_t blocks, Channel3* key = nullptr) {
    Mixed m{std::vector<float>(blocks * 2048), std::vector<float>(blocks * 2048), std::vector<float>(blocks * 2048),
            std::vector<float>(blocks * 2048)};
    for (std::size_t b = 0; b < blocks; ++b) {
        if (key) key->fill(2048);
        channel.fill(2048);
        std::vector<float> a(2048), s(2048);
        channel.mix(static_cast<std::int64_t>(b * 2048), key, m.left, m.right, a.data(), s.data());
        std::copy(a.begin(), a.end(), m.sendA.begin() + static_cast<std::ptrdiff_t>(b * 2048));
        std::copy(s.begin(), s.end(), m.sendB.begin() + static_cast<std::ptrdiff_t>(b * 2048));
    }
    return m;
}

struct Built {
    Bank3 bank;
    std::int64_t budget = 500'000;
};

}  // namespace

TEST(Channel3Values, ConstantPowerPanAndPostFaderSends) {
    struct Case {
        double volume, pan, sendA, sendB;
        float l, r, a, b;
    };
    const float root2 = std::sqrt(2.0f);
    const Case cases[] = {
        {1, 0, 0.5, 0.25, 1, 1, 0.5f, 0.25f},
        {1, -1, 0.5, 0, root2, 0, 0.5f, 0},
        {1, 1, 0, 1, 0, root2, 0, 1},
        {0.5, 0.5, 1, 1, 0.5f * std::sqrt(0.5f), 0.5f * std::sqrt(1.5f), 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        Built b;
        document::Part3 p = track("声");
        p.volume = c.volume;
        p.pan = c.pan;
        p.sendA = c.sendA;
        p.sendB = c.sendB;
        const Channel3 channel(p, clock120(), b.bank, true, b.budget, none);
        const auto v = channel.values(12345);
        EXPECT_FLOAT_EQ(v[0], c.l) << c.pan;
        EXPECT_FLOAT_EQ(v[1], c.r) << c.pan;
        EXPECT_FLOAT_EQ(v[2], c.a) << c.pan;
        EXPECT_FLOAT_EQ(v[3], c.b) << c.pan;
    }
}

TEST(Channel3Values, CurvesOverrideTheTrackAndExpressionScalesEverything) {
    Built b;
    document::Part3 p = track("曲线");
    p.point("volume", {0, 0, "linear"});
    p.point("volume", {2, 1, "linear"});
    p.point("expression", {0, 0.5, "hold"});
    p.point("sendB", {0, 0.8, "hold"});
    const Channel3 channel(p, clock120(), b.bank, true, b.budget, none);
    const auto v = channel.values(22050);  // beat 1: volume 0.5
    EXPECT_FLOAT_EQ(v[0], 0.25f);
    EXPECT_FLOAT_EQ(v[1], 0.25f);
    EXPECT_FLOAT_EQ(v[2], 0.0f);  // the track's own send A is 0
    EXPECT_FLOAT_EQ(v[3], 0.25f * 0.8f);
}

TEST(Channel3Mix, PanMovesTheDryNotTheSends) {
    Built b;
    document::Part3 p = steady(0.5f, 0.25f);
    p.pan = -1;
    p.sendA = 0.5;
    p.sendB = 1;
    Channel3 channel(p, clock120(), b.bank, true, b.budget, none);
    const Mixed m = run(channel, 2);
    EXPECT_FLOAT_EQ(m.left[100], 0.5f * std::sqrt(2.0f));
    EXPECT_EQ(m.right[100], 0.0f);
    EXPECT_FLOAT_EQ(m.sendA[100], (0.5f + 0.25f) * 0.5f * 0.5f);
    EXPECT_FLOAT_EQ(m.sendB[3000], (0.5f + 0.25f) * 0.5f);
}

TEST(Channel3Mix, AutomationRampsEvery64Frames) {
    Built b;
    document::Part3 p = steady(1, 1);
    p.point("volume", {0, 0, "linear"});
    p.point("volume", {1, 1, "linear"});  // frame 22,050
    document::Part3 jump = steady(1, 1);
    jump.point("volume", {0, 0, "hold"});
    jump.point("volume", {0.5, 1, "hold"});  // frame 11,025, inside the segment [11,008, 11,072)
    const document::BeatClock3 clock = clock120();
    Channel3 linear(p, clock, b.bank, true, b.budget, none);
    Channel3 held(jump, clock, b.bank, true, b.budget, none);
    const Mixed a = run(linear, 11);
    const Mixed h = run(held, 11);
    // Up to the last segment before the curve's end, where the ramp heads for the held value.
    for (std::size_t f = 0; f < 22016; f += 7) ASSERT_NEAR(a.left[f], static_cast<float>(f) / 22050, 2e-6) << f;
    EXPECT_EQ(h.left[11007], 0.0f);
    EXPECT_EQ(h.left[11008], 0.0f);
    EXPECT_FLOAT_EQ(h.left[11025], 17.0f / 64);  // a ramp, not a step
    EXPECT_FLOAT_EQ(h.left[11072], 1.0f);
}

TEST(Channel3Mix, DuckingFollowsTheKeyAndCarriesAcrossBlocks) {
    Built b;
    const document::BeatClock3 clock = clock120();
    document::Part3 key = steady(1, -1, 0.5);  // full scale for 22,050 frames
    document::Part3 ducked = steady(0.5f, 0.5f, 3);
    ducked.ducking = 1;
    Channel3 keyChannel(key, clock, b.bank, false, b.budget, none);
    Channel3 channel(ducked, clock, b.bank, true, b.budget, none);
    const Mixed m = run(channel, 40, &keyChannel);

    // The detector, frame by frame, as the key drives it.
    float det = 0;
    for (std::size_t f = 0; f < 40 * 2048; ++f) {
        const float level = f < 22050 ? 1.0f : 0.0f;
        det += (level - det) * (det < level ? 0.009f : 0.00015f);
        const float d = 1.0f / (std::min(det * 18.0f, 9.0f) * 1.0f + 1.0f);
        ASSERT_NEAR(m.left[f], d * 0.5f, 1e-6) << f;
    }
    EXPECT_NEAR(m.left[22049], 0.05f, 1e-4);  // settled near 1 ÷ 10 under the full-scale key
    EXPECT_FLOAT_EQ(channel.detector(), det);

    // With the key gone it recovers with a time constant of about 6,700 frames.
    const double tau = 1.0 / 0.00015;
    EXPECT_NEAR(std::log(1.0 / det), (40 * 2048 - 22050) / tau, 0.01);
}

TEST(Channel3Mix, NoDuckingWithoutAKeyOrAmount) {
    Built b;
    document::Part3 ducked = steady(0.5f, 0.5f);
    ducked.ducking = 1;
    document::Part3 plain = steady(0.5f, 0.5f);
    const document::BeatClock3 clock = clock120();
    Channel3 keyChannel(steady(1, 1), clock, b.bank, false, b.budget, none);
    Channel3 a(ducked, clock, b.bank, true, b.budget, none);
    Channel3 c(plain, clock, b.bank, true, b.budget, none);
    EXPECT_EQ(run(a, 2).left[3000], 0.5f);
    EXPECT_EQ(run(c, 2, &keyChannel).left[3000], 0.5f);
}

TEST(Channel3Rig, RigsThatChangeNothingLeaveTheSignalUntouched) {
    GuitarRig bypassed = GuitarRig::crunch();
    bypassed.bypass = true;
    GuitarRig gain;
    gain.output = 0.8;
    struct Case {
        GuitarRig rig;
        bool changes;
    };
    const Case cases[] = {{GuitarRig{}, false}, {bypassed, false}, {gain, true}, {GuitarRig::crunch(), true}};
    for (const Case& c : cases) {
        Built b;
        document::Part3 p = steady(0.3f, 0.3f);
        p.rig = c.rig;
        Channel3 channel(p, clock120(), b.bank, true, b.budget, none);
        EXPECT_EQ(channel.hasRig(), c.changes);
        channel.fill(2048);
        if (!c.changes) {
            for (float s : channel.l()) ASSERT_EQ(s, 0.3f);
        } else {
            EXPECT_NE(channel.l()[1000], 0.3f);
        }
    }
}

TEST(Channel3Rig, CuesApplyFromTheirFrame) {
    GuitarRig gain;
    gain.output = 0.8;
    struct Case {
        double beat;
        std::int64_t frame;
    };
    // At a block's first frame (2,048) the cue covers that whole block; inside one it splits it.
    for (const Case c : {Case{2048.0 / 22050, 2048}, Case{3000.0 / 22050, 3000}, Case{0, 0}}) {
        Built b;
        document::Part3 p = steady(0.3f, 0.3f);
        p.rigCues = std::vector<document::RigCue3>{{c.beat, gain}};
        Channel3 channel(p, clock120(), b.bank, true, b.budget, none);
        ASSERT_EQ(channel.cues().size(), 1u);
        EXPECT_EQ(channel.cues()[0].first, c.frame);
        std::vector<float> out;
        for (int k = 0; k < 2; ++k) {
            channel.fill(2048);
            out.insert(out.end(), channel.l().begin(), channel.l().end());
        }
        GuitarBus reference;
        reference.configure(gain);
        std::vector<float> expected(4096 - static_cast<std::size_t>(c.frame), 0.3f);
        reference.run(std::span<float>(expected).subspan(0, std::min<std::size_t>(expected.size(), 2048 - c.frame % 2048)), true);
        if (expected.size() > static_cast<std::size_t>(2048 - c.frame % 2048))
            reference.run(std::span<float>(expected).subspan(2048 - c.frame % 2048), true);
        for (std::int64_t f = 0; f < c.frame; ++f) ASSERT_EQ(out[f], 0.3f) << f;
        for (std::size_t f = 0; f < expected.size(); ++f) ASSERT_EQ(out[c.frame + f], expected[f]) << c.frame + f;
        EXPECT_NE(out[4000], 0.3f);
    }
}

TEST(Channel3Build, ClipsAndLayersInOrder) {
    Built b;
    document::Part3 p = track("采样");
    const Bytes audio = floatWavBytes(44100, {constant(441, 0.1f)});
    const Bytes other = floatWavBytes(44100, {constant(441, 0.2f)});
    p.clips = std::vector<document::Clip3>{clipOf(audio, 2, 0.01, "late"), clipOf(audio, 0, 0.01, "early"),
                                           clipOf(audio, 1, 0.01, "off")};
    (*p.clips.edit().begin()).start = 2;
    p.clips.edit()[2].enabled = false;
    p.zones = std::vector<document::Zone3>{{60, 100, audio}, {48, 40, other}, {72, 100, other}};
    p.sample = audio;
    Channel3 channel(p, clock120(), b.bank, true, b.budget, none);
    ASSERT_EQ(channel.clips().size(), 2u);
    EXPECT_EQ(channel.clips()[0].start, 0);
    EXPECT_EQ(channel.clips()[1].start, 44100);
    ASSERT_EQ(channel.layers().size(), 3u);
    EXPECT_EQ(channel.layers()[0].root, 48);
    EXPECT_EQ(channel.layers()[1].root, 60);
    EXPECT_EQ(channel.layers()[2].root, 72);

    document::Part3 single = track("单采样");
    single.sample = other;
    single.root = 55;
    Channel3 one(single, clock120(), b.bank, true, b.budget, none);
    ASSERT_EQ(one.layers().size(), 1u);
    EXPECT_EQ(one.layers()[0].root, 55);
    EXPECT_EQ(one.layers()[0].velocity, 127);
}

TEST(Channel3Build, MissingPluginIsRefused) {
    for (bool instrument : {false, true}) {
        Built b;
        document::Part3 p = track("插件");
        if (instrument) p.auInstrument = "urn:quillmar:test:missing";
        else p.au = "urn:quillmar:test:missing";
        try {
            Channel3 channel(p, clock120(), b.bank, true, b.budget, none);
            ADD_FAILURE() << "built a channel with a missing plug-in";
        } catch (const Failure& e) {
            EXPECT_STREQ(e.what(), "找不到此 LV2 插件");
        }
    }
}

// All notes at once keep one list of voices; started within a second they play in groups: the count of
// voices is the same either way, and the 513th fails the block.
TEST(Channel3Fill, TooManySimultaneousVoices) {
    for (const double spread : {0.0, 2.0}) {  // beats over which the notes start
        for (std::size_t count : {512u, 513u}) {
            SCOPED_TRACE(::testing::Message() << spread << " beats, " << count << " notes");
            Built b;
            document::Part3 p = track("钢琴");
            std::vector<document::Tone3> notes;
            for (std::size_t k = 0; k < count; ++k)
                notes.push_back(tone(40 + static_cast<std::int64_t>(k % 40), spread * static_cast<double>(k) / count, 4));
            p.notes = notes;
            Channel3 channel(p, clock120(), b.bank, true, b.budget, none);
            EXPECT_EQ(b.budget, 500'000 - static_cast<std::int64_t>(count));
            EXPECT_EQ(channel.groups() > 1, spread > 0);
            const auto fillSecond = [&] {
                for (int k = 0; k < 22; ++k) channel.fill(2048);
            };
            if (count == 512) {
                EXPECT_NO_THROW(fillSecond());
                EXPECT_EQ(channel.voices(), 512u);
            } else {
                try {
                    fillSecond();
                    ADD_FAILURE() << "a 513th voice started";
                } catch (const OpusError& e) {
                    EXPECT_STREQ(e.what(), "「钢琴」同时发声音符过多");
                }
            }
        }
    }
}

// A closed hi-hat chokes the open one, also when a busy kit plays its voices in groups and the two hits
// fall in different groups; a kick chokes nothing.
TEST(Channel3Fill, ClosedHiHatChokesTheOpenOne) {
    // Open hi-hat (piece 5) at beat 0, then a closed hit (piece 2) one second later at beat 2.
    const std::int64_t hit = 44100;
    for (const int rolls : {0, 41}) {  // kicks about the closed hit, 0.06 beats apart: it falls in another group
        std::size_t counts[2] = {};     // voices after the open hi-hat's last frame, with a kick and a closed hit
        for (bool closed : {false, true}) {
            Built b;
            document::Part3 p = track("鼓", 3);
            std::vector<document::Tone3> notes{tone(5, 0, 1)};
            for (int k = 1; k <= rolls; ++k) notes.push_back(tone(0, 0.06 * k, 0.05));
            if (closed) notes.push_back(tone(2, 2, 1));
            else notes.push_back(tone(0, 2, 1));  // a kick does not choke
            p.notes = notes;
            Channel3 channel(p, clock120(), b.bank, true, b.budget, none);
            EXPECT_EQ(channel.groups() > 1, rolls > 0) << rolls;
            std::int64_t done = 0;
            while (done < hit + 499) {
                const auto n = static_cast<std::size_t>(std::min<std::int64_t>(hit + 499 - done, 2048));
                channel.fill(n);
                done += static_cast<std::int64_t>(n);
            }
            const std::size_t before = channel.voices();
            channel.fill(1);  // the open hi-hat's last frame is hit + 499
            counts[closed] = channel.voices();
            if (rolls == 0) {
                EXPECT_EQ(before, 2u) << closed;
                EXPECT_EQ(channel.voices(), closed ? 1u : 2u);
            }
        }
        EXPECT_EQ(counts[1] + 1, counts[0]) << rolls << " kicks between";
    }
}

TEST(Channel3Fill, SilentTrackStaysSilent) {
    Built b;
    Channel3 channel(track("空"), clock120(), b.bank, true, b.budget, none);
    channel.fill(2048);
    channel.fill(100);
    ASSERT_EQ(channel.l().size(), 100u);
    for (float s : channel.l()) ASSERT_EQ(s, 0.0f);
    EXPECT_EQ(channel.origin(), 2148);
}

TEST(Channel3Build, InsertLatencyIsRenderedAhead) {
    // A look-ahead limiter reports its delay; the channel pre-rolls it so that a click stays in place.
    // Third-party plug-ins open off the main thread only, as renders do.
    std::thread([] {
        Built b;
        document::Part3 p = track("限幅");
        std::vector<float> click(8000, 0.0f);
        click[3000] = 0.25f;
        p.clips = std::vector<document::Clip3>{clipOf(floatWavBytes(44100, {click}), 0, 8000.0 / 44100)};
        p.au = Plugins3::encode("http://plugin.org.uk/swh-plugins/fastLookaheadLimiter");
        Channel3 channel(p, clock120(), b.bank, true, b.budget, none);
        ASSERT_GT(channel.latency(), 0);
        EXPECT_EQ(channel.origin(), channel.latency());
        const Mixed m = run(channel, 3);
        const auto at = std::max_element(m.left.begin(), m.left.end(),
                                         [](float a, float c) { return std::fabs(a) < std::fabs(c); });
        EXPECT_EQ(at - m.left.begin(), 3000);
        EXPECT_GT(std::fabs(*at), 0.1f);
    }).join();
}

// Every block the channel makes runs through its rig and equalizer once, whichever path makes it: `fill`
// one block at a time, or `sound` then the sides a round later, as the overlapped render runs them. Three
// blocks are held, so a fault in which of them a path processes shows only from the third block on; the
// last one is short, as a render's last block is.
TEST(Channel3Rig, EveryPathRunsTheRigAndEqualizerOnEachBlockItMade) {
    const std::vector<std::size_t> lengths{2048, 2048, 2048, 2048, 2048, 2048, 1000};
    const std::size_t frames = 13'288;
    struct Case {
        const char* name;
        GuitarRig rig;
        bool rigOn;
        double lowDB, highDB;
        bool cues;  // rig changes inside blocks: checked path against path, not against the reference
    };
    const Case cases[] = {
        {"rig", GuitarRig::crunch(), true, 0, 0, false},
        {"equalizer", GuitarRig{}, false, 4, -3, false},
        {"rig and equalizer", GuitarRig::crunch(), true, -2, 5, false},
        {"cues", GuitarRig::crunch(), true, 3, 0, true},
    };
    for (const Case& c : cases) {
        document::Part3 p = track("吉他", 1);
        const std::vector<float> a = sine(frames + 4096, 197, 0.4f), z = sine(frames + 4096, 331, 0.3f);
        p.clips = std::vector<document::Clip3>{clipOf(floatWavBytes(44100, {a, z}), 0, 1)};
        p.rig = c.rig;
        p.lowDB = c.lowDB;
        p.highDB = c.highDB;
        if (c.cues) p.rigCues = std::vector<document::RigCue3>{{3000.0 / 22050, GuitarRig::nylon()}, {9000.0 / 22050, GuitarRig::crunch()}};

        using Sides = std::pair<std::vector<float>, std::vector<float>>;
        const auto append = [](Sides& out, std::span<const float> l, std::span<const float> r) {
            out.first.insert(out.first.end(), l.begin(), l.end());
            out.second.insert(out.second.end(), r.begin(), r.end());
        };
        Built b;
        Sides filled;
        {
            Channel3 channel(p, clock120(), b.bank, true, b.budget, none);
            ASSERT_TRUE(channel.staged()) << c.name;
            for (std::size_t n : lengths) {
                channel.fill(n);
                append(filled, channel.l(), channel.r());
            }
        }
        // Round k makes block k and runs the sides of block k − 1, which is then final.
        const auto staged = [&](bool together) {
            Channel3 channel(p, clock120(), b.bank, true, b.budget, none);
            Sides out;
            for (std::size_t k = 0; k <= lengths.size(); ++k) {
                if (k > 0) {
                    if (together) {
                        channel.sides(k - 1);
                    } else {
                        channel.side(k - 1, 0);
                        channel.side(k - 1, 1);
                    }
                }
                if (k < lengths.size()) channel.sound(k, lengths[k]);
                if (k > 0) append(out, channel.l(k - 1), channel.r(k - 1));
            }
            return out;
        };
        const Sides apart = staged(false), together = staged(true);
        ASSERT_EQ(filled.first.size(), frames);
        EXPECT_TRUE(apart == filled) << c.name << ": the sides apart";
        EXPECT_TRUE(together == filled) << c.name << ": both sides in one job";
        if (c.cues) continue;

        // The reference: the dry track, then each side through a bus and the equalizer of its own.
        document::Part3 dry = p;
        dry.rig = GuitarRig{};
        dry.lowDB = dry.highDB = 0;
        Channel3 plain(dry, clock120(), b.bank, true, b.budget, none);
        ASSERT_FALSE(plain.staged());
        GuitarBus left, right;
        left.configure(c.rig);
        right.configure(c.rig);
        Equalizer3 eq(c.lowDB, 0, c.highDB, 44100);
        Sides expected, unprocessed;
        for (std::size_t n : lengths) {
            plain.fill(n);
            append(unprocessed, plain.l(), plain.r());
            std::vector<float> l(plain.l().begin(), plain.l().end()), r(plain.r().begin(), plain.r().end());
            if (c.rigOn) {
                left.run(l, true);
                right.run(r, true);
            }
            if (eq.enabled) {
                for (float& v : l) v = static_cast<float>(eq.run(static_cast<double>(v), 0));
                for (float& v : r) v = static_cast<float>(eq.run(static_cast<double>(v), 1));
            }
            append(expected, l, r);
        }
        // Every block, the short last one too, is changed by the rig or equalizer.
        for (std::size_t at = 0, k = 0; k < lengths.size(); at += lengths[k++])
            EXPECT_NE(expected.first[at + lengths[k] / 2], unprocessed.first[at + lengths[k] / 2]) << c.name << " " << k;
        for (std::size_t f = 0; f < frames; ++f) {
            ASSERT_EQ(filled.first[f], expected.first[f]) << c.name << ", left, frame " << f << " of block " << f / 2048;
            ASSERT_EQ(filled.second[f], expected.second[f]) << c.name << ", right, frame " << f << " of block " << f / 2048;
        }
    }
}
