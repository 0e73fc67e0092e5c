/*
 * Runs PlaybackRender3 one cycle at a time on hand-built buffers and checks which cycles it
 * accepts, what reaches the effect and what is left in the output. Accepted cycles pass through an
 * effect callback that counts its runs; refused ones must leave zeros and not raise that count.
 * The later tests take AppPlayback3 through a teardown with a driver that logs its calls, and
 * check that an error's text is picked at the time it is read.
 */
#include "appaudio/AppPlayback3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/Lang.h"
#include "platform/audio/Audio.h"

namespace quillmar::appaudio {
namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Buffers as the server hands them: every sample prefilled with old sound.
struct Buffers {
    std::vector<std::vector<float>> memory;
    std::vector<platform::AudioPlane> planes;
    platform::AudioBlock block;

    // Both byte counts of a plane are set to the full buffer, four bytes for each float. The block
    // points into planes, so a later edit of planes[i] is seen by render, and a size that render
    // writes back can be read from planes.
    Buffers(std::size_t count, std::size_t floats, std::uint32_t frames, float prefill = 0.7f)
        : memory(count, std::vector<float>(floats, prefill)), planes(count) {
        for (std::size_t i = 0; i < count; ++i) planes[i] = {memory[i].data(), floats * 4, floats * 4};
        block = {frames, planes.data(), count};
    }
};

TEST(PlaybackRender, RendersInterleavedOrPlanarThroughTheEffectToTheFirstTwoChannels) {
    int calls = 0;
    // Acts as a badly behaved effect on three frames: 1.5 and -3.0 lie outside the range and one
    // sample is NaN. The expected outputs 1.0, -1.0 and 0.0 show that samples are limited and
    // cleaned after the effect as well as before it.
    PlaybackEffect3 effect = [&](std::span<float> l, std::span<float> r, double rate) {
        ++calls;
        EXPECT_EQ(rate, 48000);
        EXPECT_EQ(l[1], 0.0f) << "non-finite input becomes 0 before the effect";
        l[0] = 1.5f;
        r[0] = -3.0f;
        l[2] = nan;
        r[2] = 0.25f;
    };
    {
        // One interleaved stereo input, two mono outputs.
        PlaybackRender3 render(effect, 48000, 1, 1);
        // Six floats are three left-right pairs, so frame 1 is the pair NaN and infinity.
        Buffers in(1, 6, 3);
        in.memory[0] = {0.1f, 0.2f, nan, inf, 0.3f, 0.4f};
        Buffers out(2, 8, 3);
        ASSERT_TRUE(render.render(in.block, out.block));
        EXPECT_EQ(std::vector<float>(out.memory[0].begin(), out.memory[0].begin() + 3), (std::vector<float>{1.0f, 0.0f, 0.0f}));
        EXPECT_EQ(std::vector<float>(out.memory[1].begin(), out.memory[1].begin() + 3), (std::vector<float>{-1.0f, 0.0f, 0.25f}));
        // Each buffer held 8 floats, 32 bytes, but the size written back covers only the 3
        // rendered frames: 3 * 4 = 12.
        EXPECT_EQ(out.planes[0].size, 12u);
        EXPECT_EQ(out.planes[1].size, 12u);
    }
    {
        // Two mono inputs, one 8-channel interleaved output: only channels 1-2 carry sound.
        PlaybackRender3 render(effect, 48000, 2, 8);
        Buffers in(2, 3, 3);
        in.memory[0] = {0.1f, nan, 0.3f};
        in.memory[1] = {0.2f, inf, 0.4f};
        Buffers out(1, 24, 3);
        ASSERT_TRUE(render.render(in.block, out.block));
        EXPECT_EQ(out.memory[0][0], 1.0f);
        EXPECT_EQ(out.memory[0][1], -1.0f);
        // The index is frame * 8 + channel, so 17 is the right sample of frame 2.
        EXPECT_EQ(out.memory[0][2 * 8 + 1], 0.25f);
        for (std::size_t j = 0; j < 3; ++j)
            for (std::size_t c = 2; c < 8; ++c) EXPECT_EQ(out.memory[0][j * 8 + c], 0.0f);
        EXPECT_EQ(out.planes[0].size, 3u * 8 * 4);
    }
    EXPECT_EQ(calls, 2);
}

TEST(PlaybackRender, RefusedCyclesSilenceEveryBufferAndSkipTheEffect) {
    int calls = 0;
    PlaybackRender3 render([&](std::span<float>, std::span<float>, double) { ++calls; }, 48000, 1, 1);
    struct Case {
        const char* what;
        std::size_t inCount, inFloats;
        std::uint32_t outFrames;
        std::size_t outCount, outFloats;
        bool nullInput;
        std::size_t inSize;  // bytes stated by the input chunk; 0: the whole buffer
    };
    // In the first row 128 input floats make 64 stereo frames against 63 asked of the output. In
    // the last, 2 * 64 * 4 - 4 = 508 bytes at 8 bytes a frame is 63.5 frames.
    const std::vector<Case> cases{
        {"frames differ in and out", 1, 2 * 64, 63, 2, 64, false, 0},
        {"no frames", 1, 0, 0, 2, 64, false, 0},
        {"8,193 frames", 1, 2 * 8'193, 8'193, 2, 8'193, false, 0},
        {"a missing input pointer", 1, 2 * 64, 64, 2, 64, true, 0},
        {"two inputs where one is laid out", 2, 64, 64, 2, 64, false, 0},
        {"one mono output", 1, 2 * 64, 64, 1, 64, false, 0},
        {"an output too small", 1, 2 * 64, 64, 2, 63, false, 0},
        {"half a frame", 1, 2 * 64, 64, 2, 64, false, 2 * 64 * 4 - 4},
    };
    for (const auto& c : cases) {
        // The input block's frame field stays 0 here and also in the accepted cycle at the end, so
        // the input length has to come from the chunk's byte size.
        Buffers in(c.inCount, c.inFloats, 0);
        if (c.nullInput) in.planes[0].data = nullptr;
        if (c.inSize) in.planes[0].size = c.inSize;
        Buffers out(c.outCount, c.outFloats, c.outFrames, 0.9f);
        EXPECT_FALSE(render.render(in.block, out.block)) << c.what;
        // The whole buffer is checked, not just the frames asked for: with 63 frames, the 64th
        // float must be zero too.
        for (const auto& m : out.memory)
            for (float v : m) ASSERT_EQ(v, 0.0f) << c.what;
    }
    EXPECT_EQ(calls, 0);
    // 8,192 frames is the most a cycle carries.
    Buffers in(1, 2 * 8'192, 0);
    // The same render object has just refused eight cycles and must still accept this one.
    Buffers out(2, 8'192, 8'192);
    EXPECT_TRUE(render.render(in.block, out.block));
}

// A driver that records what exists and what was destroyed.
struct RecordingDriver final : AppPlaybackDriver3 {
    // Must be set before end or destroy runs, since they write through it, and the vector must
    // outlive the driver.
    std::vector<std::string>* log;
    bool failAggregate = false;
    bool tap = false, aggregate = false;

    void createTap(const std::string&) override { tap = true; }
    void createAggregate(const std::string&) override {
        // Throws before the flag is set, so destroy later finds no playback side to take down.
        if (failAggregate) throw PlaybackError3(PlaybackError3::output);
        aggregate = true;
    }
    void install(const std::function<PlaybackEffect3(double)>&, std::function<void(const std::string&)>) override {}
    void begin() override {}
    void end() override { log->push_back("end"); }
    void destroy() override {
        if (aggregate) log->push_back("destroy playback side");
        if (tap) log->push_back("destroy capture side");
    }
};

TEST(AppPlayback, StopEndsAndDestroysExactlyWhatExists) {
    std::vector<std::string> log;
    AppPlayback3 holder;
    holder.stop();
    EXPECT_TRUE(log.empty());
    auto driver = std::make_unique<RecordingDriver>();
    driver->log = &log;
    driver->failAggregate = true;
    holder.active = std::move(driver);
    // The steps are called by hand to reach a half-built state: the tap exists, the aggregate does
    // not.
    holder.active->createTap("org.example.Player");
    EXPECT_THROW(holder.active->createAggregate("missing"), PlaybackError3);
    holder.stop();
    EXPECT_FALSE(holder.active);
    // "end" is logged although begin never ran, so a driver's end must cope with a start that
    // failed halfway.
    EXPECT_EQ(log, (std::vector<std::string>{"end", "destroy capture side"}));
    holder.stop();
    EXPECT_EQ(log.size(), 2u);
}

TEST(PlaybackError, MessagesFollowTheLanguageWhenRead) {
    PlaybackError3 e(PlaybackError3::interrupted);
    Lang::setEnglish(true);
    EXPECT_STREQ(e.what(), "Routing stopped. The app may resume on speakers. Check headphones before reconnecting.");
    Lang::setEnglish(false);
    EXPECT_STREQ(e.what(), "音频路由已中断。原应用可能恢复外放，请检查耳机并重新连接。");
    Lang::setEnglish(true);
    EXPECT_EQ(PlaybackError3(PlaybackError3::unsupported).message(), "App mixer requires PipeWire 0.3.64 or later.");
    EXPECT_EQ(PlaybackError3(PlaybackError3::permission).message(),
              "Could not start app audio. Check access to the audio server, then retry.");
    Lang::setEnglish(false);
}

}  // namespace
}  // namespace quillmar::appaudio
