#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AppAudioTests.h"
#include "Tools.h"
#include "core/Song.h"
#include "platform/defaults/Folders.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "stage/Studio.h"

namespace quillmar::stage {
namespace {

using namespace std::chrono_literals;
using pipewiretest::application;
using pipewiretest::spin;
using pipewiretest::Background;
using pipewiretest::statValue;
using quillmar::testing::runTool;

// Runs the main thread's events (the stage's transport timer among them) until `done` holds or `limit`
// passes.
// A stage on the fixture's sound server, whose default sink and input are the test devices, with its
// own stage folder and audio-ownership folder.
struct RealStage {
    platform::TemporaryFolder folder{"quillmar-stage-audio"};
    platform::MemoryDefaults defaults;
    std::unique_ptr<Studio> studio;

    RealStage() {
        application();
        StageEnvironment env;
        env.ownershipFolder = folder.path() / "ownership";
        std::filesystem::create_directories(env.ownershipFolder);
        studio = std::make_unique<Studio>(false, folder.path() / "stage", defaults, env);
        // Two dry bars at 120 BPM: what is heard is the clicks or the voice alone.
        Song song;
        song.bpm = 120;
        song.chords = {"C", "C"};
        song.events = {};
        song.reverb.enabled = false;
        song.reverbAutomation = false;
        studio->setSong(song);
    }
    ~RealStage() {
        if (studio) {
            studio->stop(false, false);
            studio->audio().shutdown();
        }
    }

    // The live output up before the run, so the run's clock is the device's from its first click.
    bool online() {
        studio->audio().start();
        return spin([&] { return studio->audio().state() == engine::Audio::State::online; }, 3000ms);
    }
};

std::vector<double> onsets(const std::string& wav) { return quillmar::testing::aubioOnsets(wav); }

struct Heard {
    std::vector<double> onsets;
    std::vector<double> pitches;  // of the first 30 ms after each onset
};

// Plays one run of the stage with the metronome on, heard on the test sink's monitor.
Heard metronomeRun(bool record) {
    RealStage stage;
    auto& studio = *stage.studio;
    EXPECT_TRUE(stage.online()) << "state " << int(studio.audio().state());
    studio.select(0, 0);
    studio.setMetro(true);

    const auto wav = (stage.folder.path() / "heard.wav").string();
    {
        pipewiretest::Recording monitor("quillmar-test-sink", wav);
        EXPECT_TRUE(monitor.hears()) << "the recorder never linked";
        // A quiet lead-in, so that the onset detector hears the first note rise from silence.
        EXPECT_TRUE(monitor.takes(0.5));
        pipewiretest::KeepingTime keeping;
        studio.start(record, false, false);
        EXPECT_TRUE(studio.running());
        EXPECT_TRUE(spin([&] { return !studio.running(); }, 20'000ms)) << "the run did not end at its last bar";
        EXPECT_TRUE(monitor.takes(0.3)) << "the last click's tail reaches the recording";
        monitor.stop(SIGINT);
    }
    EXPECT_TRUE(studio.alert().empty()) << studio.alert();
    Heard heard{onsets(wav), {}};
    for (double t : heard.onsets) {
        auto stat = runTool({"sox", wav, "-n", "remix", "1", "trim", std::to_string(t), "0.03", "stat"});
        EXPECT_EQ(stat.status, 0) << stat.output();
        heard.pitches.push_back(statValue(stat.output(), "Rough   frequency").value_or(0));
    }
    return heard;
}

// Beats at 120 BPM, on a clock that only needs to agree with itself: the fixed output latency drops out
// of the intervals. Every fourth click, from the first, is a bar's accented one, higher than the rest.
void expectBeats(const Heard& heard, std::size_t count) {
    const auto& at = heard.onsets;
    ASSERT_EQ(at.size(), count) << ::testing::PrintToString(at);
    for (std::size_t i = 1; i < at.size(); ++i) {
        EXPECT_NEAR(at[i] - at[i - 1], 0.5, 0.002) << "between clicks " << i - 1 << " and " << i << ": "
                                                   << ::testing::PrintToString(at);
    }
    ASSERT_EQ(heard.pitches.size(), count);
    for (std::size_t i = 0; i < count; ++i) {
        if (i % 4 == 0) {
            EXPECT_GT(heard.pitches[i], 1400) << "click " << i << ": " << ::testing::PrintToString(heard.pitches);
        } else {
            EXPECT_LT(heard.pitches[i], 1400) << "click " << i << ": " << ::testing::PrintToString(heard.pitches);
        }
    }
}

TEST(StageAudio, MetronomeClicksFallHalfASecondApartAt120BPM) {
    // Two bars: a click on each of the eight beats.
    expectBeats(metronomeRun(false), 8);
}

TEST(StageAudio, RecordingCountsInOneBarAheadOfTheMetronome) {
    // The four count-in clicks of the bar before the first, then the same eight beats, in one even pulse.
    expectBeats(metronomeRun(true), 12);
}

// 440 Hz at 0.4 on all four channels of the test input, for `seconds`.
struct Tone {
    platform::TemporaryFolder folder{"quillmar-stage-feed"};
    std::string wav = (folder.path() / "tone.wav").string();
    std::unique_ptr<Background> player;

    explicit Tone(int seconds) {
        auto made = runTool({"sox", "-n", "-r", "48000", "-c", "4", "-b", "32", "-e", "floating-point", wav, "synth",
                             std::to_string(seconds), "sine", "440", "vol", "0.4"});
        EXPECT_EQ(made.status, 0) << made.output();
        player = std::make_unique<Background>(std::vector<std::string>{
            "pw-play", "--target", "quillmar-test-input-feed", "--channel-map", "AUX0,AUX1,AUX2,AUX3", wav});
    }
};

TEST(StageAudio, AVoiceTakeRecordsTheDefaultInputAsOneVoiceNote) {
    Tone tone(10);
    RealStage stage;
    auto& studio = *stage.studio;
    ASSERT_TRUE(stage.online());
    studio.setProducing(false);
    studio.select(4, 0);
    spin({}, 300ms);  // the feed links up

    std::optional<pipewiretest::KeepingTime> keeping(std::in_place);
    studio.voiceRecord();
    ASSERT_TRUE(spin([&] { return studio.running() || !studio.alert().empty(); }, 20'000ms));
    ASSERT_TRUE(studio.alert().empty()) << studio.alert();
    EXPECT_TRUE(studio.rec());
    ASSERT_TRUE(spin([&] { return !studio.running(); }, 20'000ms)) << "the take did not end at its last bar";
    keeping.reset();
    ASSERT_TRUE(studio.alert().empty()) << studio.alert();

    // Two bars at 120 BPM are 4 s: the take fills them, and one voice note covers all 32 steps.
    const auto& song = studio.song();
    std::vector<Note> voices;
    for (const auto& n : song.events) {
        if (n.t == 4) voices.push_back(n);
    }
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_EQ(voices[0].n, 0);
    EXPECT_EQ(voices[0].s, 0);
    EXPECT_EQ(voices[0].d, 32);
    EXPECT_EQ(voices[0].v, 112);
    EXPECT_NEAR(double(studio.mic().size()) / 44100, 4.0, 0.1);
    // Never longer than the run, or the take's clip would end after its last step.
    EXPECT_LE(studio.mic().size(), 176'400u);
    ASSERT_TRUE(song.voice.has_value());
    EXPECT_TRUE(studio.history().undoAction() == std::optional(document::StudioAction3::recording));

    const auto take = (stage.folder.path() / "take.wav").string();
    quillmar::testing::writeAll(take, song.voice->view());
    auto info = runTool({"soxi", take});
    ASSERT_EQ(info.status, 0) << info.output();
    EXPECT_NE(info.out.find("Channels       : 1"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Sample Rate    : 44100"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Precision      : 16-bit"), std::string::npos) << info.out;

    auto stat = runTool({"sox", take, "-n", "trim", "0.5", "3", "stat"});
    ASSERT_EQ(stat.status, 0) << stat.output();
    EXPECT_NEAR(pipewiretest::pitchOf(take, {"trim", "0.5", "3"}), 440, 3);
    EXPECT_NEAR(statValue(stat.output(), "Maximum amplitude").value_or(0), 0.4, 0.03) << stat.output();
    // The decoded samples the stage plays back are the same tone.
    double peak = 0;
    for (std::size_t i = 22'050; i < std::min<std::size_t>(studio.mic().size(), 154'350); ++i) {
        peak = std::max(peak, double(std::abs(studio.mic()[i])));
    }
    EXPECT_NEAR(peak, 0.4, 0.03);
}

TEST(StageAudio, AVoiceTakeIsRefusedWhileAnotherProcessCaptures) {
    RealStage stage;
    auto& studio = *stage.studio;
    ASSERT_TRUE(stage.online());
    studio.setProducing(false);
    studio.select(4, 0);
    const auto lock = (stage.folder.path() / "ownership" / "capture.lock").string();
    Background holder({"flock", "-n", lock, "sleep", "30"});
    ASSERT_TRUE(pipewiretest::eventually([&] { return std::filesystem::exists(lock); }));
    std::this_thread::sleep_for(200ms);  // flock has the lock once the file is there and it is still running
    ASSERT_FALSE(holder.ended()) << "flock could not take the lock";

    const Song before = studio.song();
    studio.voiceRecord();
    ASSERT_TRUE(spin([&] { return !studio.alert().empty(); }, 20'000ms));
    EXPECT_EQ(studio.alert(), "另一个会话正在采集音频，请先停止该会话再开始录制。");
    EXPECT_FALSE(studio.running());
    EXPECT_EQ(studio.song(), before);
    EXPECT_TRUE(studio.mic().empty());
}

}  // namespace
}  // namespace quillmar::stage
