/*
 * Tests AudioPlayer without a sound server: FakeAudio stands in for the system, and the test
 * itself asks for blocks by calling pull on the fake stream. The position therefore moves only by
 * the frames pulled, which makes times and samples exact. Sounds come from ramp(), whose sample
 * values reveal the frame and channel they were taken from. End notices may arrive on another
 * thread, so those tests count them in atomics and wait with eventually.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "core/Failure.h"
#include "platform/audio/AudioPlayer.h"
#include "platform/audio/fake/FakeAudio.h"

namespace quillmar::platform {
namespace {

using namespace std::chrono_literals;

// A ramp 1, 2, 3 ... so every output sample names the frame it came from.
PlayerSound ramp(std::size_t frames, std::size_t channels = 1, double rate = 100) {
    // At the default rate of 100 a frame lasts 10 ms, so ten frames are 0.1 s. Values start at 1,
    // which leaves 0 to mean silence, and channels after the first are negated so that a swap
    // shows.
    PlayerSound sound{rate, {}};
    for (std::size_t c = 0; c < channels; ++c) {
        std::vector<float> plane(frames);
        for (std::size_t i = 0; i < frames; ++i) plane[i] = float(i + 1) * (c == 0 ? 1.0f : -1.0f);
        sound.channels.push_back(std::move(plane));
    }
    return sound;
}

template <class Condition>
bool eventually(Condition condition) {
    // The condition is evaluated once more after the loop, so one that turns true right at the
    // limit still counts. It should stay true once reached.
    const auto limit = std::chrono::steady_clock::now() + 30s;
    while (!condition() && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(10ms);
    return condition();
}

struct PlayerTest : ::testing::Test {
    FakeAudio fake;

    // Call it only after a player has opened its stream, because front() needs a non-empty list.
    FakeOutputStream& only() {
        EXPECT_EQ(fake.streams().size(), 1u);
        return *fake.streams().front();
    }
};

TEST_F(PlayerTest, SilentUntilPlayedThenPlaysAtItsVolume) {
    AudioPlayer player(ramp(10), fake);
    EXPECT_DOUBLE_EQ(player.duration(), 0.1);
    // Starts the stream directly, without play(), to get a player that is connected but idle.
    EXPECT_TRUE(player.stream().start(10ms));
    auto quiet = only().pull(4, 2, 64, 9.0f);
    EXPECT_EQ(quiet[0], std::vector<float>(4, 0.0f)) << "a connected but idle player sends silence, not old buffers";
    EXPECT_FALSE(player.playing());

    player.setVolume(0.5f);
    ASSERT_TRUE(player.play());
    EXPECT_TRUE(player.playing());
    auto out = only().pull(4, 2, 64);
    EXPECT_EQ(out[0], (std::vector<float>{0.5f, 1.0f, 1.5f, 2.0f}));
    EXPECT_EQ(out[1], out[0]) << "a mono sound plays on both channels";
    // Four frames at 100 per second make 0.04 s.
    EXPECT_DOUBLE_EQ(player.currentTime(), 0.04);
}

TEST_F(PlayerTest, StereoKeepsItsChannelsAndSeeksTakeEffectAtTheNextBlock) {
    AudioPlayer player(ramp(10, 2), fake);
    // 0.05 s is frame index 5, whose ramp value is 6; the later seek to 0.01 s lands on index 1,
    // value 2.
    player.setCurrentTime(0.05);
    EXPECT_DOUBLE_EQ(player.currentTime(), 0.05);
    ASSERT_TRUE(player.play());
    auto out = only().pull(3, 2, 64);
    EXPECT_EQ(out[0], (std::vector<float>{6, 7, 8}));
    EXPECT_EQ(out[1], (std::vector<float>{-6, -7, -8}));
    player.setCurrentTime(0.01);
    out = only().pull(2, 2, 64);
    EXPECT_EQ(out[0], (std::vector<float>{2, 3}));
}

TEST_F(PlayerTest, VolumeAndTimeAreClamped) {
    AudioPlayer player(ramp(10), fake);
    struct Case {
        float volume;
        float expected;
    };
    // NaN needs its own case because it compares false with both bounds, so an ordinary clamp
    // would let it through.
    for (auto c : {Case{2.0f, 1.0f}, Case{-1.0f, 0.0f}, Case{NAN, 0.0f}, Case{0.25f, 0.25f}}) {
        player.setVolume(c.volume);
        EXPECT_EQ(player.volume(), c.expected) << c.volume;
    }
    player.setCurrentTime(-3);
    EXPECT_EQ(player.currentTime(), 0);
    player.setCurrentTime(99);
    EXPECT_DOUBLE_EQ(player.currentTime(), 0.1);
    player.setCurrentTime(NAN);
    EXPECT_EQ(player.currentTime(), 0);
}

TEST_F(PlayerTest, EndlessLoopWrapsInsideABlock) {
    AudioPlayer player(ramp(4), fake);
    player.setNumberOfLoops(-1);
    ASSERT_TRUE(player.play());
    // Ten frames from a sound of four are two full passes and two frames more, which leaves the
    // position at 0.02 s.
    auto out = only().pull(10, 2, 64);
    EXPECT_EQ(out[0], (std::vector<float>{1, 2, 3, 4, 1, 2, 3, 4, 1, 2}));
    EXPECT_DOUBLE_EQ(player.currentTime(), 0.02) << "the time restarts on each repetition";
    EXPECT_TRUE(player.playing());
}

TEST_F(PlayerTest, CountedLoopsThenTheEndNotice) {
    AudioPlayer player(ramp(3), fake);
    std::atomic<int> ends{0};
    std::atomic<bool> success{false};
    // The result is stored before the counter goes up, so a test that sees the count at 1 also
    // sees the matching result.
    player.setOnEnd([&](bool ok) {
        success = ok;
        ++ends;
    });
    // The number counts repetitions after the first pass: 1 plays the three frames twice, filling
    // six of the eight frames pulled.
    player.setNumberOfLoops(1);
    ASSERT_TRUE(player.play());
    auto out = only().pull(8, 2, 64, 7.0f);
    EXPECT_EQ(out[0], (std::vector<float>{1, 2, 3, 1, 2, 3, 0, 0})) << "the rest of the block is silent";
    EXPECT_TRUE(eventually([&] { return ends.load() == 1; }));
    EXPECT_TRUE(success.load());
    EXPECT_FALSE(player.playing());
    // Pulls again past the end, since a player that checked for the end on each block could send a
    // second notice here.
    only().pull(8, 2, 64);
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(ends.load(), 1) << "one notice per end";

    // Played again after its end it starts over.
    ASSERT_TRUE(player.play());
    out = only().pull(2, 2, 64);
    EXPECT_EQ(out[0], (std::vector<float>{1, 2}));
}

TEST_F(PlayerTest, StopGivesNoEndNoticeAndDisconnects) {
    AudioPlayer player(ramp(3), fake);
    std::atomic<int> ends{0};
    player.setOnEnd([&](bool) { ++ends; });
    ASSERT_TRUE(player.play());
    player.stop();
    EXPECT_FALSE(player.stream().running());
    EXPECT_FALSE(player.playing());
    // The server may still ask for a block after the stop; it must get silence and must not set
    // off a notice.
    auto out = only().pull(5, 2, 64, 3.0f);
    EXPECT_EQ(out[0], std::vector<float>(5, 0.0f));
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(ends.load(), 0);
}

TEST_F(PlayerTest, ShortOrMissingPlanesAreNeverOverrun) {
    AudioPlayer player(ramp(10), fake);
    ASSERT_TRUE(player.play());
    std::vector<std::size_t> sizes;
    // 8 frames asked, but the planes hold 3 floats: only 3 are written, and the position moves by 3.
    auto raw = only().pullRaw(8, 2, 3 * sizeof(float), 5.0f, sizes);
    EXPECT_EQ(raw[0], (std::vector<float>{1, 2, 3}));
    // Each plane reports the bytes really written: 3 frames of 4 bytes are 12, not the 32 that
    // eight frames would take.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{12, 12}));
    EXPECT_DOUBLE_EQ(player.currentTime(), 0.03);
    // Continues at 4 because only the three written frames were consumed; moving on by the eight
    // requested would have dropped samples.
    auto one = only().pull(2, 1, 64);
    EXPECT_EQ(one[0], (std::vector<float>{4, 5})) << "a single plane gets the first channel";
    auto none = only().pull(0, 2, 64);
    EXPECT_TRUE(none[0].empty());
}

TEST_F(PlayerTest, RefusesSoundsItCannotPlay) {
    // Four kinds of bad sound: planes of 4 and 3 frames, a rate of zero, which gives no usable
    // duration, no channels at all, and a channel without frames.
    PlayerSound unequal = ramp(4, 2);
    unequal.channels[1].pop_back();
    PlayerSound slow = ramp(4);
    slow.rate = 0;
    PlayerSound nothing{44100, {}};
    for (const auto& sound : {unequal, slow, nothing, ramp(0)}) {
        try {
            AudioPlayer player(sound, fake);
            ADD_FAILURE() << "accepted";
        } catch (const Failure& f) {
            EXPECT_TRUE(f.isInvalid());
        }
    }
    // Refusal has to come before a stream is opened, so a failed constructor leaves nothing behind
    // in the audio system.
    EXPECT_TRUE(fake.streams().empty());
}

TEST_F(PlayerTest, NoServerMeansNoPlaying) {
    // A player can be built while the server is away; only play() reports the failure, after its
    // short timeout.
    fake.setAvailable(false);
    AudioPlayer player(ramp(10), fake);
    EXPECT_FALSE(player.play(10ms));
    EXPECT_FALSE(player.playing());
    // A target that is not in the graph does not run either.
    fake.setAvailable(true);
    // The server is back at this point, so the second refusal is due to the target alone.
    player.stream().setTarget("gone");
    EXPECT_FALSE(player.play(10ms));
}

}  // namespace
}  // namespace quillmar::platform
