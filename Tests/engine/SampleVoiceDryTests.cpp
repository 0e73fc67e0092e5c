// Voices rendered several at a time must each get exactly what they render alone: every value, the frames
// written, the state they end in and whether they go on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "engine/SampleVoice.h"

namespace quillmar::engine {
namespace {

// Checks that SampleVoice::renderDry, which takes several voices at once, agrees bit for bit with
// SampleVoice::render called on each voice alone. A case describes its voices; two equal copies of
// each are made, and one copy goes through either path, block after block. After a block the
// frames written, the voice's state and whether it goes on are compared, and voices that have
// ended drop out of later blocks.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
// Comparing bytes tells −0 from 0 and lets a NaN match itself, both of which == would decide the
// other way.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Fills the output beforehand, so a frame that renderDry leaves alone can be recognised.
constexpr float untouched = 12345.0f;

// The defaults describe a note begun long before frame 0 and held far past the last frame. Cases
// name just the fields they change, and must do so in the order declared here, as C++ requires of
// designated initialisers.
struct Voice {
    std::int64_t start = -50'000, stop = 1'000'000;
    std::int64_t zoneStart = 100, count = 40'000, loopStart = 9'000, loopEnd = 30'000;
    double speed = 0.97, phase = 0;
    float attack = 1.0f / 36, buzz = 0;
    double vibrato = 0;
    std::int64_t release = 5'700;
};

struct Case {
    const char* name;
    std::vector<Voice> voices;
    std::int64_t frames = 12'000;
};

// GoogleTest finds this by argument type and prints the name instead of the bytes of the object.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Noise from a fixed seed, the same on every run, in which a wrong position shows as a wrong
// value. The data is static because voices keep a bare pointer to it. The furthest zone in the
// cases ends at 100 + 8 * 211 + 40,000 = 41,788; new shapes must stay within 60,000.
const std::vector<std::int16_t>& samples() {
    static const std::vector<std::int16_t> data = [] {
        std::vector<std::int16_t> d(60'000);
        std::uint32_t seed = 7;
        for (auto& s : d) {
            seed = seed * 1664525u + 1013904223u;
            s = static_cast<std::int16_t>(static_cast<int>(seed >> 16) - 32768);
        }
        return d;
    }();
    return data;
}

// Filter and body vary with the index in cycles of 5 and 3, so neighbours differ and a mix-up
// between voices shows. Index 7 gets a filter of 0.3 and a body of 0.04.
SampleVoice voiceOf(const Voice& x, std::size_t index) {
    SampleVoice v;
    v.samples = samples().data();
    v.region = {x.zoneStart, x.count, x.loopStart, x.loopEnd, x.speed, 1};
    v.speed = x.speed;
    v.phase = x.phase;
    v.scale = 1.0f / 32768;
    v.filter = 0.2f + 0.05f * static_cast<float>(index % 5);
    v.attack = x.attack;
    v.decay = 0.99997f;
    v.release = x.release;
    v.vibrato = x.vibrato;
    v.buzz = x.buzz;
    v.body = 0.03f + 0.01f * static_cast<float>(index % 3);
    return v;
}

class SampleVoiceDry : public ::testing::TestWithParam<Case> {};

TEST_P(SampleVoiceDry, EveryVoiceGetsWhatItRendersAlone) {
    const Case& c = GetParam();
    const std::size_t n = c.voices.size();
    std::vector<SampleVoice> together, alone;
    for (std::size_t j = 0; j < n; ++j) {
        together.push_back(voiceOf(c.voices[j], j));
        alone.push_back(together.back());
    }
    std::vector<bool> playing(n, true);
    // Uneven blocks, so that starts, ramps' ends and zone ends fall inside blocks and on their edges.
    const std::int64_t blocks[] = {256, 1, 100, 7, 256, 3'000, 5, 640};
    std::int64_t from = 0;
    for (std::size_t b = 0; from < c.frames; ++b) {
        // The last block is cut to fit: with 12,000 frames, two rounds of 4,265 and five more
        // blocks leave 2,850 of the 3,000.
        const std::int64_t frames = std::min(blocks[b % std::size(blocks)], c.frames - from);
        const auto size = static_cast<std::size_t>(frames);
        std::vector<std::vector<float>> dryOut(n, std::vector<float>(size, untouched));
        std::vector<SampleVoice::Dry> parts;
        // Maps a part back to its voice, as ended voices have no part: if voice 1 of three has
        // ended, owner is 0, 2.
        std::vector<std::size_t> owner;
        for (std::size_t j = 0; j < n; ++j) {
            if (!playing[j]) continue;
            // The part points into together and dryOut, so neither may be resized before the
            // comparison is done.
            parts.push_back({&together[j], dryOut[j].data(), c.voices[j].start, c.voices[j].stop});
            owner.push_back(j);
        }
        SampleVoice::renderDry(parts, from, frames);

        for (std::size_t p = 0; p < parts.size(); ++p) {
            const std::size_t j = owner[p];
            const Voice& x = c.voices[j];
            // Adding into −0 keeps every value, the sign of a zero included.
            std::vector<float> mono(size, -0.0f);
            const bool goesOn = alone[j].render(mono, {}, from, x.start, x.stop, 0, {}, 0, 1.0, 0.0);
            const SampleVoice::Dry& d = parts[p];
            for (std::int64_t f = 0; f < frames; ++f) {
                const auto i = static_cast<std::size_t>(f);
                // first is included and done is not.
                if (f >= d.first && f < d.done) {
                    ASSERT_TRUE(sameBits(dryOut[j][i], mono[i]))
                        << "voice " << j << " block at " << from << " frame " << f << ": " << dryOut[j][i] << " vs "
                        << mono[i];
                } else {
                    ASSERT_TRUE(sameBits(dryOut[j][i], untouched)) << "voice " << j << " wrote frame " << f;
                    // Adding even +0 would turn −0 into +0, so an unchanged −0 shows that render
                    // skipped the frame too.
                    ASSERT_TRUE(sameBits(mono[i], -0.0f)) << "voice " << j << " skipped frame " << f;
                }
            }
            const SampleVoice& v = together[j];
            const SampleVoice& w = alone[j];
            // render gives one answer where the group path needs two: whether the position is
            // still inside, and whether the note still sounds after this block.
            ASSERT_EQ(d.inside && v.sounding(from, frames, x.stop), goesOn) << "voice " << j << " block at " << from;
            // This state carries over into the next block, so a difference is caught here before
            // it can spread.
            ASSERT_TRUE(sameBits(v.phase, w.phase) && sameBits(v.lp, w.lp) && sameBits(v.envelope, w.envelope) &&
                        sameBits(v.state1, w.state1) && sameBits(v.state2, w.state2))
                << "voice " << j << " block at " << from;
            playing[j] = goesOn;
        }
        from += frames;
    }
}

// `count` voices of one shape, started a few frames apart and with slightly different speeds.
std::vector<Voice> several(int count, Voice shape, std::int64_t apart = 0) {
    // Voice 0 keeps the shape as given. Start and stop move together, so the held length stays:
    // with 377 apart, the ninth voice of a shape from 40 to 3,000 runs from 3,056 to 6,016.
    std::vector<Voice> out;
    for (int j = 0; j < count; ++j) {
        Voice v = shape;
        v.start += apart * j;
        v.stop += apart * j;
        v.speed *= 1 + 0.013 * j;
        v.zoneStart += 211 * j;
        out.push_back(v);
    }
    return out;
}

std::vector<Voice> join(std::initializer_list<std::vector<Voice>> parts) {
    std::vector<Voice> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Ordered comparisons with NaN are false, so a position check that merely looks for values below
// or past a bound would let it through.
const double nan = std::numeric_limits<double>::quiet_NaN();

// The names become part of the test names, so they must be unique and use letters, digits or
// underscores. In stepsLongerThanTheLoop a step of 97 crosses a loop of 30 more than three times,
// so taking off one loop length is not enough.
INSTANTIATE_TEST_SUITE_P(
    Groups, SampleVoiceDry,
    ::testing::Values(
        Case{"eightInTheirBodies", several(8, {})},
        // Attacks, note-offs and releases inside blocks, one voice after another.
        Case{"startsAndStopsInsideBlocks", several(9, {.start = 40, .stop = 3'000, .release = 2'100}, 377)},
        Case{"slowAttacksAndLongReleases", several(6, {.start = 0, .stop = 6'000, .attack = 1.0f / 530, .release = 10'500}, 90)},
        Case{"attackRampWithoutKnownEnd", several(4, {.start = 10, .stop = 5'000, .attack = 0})},
        Case{"noAndNegativeRelease", join({several(4, {.start = 5, .stop = 4'000, .release = 0}, 3),
                                           several(4, {.start = 5, .stop = 4'000, .release = -5}, 3)})},
        Case{"bodyResonance", several(5, {.buzz = 0.2f}, 50)},
        // Through the dip (2,800 frames), the swell (13,000) and past the end of the vibrato table (65,536).
        Case{"vibratoFromTheStart", several(5, {.start = 0, .stop = 80'000, .vibrato = 0.006}, 13), 70'000},
        Case{"vibratoNearTheTableEnd", several(4, {.vibrato = 0.004}, 1'000), 20'000},
        // Kinds that cannot share a group, and voices left alone, between the others.
        Case{"mixedKinds", join({several(3, {}), several(2, {.buzz = 0.1f}), several(2, {.vibrato = 0.006}),
                                 several(1, {.loopEnd = 40'000}), several(3, {.loopStart = 0, .loopEnd = 0}),
                                 several(2, {.buzz = 0.3f}, 11), several(2, {})})},
        // One lane runs out of its zone (or never had a valid position) while the others go on.
        Case{"aLaneLeavesItsZone", join({several(3, {}), several(1, {.count = 3'000, .loopEnd = 0}),
                                         several(2, {.start = 200}), several(1, {.phase = nan}),
                                         several(1, {.phase = -4}), several(2, {.count = 5'000, .loopEnd = 0}, 700)})},
        Case{"shortLoopsWrapOften", several(4, {.loopStart = 500, .loopEnd = 506})},
        Case{"stepsLongerThanTheLoop", several(4, {.loopStart = 500, .loopEnd = 530, .speed = 97})},
        Case{"loopEndingOnTheLastSample", several(4, {.count = 30'000})},
        Case{"wildPositions", join({several(2, {.phase = 1e300}), several(2, {.phase = 29'999.999}),
                                    several(2, {.phase = std::numeric_limits<double>::infinity()}),
                                    several(2, {})})},
        Case{"fewerThanFour", several(3, {.start = 20, .stop = 2'000}, 5)}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillmar::engine
