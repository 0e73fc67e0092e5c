/*
 * Checks how a loop of bars is cut out of a WAV and how a mix is played, looped, replaced, refused
 * and stopped. Playback tests use a fake sound server whose audio moves only when a test pulls it,
 * so the step given to spin() sets how fast a mix plays. The callback adds to a list of reports: a
 * beat is progress, a message is a failure, and neither is the end. The last test swaps the fake
 * for the real sound layer with no server to reach.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "PlayerSupport.h"
#include "core/Failure.h"
#include "devices/Playback3.h"
#include "devices/Preview3.h"

namespace quillmar::devices {
namespace {

using namespace std::chrono_literals;
using playertest::clock;
using playertest::spin;
using playertest::steps;

// The first text answers a play that names a device, the second one that leaves the name empty,
// even when the cause is the same absent server.
constexpr const char* outputGone = "所选设备不可用，请在母带面板重新选择";
constexpr const char* outputUnavailable = "系统音频输出不可用，可导出 WAV 试听";

// ---- slice -------------------------------------------------------------------------------------------

std::uint32_t u32(const Bytes& b, std::size_t at) {
    // WAV sizes are little-endian: the bytes 0x10, 0x02, 0, 0 give 16 + 2 * 256 = 528. Four bytes
    // must exist from the offset on.
    const auto* p = b.data() + at;
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// True only for a Failure that calls itself invalid. A cut that succeeds and a Failure of another
// kind both give false, so either fails the test.
bool refused(const BarLoop3& loop, const Bytes& data, const document::BeatClock3& c) {
    try {
        slice(loop, data, c);
    } catch (const Failure& f) {
        return f.isInvalid();
    }
    return false;
}

TEST(BarLoopSlice, CutsTheBarsByteExactly) {
    // Three bars of 0.5 s at 480 bpm: 22,050 frames each.
    auto c = clock(3, 480);
    Bytes wav = steps(3, 22050);
    struct Case {
        BarLoop3 loop;
        std::size_t startFrame, endFrame;
    };
    for (auto k : {Case{{0, 1}, 0, 22050}, Case{{1, 1}, 22050, 44100}, Case{{1, 2}, 22050, 66150},
                   Case{{0, 3}, 0, 66150}}) {
        // Packs the loop into one number for the trace: first bar 1 with count 2 shows as 12.
        SCOPED_TRACE(k.loop.first * 10 + k.loop.count);
        Bytes cut = slice(k.loop, wav, c);
        // A frame is two 16-bit samples, 4 bytes. Loop {1, 2} covers 44,100 frames, so 176,400
        // bytes.
        const std::size_t bytes = 4 * (k.endFrame - k.startFrame);
        ASSERT_EQ(cut.size(), 44 + bytes);
        // The RIFF size leaves out its own first 8 bytes: 44 + bytes - 8 = bytes + 36. For one bar
        // that is 88,236, with 88,200 in the data size at offset 40.
        EXPECT_EQ(u32(cut, 4), bytes + 36);
        EXPECT_EQ(u32(cut, 40), bytes);
        // Bytes 8 to 39 are all that lies between the two size fields.
        EXPECT_EQ(cut.view().substr(8, 32), wav.view().substr(8, 32)) << "format fields unchanged";
        EXPECT_EQ(cut.view().substr(0, 4), "RIFF");
        EXPECT_EQ(cut.view().substr(44), wav.view().substr(44 + 4 * k.startFrame, bytes));
    }
}

TEST(BarLoopSlice, RoundsBarStartsToTheNearestFrame) {
    // At 97 bpm a bar lasts 2.474226... s = 109,113.4 frames: the cut falls on the nearest frame.
    auto c = clock(2, 97);
    // Each edge is rounded from its own time: 109,113.4 gives 109,113 and 218,226.8 gives 218,227,
    // so the cut has 109,114 frames. Adding a rounded bar length to the start instead would lose
    // one.
    const auto start = std::size_t(std::llround(c.times()[1] * 44100));
    // The bar length is rounded up, which gives 218,228 frames, enough to reach the loop's end at
    // 218,227.
    Bytes wav = steps(2, 109114);
    Bytes cut = slice({1, 1}, wav, c);
    const auto end = std::size_t(std::llround(c.times()[2] * 44100));
    EXPECT_EQ(cut.size(), 44 + 4 * (end - start));
    // The WAV steps from 1/8 to 2/8 at frame 109,114, one after the cut begins, so these four
    // frames would differ if the start were off by a single frame.
    EXPECT_EQ(cut.view().substr(44, 16), wav.view().substr(44 + 4 * start, 16));
}

TEST(BarLoopSlice, RefusesLoopsOutsideTheBarsAndOtherData) {
    auto c = clock(3, 480);
    Bytes wav = steps(3, 22050);
    // With three bars, a loop needs a first bar of at least 0, a count of at least 1 and a sum of
    // at most 3. {2, 2} and {0, 4} both reach bar 4.
    for (BarLoop3 loop : {BarLoop3{-1, 1}, BarLoop3{0, 0}, BarLoop3{0, -2}, BarLoop3{3, 1}, BarLoop3{2, 2}, BarLoop3{0, 4}})
        EXPECT_TRUE(refused(loop, wav, c)) << loop.first << "," << loop.count;

    std::string text = wav.string();
    std::string notRiff = text;
    notRiff.replace(0, 4, "RIFX");
    // A chunk between the format and the data moves the data tag off byte 36.
    std::string extra = text.substr(0, 36) + std::string("LIST\4\0\0\0abcd", 12) + text.substr(36);
    // The 43-byte text is one byte short of a full header. The last one has a whole header but
    // only two bars of samples, while loop {1, 2} ends at frame 66,150.
    for (const auto& bad : {std::string(), text.substr(0, 43), notRiff, extra,
                            text.substr(0, 44 + 4 * 44100)})  // shorter than the loop's end
        EXPECT_TRUE(refused({1, 2}, Bytes(bad), c)) << bad.size();
}

// ---- Playback3 ---------------------------------------------------------------------------------------

struct Report {
    std::optional<double> beat;
    std::optional<std::string> message;
};

struct PlaybackTest : playertest::WithFakeServer {
    std::vector<Report> reports;
    // The callback writes into the fixture, so a player using it must end before the fixture does.
    // The tests keep their players as locals for that.
    Playback3::Callback collect() {
        return [this](std::optional<double> beat, std::optional<std::string> message) {
            reports.push_back({beat, message});
        };
    }
    // Looks only at the last report, because the end has to come after all beats.
    bool ended() const { return !reports.empty() && !reports.back().beat && !reports.back().message; }
    std::optional<std::string> failure() const {
        for (const auto& r : reports)
            if (r.message) return r.message;
        return std::nullopt;
    }
    // Feeds the newest stream faster than the sound plays. Once a block ends in silence the sound has
    // run out (the test mixes hold no zero sample): the worker then lets the player and its stream go,
    // so feeding stops.
    bool drained = false;
    std::function<void()> feed() {
        return [this] {
            if (drained) return;
            // One block is 441 frames, 10 ms of the mix. The last left sample is enough to tell
            // silence, since the mixes hold at least 1/8 there.
            if (auto block = fake->pullNewest(441, 2, 441 * 4)) drained = (*block)[0].back() == 0.0f;
        };
    }
    // Waits for the first beat report: then the player is stored and playing.
    bool reporting() {
        return spin([this] { return !reports.empty() && reports.back().beat; }, 30'000ms, feed());
    }
};

TEST_F(PlaybackTest, ReportsRisingBeatsAboutEvery75msThenTheEnd) {
    Playback3 playback;
    auto c = clock(3, 480);  // 1.5 s, 12 beats
    // Beat 4 is the start of bar 1, at 0.5 s, so 1 s of sound remains.
    playback.play(steps(3, 22050), 4.0, c, "", std::nullopt, collect());
    auto started = std::chrono::steady_clock::now();
    // A failure ends the wait as well, so it is shown at once and not after 30 s.
    ASSERT_TRUE(spin([this] { return ended() || failure(); }, 30'000ms, feed())) << "no end";
    // Bounds the number of reports below: if the run took 1.05 s, at most 1.05 / 0.075 + 2 = 16
    // are allowed.
    auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_FALSE(failure()) << *failure();

    std::vector<double> beats;
    for (const auto& r : reports)
        if (r.beat) beats.push_back(*r.beat);
    ASSERT_GE(beats.size(), 5u);
    EXPECT_GE(beats.front(), 4.0) << "playback starts at the beat asked for";
    // Equal neighbours pass; only a beat that goes back fails.
    for (std::size_t i = 1; i < beats.size(); ++i) EXPECT_GE(beats[i], beats[i - 1]);
    EXPECT_LE(beats.back(), 12.0);
    // 1 s of sound reported every 75 ms: not much more often than that.
    EXPECT_LE(double(beats.size()), took / 0.075 + 2);
    EXPECT_EQ(streamCount(), 0u) << "the ended player is let go";
}

TEST_F(PlaybackTest, PlaysTheChosenDeviceFromTheStartBeat) {
    Playback3 playback;
    auto c = clock(3, 480);
    playback.play(steps(3, 22050), 8.0, c, "phones", std::nullopt, collect());
    ASSERT_TRUE(spin([this] { return newest() && newest()->running(); }));
    EXPECT_EQ(newest()->target(), "phones");
    // Beat 8 is the start of bar 2, whose samples are 3/8.
    ASSERT_TRUE(reporting());
    // A bar holds one constant value, so the blocks that reporting() has already pulled do not
    // change what is expected here.
    auto out = newest()->pull(64, 2, 256);
    EXPECT_NEAR(out[0][0], 0.375f, 1e-3);
    EXPECT_NEAR(out[1][0], -0.375f, 1e-3);
}

TEST_F(PlaybackTest, ALoopRepeatsItsBarsAndReportsBeatsInsideThem) {
    Playback3 playback;
    auto c = clock(4, 480);
    // The start beat 0 lies before the loop, yet every report must fall in beats 4 to 12, the span
    // of bars 1 and 2.
    playback.play(steps(4, 22050), 0, c, "", BarLoop3{1, 2}, collect());
    ASSERT_TRUE(reporting());
    auto* stream = newest();
    // Two repetitions and a bit (1 s each) of sound without an end.
    for (int i = 0; i < 2; ++i) stream->pull(44100, 2, 44100 * 4);
    // Whole repetitions leave the place in the loop unchanged, so the sound is still in bar 1 at
    // 2/8 and not in bar 2 at 3/8.
    auto out = stream->pull(4, 2, 64);
    EXPECT_NEAR(out[0][0], 0.25f, 1e-3) << "the loop starts over at bar 1";
    spin({}, 400ms, feed());
    EXPECT_FALSE(ended());
    for (const auto& r : reports) {
        ASSERT_TRUE(r.beat);
        EXPECT_GE(*r.beat, 4.0);
        // Strictly below 12, because the loop's end is already its start again, beat 4.
        EXPECT_LT(*r.beat, 12.0);
    }
}

TEST_F(PlaybackTest, ASecondPlayStopsTheFirst) {
    Playback3 playback;
    std::vector<Report> first;
    // The first player gets a list of its own, so its reports can be told from those of the
    // second.
    playback.play(steps(8, 22050), 0, clock(8, 480), "", std::nullopt,
                  [&](std::optional<double> beat, std::optional<std::string> m) { first.push_back({beat, m}); });
    ASSERT_TRUE(spin([&] { return !first.empty(); }, 30'000ms, feed()));
    auto* old = newest();
    ASSERT_TRUE(old->running());

    playback.play(steps(8, 22050), 4.0, clock(8, 480), "", std::nullopt, collect());
    ASSERT_TRUE(reporting());
    auto out = newest()->pull(8, 2, 64);
    // The first mix began in bar 0, so 1/8 here would mean that it was still the one heard.
    EXPECT_NEAR(out[0][0], 0.25f, 1e-3) << "the second mix from beat 4";
    // The old stream may be gone by now. sounding() looks the pointer up among the living streams
    // before using it, where old->running() would not.
    EXPECT_FALSE(sounding(old)) << "two mixes must not sound at once";
    auto heardFirst = first.size();
    spin({}, 300ms, feed());
    EXPECT_EQ(first.size(), heardFirst) << "the replaced player reports nothing more";
}

TEST_F(PlaybackTest, FailuresLeaveTheCurrentPlayerPlaying) {
    Playback3 playback;
    auto c = clock(2, 480);
    // This player's reports are thrown away, so the list holds only what the failing plays say.
    playback.play(steps(2, 22050), 0, c, "", std::nullopt, [](auto, auto) {});
    ASSERT_TRUE(spin([this] { return newest() && newest()->running(); }));
    auto* current = newest();

    struct Case {
        const char* name;
        Bytes data;
        std::string device;
        std::optional<BarLoop3> loop;
        std::string message;
    };
    // Loop {1, 2} asks for a third bar that the two-bar clock lacks. Loop {1, 1} fits the clock,
    // but its WAV ends after one bar.
    const std::vector<Case> cases = {
        {"garbage", Bytes(std::string("not audio at all, not at all")), "", std::nullopt,
         "请使用有效的单声道或立体声音频"},
        {"unknown device", steps(2, 22050), "unplugged", std::nullopt, outputGone},
        {"loop past the end", steps(2, 22050), "", BarLoop3{1, 2}, "循环区间无效"},
        {"loop over missing data", steps(1, 22050), "", BarLoop3{1, 1}, "循环区间无效"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        reports.clear();
        playback.play(k.data, 0, c, k.device, k.loop, collect());
        // No feed is passed: the current mix is not pulled, so it cannot run out and be mistaken
        // for one that a failure stopped.
        ASSERT_TRUE(spin([this] { return !reports.empty(); }));
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_FALSE(reports[0].beat);
        EXPECT_EQ(reports[0].message.value_or("(none)"), k.message);
        EXPECT_TRUE(current->running()) << "the playing mix goes on";
    }
}

TEST_F(PlaybackTest, NoServerGivesTheOutputMessage) {
    fake->setAvailable(false);
    Playback3 playback;
    playback.play(steps(1, 4410), 0, clock(1, 480), "", std::nullopt, collect());
    ASSERT_TRUE(spin([this] { return !reports.empty(); }));
    EXPECT_EQ(reports[0].message.value_or(""), outputUnavailable);
    reports.clear();
    playback.play(steps(1, 4410), 0, clock(1, 480), "desk", std::nullopt, collect());
    ASSERT_TRUE(spin([this] { return !reports.empty(); }));
    EXPECT_EQ(reports[0].message.value_or(""), outputGone);
}

TEST_F(PlaybackTest, StopEndsTheReportsWithoutACallback) {
    Playback3 playback;
    playback.play(steps(3, 22050), 0, clock(3, 480), "", std::nullopt, collect());
    ASSERT_TRUE(reporting());
    auto* stream = newest();
    playback.stop();
    // Reports already on their way to this thread are dropped too: nothing arrives after the stop.
    auto seen = reports.size();
    // The stream may go only after stop() has returned, so its end is waited for and not expected
    // at once.
    ASSERT_TRUE(spin([&] { return !sounding(stream); }));
    spin({}, 300ms);
    EXPECT_EQ(reports.size(), seen);
    for (const auto& r : reports) EXPECT_TRUE(r.beat) << "a stop makes no end or failure report";
}

}  // namespace
}  // namespace quillmar::devices

namespace quillmar::devices {
namespace {

// The real sound layer with nowhere to connect: an empty runtime folder.
class NoServer {
public:
    NoServer() {
        // mkdtemp replaces the six X characters in place, so the string then holds the real folder
        // name for the destructor to remove.
        runtime_ = (std::filesystem::temp_directory_path() / "quillmar-no-pw-XXXXXX").string();
        EXPECT_NE(::mkdtemp(runtime_.data()), nullptr);
        // The old value is copied before setenv runs, since the pointer from getenv may not
        // survive the change.
        if (const char* old = getenv("XDG_RUNTIME_DIR")) old_ = old;
        ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        ::unsetenv("PIPEWIRE_REMOTE");
        // Comes after the change of environment, so a connection made from here on looks in the
        // empty folder.
        previous_ = platform::installAudioSystem(nullptr);
    }
    // The earlier audio system returns first, then the runtime variable, and the folder is removed
    // once the variable no longer names it.
    ~NoServer() {
        platform::installAudioSystem(previous_);
        if (old_) ::setenv("XDG_RUNTIME_DIR", old_->c_str(), 1);
        else ::unsetenv("XDG_RUNTIME_DIR");
        std::filesystem::remove_all(runtime_);
    }

private:
    std::string runtime_;
    // Empty if the variable was not set before, in which case the destructor unsets it and does
    // not leave an empty value.
    std::optional<std::string> old_;
    std::shared_ptr<platform::AudioSystem> previous_;
};

TEST(PlayersWithoutASoundServer, SayTheOutputIsUnavailable) {
    playertest::application();
    // Declared before the players, so they are destroyed while the empty runtime folder is still
    // in force.
    NoServer none;
    // An empty optional means no answer yet; an answer without a message is stored as "(none)", so
    // the wait below ends for that too and the comparison fails.
    std::optional<std::string> played, previewed;
    Playback3 playback;
    playback.play(steps(1, 4410), 0, clock(1, 480), "", std::nullopt,
                  [&](auto, std::optional<std::string> m) { played = m.value_or("(none)"); });
    Preview3 preview;
    preview.run(steps(1, 4410), 0, 0.05, 1.0f, "", nullptr, [&](std::optional<std::string> m) {
        previewed = m.value_or("(none)");
    });
    ASSERT_TRUE(spin([&] { return played && previewed; }, 10'000ms));
    EXPECT_EQ(*played, outputUnavailable);
    EXPECT_EQ(*previewed, "音频输出未就绪");
}

}  // namespace
}  // namespace quillmar::devices
