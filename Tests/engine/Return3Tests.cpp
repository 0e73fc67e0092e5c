#include "engine/Return3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <span>
#include <vector>

#include <cstdio>
#include <string>

#include "support/AllocationCounter.h"
#include "ExternalTools.h"
#include "core/Failure.h"
#include "document/BeatClock3.h"
#include "engine/Bank3.h"
#include "engine/HallDSP.h"
#include "engine/Impulse3.h"
#include "support/Tools.h"

namespace quillmar::engine {
namespace {

using document::Bar3;
using document::BeatClock3;
using document::RoomCue3;
using quillmar::testing::AllocationCounter;
using quillmar::testing::TempFolder;

std::vector<float> noise(std::size_t n, float amplitude, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-amplitude, amplitude);
    std::vector<float> out(n);
    for (auto& x : out) x = uniform(random);
    return out;
}

// Noise under an exponential decay, as a room's response looks.
std::vector<float> decayingNoise(std::size_t n, unsigned seed) {
    std::vector<float> out = noise(n, 1, seed);
    for (std::size_t i = 0; i < n; ++i) out[i] *= static_cast<float>(std::exp(-6.0 * i / n));
    return out;
}

// Direct linear convolution in double precision, truncated to `length` samples.
std::vector<double> convolve(const std::vector<float>& x, const std::vector<float>& h, std::size_t length) {
    std::vector<double> y(length, 0.0);
    for (std::size_t i = 0; i < x.size() && i < length; ++i) {
        if (x[i] == 0) continue;
        for (std::size_t j = 0; j < h.size() && i + j < length; ++j) y[i + j] += static_cast<double>(x[i]) * h[j];
    }
    return y;
}

double energy(std::span<const double> v) {
    double e = 0;
    for (double x : v) e += x * x;
    return e;
}

struct Output {
    std::vector<float> left, right;
};

// Runs the input through `process` in blocks of `block` (the last one shorter).
Output runImpulse(Impulse3& impulse, const std::vector<float>& input, std::size_t block) {
    Output out{std::vector<float>(input.size()), std::vector<float>(input.size())};
    for (std::size_t at = 0; at < input.size(); at += block) {
        const std::size_t n = std::min(block, input.size() - at);
        impulse.process(std::span<const float>(input.data() + at, n), out.left.data() + at, out.right.data() + at);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------------
// Impulse3

// A render overlaps blocks: block b + 1 begins while b is summed in slices on other threads, and b − 1
// ends meanwhile. However it is sliced, the output is `process`'s, sample for sample.
TEST(Impulse3, StagedBlocksInAnySlicesGiveProcesssOutput) {
    const auto left = decayingNoise(5 * Impulse3::partition + 100, 1);
    const auto right = decayingNoise(left.size(), 2);
    const std::size_t block = Impulse3::partition;
    const auto input = noise(9 * block, 0.5f, 3);
    Impulse3 whole(left, right);
    const Output want = runImpulse(whole, input, block);
    const std::size_t blocks = input.size() / block;
    for (const std::size_t slices : {1ul, 3ul, 8ul, 1024ul}) {
        Impulse3 staged(left, right);
        Output got{std::vector<float>(input.size()), std::vector<float>(input.size())};
        // Round r begins block r, sums block r − 1 (its slices in reverse) and ends block r − 2.
        for (std::size_t r = 0; r < blocks + 2; ++r) {
            if (r < blocks) staged.begin(r, std::span<const float>(input.data() + r * block, block));
            if (r >= 1 && r - 1 < blocks)
                for (std::size_t s = slices; s-- > 0;) staged.accumulate(r - 1, s, slices);
            if (r >= 2 && r - 2 < blocks)
                staged.end(r - 2, block, got.left.data() + (r - 2) * block, got.right.data() + (r - 2) * block);
        }
        EXPECT_EQ(got.left, want.left) << slices;
        EXPECT_EQ(got.right, want.right) << slices;
    }
}

TEST(Impulse3, PartitionsCoverTheResponseInBlocksOf2048) {
    struct Case {
        std::size_t frames;
        std::size_t partitions;
    };
    const Case cases[] = {{1, 1}, {2048, 1}, {2049, 2}, {4096, 2}, {529'200, 259}, {529'264, 259}, {530'432, 259}};
    for (const Case& c : cases) {
        const std::vector<float> side(c.frames, 0.001f);
        Impulse3 impulse(side, side);
        EXPECT_EQ(impulse.partitions(), c.partitions) << c.frames << " frames";
    }
}

TEST(Impulse3, RefusesResponsesItCannotHold) {
    const std::vector<float> none;
    const std::vector<float> one(1, 1.0f), two(2, 1.0f);
    const std::vector<float> tooLong(259 * 2048 + 1, 0.001f);
    struct Case {
        const char* name;
        const std::vector<float>& l;
        const std::vector<float>& r;
    };
    const Case cases[] = {{"empty", none, none}, {"sides of different lengths", one, two},
                          {"260 partitions", tooLong, tooLong}};
    for (const Case& c : cases) {
        try {
            Impulse3 impulse(c.l, c.r);
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const Failure& f) {
            EXPECT_TRUE(f.isInvalid()) << c.name;
        }
    }
}

TEST(Impulse3, NormalisesToUnitEnergyButNeverAmplifies) {
    struct Case {
        std::vector<float> l, r;
        double expected;  // scale × 4,096
    };
    const Case cases[] = {
        {{1}, {1}, 1.0},                           // a unit impulse passes unchanged
        {{0.5f, 0.5f}, {0.5f, 0.5f}, 1.0},         // E = 0.5: quieter responses keep their level
        {{2}, {0}, 1 / std::sqrt(2.0)},            // E = (4 + 0) / 2
        {{3, 4}, {0, 0}, 1 / std::sqrt(12.5)},     // E = 25 / 2
    };
    for (const Case& c : cases) {
        Impulse3 impulse(c.l, c.r);
        EXPECT_NEAR(impulse.scale() * 4096.0, c.expected, 1e-6);
    }
}

// Against direct convolution, including a response that ends inside its last partition, blocks shorter
// than 2,048 and a final partial block.
TEST(Impulse3, EqualsDirectConvolutionPerSide) {
    const std::vector<float> l = decayingNoise(5000, 1);
    const std::vector<float> r = decayingNoise(5000, 2);
    Impulse3 impulse(l, r);
    ASSERT_EQ(impulse.partitions(), 3u);
    const double scale = impulse.scale() * 4096.0;

    std::vector<float> input = noise(20'000, 0.5f, 3);
    std::fill(input.begin() + 6000, input.begin() + 9000, 0.0f);
    const Output out = runImpulse(impulse, input, 2048);

    for (auto [side, response] : {std::pair{&out.left, &l}, std::pair{&out.right, &r}}) {
        const std::vector<double> want = convolve(input, *response, input.size());
        std::vector<double> error(want.size());
        for (std::size_t i = 0; i < want.size(); ++i) error[i] = (*side)[i] - want[i] * scale;
        EXPECT_LT(10 * std::log10(energy(error) / (energy(want) * scale * scale)), -100);
    }
}

TEST(Impulse3, MonoUnitImpulseReturnsTheInputOnBothSides) {
    Impulse3 impulse(std::vector<float>{1}, std::vector<float>{1});
    const std::vector<float> input = noise(10'000, 1, 5);
    const Output out = runImpulse(impulse, input, 2048);
    for (std::size_t i = 0; i < input.size(); ++i) {
        ASSERT_NEAR(out.left[i], input[i], 1e-6) << i;
        ASSERT_NEAR(out.right[i], input[i], 1e-6) << i;
    }
}

TEST(Impulse3, ProcessAllocatesNothing) {
    const std::vector<float> l = decayingNoise(9000, 4);
    Impulse3 impulse(l, l);
    const std::vector<float> input = noise(2048, 0.5f, 6);
    std::vector<float> outL(2048), outR(2048);
    AllocationCounter counter;
    for (int i = 0; i < 8; ++i) impulse.process(input, outL.data(), outR.data());
    EXPECT_EQ(counter.allocations(), 0u);
}

// ---------------------------------------------------------------------------------------------------------
// Return3

Hall hall(double mix, double predelay, bool enabled = true) {
    Hall h;
    h.enabled = enabled;
    h.mix = mix;
    h.decay = 0.4;
    h.damping = 0.5;
    h.predelay = predelay;
    h.legacy = false;
    return h;
}

// Four bars of 4/4 at 120 BPM: a beat is 22,050 frames.
BeatClock3 clock() {
    Bar3 bar;
    bar.bpm = bar.endBPM = 120;
    return BeatClock3(std::vector<Bar3>(4, bar));
}

// The bytes of a 32-bit float WAV at 44.1 kHz, one channel per entry.
Bytes wav(const std::vector<std::vector<float>>& channels) {
    TempFolder folder;
    const std::string path = folder.file("ir.wav");
    quillmar::testing::writeFloatWav(path, 44100, channels);
    return Bytes(quillmar::testing::readAll(path));
}

Bytes soxFile(const std::vector<std::string>& arguments) {
    TempFolder folder;
    const std::string path = folder.file("made.wav");
    std::vector<std::string> argv{"sox", "-n"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    argv.insert(argv.end() - 3, path);  // sox -n <format> <file> synth <length> <wave>
    quillmar::testing::mustRun(argv);
    return Bytes(quillmar::testing::readAll(path));
}

// Feeds `send` through the return in blocks of `block` frames from frame 0, as the render does, and
// records `pending` after every block.
struct Driven {
    std::vector<float> left, right;
    std::vector<std::int64_t> pending;
};

Driven drive(Return3& ret, const std::vector<float>& send, std::size_t block = Return3::block) {
    Driven d{std::vector<float>(send.size()), std::vector<float>(send.size()), {}};
    for (std::size_t at = 0; at < send.size(); at += block) {
        const std::size_t n = std::min(block, send.size() - at);
        std::copy_n(send.data() + at, n, ret.send());
        ret.add(static_cast<std::int64_t>(at), n, d.left, d.right);
        d.pending.push_back(ret.pending());
    }
    return d;
}

const std::vector<float> unitImpulse{1.0f};

TEST(Return3, EmptySlotRunsTheHallReverbOnTheSend) {
    Bank3 bank;
    const Hall h = hall(0.7, 0.3);
    Return3 ret(h, Bytes(), {}, clock(), bank);
    EXPECT_FALSE(ret.convolves());
    EXPECT_EQ(bank.cached(), 0u);

    std::vector<float> send = noise(9000, 0.5f, 21);
    std::fill(send.begin() + 3000, send.end(), 0.0f);
    // Uneven blocks: the return must not care where blocks begin.
    Driven got{std::vector<float>(send.size()), std::vector<float>(send.size()), {}};
    std::size_t at = 0;
    for (std::size_t n : {1000u, 2048u, 17u, 2048u, 2048u, 1839u}) {
        std::copy_n(send.data() + at, n, ret.send());
        ret.add(static_cast<std::int64_t>(at), n, got.left, got.right);
        for (std::size_t i = 0; i < Return3::block; ++i) ASSERT_EQ(ret.send()[i], 0.0f) << "send not cleared";
        at += n;
    }
    ASSERT_EQ(at, send.size());

    HallDSP reference;
    reference.configure(h);
    for (std::size_t i = 0; i < send.size(); ++i) {
        const HallFrame f = reference.run(send[i]);
        ASSERT_EQ(got.left[i], f.left) << i;
        ASSERT_EQ(got.right[i], f.right) << i;
    }
}

TEST(Return3, RoomCuesSwitchTheHallAtTheirFrameInsideABlock) {
    Bank3 bank;
    const Hall start = hall(0.6, 0), first = hall(0.9, 0.2), second = hall(0.3, 1);
    // Beat 0.1 at 120 BPM is frame 2,205, inside the second block; a beat before 0 counts as frame 0.
    const std::vector<RoomCue3> cues{{-1, first}, {0.1, second}};
    Return3 ret(start, Bytes(), cues, clock(), bank);
    ASSERT_EQ(ret.cues().size(), 2u);
    EXPECT_EQ(ret.cues()[0].first, 0);
    EXPECT_EQ(ret.cues()[1].first, 2205);

    const std::vector<float> send = noise(6000, 0.5f, 22);
    const Driven got = drive(ret, send);
    EXPECT_EQ(ret.hall(), second);

    HallDSP reference;
    reference.configure(start);
    for (std::size_t i = 0; i < send.size(); ++i) {
        if (i == 0) reference.configure(first);
        if (i == 2205) reference.configure(second);
        const HallFrame f = reference.run(send[i]);
        ASSERT_EQ(got.left[i], f.left) << i;
        ASSERT_EQ(got.right[i], f.right) << i;
    }
}

// A unit impulse passes the gated, mix-scaled send through the predelay unchanged on both sides.
TEST(Return3, UnitImpulseReturnsThePredelayedScaledSend) {
    struct Case {
        double predelay;
        std::size_t frames;
    };
    // Stored halls keep predelay within 0 … 1; anything else is held to that range rather than reading
    // a stale part of the ring.
    const Case cases[] = {{0, 0}, {0.5, 2646}, {1, 5292}, {2, 5292}, {-0.5, 0}, {std::nan(""), 0}};
    const Bytes ir = wav({unitImpulse});
    const std::vector<float> send = noise(12'000, 0.5f, 23);
    for (const Case& c : cases) {
        Bank3 bank;
        Return3 ret(hall(0.5, c.predelay), ir, {}, clock(), bank);
        ASSERT_TRUE(ret.convolves());
        ASSERT_EQ(ret.impulse()->partitions(), 1u);
        const Driven got = drive(ret, send);
        for (std::size_t i = 0; i < send.size(); ++i) {
            const float want = i < c.frames ? 0.0f : 0.5f * send[i - c.frames];
            ASSERT_NEAR(got.left[i], want, 1e-6) << "predelay " << c.predelay << " frame " << i;
            ASSERT_NEAR(got.right[i], want, 1e-6) << "predelay " << c.predelay << " frame " << i;
        }
    }
}

TEST(Return3, CuesChangeMixAndGateOfTheConvolutionAtTheirFrame) {
    Bank3 bank;
    // From frame 2,205 the mix is 0.25; from frame 6,615 (beat 0.3) the return is off.
    const std::vector<RoomCue3> cues{{0.1, hall(0.25, 0)}, {0.3, hall(1, 0, false)}};
    Return3 ret(hall(1, 0), wav({unitImpulse}), cues, clock(), bank);
    const std::vector<float> send = noise(10'000, 0.5f, 24);
    const Driven got = drive(ret, send);
    for (std::size_t i = 0; i < send.size(); ++i) {
        const float want = i < 2205 ? send[i] : i < 6615 ? 0.25f * send[i] : 0.0f;
        ASSERT_NEAR(got.left[i], want, 1e-6) << i;
        ASSERT_NEAR(got.right[i], want, 1e-6) << i;
    }
}

TEST(Return3, DisabledConvolutionAddsNothingAndNeverRuns) {
    Bank3 bank;
    Return3 ret(hall(1, 0.5, false), wav({decayingNoise(3000, 25)}), {}, clock(), bank);
    const Driven got = drive(ret, noise(8000, 0.5f, 26));
    EXPECT_TRUE(std::all_of(got.left.begin(), got.left.end(), [](float v) { return v == 0; }));
    EXPECT_TRUE(std::all_of(got.right.begin(), got.right.end(), [](float v) { return v == 0; }));
    EXPECT_EQ(ret.pending(), 0);
}

TEST(Return3, TwelveSecondResponseHas259Partitions) {
    Bank3 bank;
    const std::vector<float> side(529'200, 0.01f);
    Return3 ret(hall(1, 0), wav({side, side}), {}, clock(), bank);
    ASSERT_TRUE(ret.convolves());
    EXPECT_EQ(ret.impulse()->partitions(), 259u);
}

// Whatever a project's slot holds is untrusted: each case ends in a message or `Failure`, never a crash.
TEST(Return3, UnusableResponsesAreRefusedWithTheDecodersMessage) {
    struct Case {
        const char* name;
        Bytes bytes;
        const char* message;  // nullptr: any refusal
    };
    const Case cases[] = {
        {"garbage", Bytes(std::string("RIFF\x10\0\0\0WAVEjunk not audio at all", 32)), nullptr},
        {"3 channels", soxFile({"-r", "44100", "-c", "3", "-b", "16", "synth", "0.1", "sine"}),
         "请使用有效的单声道或立体声音频"},
        {"500 Hz", soxFile({"-r", "500", "-c", "1", "-b", "16", "synth", "0.1", "sine"}),
         "请使用有效的单声道或立体声音频"},
        {"12.002 s", soxFile({"-r", "44100", "-c", "1", "-b", "16", "synth", "12.002", "sine"}), "音频时长超出 12 秒"},
    };
    for (const Case& c : cases) {
        Bank3 bank;
        try {
            Return3 ret(hall(1, 0), c.bytes, {}, clock(), bank);
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const Failure& f) {
            if (c.message) {
                EXPECT_EQ(f.message(), c.message) << c.name;
            }
        }
    }
}

TEST(Return3, LimitHoldsForAudioTheBankDecodedEarlierAsAClip) {
    Bank3 bank;
    const Bytes clip = soxFile({"-r", "44100", "-c", "1", "-b", "16", "synth", "20", "sine"});
    ASSERT_EQ(bank.load(clip, 900).frames(), 882'000u);
    try {
        Return3 ret(hall(1, 0), clip, {}, clock(), bank);
        ADD_FAILURE() << "a 20 s response was accepted";
    } catch (const Failure& f) {
        EXPECT_EQ(f.message(), "脉冲响应请限制在 12 秒内");
    }
    const Bytes longest = soxFile({"-r", "44100", "-c", "2", "-b", "16", "synth", "12.001", "sine"});
    Return3 ret(hall(1, 0), longest, {}, clock(), bank);
    EXPECT_EQ(ret.impulse()->partitions(), 259u);
}

TEST(Return3, AddAllocatesNothing) {
    Bank3 bank;
    Return3 algorithmic(hall(0.5, 0.5), Bytes(), {{0.01, hall(0.2, 0.1)}}, clock(), bank);
    Return3 convolving(hall(0.5, 0.5), wav({decayingNoise(6000, 27)}), {{0.01, hall(0.2, 0.1)}}, clock(), bank);
    const std::vector<float> input = noise(Return3::block, 0.5f, 28);
    std::vector<float> left(8 * Return3::block), right(8 * Return3::block);
    AllocationCounter counter;
    for (Return3* ret : {&algorithmic, &convolving})
        for (std::size_t b = 0; b < 8; ++b) {
            std::copy(input.begin(), input.end(), ret->send());
            ret->add(static_cast<std::int64_t>(b * Return3::block), Return3::block, left, right);
        }
    EXPECT_EQ(counter.allocations(), 0u);
}

// Against sox: each side of the return is `sox fir` with that side of the response, scaled by the
// return's normalisation, applied to the pre-delayed, mix-scaled send. The input pauses for 14 s, so the
// convolution stops after 13 s of silence and must resume exactly.
TEST(Return3, ConvolutionMatchesSoxFirAcrossThePause) {
    constexpr std::size_t irFrames = 88'200;  // 2 s
    const std::vector<float> irL = decayingNoise(irFrames, 31);
    const std::vector<float> irR = decayingNoise(irFrames, 32);
    const Bytes ir = wav({irL, irR});

    constexpr std::size_t burst = 44'100, gap = 617'400;  // 1 s of input, 14 s of silence
    constexpr std::size_t secondBurst = burst + gap;
    std::vector<float> send(secondBurst + burst + 3 * 44'100, 0.0f);
    const std::vector<float> first = noise(burst, 0.3f, 33), second = noise(burst, 0.3f, 34);
    std::copy(first.begin(), first.end(), send.begin());
    std::copy(second.begin(), second.end(), send.begin() + secondBurst);

    constexpr double mix = 0.5;
    constexpr std::size_t predelay = 2646;  // predelay 0.5
    Bank3 bank;
    Return3 ret(hall(mix, 0.5), ir, {}, clock(), bank);
    ASSERT_TRUE(ret.convolves());
    const Driven got = drive(ret, send);

    // The pause happened: some block in the gap ended with nothing pending.
    EXPECT_TRUE(std::any_of(got.pending.begin(), got.pending.end(), [](std::int64_t p) { return p <= 0; }));
    // The run-on restarts in the block of the last non-silent input and counts down by block lengths.
    const std::size_t lastBlock = (secondBurst + burst - 1) / Return3::block * Return3::block;
    EXPECT_EQ(got.pending.back(), Return3::runOn - static_cast<std::int64_t>(send.size() - lastBlock));

    // The response as the return decoded it, with the return's normalisation.
    Bank3 reader;
    const PCM3 pcm = reader.load(ir, 12);
    const double scale = ret.impulse()->scale() * 4096.0;

    // sox's fir centres its taps: it leads by (taps − 1) / 2 frames, so the input starts with that many zeros.
    ASSERT_EQ(pcm.l.size(), irFrames);
    constexpr std::size_t lead = (irFrames - 1) / 2;
    TempFolder folder;
    std::vector<float> delayed(lead + predelay + send.size(), 0.0f);
    for (std::size_t i = 0; i < send.size(); ++i) delayed[lead + predelay + i] = static_cast<float>(mix) * send[i];
    quillmar::testing::writeFloatWav(folder.file("send.wav"), 44100, {delayed});

    for (int side = 0; side < 2; ++side) {
        const Samples& h = side == 0 ? pcm.l : pcm.r;
        std::string taps;
        char number[32];
        for (float v : h) {
            std::snprintf(number, sizeof number, "%.9g\n", v * scale);
            taps += number;
        }
        quillmar::testing::writeAll(folder.file("taps.txt"), taps);
        quillmar::testing::mustRun({"sox", folder.file("send.wav"), "-e", "floating-point", "-b", "32",
                                    folder.file("out.wav"), "fir", folder.file("taps.txt")});
        const auto out = quillmar::testing::readFloatWav(folder.file("out.wav"));
        ASSERT_EQ(out.size(), 1u);
        ASSERT_GE(out[0].size(), send.size());

        const std::vector<float>& ours = side == 0 ? got.left : got.right;
        auto decibels = [&](std::size_t from, std::size_t to) {
            double error = 0, reference = 0;
            for (std::size_t i = from; i < to; ++i) {
                const double want = out[0][i];
                error += (ours[i] - want) * (ours[i] - want);
                reference += want * want;
            }
            return 10 * std::log10(error / reference);
        };
        EXPECT_LT(decibels(0, send.size()), -90) << "side " << side;
        EXPECT_LT(decibels(secondBurst, send.size()), -90) << "side " << side << " after the pause";
        // Silence in the gap is exact once the last block holding input has left the history ring.
        const std::size_t partitions = ret.impulse()->partitions();
        const std::size_t silent = ((burst + predelay - 1) / Return3::block + partitions + 1) * Return3::block;
        const std::size_t resumed = (secondBurst + predelay) / Return3::block * Return3::block;
        ASSERT_LT(silent, resumed);
        for (std::size_t i = silent; i < resumed; ++i)
            ASSERT_EQ(ours[i], 0.0f) << "side " << side << " frame " << i;
    }
}

}  // namespace
}  // namespace quillmar::engine
