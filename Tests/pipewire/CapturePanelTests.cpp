/*
 * Records takes through the capture panel from a four-channel test input on a real PipeWire graph
 * and checks the resulting parts and their audio. pw-play feeds a known tone to each channel, so
 * the pitch of a take tells which input it came from. recordAudio works as a toggle: one call
 * starts, the next stops. Connecting, stopping and storing a take finish later, so the tests spin
 * until the panel or the recorder shows the result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "AppAudioTests.h"
#include "Tools.h"
#include "core/Lang.h"
#include "frame/StudioLanguage.h"
#include "devices/Keyboard3.h"
#include "platform/defaults/Folders.h"
#include "platform/midi/fake/FakeMIDI3.h"
#include "recording/CapturePanel3.h"

namespace quillmar::recording {
namespace {

using namespace std::chrono_literals;
using devices::CaptureSource3;
using pipewiretest::application;
using pipewiretest::Background;
using pipewiretest::spin;
using pipewiretest::statValue;
using quillmar::testing::runTool;

// 220, 330, 440 and 550 Hz at 0.4 on the four channels of the test input, or silence on `silent`.
struct Feed {
    // Declared first because the path is built from it, and so removed last, after the player has
    // been let go.
    platform::TemporaryFolder folder{"quillmar-capture-feed"};
    std::string wav = (folder.path() / "tones.wav").string();
    std::unique_ptr<Background> player;

    // The length has to outlast the recordings of a test, since a tone that runs out leaves
    // silence on the input.
    explicit Feed(int seconds) {
        auto made = runTool({"sox", "-n", "-r", "48000", "-c", "4", "-b", "32", "-e", "floating-point", wav, "synth",
                             std::to_string(seconds), "sine", "220", "sine", "330", "sine", "440", "sine", "550",
                             "vol", "0.4"});
        EXPECT_EQ(made.status, 0) << made.output();
        player = std::make_unique<Background>(std::vector<std::string>{
            "pw-play", "--target", "quillmar-test-input-feed", "--channel-map", "AUX0,AUX1,AUX2,AUX3", wav});
    }
};

struct Take {
    std::string file;
    std::string soxi(const char* flag) const {
        auto run = runTool({"soxi", flag, file});
        EXPECT_EQ(run.status, 0) << run.output();
        std::string out = run.output();
        while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
        return out;
    }
    std::string stat() const { return runTool({"sox", file, "-n", "stat"}).output(); }
};

// Needs a part with at least one clip. The clip's bytes are a complete audio file and are written
// unchanged, so soxi reports the format that was stored. The stream closes on return, before a
// tool opens the file, and the file lasts as long as the folder.
Take written(const platform::TemporaryFolder& folder, const document::Part3& part, const std::string& name) {
    Take take{(folder.path() / name).string()};
    std::ofstream out(take.file, std::ios::binary);
    const Bytes& audio = part.clips->front().audio;
    out.write(reinterpret_cast<const char*>(audio.data()), static_cast<std::streamsize>(audio.size()));
    return take;
}

class PanelOnTheGraph : public ::testing::Test {
protected:
    void SetUp() override {
        application();
        frame::StudioLanguage::shared().setEnglish(true);
        CaptureServices3 services;
        services.midi = std::make_shared<platform::FakeMIDI3>();
        panel = std::make_unique<CapturePanel3>(document::Opus(), Uuid(), 0, "", [](document::Opus) {}, services);
        panel->keyboard()->setMonitor(false);
        panel->appear();
        // The device turns up some time after appear, and the input is chosen only once it is
        // there.
        ASSERT_TRUE(spin([&] { return panel->device().has_value(); }, 20'000ms));
        panel->setInput("quillmar-test-input");
        ASSERT_EQ(panel->inputCount(), 4);
    }
    void TearDown() override {
        panel->disappear();
        // The recorder may still be busy after the panel disappears, so it gets up to 5 s before
        // the panel is destroyed.
        spin([&] { return !panel->recorder()->busy(); }, 5000ms);
        panel.reset();
    }

    // Records about `seconds` with the current settings and waits for the take.
    void record(double seconds) {
        const std::size_t before = panel->takes().size();
        // The last take's session lets the input go first.
        ASSERT_TRUE(spin([&] { return !panel->engaged(); }, 20'000ms));
        ASSERT_EQ(panel->blocked(), std::nullopt);
        panel->recordAudio();
        ASSERT_TRUE(spin([&] { return panel->recorder()->recording(); }, 20'000ms)) << panel->recorder()->status().toStdString();
        ASSERT_TRUE(spin([&] { return panel->recorder()->elapsed() >= seconds; }, 20000ms));
        panel->recordAudio();
        ASSERT_TRUE(spin([&] { return panel->takes().size() == before + 1; }, 20'000ms))
            << panel->recorder()->status().toStdString() << " / " << panel->problem();
    }

    // Part 0 is in the draft before anything is recorded, so the first take is part 1.
    const document::Part3& part(std::size_t index) const { return (*panel->draft().parts)[index]; }

    platform::TemporaryFolder folder{"quillmar-capture-takes"};
    std::unique_ptr<CapturePanel3> panel;
};

TEST_F(PanelOnTheGraph, MicSeveralInputsAndStereoTakes) {
    Feed feed(30);
    panel->setSetup(CaptureSource3::mic);
    // Channels count from zero and titles from one: channel 2 is IN 3, which carries 440 Hz.
    panel->pickChannel(2);
    ASSERT_EQ(panel->channels(), (std::set<int>{2}));

    // The meter of IN 3 while the take runs.
    panel->recordAudio();
    ASSERT_TRUE(spin([&] { return panel->recorder()->recording(); }, 20'000ms)) << panel->recorder()->status().toStdString();
    ASSERT_TRUE(spin([&] { return panel->recorder()->elapsed() >= 1.5; }, 20000ms));
    const auto rows = panel->meterRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].toMap()["title"].toString(), "IN 3");
    // The feed's amplitude of 0.4 is 20 × log10(0.4) = -7.96 dB, shown as -8.0.
    EXPECT_EQ(rows[0].toMap()["peak"].toString(), "-8.0 dBFS");
    EXPECT_EQ(panel->meterWarning(), "");
    panel->recordAudio();
    ASSERT_TRUE(spin([&] { return panel->takes().size() == 1; }, 20'000ms)) << panel->problem();

    ASSERT_EQ(panel->draft().parts->size(), 2u);
    const document::Part3& mic = part(1);
    EXPECT_EQ(mic.name, "Mic 1 · IN 3");
    EXPECT_EQ(mic.sendA, 0);
    EXPECT_EQ(mic.instrument, 4);
    const Take take = written(folder, mic, "mic.wav");
    EXPECT_EQ(take.soxi("-c"), "1");
    EXPECT_EQ(take.soxi("-b"), "16");
    EXPECT_EQ(take.soxi("-r"), "48000");
    const double frames = std::stod(take.soxi("-s"));
    EXPECT_NEAR(frames / 48000, mic.clips->front().duration, 0.05);
    const std::string report = take.stat();
    EXPECT_NEAR(pipewiretest::pitchOf(take.file), 440, 3) << report;
    const auto peak = statValue(report, "Maximum amplitude");
    ASSERT_TRUE(peak) << report;
    // The stored file has the level that the meter showed, so no gain was added on the way.
    EXPECT_NEAR(20 * std::log10(*peak), -8.0, 0.1);

    // Several inputs: three tracks, the first take muted.
    panel->setSetup(CaptureSource3::multiple);
    panel->setChannels({0, 2, 3});
    record(1.0);
    // One part for each of the three channels joins the two already there: 2 + 3 = 5.
    ASSERT_EQ(panel->draft().parts->size(), 5u);
    EXPECT_EQ(part(2).name, "Take 2 · IN 1");
    EXPECT_EQ(part(3).name, "Take 2 · IN 3");
    EXPECT_EQ(part(4).name, "Take 2 · IN 4");
    // Unlike the microphone take, whose sendA is 0, these start at 0.22.
    for (std::size_t i = 2; i < 5; ++i) EXPECT_DOUBLE_EQ(part(i).sendA, 0.22);
    EXPECT_TRUE(part(1).mute);
    EXPECT_NEAR(pipewiretest::pitchOf(written(folder, part(2), "in1.wav").file), 220, 3);

    // A stereo pair: one two-channel file.
    panel->setStereo(true);
    panel->setChannels({2, 3});
    record(1.0);
    ASSERT_EQ(panel->draft().parts->size(), 6u);
    EXPECT_EQ(part(5).name, "Take 3 · IN 3–4");
    EXPECT_EQ(written(folder, part(5), "pair.wav").soxi("-c"), "2");
    EXPECT_NO_THROW(panel->draft().checked());
}

TEST_F(PanelOnTheGraph, AStopWhileConnectingLetsTheNextTakeStart) {
    Feed feed(30);
    panel->pickChannel(0);
    for (int round = 0; round < 3; ++round) {
        panel->recordAudio();
        panel->recordAudio();  // still connecting
        // Either the recorder is already idle, or the panel still counts as engaged while the
        // input is let go. A busy recorder with a panel that is not engaged would let the next
        // start come too early.
        EXPECT_TRUE(panel->engaged() || !panel->recorder()->busy());
        ASSERT_TRUE(spin([&] { return !panel->engaged(); }, 20'000ms));
    }
    record(0.5);
    // status() gives the Chinese text here although the fixture switched to English.
    EXPECT_EQ(panel->recorder()->status().toStdString(), "已保留本次录音");
}

// Nothing here asks for a stop; the take ends by itself. The position 31.2 is not in seconds: with
// 0.5 s left of 20 s it stands for 19.5 s, which is 1.6 units a second.
TEST_F(PanelOnTheGraph, TheProjectEndCutsTheTake) {
    Feed feed(30);
    // Half a second before the end of the 20 s project.
    panel = std::make_unique<CapturePanel3>(document::Opus(), Uuid(), 31.2, "", [](document::Opus) {},
                                            CaptureServices3{.midi = std::make_shared<platform::FakeMIDI3>()});
    panel->appear();
    ASSERT_TRUE(spin([&] { return panel->device().has_value(); }, 20'000ms));
    panel->setInput("quillmar-test-input");
    panel->pickChannel(1);
    panel->recordAudio();
    ASSERT_TRUE(spin([&] { return panel->takes().size() == 1; }, 20000ms)) << panel->recorder()->status().toStdString();
    EXPECT_EQ(panel->recorder()->status().toStdString(), "已到录音区间或容量上限");
    EXPECT_NEAR(part(1).clips->front().duration, 0.5, 0.05);
    // The take may fall slightly short but must not run past the project's end; the 1e-9 allows
    // for rounding.
    EXPECT_LE(part(1).clips->front().duration, 0.5 + 1e-9);
}

TEST_F(PanelOnTheGraph, AnUnfedChannelWarnsAfterHalfASecond) {
    // Only the first two channels carry sound.
    platform::TemporaryFolder tones{"quillmar-capture-two"};
    const std::string wav = (tones.path() / "two.wav").string();
    ASSERT_EQ(runTool({"sox", "-n", "-r", "48000", "-c", "2", "-b", "32", "-e", "floating-point", wav, "synth", "30",
                       "sine", "220", "sine", "330", "vol", "0.4"})
                  .status,
              0);
    Background player({"pw-play", "--target", "quillmar-test-input-feed", "--channel-map", "AUX0,AUX1", wav});
    panel->setSetup(CaptureSource3::multiple);
    // Channel 0 carries 220 Hz and channel 3 gets nothing, so one silent input beside a sounding
    // one is enough for the warning.
    panel->setChannels({0, 3});
    panel->recordAudio();
    ASSERT_TRUE(spin([&] { return panel->recorder()->recording(); }, 20'000ms));
    ASSERT_TRUE(spin([&] { return panel->recorder()->elapsed() > 0.05; }, 20'000ms));
    // Checked only while half a second has not yet passed, since a busy machine may get here when
    // the warning is already due.
    if (panel->recorder()->elapsed() < 0.45) { EXPECT_EQ(panel->meterWarning(), ""); }
    ASSERT_TRUE(spin([&] { return panel->recorder()->elapsed() >= 1.0; }, 20000ms));
    EXPECT_EQ(panel->meterWarning(), "No signal on an input. Check the channel, connection and gain.");
    panel->recordAudio();
    ASSERT_TRUE(spin([&] { return panel->takes().size() == 1; }, 20'000ms));
}

}  // namespace
}  // namespace quillmar::recording
