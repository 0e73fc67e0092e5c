/*
 * Feeds Tape3 with float buffers as a capture stream would and checks what it keeps. push() stores
 * the chosen channels as 16-bit samples; status() and peakLevels() report on them, listen() plays
 * them back with a delay, and close() turns them into WAV files. A full or closed tape accepts
 * further input and ignores it, whereas an invalidated one answers refused. Most expected numbers
 * follow from the frame count, the sample rate and truncation toward zero.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/Failure.h"
#include "devices/Tape3.h"

namespace quillmar::devices {
namespace {

// The first answers a parameter out of range, the second a valid budget that leaves no room for a
// frame.
constexpr const char* badFormat = "输入格式或录音范围无效";
constexpr const char* noBudget = "工程音频空间不足";
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// The defaults make a valid tape, so a row names only what it changes. Designated initializers
// must follow the order of these fields, so moving one breaks the rows that use it.
struct Params {
    std::vector<int> channels{0};
    double hz = 48000;
    double duration = 10;
    // Shared by the tracks, not given to each of them.
    std::int64_t bytes = 10'000'000;
    bool stereo = false;
    // When set, a recorded channel must lie below it, and push() refuses a list with fewer
    // buffers.
    std::optional<int> inputChannels{};
};

Tape3 make(const Params& p) { return Tape3(p.channels, p.hz, p.duration, p.bytes, std::nullopt, p.stereo, p.inputChannels); }

std::string refusal(const Params& p) {
    try {
        make(p);
    } catch (const OpusError& e) {
        return e.message();
    }
    return "(accepted)";
}

// One device buffer per entry, as the capture stream gives them.
struct Planes {
    // The entries of list point into these vectors. A copy of a Planes object would still point at
    // the samples of the first one.
    std::vector<std::vector<float>> memory;
    std::vector<Tape3::Buffer> list;

    explicit Planes(std::vector<std::vector<float>> planes) : memory(std::move(planes)) {
        // A buffer is its samples, its size in bytes and its interleaved channel count, here 1.
        for (auto& m : memory) list.push_back({m.data(), m.size() * sizeof(float), 1});
    }
    std::int32_t into(Tape3& tape, std::int64_t frames) { return tape.push(list, frames); }
    // Takes the frame count from the first plane. Tests often push a temporary, whose memory is
    // gone after the statement, so the tape has to copy during push().
    std::int32_t into(Tape3& tape) { return tape.push(list, std::int64_t(memory.at(0).size())); }
};

std::uint32_t u32(const Bytes& b, std::size_t at) {
    const auto* p = b.data() + at;
    // Little-endian. Each byte is widened before the shift, since a high byte moved up by 24 would
    // not fit a signed int.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t u16(const Bytes& b, std::size_t at) { return std::uint16_t(b.data()[at] | b.data()[at + 1] << 8); }
// Skips the 44 header bytes. The index counts samples, not frames: in a stereo file frame i is at
// 2 * i and 2 * i + 1.
std::int16_t sample(const Bytes& wav, std::size_t index) { return std::int16_t(u16(wav, 44 + 2 * index)); }

TEST(Tape3, RefusesParametersOutOfRange) {
    struct Case {
        const char* what;
        Params params;
        const char* expected;
    };
    // Most rows sit just past a limit. NaN compares false with both rate limits, so it needs a
    // check that does not rely on being below or above them. For the budgets, 64 / 1 / 2 - 32 and
    // 128 / 2 / 2 - 32 both leave 0 frames. The longest range is accepted with a mere 4,096 bytes
    // because the budget then sets the capacity.
    const Case cases[] = {
        {"rate too low", {.hz = 7999}, badFormat},
        {"rate too high", {.hz = 384'001}, badFormat},
        {"rate not a number", {.hz = std::nan("")}, badFormat},
        {"no duration", {.duration = 0}, badFormat},
        {"duration past 900 s", {.duration = 900.5}, badFormat},
        {"no budget", {.bytes = 0}, badFormat},
        {"no channels", {.channels = {}}, badFormat},
        {"a repeated channel", {.channels = {1, 1}}, badFormat},
        {"an odd stereo pair", {.channels = {1, 2}, .stereo = true}, badFormat},
        {"a channel the device lacks", {.channels = {2}, .inputChannels = 2}, badFormat},
        {"a budget without a frame", {.bytes = 64}, noBudget},
        {"a budget of 32 frames for two tracks", {.channels = {0, 1}, .bytes = 128}, noBudget},
        {"the longest range at the highest rate", {.hz = 384'000, .duration = 900, .bytes = 4096}, "(accepted)"},
        {"the lowest rate", {.hz = 8000}, "(accepted)"},
    };
    for (const auto& c : cases) EXPECT_EQ(refusal(c.params), c.expected) << c.what;
}

TEST(Tape3, CapacityIsTheSmallerOfBudgetAndRange) {
    struct Case {
        Params params;
        std::int64_t capacity;
    };
    // In the last two rows the range decides: 44,100 * 2 = 88,200 frames, where the default budget
    // would allow 4,999,968.
    const Case cases[] = {
        {{.bytes = 100}, 18},                                  // 100 / 1 / 2 - 32
        {{.channels = {0, 1}, .bytes = 1000}, 218},            // 1000 / 2 / 2 - 32
        {{.channels = {0, 1, 2}, .bytes = 1001}, 134},         // floor(1001 / 3) = 333, / 2 = 166, - 32
        {{.hz = 8000, .duration = 0.0011, .bytes = 1 << 20}, 8},  // floor(8.8) frames of range
        {{.hz = 44'100, .duration = 2}, 88'200},
    };
    for (const auto& c : cases) EXPECT_EQ(make(c.params).capacity(), c.capacity);
}

TEST(Tape3, StoresSamplesAsTruncated16BitWithinFullScale) {
    struct Case {
        float in;
        std::int16_t stored;
    };
    // Values beyond full scale are held at 32,767 either way, so -32,768 does not occur. Infinity
    // is not clamped but stored as 0, like NaN. 0.99999 * 32,767 = 32,766.67 loses its fraction,
    // and -16,383.5 goes toward zero.
    const Case cases[] = {{1.5f, 32'767},  {-1.0f, -32'767}, {nan, 0},       {0.99999f, 32'766},
                          {-1.5f, -32'767}, {0.5f, 16'383},   {-0.5f, -16'383}, {0.0f, 0},
                          {std::numeric_limits<float>::infinity(), 0}};
    std::vector<float> input;
    for (const auto& c : cases) input.push_back(c.in);
    auto tape = make({});
    ASSERT_EQ(Planes({input}).into(tape), 0);
    auto files = tape.close();
    ASSERT_EQ(files.size(), 1u);
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(sample(files[0], i), cases[i].stored) << cases[i].in;
}

TEST(Tape3, LevelsDecayPerBufferAndPeaksHoldTheHighest) {
    auto tape = make({.channels = {0, 1}});
    // Channel 0 loud then quiet; channel 1 quiet then loud. NaN counts as silence.
    ASSERT_EQ(Planes({{0.5f, -0.25f}, {0.1f, nan}}).into(tape), 0);
    // Channel 0 falls from 0.5 to 0.47, which is still above the new 0.1, so the decayed level
    // stays. Channel 1 rises to 0.8 at once, and its sign is dropped.
    ASSERT_EQ(Planes({{0.1f, 0.0f}, {-0.8f, 0.0f}}).into(tape), 0);
    auto status = tape.status();
    ASSERT_EQ(status.levels.size(), 2u);
    EXPECT_FLOAT_EQ(status.levels[0], 0.5f * 0.94f);
    EXPECT_FLOAT_EQ(status.levels[1], 0.8f);
    EXPECT_EQ(tape.peakLevels(), (std::vector<float>{0.5f, 0.8f}));
    EXPECT_DOUBLE_EQ(status.seconds, 4.0 / 48000);

    // A buffer of silence still decays the level once.
    ASSERT_EQ(Planes({{0.0f}, {0.0f}}).into(tape), 0);
    // One decay step per push, whatever its length: this buffer has one frame, the earlier ones
    // had two.
    EXPECT_FLOAT_EQ(tape.status().levels[1], 0.8f * 0.94f);
    EXPECT_EQ(tape.peakLevels(), (std::vector<float>{0.5f, 0.8f}));
}

TEST(Tape3, InputPastCapacityIsDroppedAndTheTapeReportsFull) {
    // 100 / 2 - 32 = 18.
    auto tape = make({.bytes = 100});  // 18 frames
    std::vector<float> ramp(10);
    for (int i = 0; i < 10; ++i) ramp[std::size_t(i)] = float(i + 1) / 32;
    EXPECT_EQ(Planes({ramp}).into(tape), 0);
    EXPECT_FALSE(tape.status().full);
    // Only 8 of these 10 frames fit. The rest is dropped, and the push still reports success.
    EXPECT_EQ(Planes({ramp}).into(tape), 0);
    EXPECT_TRUE(tape.status().full);
    EXPECT_EQ(Planes({ramp}).into(tape), 0) << "a full tape ignores input";
    // Running full is a normal end and must not look like a broken input.
    EXPECT_FALSE(tape.invalidated());

    auto files = tape.close();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].size(), 44u + 2 * 18);
    // Index 17 is the 10 frames of the first push plus 7, where the ramp is 8 / 32; 8,191.75 is
    // stored as 8,191.
    EXPECT_EQ(sample(files[0], 17), std::int16_t(8.0f / 32 * 32'767)) << "the 8th sample of the second push";
}

TEST(Tape3, AListThatDoesNotFitTheDeviceInvalidatesTheTape) {
    std::vector<float> stereo(2 * 64, 0.25f), mono(64, 0.25f), shortPlane(16, 0.25f);
    struct Case {
        const char* what;
        std::vector<int> channels;
        std::optional<int> inputChannels;
        std::vector<Tape3::Buffer> list;
    };
    // Each list is pushed as 64 frames, which take 256 bytes per plane; the short plane has 64
    // bytes, or 16 frames.
    const Case cases[] = {
        {"one interleaved stereo buffer", {0, 1}, std::nullopt, {{stereo.data(), stereo.size() * 4, 2}}},
        {"fewer buffers than the device has channels", {0}, 4, {{mono.data(), 256, 1}, {mono.data(), 256, 1}}},
        {"a channel beyond the buffers", {0, 2}, std::nullopt, {{mono.data(), 256, 1}, {mono.data(), 256, 1}}},
        {"a buffer shorter than the frames", {1}, std::nullopt, {{mono.data(), 256, 1}, {shortPlane.data(), 64, 1}}},
        {"a buffer without memory", {1}, std::nullopt, {{mono.data(), 256, 1}, {nullptr, 256, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Tape3 tape(c.channels, 48000, 10, 1'000'000, std::nullopt, false, c.inputChannels);
        EXPECT_EQ(tape.push(c.list, 64), Tape3::refused);
        EXPECT_TRUE(tape.invalidated());
        // Refused from now on, even input that fits.
        std::vector<Tape3::Buffer> fits(std::size_t(c.inputChannels.value_or(4)), Tape3::Buffer{mono.data(), 256, 1});
        // The first bad list decides for good; a later one that fits does not bring the tape back.
        EXPECT_EQ(tape.push(fits, 64), Tape3::refused);
        // Nothing is stored from a bad list, not even the channels in it that were fine.
        EXPECT_DOUBLE_EQ(tape.status().seconds, 0);
        EXPECT_TRUE(tape.close().empty());
    }
}

TEST(Tape3, UnusedChannelsOfTheDeviceAreNotChecked) {
    // Only the recorded channels must be planes with memory; the others may be anything.
    std::vector<float> mono(8, 0.5f);
    Tape3 tape({1}, 48000, 10, 1'000'000, std::nullopt, false, 3);
    // Three entries satisfy the device's channel count; only entry 1 is recorded, and its 32 bytes
    // are exactly 8 frames.
    std::vector<Tape3::Buffer> list{{nullptr, 0, 2}, {mono.data(), 32, 1}, {nullptr, 0, 1}};
    EXPECT_EQ(tape.push(list, 8), 0);
    EXPECT_DOUBLE_EQ(tape.status().seconds, 8.0 / 48000);
}

TEST(Tape3, StereoTapeClosesToOneInterleavedFile) {
    // Frames past 2,048 check the chunked interleaving.
    for (std::int64_t frames : {1000, 5000}) {
        SCOPED_TRACE(frames);
        Tape3 tape({2, 3}, 48000, 10, 10'000'000, std::nullopt, true, 4);
        std::vector<std::vector<float>> planes(4, std::vector<float>(std::size_t(frames)));
        for (std::int64_t i = 0; i < frames; ++i) {
            // The two sides differ in sign and repeat after 1,000 and 700 frames, so swapped or
            // shifted samples are noticed.
            planes[2][std::size_t(i)] = float(i % 1000) / 1000;
            planes[3][std::size_t(i)] = -float(i % 700) / 1000;
        }
        ASSERT_EQ(Planes(planes).into(tape), 0);
        auto files = tape.close();
        ASSERT_EQ(files.size(), 1u);
        const Bytes& wav = files[0];
        ASSERT_EQ(wav.size(), 44u + 4 * std::size_t(frames));
        EXPECT_EQ(wav.view().substr(0, 4), "RIFF");
        // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the data.
        EXPECT_EQ(u32(wav, 4), 36 + 4 * frames);
        EXPECT_EQ(wav.view().substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(u32(wav, 16), 16u);
        EXPECT_EQ(u16(wav, 20), 1);
        EXPECT_EQ(u16(wav, 22), 2);
        EXPECT_EQ(u32(wav, 24), 48000u);
        // 48,000 frames of 4 bytes each per second.
        EXPECT_EQ(u32(wav, 28), 192000u);
        EXPECT_EQ(u16(wav, 32), 4);
        EXPECT_EQ(u16(wav, 34), 16);
        EXPECT_EQ(wav.view().substr(36, 4), "data");
        EXPECT_EQ(u32(wav, 40), 4 * frames);
        // With 5,000 frames, 2,048 is the first frame of the second chunk; with 1,000 it falls
        // back to the last frame.
        for (std::int64_t i : {std::int64_t(0), std::int64_t(999), frames - 1, std::min<std::int64_t>(frames - 1, 2048)}) {
            EXPECT_EQ(sample(wav, std::size_t(2 * i)), std::int16_t(planes[2][std::size_t(i)] * 32'767)) << i;
            EXPECT_EQ(sample(wav, std::size_t(2 * i + 1)), std::int16_t(planes[3][std::size_t(i)] * 32'767)) << i;
        }
    }
}

TEST(Tape3, MonoTapeClosesToOneFilePerChannel) {
    Tape3 tape({0, 5}, 44'100.6, 10, 10'000'000, std::nullopt, false, 6);
    std::vector<std::vector<float>> planes(6, std::vector<float>(1000, 0.0f));
    planes[0][10] = 0.5f;
    planes[5][10] = -0.25f;
    ASSERT_EQ(Planes(planes).into(tape), 0);
    auto files = tape.close();
    ASSERT_EQ(files.size(), 2u);
    for (const auto& wav : files) {
        EXPECT_EQ(wav.size(), 2044u);
        EXPECT_EQ(u16(wav, 22), 1);
        EXPECT_EQ(u32(wav, 24), 44'101u) << "the rate rounds to the nearest integer";
        // The byte rate comes from the rounded rate: 44,101 * 2.
        EXPECT_EQ(u32(wav, 28), 88'202u);
        EXPECT_EQ(u16(wav, 32), 2);
        EXPECT_EQ(u32(wav, 40), 2000u);
    }
    // The files come in the order of the channel list, so the second one is device channel 5.
    EXPECT_EQ(sample(files[0], 10), 16'383);
    EXPECT_EQ(sample(files[1], 10), -8'191);
}

TEST(Tape3, ClosingEndsTheTake) {
    auto empty = make({});
    // A take without frames gives no file at all, not one with only a header.
    EXPECT_TRUE(empty.close().empty()) << "nothing arrived";

    auto tape = make({});
    ASSERT_EQ(Planes({std::vector<float>(100, 0.5f)}).into(tape), 0);
    EXPECT_EQ(tape.close().size(), 1u);
    EXPECT_EQ(Planes({std::vector<float>(100, 0.5f)}).into(tape), 0) << "ignored, not refused";
    EXPECT_DOUBLE_EQ(tape.status().seconds, 100.0 / 48000);
    std::vector<float> out(64, 1.0f);
    tape.listen(out);
    // The block started at 1, so the zeros show that listen() overwrites it even after the tape is
    // closed.
    EXPECT_EQ(out, std::vector<float>(64, 0.0f));
}

// What the monitor makes of a held 16-bit sum: scaled, then soft-clipped.
float heard(float sum, std::size_t tracks) { return std::tanh(sum / 65'536.0f / float(tracks)) * 0.75f; }

TEST(Tape3, MonitorWaitsForTheLeadThenMixesTheTracks) {
    // At 48 kHz and 512 samples the lead is 12 ms: 576 input frames.
    Tape3 tape({0, 1}, 48000, 10, 10'000'000, std::nullopt, false, std::nullopt);
    std::vector<float> out(512, 1.0f);
    // One frame short of the lead.
    ASSERT_EQ(Planes({std::vector<float>(575, 0.5f), std::vector<float>(575, 0.25f)}).into(tape), 0);
    tape.listen(out);
    EXPECT_EQ(out, std::vector<float>(512, 0.0f)) << "not enough input yet";

    ASSERT_EQ(Planes({std::vector<float>(1, 0.5f), std::vector<float>(1, 0.25f)}).into(tape), 0);
    tape.listen(out);
    // The mix adds the stored 16-bit values, not the floats: 16,383 + 8,191 = 24,574, shared
    // between two tracks.
    const float expected = heard(16'383 + 8'191, 2);
    for (std::size_t i = 0; i < out.size(); ++i) ASSERT_FLOAT_EQ(out[i], expected) << i;
}

TEST(Tape3, MonitorJumpsAheadOnlyWhenFarBehind) {
    // At 44.1 kHz one output sample is one input frame; the lead for 100 samples is 529.2 frames and the
    // monitor jumps once it trails by more than 3,528 (80 ms). Each frame holds its own index.
    Tape3 tape({0}, 44'100, 10, 10'000'000, std::nullopt, false, std::nullopt);
    std::int64_t pushed = 0;
    auto pushUpTo = [&](std::int64_t frames) {
        std::vector<float> ramp;
        // The extra half keeps truncation from landing one lower: frame k is stored as exactly k.
        for (; pushed < frames; ++pushed) ramp.push_back((float(pushed) + 0.5f) / 32'767);
        ASSERT_EQ(Planes({ramp}).into(tape), 0);
    };
    // Undoes the soft clip and scaling of a single track, which gives back the stored value and so
    // the frame index. Each call also moves the monitor on by 100 frames.
    auto position = [&] {
        std::vector<float> out(100);
        tape.listen(out);
        return std::atanh(out[0] / 0.75f) * 65'536;  // the input frame the block began at
    };
    pushUpTo(1000);
    EXPECT_NEAR(position(), 1000 - 529.2, 1.5);
    pushUpTo(2000);  // 1,429 behind: it keeps its place
    // The first block began at 470.8 and took 100 frames, so this one begins at 570.8.
    EXPECT_NEAR(position(), 570.8, 1.5);
    // The monitor has reached 670.8 and trails by more than 3,528, so it goes to 6,000 - 529.2 =
    // 5,470.8.
    pushUpTo(6000);  // 5,329 behind: it jumps to the lead
    EXPECT_NEAR(position(), 6000 - 529.2, 1.5);
}

TEST(Tape3, MonitorIsSilentOnceTheInputBroke) {
    Tape3 tape({0}, 48000, 10, 10'000'000, std::nullopt, false, std::nullopt);
    // 2,000 frames are well past the lead, so the silence below can only come from the
    // invalidation.
    ASSERT_EQ(Planes({std::vector<float>(2000, 0.5f)}).into(tape), 0);
    tape.invalidate();
    std::vector<float> out(256, 1.0f);
    tape.listen(out);
    EXPECT_EQ(out, std::vector<float>(256, 0.0f));
    EXPECT_EQ(Planes({std::vector<float>(10, 0.5f)}).into(tape), Tape3::refused);
}

TEST(Tape3, MonitorPlaysThroughTheRig) {
    // A rig of no pedals with its output level at the bottom (-12 dB) turns the monitor down by 4.
    GuitarRig quiet;
    // The bottom of the range is a gain of 10 to the power -0.6, about 0.251.
    quiet.output = 0;
    Tape3 plain({0}, 44'100, 10, 10'000'000, std::nullopt, false, std::nullopt);
    Tape3 rigged({0}, 44'100, 10, 10'000'000, quiet, false, std::nullopt);
    for (Tape3* t : {&plain, &rigged}) ASSERT_EQ(Planes({std::vector<float>(2000, 0.5f)}).into(*t), 0);
    std::vector<float> a(256), b(256);
    plain.listen(a);
    rigged.listen(b);
    EXPECT_FLOAT_EQ(a[0], heard(16'383, 1));
    // The rig's gain applies before the soft clip, so it stands inside tanh: about 0.047 here
    // against 0.184 without the rig.
    EXPECT_NEAR(b[0], std::tanh(std::pow(10.0f, -0.6f) * 16'383 / 65'536.0f) * 0.75f, 1e-4);
}

}  // namespace
}  // namespace quillmar::devices
