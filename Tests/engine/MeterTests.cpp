#include "engine/Meter3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <numbers>
#include <random>
#include <span>
#include <sstream>
#include <stop_token>
#include <string>
#include <vector>

#include "ExternalTools.h"
#include "core/Failure.h"

namespace quillmar::engine {
namespace {

using quillmar::testing::runToolOrFail;
using quillmar::testing::TempFolder;
using quillmar::testing::writeFloatWav;

constexpr double rate = 44'100;
constexpr double pi = std::numbers::pi;

double decibels(double linear) { return 20 * std::log10(linear); }
double amplitude(double dBFS) { return std::pow(10.0, dBFS / 20); }

struct Stereo {
    std::vector<float> left;
    std::vector<float> right;

    void append(const Stereo& more) {
        left.insert(left.end(), more.left.begin(), more.left.end());
        right.insert(right.end(), more.right.begin(), more.right.end());
    }
};

std::vector<float> tone(double frequency, double peak, double seconds, double phase = 0) {
    std::vector<float> out(static_cast<std::size_t>(std::llround(seconds * rate)));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<float>(peak * std::sin(2 * pi * frequency * static_cast<double>(i) / rate + phase));
    return out;
}

// Raised-cosine fades of 20 ms at both ends: an abrupt start or end rings above the signal's own peak
// (Gibbs overshoot) in any band-limited interpolation, which would hide what a peak test looks for.
std::vector<float> faded(std::vector<float> x) {
    const std::size_t fade = std::min<std::size_t>(882, x.size() / 2);
    for (std::size_t i = 0; i < fade; ++i) {
        const double g = 0.5 - 0.5 * std::cos(pi * static_cast<double>(i) / fade);
        x[i] = static_cast<float>(x[i] * g);
        x[x.size() - 1 - i] = static_cast<float>(x[x.size() - 1 - i] * g);
    }
    return x;
}

Stereo stereoTone(double frequency, double dBFS, double seconds) {
    auto t = tone(frequency, amplitude(dBFS), seconds);
    return {t, t};
}

// Pink noise (Kellet's filter over Gaussian white noise) scaled to the given RMS level.
std::vector<float> pink(double rmsDBFS, double seconds, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> white(0, 1);
    const std::size_t n = static_cast<std::size_t>(std::llround(seconds * rate));
    std::vector<double> x(n);
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    double power = 0;
    for (auto& v : x) {
        const double w = white(random);
        b0 = 0.99886 * b0 + w * 0.0555179;
        b1 = 0.99332 * b1 + w * 0.0750759;
        b2 = 0.96900 * b2 + w * 0.1538520;
        b3 = 0.86650 * b3 + w * 0.3104856;
        b4 = 0.55000 * b4 + w * 0.5329522;
        b5 = -0.7616 * b5 - w * 0.0168980;
        v = b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362;
        b6 = w * 0.115926;
        power += v * v;
    }
    const double scale = amplitude(rmsDBFS) / std::sqrt(power / static_cast<double>(n));
    std::vector<float> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<float>(x[i] * scale);
    return out;
}

struct Ebur128 {
    double integrated = 0;
    double peakLeft = 0;  // linear, as ffmpeg prints it
    double peakRight = 0;
};

// ffmpeg's ebur128 filter on a 32-bit float WAV, read from the last frame's metadata.
Ebur128 ffmpegMeasure(const Stereo& s) {
    TempFolder folder;
    const std::string in = folder.file("signal.wav"), meta = folder.file("meta.txt");
    for (char c : meta) {
        if (std::string(":,;'[]\\=").find(c) != std::string::npos) {
            ADD_FAILURE() << "scratch path unusable in a filter graph: " << meta;
            return {};
        }
    }
    writeFloatWav(in, 44'100, {s.left, s.right});
    if (!runToolOrFail({"ffmpeg", "-nostdin", "-nostats", "-hide_banner", "-i", in, "-af",
                        "ebur128=peak=true:metadata=1,ametadata=mode=print:file=" + meta, "-f", "null", "-"}))
        return {};
    std::ifstream file(meta);
    Ebur128 result;
    bool found = false;
    std::string line;
    const auto value = [&](const std::string& key, double& into) {
        if (line.rfind(key, 0) == 0) {
            into = std::stod(line.substr(key.size()));
            found = true;
        }
    };
    while (std::getline(file, line)) {
        value("lavfi.r128.I=", result.integrated);
        value("lavfi.r128.true_peaks_ch0=", result.peakLeft);
        value("lavfi.r128.true_peaks_ch1=", result.peakRight);
    }
    if (!found) ADD_FAILURE() << "ffmpeg printed no loudness metadata";
    return result;
}

TEST(Meter3, PhasesAreUnitGainInterpolatorsMirroredAroundTheHalfSample) {
    const auto& phases = Meter3::phases();
    EXPECT_EQ(&phases, &Meter3::phases()) << "built once";
    for (const auto& h : phases) {
        double sum = 0;
        for (float tap : h) sum += tap;
        EXPECT_NEAR(sum, 1.0, 1e-6);
    }
    for (std::size_t p = 0; p < Meter3::taps; ++p) {
        EXPECT_EQ(phases[1][p], phases[1][Meter3::taps - 1 - p]) << p;
        EXPECT_EQ(phases[0][p], phases[2][Meter3::taps - 1 - p]) << p;
    }
    // The quarter-sample filter leans on the sample before it.
    EXPECT_GT(phases[0][15], phases[0][16]);
    EXPECT_GT(phases[0][15], 0.85f);
}

// The definition written out directly, one output at a time, with zeros outside the signal.
float directTruePeak(const std::vector<float>& x) {
    const auto& phases = Meter3::phases();
    float peak = 0;
    const auto n = static_cast<std::ptrdiff_t>(x.size());
    for (std::ptrdiff_t q = 0; q < n; ++q) {
        peak = std::max(peak, std::fabs(x[q]));
        for (const auto& h : phases) {
            float sum = 0;
            for (std::ptrdiff_t p = 0; p < 32; ++p) {
                const std::ptrdiff_t at = q + p - 15;
                sum += (at >= 0 && at < n ? x[at] : 0.0f) * h[p];
            }
            peak = std::max(peak, std::fabs(sum));
        }
    }
    return peak;
}

TEST(Meter3, TruePeakSeesEverySampleAcrossBlockEdges) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> uniform(-0.2f, 0.2f);
    std::vector<float> x(8192 * 2 + 1000);
    for (auto& v : x) v = uniform(random);
    // Spikes just either side of the block edges and at both ends: each is the peak in turn.
    for (const std::size_t at : {0ul, 8191ul, 8192ul, 8193ul, 16383ul, 16384ul, x.size() - 1}) {
        auto spiked = x;
        spiked[at] = 0.9f;
        spiked[at + (at + 1 < x.size() ? 1 : -1)] = -0.9f;  // a pair gives an inter-sample overshoot
        EXPECT_FLOAT_EQ(Meter3::truePeak(spiked), directTruePeak(spiked)) << at;
        EXPECT_GT(Meter3::truePeak(spiked), 0.9f) << at;
    }
    for (const std::size_t n : {1ul, 15ul, 31ul, 8192ul, 8193ul}) {
        std::vector<float> y(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_FLOAT_EQ(Meter3::truePeak(y), directTruePeak(y)) << n;
    }
}

// Pieces measured apart read their neighbours, so their largest is the whole signal's peak, even where
// the peak lies across the boundary between two pieces.
TEST(Meter3, TruePeakInPiecesIsTheWholePeak) {
    std::mt19937 random(4);
    std::uniform_real_distribution<float> uniform(-0.2f, 0.2f);
    const std::size_t stride = Meter3::peakStride;
    std::vector<float> x(stride * 5 + 321);
    for (auto& v : x) v = uniform(random);
    for (const std::size_t at : {stride * 2 - 1, stride * 2, stride * 4 + 5, x.size() - 2}) {
        auto spiked = x;
        spiked[at] = 0.9f;
        spiked[at + 1] = -0.9f;
        const float whole = Meter3::truePeak(spiked);
        for (const std::size_t piece : {stride, 2 * stride, 3 * stride}) {
            float largest = 0;
            for (std::size_t from = 0; from < x.size(); from += piece)
                largest = std::max(largest, Meter3::truePeak(spiked, from, from + piece));
            EXPECT_EQ(largest, whole) << at << " " << piece;
        }
    }
    EXPECT_THROW(Meter3::truePeak(x, 1, stride), Failure);
    EXPECT_EQ(Meter3::truePeak(x, stride * 6, stride * 7), 0.0f);
}

// The K-weighting at 44.1 kHz, written out here so the models below do not lean on the meter's own:
// b0, b1, b2, a1, a2 of the high shelf and of the high pass.
constexpr std::array<double, 5> shelfWeights{1.5308412300503478, -2.6509799951547297, 1.169079079921587,
                                             -1.6636551132560204, 0.7125954280732254};
constexpr std::array<double, 5> passWeights{1, -2, 1, -1.989169673629796, 0.9891990357870393};

Biquad3 weighting(const std::array<double, 5>& k) {
    Biquad3 stage;
    stage.b0 = k[0];
    stage.b1 = k[1];
    stage.b2 = k[2];
    stage.a1 = k[3];
    stage.a2 = k[4];
    return stage;
}

// The gated loudness taken one sample after another, each sub-block summed as the samples come: the
// order of operations the meter must keep, so that its figure never moves by a bit.
double loudnessSampleBySample(const std::vector<float>& left, const std::vector<float>& right) {
    Biquad3 shelf = weighting(shelfWeights);
    Biquad3 pass = weighting(passWeights);
    std::vector<double> blocks;
    double recent[4] = {0, 0, 0, 0}, current = 0, total = 0;
    std::size_t completed = 0;
    const std::size_t n = left.size();
    for (std::size_t i = 0; i < n; ++i) {
        double l = left[i], r = right[i];
        shelf.run(l, r);
        pass.run(l, r);
        const double power = l * l + r * r;
        current += power;
        total += power;
        if ((i + 1) % 4410 == 0) {
            recent[completed++ % 4] = current;
            current = 0;
            if (completed >= 4)
                blocks.push_back((recent[completed % 4] + recent[(completed + 1) % 4] + recent[(completed + 2) % 4] +
                                  recent[(completed + 3) % 4]) /
                                 17'640.0);
        }
    }
    if (n < 17'640) blocks.assign(1, n == 0 ? 0.0 : total / static_cast<double>(n));
    double sum = 0;
    std::size_t kept = 0;
    for (double p : blocks)
        if (p > 1.1724653045822981e-7) sum += p, ++kept;
    if (kept == 0) return -160;
    double gatedSum = 0;
    std::size_t gated = 0;
    for (double p : blocks)
        if (p > 1.1724653045822981e-7 && p > 0.1 * (sum / static_cast<double>(kept))) gatedSum += p, ++gated;
    return 10 * std::log10(gatedSum / static_cast<double>(gated)) - 0.691;
}

// Stretches that end inside a 100 ms sub-block, on its edge, or hold less than one, as a render hands
// them over, on signals of whole and broken sub-blocks, shorter than one gating block, silent, and long
// enough to pass several cancellation points: the stretches together must give the whole signal's
// figure, to the bit.
TEST(Meter3, LoudnessInStretchesIsTheWholeLoudness) {
    std::mt19937 random(9);
    std::normal_distribution<float> noise(0.0f, 0.1f);
    struct Signal {
        std::size_t frames;
        bool silent;
    };
    const Signal signals[] = {{0, false},      {1, false},       {3000, false},    {4410, false}, {17'639, false},
                              {17'640, false}, {140'001, false}, {200'000, false}, {30'000, true}, {140'001, true}};
    const std::size_t stretches[] = {1, 777, 2048, 4410, 4411, 17'640, 65'536, 70'001, SIZE_MAX};
    for (const Signal& s : signals) {
        std::vector<float> l(s.frames), r(s.frames);
        if (!s.silent)
            for (std::size_t i = 0; i < s.frames; ++i) {
                // Loud and quiet halves, so that the relative gate drops some blocks.
                const float level = (i / 22'050) % 2 ? 1.0f : 0.02f;
                l[i] = level * noise(random);
                r[i] = level * noise(random);
            }
        const double whole = loudnessSampleBySample(l, r);
        if (s.silent || s.frames == 0) {
            EXPECT_EQ(whole, -160);
        }
        EXPECT_EQ(Meter3::integrated(l, r), whole) << s.frames;
        for (const std::size_t stretch : stretches) {
            if (stretch == 1 && s.frames > 20'000) continue;  // its point is made on the short signals
            Meter3::Loudness loudness(s.frames);
            for (std::size_t from = 0; from < s.frames; from += stretch) {
                const std::size_t n = std::min(stretch, s.frames - from);
                loudness.add(std::span(l).subspan(from, n), std::span(r).subspan(from, n));
                loudness.add({}, {});
            }
            EXPECT_EQ(loudness.frames(), s.frames);
            EXPECT_EQ(loudness.lufs(), whole) << s.frames << (s.silent ? " silent" : "") << ", stretch " << stretch;
        }
        // Stretches of changing sizes, none a multiple of another.
        Meter3::Loudness uneven(s.frames);
        for (std::size_t from = 0, k = 0; from < s.frames; ++k) {
            const std::size_t n = std::min<std::size_t>(1 + (k * 7919) % 9000, s.frames - from);
            uneven.add(std::span(l).subspan(from, n), std::span(r).subspan(from, n));
            from += n;
        }
        EXPECT_EQ(uneven.lufs(), whole) << s.frames << " in uneven stretches";
    }
    EXPECT_EQ(Meter3::Loudness().lufs(), -160);
    Meter3::Loudness mismatched;
    EXPECT_THROW(mismatched.add(std::vector<float>(4), std::vector<float>(3)), Failure);
    EXPECT_EQ(mismatched.frames(), 0u);
}

// A stop requested while the meter reads throws the cancellation error and leaves the meter as it was:
// what it is given after that still gives the whole signal's figure.
TEST(Meter3, ACancelledStretchLeavesTheLoudnessAsItWas) {
    std::mt19937 random(4);
    std::normal_distribution<float> noise(0.0f, 0.2f);
    const std::size_t frames = 300'000;
    std::vector<float> l(frames), r(frames);
    for (std::size_t i = 0; i < frames; ++i) l[i] = noise(random), r[i] = noise(random);
    const double whole = loudnessSampleBySample(l, r);
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_THROW(Meter3::integrated(l, r, stopped.get_token()), Failure);

    // The second stretch is cut off at the check point at frame 131,072, a part of it already read.
    Meter3::Loudness loudness(frames);
    loudness.add(std::span(l).first(100'000), std::span(r).first(100'000));
    const double before = loudness.lufs();
    try {
        loudness.add(std::span(l).subspan(100'000, 100'000), std::span(r).subspan(100'000, 100'000), stopped.get_token());
        ADD_FAILURE() << "not cancelled";
    } catch (const Failure& e) {
        EXPECT_EQ(std::string(e.what()), std::string(Failure::cancelled().what()));
    }
    EXPECT_EQ(loudness.frames(), 100'000u);
    EXPECT_EQ(loudness.lufs(), before);
    loudness.add(std::span(l).subspan(100'000), std::span(r).subspan(100'000));
    EXPECT_EQ(loudness.lufs(), whole);
}

TEST(Meter3, TruePeakOfSimpleSignals) {
    EXPECT_EQ(Meter3::truePeak({}), 0.0f);
    EXPECT_EQ(Meter3::truePeak(std::vector<float>(5000, 0.0f)), 0.0f);
    const std::vector<float> single{-0.5f};
    EXPECT_EQ(Meter3::truePeak(single), 0.5f) << "the sample itself is the peak";
    EXPECT_NEAR(Meter3::truePeak(faded(std::vector<float>(20'000, 0.25f))), 0.25f, 1e-5) << "unit gain at DC";
}

TEST(Meter3, TruePeakFindsTheInterSamplePeakOfAQuarterRateTone) {
    // At a quarter of the sample rate with a 45° phase every sample sits at 1/√2 of the peak.
    for (const double peak : {0.5, 1.0, 1.2}) {
        const auto x = faded(tone(rate / 4, peak, 1.0, pi / 4));
        float samplePeak = 0;
        for (float v : x) samplePeak = std::max(samplePeak, std::fabs(v));
        EXPECT_NEAR(samplePeak, peak / std::sqrt(2.0), 1e-6);
        EXPECT_NEAR(decibels(Meter3::truePeak(x)), decibels(peak), 0.1) << peak;
    }
}

TEST(Meter3, LoudnessOfSilenceAndOfSignalsBelowTheAbsoluteGate) {
    EXPECT_EQ(Meter3::integrated({}, {}), -160);
    const std::vector<float> zeros(100'000, 0.0f);
    EXPECT_EQ(Meter3::integrated(zeros, zeros), -160);
    const auto quiet = stereoTone(1000, -75, 5);
    EXPECT_EQ(Meter3::integrated(quiet.left, quiet.right), -160);
}

TEST(Meter3, ShortSignalsAreOneBlockAndATrailingPartialSubBlockIsUnused) {
    const auto base = stereoTone(1000, -20, 1);
    const auto cut = [&](std::size_t n) {
        return Stereo{{base.left.begin(), base.left.begin() + static_cast<std::ptrdiff_t>(n)},
                      {base.right.begin(), base.right.begin() + static_cast<std::ptrdiff_t>(n)}};
    };
    const auto loudness = [](const Stereo& s) { return Meter3::integrated(s.left, s.right); };
    const double full = loudness(cut(17'640));
    EXPECT_NEAR(full, -20, 0.2);
    const double shorter = loudness(cut(17'639));
    EXPECT_NEAR(shorter, full, 0.05) << "measured as one block, not as no block";
    EXPECT_NEAR(loudness(cut(4000)), full, 0.1);

    // Louder audio after the last complete sub-block changes nothing; one frame more completes a block.
    auto tailLoud = cut(17'640);
    auto quarter = stereoTone(1000, -5, 4409.0 / rate);
    tailLoud.append(quarter);
    EXPECT_EQ(loudness(tailLoud), full);
    tailLoud.left.push_back(0.5f);
    tailLoud.right.push_back(0.5f);
    EXPECT_GT(loudness(tailLoud), full + 1);
}

// A plain model of the gated loudness: both K-weighting stages as difference equations, then every
// 400 ms block summed afresh from the weighted powers at its own 100 ms step.
double modelIntegrated(const std::vector<float>& left, const std::vector<float>& right) {
    struct Section {
        double b0, b1, b2, a1, a2;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        double run(double x) {
            const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }
    };
    const auto section = [](const std::array<double, 5>& k) { return Section{k[0], k[1], k[2], k[3], k[4]}; };
    const Section shelf = section(shelfWeights);
    const Section pass = section(passWeights);
    std::array<Section, 2> shelves{shelf, shelf}, passes{pass, pass};
    const std::size_t n = left.size();
    std::vector<double> power(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double l = passes[0].run(shelves[0].run(left[i])), r = passes[1].run(shelves[1].run(right[i]));
        power[i] = l * l + r * r;
    }
    std::vector<double> blocks;
    if (n < 17'640) {
        double sum = 0;
        for (double p : power) sum += p;
        blocks.push_back(n ? sum / static_cast<double>(n) : 0);
    }
    for (std::size_t end = 17'640; end <= n; end += 4'410) {
        double sum = 0;
        for (std::size_t i = end - 17'640; i < end; ++i) sum += power[i];
        blocks.push_back(sum / 17'640);
    }
    const auto meanAbove = [&](double gate, std::size_t& count) {
        double sum = 0;
        count = 0;
        for (double b : blocks)
            if (b > gate) sum += b, ++count;
        return count ? sum / static_cast<double>(count) : 0;
    };
    std::size_t count;
    const double absolute = meanAbove(1.1724653045822981e-7, count);
    if (count == 0) return -160;
    return 10 * std::log10(meanAbove(std::max(1.1724653045822981e-7, 0.1 * absolute), count)) - 0.691;
}

TEST(Meter3, IntegratedFollowsItsWeightingAndGatesFrameByFrame) {
    std::mt19937 random(9);
    std::normal_distribution<float> normal(0, 1);
    const auto noisy = [&](std::size_t n, const std::vector<std::pair<double, double>>& levels) {
        // Noise in stretches of (seconds, dBFS), different on each side.
        Stereo s;
        std::size_t at = 0;
        for (const auto& [seconds, dB] : levels) {
            const auto frames = static_cast<std::size_t>(seconds * rate);
            for (std::size_t i = 0; i < frames && at < n; ++i, ++at) {
                s.left.push_back(static_cast<float>(amplitude(dB) * normal(random)));
                s.right.push_back(static_cast<float>(amplitude(dB - 4) * normal(random)));
            }
        }
        return s;
    };
    const Stereo cases[] = {
        noisy(400'000, {{2, -20}, {3, -45}, {1.5, -80}, {3, -25}}),  // both gates at work
        noisy(100'000, {{0.5, -30}, {0.5, -12}, {2, -60}}),          // a trailing partial sub-block
        noisy(17'639, {{1, -18}}),
        noisy(17'640, {{1, -18}}),
        noisy(26'461, {{1, -18}}),
        noisy(30'000, {{1, -85}}),
    };
    for (const Stereo& s : cases) {
        SCOPED_TRACE(s.left.size());
        EXPECT_NEAR(Meter3::integrated(s.left, s.right), modelIntegrated(s.left, s.right), 1e-9);
    }
}

TEST(Meter3, MetersStopWhenCancelled) {
    std::stop_source source;
    source.request_stop();
    const std::vector<float> x(1000, 0.1f);
    const auto expectCancelled = [](auto&& call) {
        try {
            call();
            ADD_FAILURE() << "not cancelled";
        } catch (const Failure& f) {
            EXPECT_TRUE(f.isCancelled());
        }
    };
    expectCancelled([&] { Meter3::truePeak(x, source.get_token()); });
    expectCancelled([&] { Meter3::integrated(x, x, source.get_token()); });
    EXPECT_EQ(Meter3::truePeak({}, source.get_token()), 0.0f);
}

struct LoudnessCase {
    std::string name;
    Stereo signal;
    double expected;  // the known answer, NaN when only ffmpeg's measurement counts
};

void checkAgainstFfmpeg(const LoudnessCase& c) {
    SCOPED_TRACE(c.name);
    const double ours = Meter3::integrated(c.signal.left, c.signal.right);
    const Ebur128 theirs = ffmpegMeasure(c.signal);
    EXPECT_NEAR(ours, theirs.integrated, 0.1);
    if (!std::isnan(c.expected)) {
        EXPECT_NEAR(ours, c.expected, 0.1);
    }
}

Stereo sequence(std::initializer_list<std::pair<double, double>> levelsAndSeconds) {
    Stereo s;
    for (const auto& [dBFS, seconds] : levelsAndSeconds) s.append(stereoTone(1000, dBFS, seconds));
    return s;
}

TEST(Meter3, IntegratedLoudnessOfTheEbuSyntheticTestSignalsMatchesFfmpeg) {
    const LoudnessCase cases[] = {
        {"1 kHz at -23 dBFS", sequence({{-23, 20}}), -23},
        {"1 kHz at -33 dBFS", sequence({{-33, 20}}), -33},
        {"-36/-23/-36", sequence({{-36, 10}, {-23, 60}, {-36, 10}}), -23},
        {"-72/-36/-23/-36/-72", sequence({{-72, 10}, {-36, 10}, {-23, 60}, {-36, 10}, {-72, 10}}), -23},
        {"-26/-20/-26", sequence({{-26, 20}, {-20, 20.1}, {-26, 20}}), -23},
    };
    for (const auto& c : cases) checkAgainstFfmpeg(c);
}

TEST(Meter3, IntegratedLoudnessOfNoiseAndMixesMatchesFfmpeg) {
    const double none = std::nan("");
    std::vector<LoudnessCase> cases;
    for (const double level : {-12.0, -24.0, -40.0})
        cases.push_back({"pink noise at " + std::to_string(level), Stereo{pink(level, 30, 1), pink(level, 30, 2)}, none});
    // A tone on the left, quiet noise on the right, then noise louder on the left: the channels differ.
    Stereo mix{tone(440, 0.3, 20), pink(-30, 20, 3)};
    mix.append(Stereo{pink(-18, 20, 4), tone(2500, 0.05, 20)});
    cases.push_back({"tone and noise", mix, none});
    for (const auto& c : cases) checkAgainstFfmpeg(c);
}

TEST(Meter3, TruePeakMatchesFfmpegForTonesAndNoise) {
    std::vector<std::pair<std::string, Stereo>> cases;
    for (const double f : {100.0, 997.0, 3000.0, 5000.0})
        cases.push_back({"tone " + std::to_string(f), Stereo{faded(tone(f, 0.9, 20, 0.3)), faded(tone(f, 0.7, 20, 1.1))}});
    std::mt19937 random(9);
    std::normal_distribution<double> gauss(0, 0.22);
    Stereo white;
    for (int i = 0; i < 20 * 44'100; ++i) {
        white.left.push_back(static_cast<float>(std::clamp(gauss(random), -0.95, 0.95)));
        white.right.push_back(static_cast<float>(std::clamp(gauss(random) * 0.8, -0.95, 0.95)));
    }
    cases.push_back({"white noise", white});
    cases.push_back({"pink noise", Stereo{pink(-14, 20, 5), pink(-16, 20, 6)}});
    for (const auto& [name, s] : cases) {
        SCOPED_TRACE(name);
        const Ebur128 theirs = ffmpegMeasure(s);
        EXPECT_NEAR(decibels(Meter3::truePeak(s.left)), decibels(theirs.peakLeft), 0.1);
        EXPECT_NEAR(decibels(Meter3::truePeak(s.right)), decibels(theirs.peakRight), 0.1);
    }
}

}  // namespace
}  // namespace quillmar::engine
